// The data parser's release: one raw item, as a device, a save file or an SD card delivers it,
// through the work area into the parser, on a board with the real preference codecs, work area
// and SQLite manager. A stand-in takes the configuration manager's and the main window's part.
//
// Input: the first byte picks the raw item (its value modulo 10: the items of a download in
// their order, then 9 for a whole device file, split the way the network source splits it);
// the rest is the item's bytes.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CSVPacker.h"
#include "DataParser.h"
#include "DataSourceDaemon.h"
#include "FuzzSupport.h"
#include "SQLiteManagerChip.h"
#include "UserServices.h"

using namespace glx;
using namespace glx::Common;

namespace {

constexpr const char* kKey = "fuzz-dealer-key";

// A user who always knows the key and sees nothing.
class FuzzUser : public UserServices {
public:
    void ReportError(WindowRef, const ErrorInfo&) override {}
    void ReportWarning(WindowRef, const ErrorInfo&) override {}
    int ReportMessage(WindowRef, const ErrorInfo&, const std::string&, long) override { return 0; }
    void ReportStatus(const WordRef&) override {}
    void ReportStatusText(const std::string&, int) override {}
    std::optional<bool> Confirm(WindowRef, const WordRef&) override { return std::nullopt; }
    std::optional<std::string> AskText(WindowRef, const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    DecryptKeyResult AskDecryptKey() override { return {std::string(kKey), std::nullopt}; }
    std::unique_ptr<ProgressJob> BeginProgress(const std::string&) override { return nullptr; }
};

class Neighbours : public mixinChip {
public:
    Neighbours() : mixinChip("chip_fuzz_neighbours") {}
    bool DefineInterface(ChipInterface& itf) override {
        itf.Provide(API_RELEASE_CFG_DATA,
                    std::function<ErrorInfo(const std::string&, const CfgValue&, const ErrorInfo&)>(
                        [this](const std::string& k, const CfgValue& v, const ErrorInfo& e) -> ErrorInfo {
                            released.push_back(k);
                            if (v.IsNull() && !e) silent.insert(k);
                            return std::nullopt;
                        }));
        itf.Provide(API_REPORT_SUBMIT_ERROR, std::function<void(const std::string&, const ErrorInfo&)>(
                                                 [](const std::string&, const ErrorInfo&) {}));
        itf.Provide(API_WORD_GET_SET_RES,
                    std::function<WordSetResult(const std::string&, const std::optional<std::string>&)>(
                        [](const std::string&, const std::optional<std::string>&) -> WordSetResult {
                            auto t = std::make_shared<WordingTable>();
                            (*t)["_cmn_io_item_master_download"] = "Wallpaper, Layout and App List";
                            (*t)["_cmn_io_item_notification"] = "Auto Email Notification";
                            return {t, std::nullopt};
                        }));
        // The events the release fires, taken as the program's windows take them.
        itf.Handle(EVT_DATA_DAEMON_READY, "OnReady", std::function<void()>([] {}));
        itf.Handle(EVT_SCREEN_CONFIG_LOADING, "OnLoading", std::function<void()>([] {}));
        itf.Handle(EVT_ERROR_HAPPENED, "OnError",
                   std::function<void(const std::string&, const std::vector<std::string>&)>(
                       [](const std::string&, const std::vector<std::string>&) {}));
        itf.Handle(EVT_GRID_ARRAY_DECIDED, "OnGrid",
                   std::function<void(const std::string&)>([](const std::string&) {}));
        itf.Handle(EVT_NOTIFICATION_MULTIGROUP_DECIDED, "OnMultigroup", std::function<void(bool)>([](bool) {}));
        return true;
    }

    std::vector<std::string> released;
    std::set<std::string> silent;  // released with neither a value nor an error
};

// The configuration keys each raw item releases.
const std::map<std::string, std::vector<std::string>>& KeysOf() {
    static const std::map<std::string, std::vector<std::string>> keys{
        {Common::DS_DATA_MASTER, {CFG_KEY_WALLPAPER, CFG_KEY_LAYOUT, CFG_KEY_PROFILE}},
        {Common::DS_DATA_APP_LIST, {CFG_KEY_APP_LIST}},
        {Common::DS_DATA_PRIORITY, {CFG_KEY_PRIORITY}},
        {Common::DS_DATA_METERPOST_CONFIG, {CFG_KEY_METER_POST}},
        {Common::DS_DATA_DEALERINFO_CONFIG, {CFG_KEY_DEALER_INFO}},
        {Common::DS_DATA_BULLETIN_CONFIG, {CFG_KEY_BULLETIN}},
        {Common::DS_DATA_SMTP_CONFIG, {CFG_KEY_SMTP}},
        {Common::DS_DATA_NOTIFICATION_CONFIG, {CFG_KEY_NOTIFICATION}},
        {Common::DS_DATA_CONFIG_INFO, {CFG_KEY_CONFIG_INFO}},
    };
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    fuzz::Input in(data, size);
    const unsigned pick = in.Byte() % 10;
    std::string bytes(in.Rest());

    ScopedUserServices user(std::make_shared<FuzzUser>());
    Board board;
    Neighbours neighbours;
    CSVPackerG1 g1;
    CSVPackerG2 g2;
    DataSourceDaemonChip daemon;
    SQLiteManagerChip sqlite;
    DataParserChip parser{daemon, g1, g2, sqlite};
    for (mixinChip* c : std::vector<mixinChip*>{&neighbours, &g1, &g2, &daemon, &sqlite, &parser})
        GLX_FUZZ_CHECK(!board.PlugInChip(c), "the chips plug in");
    GLX_FUZZ_CHECK(!board.Start(), "the board starts");
    board.HandleEvent(EVT_BOOT_DONE);

    RawDataSet set;
    if (pick < Common::DS_DATA_FILE_LIST.size())
        set[std::string(Common::DS_DATA_FILE_LIST[pick].name)] = RawDataEntry{std::move(bytes), std::nullopt};
    else
        parser.Core().ExtractCsvData(std::move(bytes), set, true);

    auto refresh = board.GetApi(API_REFRESH_RAW_DATA);
    GLX_FUZZ_CHECK(static_cast<bool>(refresh), "the work area takes raw data");
    const DataSource source = DataSource::Network("10.0.0.7", "user", "pass");
    for (const Common::DsDataFile& f : Common::DS_DATA_FILE_LIST) {
        auto it = set.find(std::string(f.name));
        if (it == set.end()) continue;
        neighbours.released.clear();
        neighbours.silent.clear();
        refresh(it->first, it->second, source);
        // Every key of the item is released once, and a key without a value says why.
        std::vector<std::string> want = KeysOf().at(it->first), got = neighbours.released;
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        GLX_FUZZ_CHECK(got == want, "each key of \"" + it->first + "\" is released once");
        for (const std::string& k : neighbours.silent)
            GLX_FUZZ_CHECK(k == CFG_KEY_NOTIFICATION, "\"" + k + "\" released empty without an error");
    }
    board.HandleEvent(EVT_APP_CLOSING);
    return 0;
}
