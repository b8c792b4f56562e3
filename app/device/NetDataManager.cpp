/*
 * Runs one device's download and upload item by item and reports how each item ended. Download
 * first identifies the device through a hook or `DeviceIdentifier`, which picks the CSV transport
 * and the colour passed to `m_items`. It then builds a list of tasks from the picked items, runs
 * and times each one, and raises any failure through the error table. Last, it turns the results
 * into a `RawDataSet`, splitting CSV exports through the `splitCsv` hook. Upload merges the layout
 * and notification CSVs when both are present and walks `UPLOAD_ORDER`, sending the CSV only once.
 * Both operations report through `m_hooks` and hand item services to `m_items`.
 */
#include "NetDataManager.h"

#include <algorithm>
#include <filesystem>

#include "Common.h"
#include "DataIONames.h"
#include "DeviceIdentifier.h"
#include "PanelProfile.h"
#include "PrefCsv.h"
#include "SoapClient.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilFileSystem.h"
#include "UtilNetwork.h"

namespace glx {

using namespace Common;

namespace Common {
// Linear search of the error table; returns null for a name without a row. Several callers below
// dereference the result unchecked, so master, priority and notification must keep their rows.
const DataErrorRow* FindDataError(std::string_view name) {
    for (const DataErrorRow& row : DATA_ERROR_TABLE)
        if (row.name == name) return &row;
    return nullptr;
}
}  // namespace Common

// Reverse lookup in `DS_IO_NAME_MAP`: returns the name of the first pair whose item matches.
std::string_view DataNameOfItem(std::string_view item) {
    for (const auto& [name, io] : DS_IO_NAME_MAP)
        if (io == item) return name;
    return {};
}

namespace {

using Clock = std::chrono::steady_clock;

bool Contains(const std::vector<std::string>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Names in `DS_DATA_CSV_LIST` travel through the CSV transport; Upload uses this to send the
// shared CSV file only once.
bool IsCsvName(std::string_view name) {
    return std::find(DS_DATA_CSV_LIST.begin(), DS_DATA_CSV_LIST.end(), name) != DS_DATA_CSV_LIST.end();
}

// A G2 transport with its own SOAP client, so that each device's session state is its own.
class OwnedTransporterG2 : public CSVTransporterG2 {
public:
    // The base is built from the client before the client is moved into `m_client`. Moving the
    // `unique_ptr` leaves the `SoapClient` object where it is, so the client the base was given
    // lives as long as this transporter.
    OwnedTransporterG2(std::unique_ptr<SoapClient> client, CsvTransportTiming timing)
        : CSVTransporterG2(SoapFunctions::Of(*client), timing), m_client(std::move(client)) {}

private:
    std::unique_ptr<SoapClient> m_client;
};

// `csvItems` is non-empty only for CSV tasks; Download uses that to send their bytes through the
// split instead of storing them as they are.
struct Task {
    std::string name;
    std::function<ItemDownload()> run;
    std::vector<std::string> csvItems;  // a CSV task: the items its export holds
};

}  // namespace

// `m_items` reports its failures through the same sink; the hook is checked on each call, so an
// unset `onFailure` just drops them.
NetDataManager::NetDataManager(Hooks hooks, CsvTransportTiming timing)
    : m_hooks(std::move(hooks)),
      m_timing(timing),
      m_items([this](const std::string& code, const std::vector<std::string>& args) {
          if (m_hooks.onFailure) m_hooks.onFailure(code, args);
      }) {}

NetDataManager::~NetDataManager() = default;

// G1 devices get the plain G1 transporter. Every other machine type gets a G2 transporter with a
// fresh `SoapClient`, whose failures are raised with no arguments. The transfer's percentage text
// gets a "%" appended, so "50" reaches the progress hook as "50%".
std::unique_ptr<CSVTransporterBase> NetDataManager::MakeTransport(const std::string& machineType) const {
    std::unique_ptr<CSVTransporterBase> transport;
    if (machineType == ZANDOR_VERSION_G1) {
        transport = std::make_unique<CSVTransporterG1>();
    } else {
        auto client = std::make_unique<SoapClient>([this](const std::string& code) {
            if (m_hooks.onFailure) m_hooks.onFailure(code, {});
        });
        transport = std::make_unique<OwnedTransporterG2>(std::move(client), m_timing);
    }
    transport->SetProgressSink([this](const std::string& percent) { Progress(percent + "%"); });
    return transport;
}

void NetDataManager::Progress(const std::string& text) const {
    if (m_hooks.progress) m_hooks.progress(text);
}

namespace {

// An empty folder means ".", the working directory.
std::filesystem::path DebugFolder(const std::string& folder) {
    return UtilFileSystem::ToPath(folder.empty() ? "." : folder);
}

}  // namespace

// Checked once per call. The `error_code` overload makes a filesystem error count as "no flag"
// instead of throwing.
bool NetDataManager::KeepsRawResults() const {
    std::error_code ec;
    return std::filesystem::exists(DebugFolder(m_hooks.debugDir) / DEBUG_FLAG_FILE, ec);
}

// Names without a debug file name are skipped. A true result from `WriteFile` is taken as the
// failure case and logged as a warning.
void NetDataManager::KeepRawResult(std::string_view name, const std::string& bytes) const {
    const std::string_view file = FindDsDataFile(name);
    if (file.empty()) return;
    const std::string path = UtilFileSystem::FromPath(DebugFolder(m_hooks.debugDir) / std::string(file));
    if (UtilFileSystem::WriteFile(path, bytes, true))
        GLX_WRN("The raw data of \"%s\" could not be kept in \"%s\".", name, path);
    else
        GLX_DBG("The raw data of \"%s\" is kept in \"%s\".", name, path);
}

// The first argument is the item text in the user's language, or the raw text id without a
// `textOf` hook; `more` follows it. Only the first code raised for an outcome is stored in it,
// while every raise still reaches `onFailure`. For example, a priority failure while the layout
// was picked stores the master code and reports both.
void NetDataManager::Raise(ItemOutcome& outcome, std::string_view code, std::string_view textId,
                           std::vector<std::string> more) {
    std::vector<std::string> args{m_hooks.textOf ? m_hooks.textOf(std::string(textId)) : std::string(textId)};
    for (std::string& m : more) args.push_back(std::move(m));
    if (outcome.code.empty()) {
        outcome.code = std::string(code);
        outcome.codeArgs = args;
    }
    if (m_hooks.onFailure) m_hooks.onFailure(std::string(code), args);
}

// ---- Download -----------------------------------------------------------------------------------

NetDownload NetDataManager::Download(const HostInfo& hostInfo, const std::vector<std::string>& items) {
    // The device's calls share their connections.
    UtilNetwork::KeepConnections keep;
    NetDownload out;
    UtilDebug::DBG(Format(LOAD_BEGIN_FMT, DS_TYPE_NETWORK));
    const std::string& address = hostInfo.address;
    // Identification and item services use the bare host; CSV sessions get the full address.
    const std::string host = UtilNetwork::ExtractHostIP(address);
    const std::string& user = hostInfo.user;
    const std::string& password = hostInfo.password;

    Progress("identify");
    const MachineTypeResult type = m_hooks.identify ? m_hooks.identify(host, user, password)
                                                    : DeviceIdentifier::GetMachineType(host, user, password);
    // Either an identification error or a missing machine type ends the download: nothing is
    // transferred, and `tasks` stays empty.
    if (type.error || !type.machineType) {
        if (m_hooks.onFailure) m_hooks.onFailure(FERROR_IDENTIFY_MACHINE_TYPE, {host});
        out.error = ERR_INVALID_MACHINE_TYPE;
        return out;
    }
    out.machineType = *type.machineType;
    out.color = type.color;
    // The colour must reach `m_items` before any item download runs.
    m_items.SetColor(type.color);
    out.panelType = m_hooks.panelType ? m_hooks.panelType(host, user, password)
                                      : DeviceIdentifier::GetPanelType(host, user, password);
    if (m_hooks.panelTypeDecided) m_hooks.panelTypeDecided(out.panelType);
    std::unique_ptr<CSVTransporterBase> transport = MakeTransport(out.machineType);

    const bool wantMaster = Contains(items, IO_ITEM_MASTER);
    const bool wantPriority = Contains(items, IO_ITEM_PRIORITY);
    const bool wantNotify = Contains(items, IO_ITEM_NOTIFICATION);
    // Each CSV task opens its own session before the export. The item list is captured by copy
    // because `csvItems` and the temporary list built further down do not outlive the task list.
    // Everything else is captured by reference, which holds because every task runs before
    // Download returns.
    auto csvTask = [&](const std::vector<std::string>& csvItems) {
        return [&, csvItems] {
            transport->StartSession(address, user, password);
            auto [csv, err] = transport->DownloadCSV(csvItems);
            return ItemDownload{std::move(csv), std::move(err)};
        };
    };

    std::vector<Task> tasks;
    std::vector<std::string> csvItems;
    // With the layout picked, notification rides in the same export. For example, picking {master,
    // notification} gives one CSV task with both items and no separate notification task.
    if (wantMaster) {
        csvItems.push_back(IO_ITEM_MASTER);
        if (wantNotify) csvItems.push_back(IO_ITEM_NOTIFICATION);
        tasks.push_back({DS_DATA_MASTER, csvTask(csvItems), csvItems});
        tasks.push_back({DS_DATA_APP_LIST, [&] { return m_items.DownloadAppList(address, user, password); }, {}});
    }
    // Priority is also fetched for the layout alone, even when the user did not pick it.
    if (wantMaster || wantPriority)
        tasks.push_back({DS_DATA_PRIORITY, [&] { return m_items.DownloadPriority(host); }, {}});
    if (Contains(items, IO_ITEM_METER_POST))
        tasks.push_back(
            {DS_DATA_METERPOST_CONFIG, [&] { return m_items.DownloadMeterPost(host, user, password); }, {}});
    if (Contains(items, IO_ITEM_DEALER_INFO))
        tasks.push_back(
            {DS_DATA_DEALERINFO_CONFIG, [&] { return m_items.DownloadDealerInfo(host, user, password); }, {}});
    if (Contains(items, IO_ITEM_BULLETIN))
        tasks.push_back({DS_DATA_BULLETIN_CONFIG, [&] { return m_items.DownloadBulletin(host, user, password); }, {}});
    if (Contains(items, IO_ITEM_SMTP))
        tasks.push_back({DS_DATA_SMTP_CONFIG, [&] { return m_items.DownloadSmtp(host, user, password); }, {}});
    // Notification gets its own CSV export only when the layout export does not already carry it.
    if (wantNotify && !Contains(csvItems, IO_ITEM_NOTIFICATION)) {
        tasks.push_back({DS_DATA_NOTIFICATION_CONFIG, csvTask({IO_ITEM_NOTIFICATION}), {IO_ITEM_NOTIFICATION}});
    }

    // Run the tasks; each failure is raised at once with the item's own message.
    std::vector<std::pair<const Task*, ItemDownload>> results;
    // The master task is pushed before the priority task, so by the time priority runs this flag
    // says whether the layout failed.
    bool masterFailed = false;
    const DataErrorRow* masterRow = FindDataError(DS_DATA_MASTER);
    for (const Task& task : tasks) {
        Progress(task.name);
        ItemOutcome outcome;
        outcome.name = task.name;
        const Clock::time_point start = Clock::now();
        ItemDownload result;
        try {
            result = task.run();
            // A result with neither data nor error counts as an internal error, so every result
            // ends with exactly one of the two.
            if (!result.first && !result.second) result.second = WordRef(INTERNAL_ERROR);
        } catch (...) {
            GLX_ERR("Download of \"%s\" failed: %s", task.name, UtilDebug::GetExceptionMsg());
            result = {std::nullopt, WordRef(ERR_DOWNLOAD_EXCEPTION)};
        }
        outcome.took = Clock::now() - start;
        if (result.second) {
            outcome.error = result.second;
            const DataErrorRow* row = FindDataError(task.name);
            // `INVALID_CONFIG_FAILURE` marks a failure the operation already reported itself.
            // Tasks without a table row, such as the app list, record their error but raise
            // nothing.
            const bool selfReported = result.second->id == INVALID_CONFIG_FAILURE;
            if (row && !selfReported) {
                // When the layout was picked and had not failed, a priority failure is raised as a
                // layout failure, and also with priority's own code if priority was picked.
                if (task.name == DS_DATA_PRIORITY && wantMaster && !masterFailed) {
                    Raise(outcome, masterRow->downloadCode, masterRow->downloadText, {});
                    if (wantPriority) Raise(outcome, row->downloadCode, row->downloadText, {});
                } else {
                    Raise(outcome, row->downloadCode, row->downloadText, {});
                }
            }
            // A failed combined export also fails the notification, which is raised with its own
            // code. The outcome keeps the master code because it came first.
            if (task.name == DS_DATA_MASTER) {
                masterFailed = true;
                if (Contains(task.csvItems, IO_ITEM_NOTIFICATION)) {
                    const DataErrorRow* notify = FindDataError(DS_DATA_NOTIFICATION_CONFIG);
                    Raise(outcome, notify->downloadCode, notify->downloadText, {});
                }
            }
        }
        out.tasks.push_back(std::move(outcome));
        results.emplace_back(&task, std::move(result));
    }

    // Turn the results into the data set of the release.
    RawDataSet& data = out.data;
    // Reads the master entry already stored; results follow task order, so it is present before
    // priority is handled.
    auto layoutFailed = [&data]() -> ErrorInfo {
        auto it = data.find(DS_DATA_MASTER);
        return it != data.end() ? it->second.error : std::nullopt;
    };
    // With the debug flag, the device's own bytes are kept before the split and the release
    // take them.
    const bool keepRaw = KeepsRawResults();
    for (auto& [task, result] : results) {
        const std::string& name = task->name;
        // Only successful raw bytes are kept, and before the split consumes them.
        if (keepRaw && !result.second && result.first) KeepRawResult(name, *result.first);
        if (result.second) {
            data[name] = {std::nullopt, result.second};
            // A priority failure also replaces a successful layout entry, so the layout is never
            // released without its priority.
            if (name == DS_DATA_PRIORITY) {
                auto layout = data.find(DS_DATA_MASTER);
                if (layout != data.end() && !layout->second.error) layout->second = {std::nullopt, result.second};
            }
            // Notification, carried in the failed export, gets the same error.
            if (name == DS_DATA_MASTER && Contains(task->csvItems, IO_ITEM_NOTIFICATION))
                data[DS_DATA_NOTIFICATION_CONFIG] = {std::nullopt, result.second};
            continue;
        }
        if (!task->csvItems.empty()) {
            // The split writes its entries into `data` itself; without the hook the task fails
            // with an internal error.
            ErrorInfo split = m_hooks.splitCsv ? m_hooks.splitCsv(std::move(*result.first), data)
                                               : ErrorInfo(WordRef(INTERNAL_ERROR));
            // On a split error, each item of the export is stored under its data name with that
            // error, overwriting anything the split wrote.
            if (split) {
                for (const std::string& item : task->csvItems)
                    data[std::string(DataNameOfItem(item))] = {std::nullopt, split};
            } else if (auto info = data.find(DS_DATA_CONFIG_INFO); keepRaw && info != data.end() && info->second.data) {
                KeepRawResult(DS_DATA_CONFIG_INFO, *info->second.data);
            }
            continue;
        }
        // With the `GRID_ARRAY_COL3_ROW2` grid the app list gets no entry at all.
        if (name == DS_DATA_APP_LIST && m_hooks.gridArray && m_hooks.gridArray() == GRID_ARRAY_COL3_ROW2) {
            GLX_DBG("The app list is dropped: a 7-inch panel shows none.");
            continue;
        }
        // Priority fetched only for the layout takes the layout's error instead of its own data
        // when the layout failed.
        if (name == DS_DATA_PRIORITY && !wantPriority) {
            if (ErrorInfo err = layoutFailed()) {
                data[name] = {std::nullopt, err};
                continue;
            }
        }
        data[name] = {std::move(result.first), std::nullopt};
    }
    UtilDebug::DBG(Format(LOAD_END_FMT, DS_TYPE_NETWORK));
    return out;
}

// ---- Upload -------------------------------------------------------------------------------------

NetUpload NetDataManager::Upload(const RawSubmitSet& data, const HostInfo& hostInfo, const std::string& machineType) {
    UtilNetwork::KeepConnections keep;
    NetUpload out;
    const std::string& address = hostInfo.address;
    const std::string host = UtilNetwork::ExtractHostIP(address);
    const std::string& user = hostInfo.user;
    const std::string& password = hostInfo.password;
    // The transport follows the machine type the caller passes in; Upload does not identify the
    // device.
    std::unique_ptr<CSVTransporterBase> transport = MakeTransport(machineType);

    // The layout and the notification settings go to the device as one file.
    std::optional<std::string> merged;
    // Set when both CSV items are present but cannot be merged. Neither is then sent, and both get
    // an internal error.
    bool mergeFailed = false;
    auto master = data.find(DS_DATA_MASTER), notify = data.find(DS_DATA_NOTIFICATION_CONFIG);
    if (master != data.end() && notify != data.end()) {
        merged = MergeCsvData(master->second, notify->second);
        if (!merged) {
            GLX_ERR("Error in csv data.");
            mergeFailed = true;
        }
    }

    bool csvSent = false;
    // Names absent from the upload are skipped. Master comes before notification in
    // `UPLOAD_ORDER`, so the merged file is sent under the master name.
    for (std::string_view nameView : UPLOAD_ORDER) {
        const std::string name(nameView);
        auto entry = data.find(name);
        if (entry == data.end()) continue;
        const bool csv = IsCsvName(name);
        // Only the first CSV name present is sent; when both are present it carries the merged
        // file.
        if (csv && csvSent) continue;
        Progress(name);
        ItemOutcome outcome;
        outcome.name = name;
        const Clock::time_point start = Clock::now();
        const std::string& value = entry->second;
        ErrorInfo err;
        try {
            if (csv) {
                csvSent = true;
                if (mergeFailed) {
                    // An empty or broken file must never reach the device's import.
                    err = WordRef(INTERNAL_ERROR);
                } else {
                    transport->StartSession(address, user, password);
                    // Without a merge, the single CSV entry is sent as it is.
                    err = transport->UploadCSV(merged ? *merged : value);
                }
            } else if (name == DS_DATA_METERPOST_CONFIG) {
                err = m_items.UploadMeterPost(host, user, password, value);
            } else if (name == DS_DATA_DEALERINFO_CONFIG) {
                err = m_items.UploadDealerInfo(host, user, password, value);
            } else if (name == DS_DATA_BULLETIN_CONFIG) {
                err = m_items.UploadBulletin(host, user, password, value);
            } else if (name == DS_DATA_PRIORITY) {
                err = m_items.UploadPriority(host, user, password, value);
            } else if (name == DS_DATA_SMTP_CONFIG) {
                err = m_items.UploadSmtp(host, user, password, value);
            }
        } catch (...) {
            GLX_ERR("Upload of \"%s\" failed: %s", name, UtilDebug::GetExceptionMsg());
            err = WordRef(INTERNAL_ERROR);
        }
        outcome.took = Clock::now() - start;
        // Taken after every step, but used only when the step failed.
        std::optional<SpecialUploadError> special = m_items.TakeSpecialError();
        if (err) {
            outcome.error = err;
            const DataErrorRow* row = FindDataError(name);
            // A special upload error replaces the table row's code and text. Either way the device
            // address is passed as an extra argument.
            if (special)
                Raise(outcome, special->code, special->itemId, {address});
            else if (row)
                Raise(outcome, row->uploadCode, row->uploadText, {address});
        }
        // For example, with both layout and notification present and the merge failed, the master
        // outcome holds an internal error and the notification gets a copy raised with its own
        // row. The copy's codes are cleared first so that Raise stores the notification's code,
        // not the master's.
        const bool both = csv && (merged || mergeFailed);
        if (both) {
            // The merged file carries both items: the notification shares its outcome.
            ItemOutcome second = outcome;
            second.name = name == DS_DATA_MASTER ? DS_DATA_NOTIFICATION_CONFIG : DS_DATA_MASTER;
            second.code.clear();
            second.codeArgs.clear();
            if (err) {
                const DataErrorRow* row = FindDataError(second.name);
                Raise(second, row->uploadCode, row->uploadText, {address});
            }
            out.items.push_back(std::move(outcome));
            out.items.push_back(std::move(second));
        } else {
            out.items.push_back(std::move(outcome));
        }
    }
    // `Ok` holds when no item has an error, which includes an upload with no items.
    if (out.Ok()) GLX_DBG("Uploading to \"%s\" succeeded.", address);
    return out;
}

}  // namespace glx
