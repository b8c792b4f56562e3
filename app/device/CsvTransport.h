// Moves the preference CSV (home-screen layout, wallpaper, notification settings) between the
// program and one device: G1 devices through their export/import service, G2 devices through a
// SOAP device-management session driven by a small table of calls.
//
// A G2 transfer is a run of the call engine over a table: each call names the call after it on
// success and on failure, so a device that was locked or had a session opened always gets its
// clean-up calls, and a failure anywhere, a clean-up call included, fails the transfer. Polled
// calls end on completion, on a failed call, or when the progress has not moved for the limit.
//
// Credentials never go out in the clear while a TLS connection to the device could be made,
// and never reach the log. The transporters are plain objects: one per device lets several
// devices be served at once; one object serves one transfer at a time.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DeviceConst.h"
#include "ErrorInfo.h"
#include "SoapClient.h"

namespace glx {

// (CSV bytes, null) or (null, error info).
using CsvDownloadResult = std::pair<std::optional<std::string>, ErrorInfo>;

// Waits and limits of polled calls. Tests shorten them; the program uses the defaults.
struct CsvTransportTiming {
    std::chrono::milliseconds pollInterval{DeviceConst::POLL_INTERVAL_MS};
    // A poll fails when the progress has not changed for longer than this.
    std::chrono::milliseconds progressTimeout{std::chrono::seconds(DeviceConst::PROGRESS_TIMEOUT)};
};

// Told each progress value a polled call reads ("0" to "100").
using CsvProgressSink = std::function<void(const std::string& percent)>;

class CSVTransporterBase {
public:
    virtual ~CSVTransporterBase() = default;

    // Always called just before a download or upload of the same device.
    void StartSession(const std::string& server, const std::string& userName, const std::string& password);
    // CSV item names: "Wallpaper and Layout", "Auto Email Notification".
    virtual CsvDownloadResult DownloadCSV(const std::vector<std::string>& items);
    virtual ErrorInfo UploadCSV(const std::string& data);

    void SetProgressSink(CsvProgressSink sink);

protected:
    virtual void OnStartSession() {}

    struct Session {
        std::string server;
        std::string userName;
        std::string password;
    };
    Session CurrentSession() const;
    void ReportProgress(const std::string& percent) const;

    mutable std::mutex m_mutex;
    Session m_session;           // guarded by m_mutex
    CsvProgressSink m_progress;  // guarded by m_mutex
    std::mutex m_transfer;       // one transfer at a time
};

// G1: the device's export/import service on its own port, credentials in the query.
class CSVTransporterG1 : public CSVTransporterBase {
public:
    CsvDownloadResult DownloadCSV(const std::vector<std::string>& items) override;
    ErrorInfo UploadCSV(const std::string& data) override;

    // "http://host:port/<path>?username=..&password=.." of the session; empty when the server
    // text is not a device address with an optional port.
    std::string ServiceUrl(const std::string& path) const;

protected:
    void OnStartSession() override;

private:
    std::string m_address;  // guarded by m_mutex; "address:port", validated
    bool m_plain = false;   // guarded by m_mutex; this session fell back to plain HTTP
};

// One call of a G2 transfer table.
struct CsvCall {
    struct Poll {
        // (completed, progress); a null progress leaves the last one in place.
        std::function<std::pair<bool, std::optional<std::string>>(const nlohmann::json& response)> guard;
        bool timeout = false;  // the progress limit applies
    };
    SoapArgs argList;
    std::map<std::string, std::string> preVal;   // argument name -> session variable
    std::map<std::string, std::string> postVal;  // response field -> session variable
    std::optional<Poll> options;
    std::function<ErrorInfo(const nlohmann::json& response)> hook;
    std::string callNext;     // empty: stop
    std::string callOnError;  // empty: stop
};
using CsvCallTable = std::map<std::string, CsvCall>;

// What the engine needs of a SOAP client.
struct SoapFunctions {
    std::function<void(const std::string& server)> startSession;
    std::function<SoapResult(const std::string& method, const SoapArgs& args)> call;
    static SoapFunctions Of(SoapClient& client);
};

class CallEngine {
public:
    CallEngine(SoapFunctions soap, CsvTransportTiming timing, CsvProgressSink progress = {});
    // Runs the table from `first`; null, or the first error of the run.
    ErrorInfo Run(const std::string& first, const CsvCallTable& table);

    // Session variables after the run.
    const std::map<std::string, std::string>& Variables() const { return m_vars; }

private:
    std::pair<std::optional<nlohmann::json>, ErrorInfo> Poll(const std::string& method, const SoapArgs& args,
                                                             const CsvCall::Poll& options);

    SoapFunctions m_soap;
    CsvTransportTiming m_timing;
    CsvProgressSink m_progress;
    std::map<std::string, std::string> m_vars;
};

// G2: the SOAP device-management session.
class CSVTransporterG2 : public CSVTransporterBase {
public:
    explicit CSVTransporterG2(SoapFunctions soap, CsvTransportTiming timing = {});

    CsvDownloadResult DownloadCSV(const std::vector<std::string>& items) override;
    ErrorInfo UploadCSV(const std::string& data) override;

    // The tables of the two transfers (the hooks fill and read `csv`).
    CsvCallTable DownloadTable(const std::vector<std::string>& items, std::string& csv) const;
    CsvCallTable UploadTable(const std::string& csv, const std::string& fileName) const;
    // "SCHEME=..;UID=..;PWD=..;" with the three values in Base64.
    static std::string Credentials(const std::string& userName, const std::string& password);
    // "0x%08x" of the OR-ed item bits; unknown items add nothing.
    static std::string ItemBits(const std::vector<std::string>& items);

protected:
    void OnStartSession() override;

private:
    SoapFunctions m_soap;
    CsvTransportTiming m_timing;
};

// The completion test of a polled call: `returnValue` "true" in any case; the progress from
// options/item/propVal (the first item of a list). Missing values: not completed, no progress.
std::pair<bool, std::optional<std::string>> IsProcessCompleted(const nlohmann::json& response);

// A new device file name: the head of the card file names (CardFile::NameHead), "dex" and eight
// digits of a random number from 1 to 1000000, ".csv".
std::string MakeCSVName(const std::string& machineType);

}  // namespace glx
