// The network data source on the board: the chip "chip_data_io_remote_manager" over the network
// data manager. It downloads the picked items of one device and releases them to the work area,
// registers the network save with the work area, and sends the latest upload to further devices.
//
// Failures of single items are raised as error events and reported to the configuration
// manager per configuration key; the answer of a save is null even when items failed, as the
// board's callers expect, so the per-item reports are what tell a failed item.
//
// The same chip installs and removes device apps ("api_install_app", "api_uninstall_app"), so
// that one owner raises every failure of device work. Each download and save shows its
// progress as one child per device of a progress job of the user services.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AppInstallApis.h"
#include "DataIOManager.h"
#include "NetDataManager.h"

namespace glx {

inline constexpr const char* CHIP_ID_DATA_IO_REMOTE_MANAGER = "chip_data_io_remote_manager";

// (host info, user items, result detail to fill or null) -> null, or a plain error text.
inline const Api<std::optional<std::string>(const HostInfo&, const std::vector<std::string>&, ReleaseResultDetail*)>
    API_DOWNLOAD_RAW_DATA{"api_download_raw_data"};

class DataIORemoteManager : public mixinDataIOManager {
public:
    // With a session, downloads are released by the session (as the other data sources are).
    explicit DataIORemoteManager(CsvTransportTiming timing = {}, ConfigSession* session = nullptr,
                                 InstallTiming installTiming = {});

    bool DefineInterface(ChipInterface& itf) override;

    std::optional<std::string> DownloadRawData(const HostInfo& host, const std::vector<std::string>& items,
                                               ReleaseResultDetail* detail);
    // The work area's network receiver: (raw data, {address, user name, password}).
    ErrorInfo Save(const RawSubmitSet& data, const std::vector<std::string>& args);
    ErrorInfo ReuploadLatestData(const std::string& address, const std::string& user, const std::string& password);

    // Test access: the secrets of the item services.
    void SetSecrets(ItemTransfers::Secrets secrets) { m_secrets = std::move(secrets); }
    AppInstallApis& Installs() { return m_installs; }

private:
    NetDataManager Manager(ProgressJob* progress);
    std::string ItemText(const std::string& id) const;
    void OnDataDaemonReady();

    CsvTransportTiming m_timing;
    std::optional<ItemTransfers::Secrets> m_secrets;
    mutable std::mutex m_mutex;
    std::optional<RawSubmitSet> m_latest;  // guarded by m_mutex
    std::string m_grid;                    // guarded by m_mutex

    std::function<ErrorInfo(const std::string&, const DataIOReceiver&)> m_registerDataIO;
    std::function<ErrorInfo(std::string, RawDataSet&, bool)> m_extractCsvData;
    std::function<std::string()> m_getMachineType;
    std::function<void(const std::string&, const ErrorInfo&)> m_reportSubmitError;
    std::function<WordSetResult(const std::optional<std::string>&)> m_getCommonRes;
    AppInstallApis m_installs;
};

}  // namespace glx
