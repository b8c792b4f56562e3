/*
 * Serves network devices as a data source of the work area. When the data daemon is ready, Save is
 * registered as the network saver, and DownloadRawData reads a device's items and releases them as
 * network-sourced data. Both go through a NetDataManager that Manager builds for each job. Its
 * hooks fire error and panel-type events, split CSV through the consumed extractor, read the grid
 * array set by event, and show text on a per-device progress child. Save keeps the last submitted
 * set under m_mutex, so ReuploadLatestData can send it again.
 */
#include "DataIORemoteManager.h"

#include "ChipNames.h"
#include "DeviceIdentifier.h"
#include "ModelNames.h"
#include "UserServices.h"
#include "UtilDebug.h"
#include "UtilNetwork.h"

namespace glx {

using namespace Common;

namespace {

// The configuration keys a failed upload of a raw data name is reported for.
std::vector<const char*> KeysOf(const std::string& name) {
    // A failed master upload is reported under both the wallpaper and the layout keys. A name not
    // listed here is reported under no key.
    if (name == DS_DATA_MASTER) return {CFG_KEY_WALLPAPER, CFG_KEY_LAYOUT};
    if (name == DS_DATA_PRIORITY) return {CFG_KEY_PRIORITY};
    if (name == DS_DATA_METERPOST_CONFIG) return {CFG_KEY_METER_POST};
    if (name == DS_DATA_DEALERINFO_CONFIG) return {CFG_KEY_DEALER_INFO};
    if (name == DS_DATA_BULLETIN_CONFIG) return {CFG_KEY_BULLETIN};
    if (name == DS_DATA_SMTP_CONFIG) return {CFG_KEY_SMTP};
    if (name == DS_DATA_NOTIFICATION_CONFIG) return {CFG_KEY_NOTIFICATION};
    return {};
}

// One progress child per device, so that a job over several devices shows each one's step.
struct DeviceProgress {
    explicit DeviceProgress(const char* job, const std::string& host) {
        // Without user services, or when no parent job is begun, both pointers stay null, and the
        // Manager progress hook drops the text.
        if (std::shared_ptr<UserServices> user = GetUserServices()) parent = user->BeginProgress(job);
        if (parent) child = parent->AddChild(host);
    }
    // Declared before child, so the child job is destroyed before its parent.
    std::unique_ptr<ProgressJob> parent;
    std::unique_ptr<ProgressJob> child;
};

}  // namespace

// m_grid holds GRID_ARRAY_DEFAULT until EVT_GRID_ARRAY_DECIDED replaces it. The install tracker
// gets two callbacks: one fires EVT_ERROR_HAPPENED, the other fetches a host's priority document.
DataIORemoteManager::DataIORemoteManager(CsvTransportTiming timing, ConfigSession* session, InstallTiming installTiming)
    : mixinDataIOManager(CHIP_ID_DATA_IO_REMOTE_MANAGER, session),
      m_timing(timing),
      m_grid(GRID_ARRAY_DEFAULT),
      m_installs([this](const std::string& code,
                        const std::vector<std::string>& args) { Fire(EVT_ERROR_HAPPENED, code, args); },
                 [this](const std::string& host, const std::string&, const std::string&) -> std::optional<std::string> {
                     // Asked only to learn whether an app is gone: its failure is not the user's news.
                     ItemTransfers items;
                     // The priority download uses the same secrets as the NetDataManager jobs when
                     // secrets are set.
                     if (m_secrets) items.SetSecrets(*m_secrets);
                     auto [document, err] = items.DownloadPriority(host);
                     if (err) return std::nullopt;
                     return document;
                 },
                 installTiming) {}

bool DataIORemoteManager::DefineInterface(ChipInterface& itf) {
    DefineReleaseInterface(itf);
    itf.Provide(API_DOWNLOAD_RAW_DATA, this, &DataIORemoteManager::DownloadRawData);
    itf.Provide(API_REUPLOAD_LATEST_DATA, this, &DataIORemoteManager::ReuploadLatestData);
    itf.Consume(API_REGISTER_DATA_IO, m_registerDataIO);
    itf.Consume(API_EXTRACT_CSV_DATA, m_extractCsvData);
    itf.Consume(API_GET_MACHINE_TYPE, m_getMachineType);
    itf.Consume(API_REPORT_SUBMIT_ERROR, m_reportSubmitError);
    itf.Consume(API_WORD_GET_COMMON_RES, m_getCommonRes);
    itf.Handle(EVT_DATA_DAEMON_READY, this, &DataIORemoteManager::OnDataDaemonReady, "OnDataDaemonReady");
    itf.Handle(EVT_GRID_ARRAY_DECIDED, "OnGridArrayDecided",
               std::function<void(const std::string&)>([this](const std::string& grid) {
                   // Taken under the same lock the gridArray hook reads m_grid with.
                   std::lock_guard<std::mutex> lk(m_mutex);
                   m_grid = grid;
               }));
    itf.Fires(EVT_ERROR_HAPPENED);
    itf.Fires(EVT_PANEL_TYPE_DECIDED);
    m_installs.Define(itf);
    return true;
}

void DataIORemoteManager::OnDataDaemonReady() {
    // Without the registration entry, the network source is never registered, and Save is reached
    // only through ReuploadLatestData.
    if (!m_registerDataIO) {
        GLX_ERR("No work area to register the network data source with.");
        return;
    }
    // The saver's args are read by Save as address, user name and password, in that order.
    m_registerDataIO(DS_TYPE_NETWORK, [this](const RawSubmitSet& data, const std::vector<std::string>& args) {
        return Save(data, args);
    });
}

std::string DataIORemoteManager::ItemText(const std::string& id) const {
    if (m_getCommonRes) {
        // The whole common resource table is fetched on each lookup. A missing table or id falls
        // back to the id itself, so some label is always returned.
        auto [table, err] = m_getCommonRes(std::nullopt);
        if (table) {
            auto it = table->find(id);
            if (it != table->end()) return it->second;
        }
    }
    GLX_WRN("No item text for \"%s\".", id);
    return id;
}

// Built anew for each job. A null progress makes the progress hook ignore every text.
NetDataManager DataIORemoteManager::Manager(ProgressJob* progress) {
    NetDataManager::Hooks h;
    h.onFailure = [this](const std::string& code, const std::vector<std::string>& args) {
        Fire(EVT_ERROR_HAPPENED, code, args);
    };
    h.splitCsv = [this](std::string bytes, RawDataSet& data) -> ErrorInfo {
        // Without an extractor, every CSV split fails with INTERNAL_ERROR.
        if (!m_extractCsvData) return WordRef(INTERNAL_ERROR);
        return m_extractCsvData(std::move(bytes), data, true);
    };
    h.panelTypeDecided = [this](const std::string& panel) { Fire(EVT_PANEL_TYPE_DECIDED, panel); };
    h.gridArray = [this] {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_grid;
    };
    h.textOf = [this](const std::string& id) { return ItemText(id); };
    h.progress = [progress](const std::string& text) {
        if (progress) progress->Show(text);
    };
    NetDataManager manager(std::move(h), m_timing);
    if (m_secrets) manager.SetSecrets(*m_secrets);
    return manager;
}

std::optional<std::string> DataIORemoteManager::DownloadRawData(const HostInfo& host,
                                                                const std::vector<std::string>& items,
                                                                ReleaseResultDetail* detail) try {
    // Lives until the function returns, so the child job spans both the download and the release.
    DeviceProgress progress("download", host.address);
    NetDownload d = Manager(progress.child.get()).Download(host, items);
    // An error for the whole download is returned as is, and nothing is released.
    if (d.error) return d.error;
    // Each downloaded name is marked true when its entry has no error. For example, A fine and B
    // failed gives {A: true, B: false}.
    if (detail)
        for (const auto& [name, entry] : d.data) (*detail)[name] = !entry.error;
    ReleaseData(std::move(d.data), DataSource::Network(host.address, host.user, host.password), items, detail);
    return std::nullopt;
} catch (...) {
    // Any exception becomes ERR_DOWNLOAD_EXCEPTION, so callers get an error code instead of a
    // throw.
    GLX_ERR("Download from \"%s\" failed: %s", host.address, UtilDebug::GetExceptionMsg());
    return std::string(ERR_DOWNLOAD_EXCEPTION);
}

ErrorInfo DataIORemoteManager::Save(const RawSubmitSet& data, const std::vector<std::string>& args) try {
    // Fewer than three arguments fails before m_latest is touched.
    if (args.size() < 3) {
        GLX_ERR("A network save needs the address, user name and password.");
        return WordRef(INTERNAL_ERROR);
    }
    {
        // Stored before the upload, so the set can be re-sent even when this upload fails.
        std::lock_guard<std::mutex> lk(m_mutex);
        m_latest = data;
    }
    // An empty type when no machine-type entry was consumed.
    const std::string type = m_getMachineType ? m_getMachineType() : std::string();
    DeviceProgress progress("upload", args[0]);
    NetUpload u = Manager(progress.child.get()).Upload(data, {args[0], args[1], args[2]}, type);
    // Item errors go only to the per-key report. Save still returns null, so its own result tells
    // only of missing arguments or an exception.
    for (const ItemOutcome& o : u.items) {
        if (!o.error || !m_reportSubmitError) continue;
        for (const char* key : KeysOf(o.name)) m_reportSubmitError(key, o.error);
    }
    return std::nullopt;
} catch (...) {
    GLX_ERR("Upload failed: %s", UtilDebug::GetExceptionMsg());
    return WordRef(INTERNAL_ERROR);
}

ErrorInfo DataIORemoteManager::ReuploadLatestData(const std::string& address, const std::string& user,
                                                  const std::string& password) {
    std::optional<RawSubmitSet> latest;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        latest = m_latest;
    }
    // There is nothing to re-send until Save has stored a set.
    if (!latest) {
        GLX_ERR("No latest data found to re-save.");
        return WordRef(INTERNAL_ERROR);
    }
    // Only the host part identifies the machine; the save below still gets the full address.
    const std::string host = UtilNetwork::ExtractHostIP(address);
    const MachineTypeResult type = DeviceIdentifier::GetMachineType(host, user, password);
    // A failed identification only fires an event, and the save still goes ahead.
    if (type.error || !type.machineType)
        Fire(EVT_ERROR_HAPPENED, std::string(FERROR_IDENTIFY_MACHINE_TYPE), std::vector<std::string>{host});
    // Save stores the same set as the latest again, so repeated re-uploads keep sending it.
    return Save(*latest, {address, user, password});
}

}  // namespace glx
