// The network data source: downloads the items a user picked from one device and sends the items
// of an upload to one device in a fixed order.
//
// A device that fails one item still gets every other item, and the answer names the outcome of
// each: the caller never has to guess from a single error whether the configuration arrived.
// Failures are raised once, with the item's own failure code, through the failure sink (the
// program's error events, the command line's report).
//
// A plain object for one device at a time; the transports it makes are its own, so one manager
// per device lets many devices be served at once.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ConfigManagerNames.h"
#include "CsvTransport.h"
#include "ItemTransfers.h"
#include "NetDataNames.h"
#include "WorkAreaNames.h"

namespace glx {

// The raw data name of a user item; empty for an unknown item.
std::string_view DataNameOfItem(std::string_view item);

// What one item of a transfer came to: the failure code raised for it (empty when none was:
// success, or a failure the operation reported itself) and the error behind it.
struct ItemOutcome {
    std::string name;  // raw data name
    ErrorInfo error;
    std::string code;
    std::vector<std::string> codeArgs;
    std::chrono::steady_clock::duration took{};
};

struct NetDownload {
    // The device could not be identified: the plain error text; nothing else was asked.
    std::optional<std::string> error;
    std::string machineType;
    std::optional<std::string> color;
    std::string panelType;
    // Raw data name -> (data, error), ready for the release.
    RawDataSet data;
    // The data names of the tasks in the order they ran, with their outcomes.
    std::vector<ItemOutcome> tasks;
};

struct NetUpload {
    // The raw data names sent, in sending order, each with its outcome (the merged CSV counts
    // for both of its names).
    std::vector<ItemOutcome> items;
    bool Ok() const {
        for (const ItemOutcome& i : items)
            if (i.error) return false;
        return true;
    }
};

class NetDataManager {
public:
    // (failure code, arguments): an item's failure as the user is told it.
    using FailureSink = std::function<void(const std::string& code, const std::vector<std::string>& args)>;
    // Splits a downloaded preference CSV into the layout, the notification and the configuration
    // info entries of the set (the data parser's split); null or the error.
    using CsvSplitter = std::function<ErrorInfo(std::string bytes, RawDataSet& data)>;
    // The item text of a wording id in the user's language.
    using TextOf = std::function<std::string(const std::string& id)>;
    // Told which step runs ("name") and how far the CSV transfer is ("name 50%").
    using ProgressSink = std::function<void(const std::string& text)>;

    struct Hooks {
        FailureSink onFailure;
        CsvSplitter splitCsv;
        // Called once the panel type is known, before the CSV is split.
        std::function<void(const std::string& panelType)> panelTypeDecided;
        // The grid the split decided ("4*3" or "3*2").
        std::function<std::string()> gridArray;
        TextOf textOf;
        ProgressSink progress;
        // Device identification; the real one when unset.
        std::function<MachineTypeResult(const std::string& host, const std::string& user, const std::string& password)>
            identify;
        std::function<std::string(const std::string& host, const std::string& user, const std::string& password)>
            panelType;
        // The folder of the debug flag file; while the file is there, every raw result a
        // download got is also kept in that folder under its data name's file name. Empty:
        // the working directory.
        std::string debugDir;
    };

    explicit NetDataManager(Hooks hooks = {}, CsvTransportTiming timing = {});
    ~NetDataManager();

    // Identifies the device and downloads the items (user item names) of `host`.
    NetDownload Download(const HostInfo& host, const std::vector<std::string>& items);
    // Sends the raw data of an upload to `host` in the fixed order; `machineType` is the loaded
    // configuration's, which selects the CSV transport.
    NetUpload Upload(const RawSubmitSet& data, const HostInfo& host, const std::string& machineType);

    // Test access: the secrets of the item services.
    void SetSecrets(ItemTransfers::Secrets secrets) { m_items.SetSecrets(std::move(secrets)); }

private:
    std::unique_ptr<CSVTransporterBase> MakeTransport(const std::string& machineType) const;
    void Raise(ItemOutcome& outcome, std::string_view code, std::string_view textId, std::vector<std::string> more);
    void Progress(const std::string& text) const;
    bool KeepsRawResults() const;
    void KeepRawResult(std::string_view name, const std::string& bytes) const;

    Hooks m_hooks;
    CsvTransportTiming m_timing;
    ItemTransfers m_items;
};

}  // namespace glx
