// The local save file and the SD-card source on a board with the real work area, data parser,
// CSV codecs and SQLite manager; a fake chip stands in for the configuration manager, the main
// window and the wording manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BuiltinApps.h"
#include "CSVPacker.h"
#include "DataIOCardManager.h"
#include "DataIOLocalManager.h"
#include "DataParser.h"
#include "DataSourceDaemon.h"
#include "DealerAppDocs.h"
#include "LauncherDbWriter.h"
#include "PrefCsvWriter.h"
#include "SQLiteManagerChip.h"
#include "PictureFixtures.h"
#include "TestFiles.h"
#include "UtilEncryption.h"
#include "UtilFileSystem.h"
#include "UtilJson.h"
#include "ScriptedUserServices.h"

using namespace glx;
using glx::test::B64;
using glx::test::FavoriteRow;
using glx::test::LauncherDbWriter;
using glx::test::PrefCsvWriter;
using glx::test::PrefRow;
using glx::test::TempDir;

namespace {

// Launch intent of the "Notes" row in the launcher database; it differs from QUICK_COPY_INTENT, so
// the database holds two distinct apps.
const std::string kCustomIntent = "#Intent;component=com.example.notes/.Main;end";

// Solid-colour PNG of w by h pixels. The save round trip compares Png(64, 40, 200) with the
// released wallpaper bytes, so equal arguments must give equal bytes.
std::string Png(int w, int h, unsigned char shade) {
    return test::SolidPng(w, h, shade);
}

// Launcher database in the current schema with two favourites: Quick Copy with a 74 by 74 icon and
// Notes with none. G2Device base64-encodes it into the "#home" section.
std::string Database() {
    return LauncherDbWriter::Current()
        .Add(FavoriteRow::App(17, 0, 0, 0, "Quick Copy", std::string(Common::QUICK_COPY_INTENT)).Icon(Png(74, 74, 17)))
        .Add(FavoriteRow::App(5, 0, 1, 0, "Notes", kCustomIntent))
        .Build();
}

// Notification rows, shared by G2Device's "#notify" section and by the separate notification CSV
// in the merge test.
const std::vector<PrefRow> kNotifyRows{{"7", "877416243", "Toner low, order now"}, {"7", "877425233", "Sales"}};

// G2-format device CSV. Passing false leaves out "#notify", so hand-made save files and card
// imports carry a layout with no notification section. The "#home" wallpaper is 64 by 40 at shade
// 200, which the round trip checks byte for byte.
PrefCsvWriter G2Device(bool withNotification = true) {
    PrefCsvWriter w = PrefCsvWriter::G2();
    w.Section("#general", {{"2", "100141", "1"}});
    if (withNotification) w.Section("#notify", kNotifyRows);
    w.Section("#home", {{"11", "10200000", B64(Database())}, {"11", "10200005", B64(Png(64, 40, 200))}});
    return w;
}

// Keeps only the text of SaveToJsonString's result and drops its error part.
std::string Json(const nlohmann::json& j) {
    return UtilJson::SaveToJsonString(j).first;
}

// Priority document whose "priority-func-id" equals the id of its only function.
const nlohmann::json kPriority = nlohmann::json::parse(
    R"({"priority-func-id": "a#Intent;end", "func-priority": {"func": [{"id": "a#Intent;end", "name": "Copy"}]}})");
const nlohmann::json kMeterPost = nlohmann::json::parse(R"({"version": "0.0.0.5", "sender_mail": "s@x.example"})");
const nlohmann::json kDealerInfo = nlohmann::json::parse(R"({"version": "0.0.0.3", "dealer_info": "Call us"})");
const nlohmann::json kBulletin = nlohmann::json::parse(R"({"version": "0.0.0.3", "message_list": []})");
// The SMTP document includes an auth password, which the save must drop; the round trip checks
// that neither the key nor its value reaches SMTPCfg.json.
const nlohmann::json kSmtp = nlohmann::json::parse(
    R"({"smtpServerName": "mail.example", "smtpPortNo": 25, "smtpAuthPassword": "Pw-Secret-77"})");

// Builds an archive in memory. A failure is reported as a test failure here rather than passing on
// an empty string unnoticed.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    auto [zip, err] = UtilFileSystem::MakeZipInMemory(entries);
    EXPECT_FALSE(err);
    return zip;
}

// Replaces each entry name of an archive by another of the same length, so that names no
// writer of ours would make (paths, "..") can be put into a fixture.
std::string RenameEntries(std::string zip, const std::map<std::string, std::string>& renames) {
    // A zip archive stores each entry name in both its local header and its central directory.
    // Replacing every occurrence with a name of equal length keeps all recorded sizes and offsets
    // valid, so the renamed archive still opens.
    for (const auto& [from, to] : renames) {
        // Equal lengths are required; a longer or shorter name would shift the bytes after it and
        // break the archive.
        EXPECT_EQ(from.size(), to.size());
        for (size_t pos = zip.find(from); pos != std::string::npos; pos = zip.find(from, pos + 1))
            zip.replace(pos, from.size(), to);
    }
    return zip;
}

// One API_RELEASE_CFG_DATA call as the fake received it: the key, the value and the error that
// travelled with it.
struct Released {
    std::string key;
    CfgValue value;
    ErrorInfo error;
};

struct ReleaseEvent {
    std::string what;  // "begin" or "done"
    DataSource source;
    std::vector<std::string> items;
};

// Stands in for the configuration manager, the main window and the wording manager.
class FakeNeighbours : public mixinChip {
public:
    FakeNeighbours() : mixinChip("chip_fake_neighbours") {}
    bool DefineInterface(ChipInterface& itf) override {
        // Records every release in call order and answers with no error, so the data IO chips
        // treat every key as accepted.
        itf.Provide(API_RELEASE_CFG_DATA,
                    std::function<ErrorInfo(const std::string&, const CfgValue&, const ErrorInfo&)>(
                        [this](const std::string& k, const CfgValue& v, const ErrorInfo& e) -> ErrorInfo {
                            released.push_back({k, v, e});
                            return std::nullopt;
                        }));
        // Only the key of a failed submit is kept; the error itself is discarded.
        itf.Provide(API_REPORT_SUBMIT_ERROR,
                    std::function<void(const std::string&, const ErrorInfo&)>(
                        [this](const std::string& k, const ErrorInfo&) { submitErrors.push_back(k); }));
        // Any set request gets a new table with just these two entries; the set name and language
        // arguments are ignored.
        itf.Provide(API_WORD_GET_SET_RES,
                    std::function<WordSetResult(const std::string&, const std::optional<std::string>&)>(
                        [](const std::string&, const std::optional<std::string>&) -> WordSetResult {
                            auto t = std::make_shared<WordingTable>();
                            (*t)["_cmn_io_item_master_download"] = "Wallpaper, Layout and App List";
                            (*t)["_cmn_io_item_notification"] = "Auto Email Notification";
                            return {t, std::nullopt};
                        }));
        using SingleRes = WordResult(const std::string&, const std::string&, const std::optional<std::string>&);
        // A single text comes back as "set/id", which is why the open dialog's title reads
        // "win_main/open_file_title".
        itf.Provide(API_WORD_GET_SINGLE_RES, std::function<SingleRes>([](const std::string& set, const std::string& id,
                                                                         const std::optional<std::string>&) {
                        return WordResult{set + "/" + id, std::nullopt};
                    }));
        // Registered items are kept with their set, so a test can call an item's setter later and
        // watch the text change.
        itf.Provide(API_WORD_REGISTER_ITEM, std::function<void(const std::string&, const WordingItemList&)>(
                                                [this](const std::string& set, const WordingItemList& items) {
                                                    for (const WordingItem& i : items) wordingItems.push_back({set, i});
                                                }));
        // Begin and done are logged in one list, so their order and count can be checked together.
        itf.Handle(EVT_RELEASE_DATA_BEGIN, "OnBegin",
                   std::function<void(const DataSource&, const std::vector<std::string>&)>(
                       [this](const DataSource& s, const std::vector<std::string>& items) {
                           releaseEvents.push_back({"begin", s, items});
                       }));
        itf.Handle(EVT_RELEASE_DATA_DONE, "OnDone",
                   std::function<void(const DataSource&, const std::vector<std::string>&)>(
                       [this](const DataSource& s, const std::vector<std::string>& items) {
                           releaseEvents.push_back({"done", s, items});
                       }));
        itf.Handle(EVT_GRID_ARRAY_DECIDED, "OnGrid",
                   std::function<void(const std::string&)>([this](const std::string& g) { grids.push_back(g); }));
        itf.Handle(EVT_PANEL_TYPE_DECIDED, "OnPanel",
                   std::function<void(const std::string&)>([this](const std::string& p) { panels.push_back(p); }));
        itf.Handle(EVT_SUB_WINDOW_OPENED, "OnSubWindow",
                   std::function<void(WindowRef)>([this](WindowRef) { ++subWindows; }));
        // Error events get a listener that does nothing. Reported errors are read through the user
        // services instead.
        itf.Handle(EVT_ERROR_HAPPENED, "OnError",
                   std::function<void(const std::string&, const std::vector<std::string>&)>(
                       [](const std::string&, const std::vector<std::string>&) {}));
        // Listeners that do nothing, for events the chips under test send that nobody else on this
        // board hears.
        itf.Handle(EVT_SCREEN_CONFIG_LOADING, "OnLoading", std::function<void()>([] {}));
        itf.Handle(EVT_NOTIFY_SUBMIT_DONE, "OnSubmitDone", std::function<void()>([] {}));
        return true;
    }

    // Searches backwards, so it returns the latest release of k, or null if k was never released.
    // The pointer points into `released` and is valid only until that vector changes.
    const Released* Last(const std::string& k) const {
        for (auto it = released.rbegin(); it != released.rend(); ++it)
            if (it->key == k) return &*it;
        return nullptr;
    }
    // Every released key in call order, duplicates included.
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const Released& r : released) keys.push_back(r.key);
        return keys;
    }
    // Resets everything recorded between cases, except wordingItems: the open-dialog title is
    // registered once, at start.
    void Clear() {
        released.clear();
        submitErrors.clear();
        user->Clear();
        releaseEvents.clear();
        grids.clear();
        panels.clear();
        subWindows = 0;
    }

    std::vector<Released> released;
    std::vector<std::string> submitErrors;
    // The user the chips report to and ask: their boxes and status texts, by wording id.
    std::shared_ptr<test::ScriptedUserServices> user = test::ScriptedUserServices::Make();
    ScopedUserServices installed{user};
    // Error boxes and status texts reduced to their wording ids, in the order they were shown.
    std::vector<std::string> Reported() const { return Ids(user->Errors()); }
    std::vector<std::string> Statuses() const { return Ids(user->Statuses()); }
    static std::vector<std::string> Ids(const std::vector<WordRef>& refs) {
        std::vector<std::string> ids;
        for (const WordRef& r : refs) ids.push_back(r.id);
        return ids;
    }
    std::vector<ReleaseEvent> releaseEvents;
    std::vector<std::string> grids;
    std::vector<std::string> panels;
    std::vector<std::pair<std::string, WordingItem>> wordingItems;
    int subWindows = 0;
};

// Item names a full G2 save announces at the start of its release, in announcement order, when
// extended features are Standard.
const std::vector<std::string> kAllItems{"Wallpaper and Layout",   "Function Priority Config", "MeterPost Config",
                                         "DealerInfo Config",      "Bulletin Config",          "SMTP",
                                         "Auto Email Notification"};

class DataIOTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The notification editor, which hears whether the mail settings come in groups, is not here.
        board.SetUnheardEvents({EVT_NOTIFICATION_MULTIGROUP_DECIDED.name()});
        // ASSERT_FALSE holds because PlugInChip returns a falsy error on success; any chip that
        // fails to plug in stops the test before Start.
        for (mixinChip* c : std::vector<mixinChip*>{&fake, &g1, &g2, &daemon, &sqlite, &parser, &local, &card})
            ASSERT_FALSE(board.PlugInChip(c));
        ASSERT_FALSE(board.Start());
        ASSERT_TRUE(board.HandleEvent(EVT_BOOT_DONE));
        // "Standard" lets all seven items load. The light-mode test later switches to "Light",
        // which drops the dealer and mail items.
        board.HandleEvent(EVT_SWITCH_EXTENDED_FEATURES, std::string("Standard"));
        // Every dialog call is recorded and answered with dialogAnswer; a reset answer acts as the
        // user cancelling.
        local.SetOpenFileDialog(
            [this](const std::string& folder, const std::string& title, const std::string& pattern) {
                dialogCalls.push_back({folder, title, pattern});
                return dialogAnswer;
            });
    }
    void TearDown() override { board.HandleEvent(EVT_APP_CLOSING); }

    // A whole G2 configuration as a download releases it: the device file split by the parser and
    // every document.
    void ReleaseDownload() {
        // Each document is wrapped under its top-level key, as a download delivers it. Priority is
        // the only one that goes in bare.
        RawDataSet set{{Common::DS_DATA_PRIORITY, {Json(kPriority), std::nullopt}},
                       {Common::DS_DATA_METERPOST_CONFIG, {Json({{"meterPost", kMeterPost}}), std::nullopt}},
                       {Common::DS_DATA_DEALERINFO_CONFIG, {Json({{"dealerInfo", kDealerInfo}}), std::nullopt}},
                       {Common::DS_DATA_BULLETIN_CONFIG, {Json({{"bulletin", kBulletin}}), std::nullopt}},
                       {Common::DS_DATA_SMTP_CONFIG, {Json({{"smtp", kSmtp}}), std::nullopt}}};
        // The parser splits the G2 device CSV into further entries of the same set. ASSERT_FALSE
        // means no error came back.
        ASSERT_FALSE(parser.Core().ExtractCsvData(G2Device().Build(), set, true));
        // Released as if from a network source. The empty item list lets the release work out its
        // items itself.
        local.ReleaseData(set, DataSource::Network("10.0.0.7", "u", "p"), {});
    }

    // What the configuration manager would hand back after that release, saved to `file`.
    ErrorInfo SaveReleased(const std::string& file) {
        // Collects the latest released value of each key. Keys never released are left out, so the
        // submit sees only what the configuration manager would hold.
        CfgDataSet data;
        for (const char* k : {"wallpaper", "layout", "priority", "meter_post", "dealer_info", "bulletin", "smtp",
                              "Notification", "config_info"})
            if (const Released* r = fake.Last(k)) data[k] = r->value;
        // Goes through the board's submit API, so the local save path, member naming and folder
        // memory are all exercised.
        return board.GetApi(API_SUBMIT_CFG_DATA)(data, SubmitRequest{Common::DS_TYPE_LOCAL, {file}}, "utf-8");
    }

    ErrorInfo SubmitRaw(const RawSubmitSet& set, const std::string& type, const std::string& file) {
        return board.GetApi(API_SUBMIT_RAW_DATA)(set, SubmitRequest{type, {file}});
    }

    // Queues the dialog's answer before calling the open API, which asks the dialog for the file.
    void Open(const std::string& file) {
        dialogAnswer = file;
        board.GetApi(API_OPEN_RAW_DATA_LOCAL)();
    }

    // A save file of the given members, opened.
    void OpenMembers(const std::vector<std::pair<std::string, std::string>>& members) {
        // Every call overwrites the same fixture path.
        const std::string file = dir / "fixture.DZN_CFG";
        test::WriteAll(file, Zip(members));
        Open(file);
    }

    struct DialogCall {
        std::string folder, title, pattern;
    };

    Board board;
    FakeNeighbours fake;
    CSVPackerG1 g1;
    CSVPackerG2 g2;
    DataSourceDaemonChip daemon;
    SQLiteManagerChip sqlite;
    // Declaration order is construction order. The parser takes daemon, g1, g2 and sqlite, the
    // files take the daemon and parser cores, and the managers take the files, so each must stay
    // declared after what it uses.
    DataParserChip parser{daemon, g1, g2, sqlite};
    LocalSaveFile saveFile{daemon.Core(), parser.Core()};
    CardFile cardFile{daemon.Core(), parser.Core()};
    DataIOLocalManager local{saveFile};
    DataIOCardManager card{cardFile};
    TempDir dir;
    std::optional<std::string> dialogAnswer;
    std::vector<DialogCall> dialogCalls;
};

// ---------------------------------------------------------------------------------------------
// Local save file

TEST_F(DataIOTest, SavedConfigurationComesBackWhole) {
    // Keeps the releases of the download, so the reopened file can be compared with them key by
    // key.
    ReleaseDownload();
    const std::vector<Released> before = fake.released;
    const std::string file = dir / "MyConfig.DZN_CFG";
    ASSERT_FALSE(SaveReleased(file));
    EXPECT_TRUE(fake.submitErrors.empty());
    // A successful save remembers the folder of the saved file.
    EXPECT_EQ(board.GetApi(API_GET_LATEST_SAVE_FOLDER)(), dir.path().string());

    // Layout and notification travel as one "layout.csv"; members in release order.
    EXPECT_EQ(UtilFileSystem::ReadNameListInZipFile(file),
              (std::vector<std::string>{"layout.csv", "prioapp.json", "MeterpostCfg.json", "DealerInfoCfg.json",
                                        "BulletinCfg.json", "SMTPCfg.json", "DZN_CFG.json"}));
    // The member must lose the password key and its value, while the server name still gets
    // through.
    const std::string smtpMember = UtilFileSystem::ReadFileInZipFile(file, "SMTPCfg.json").first;
    EXPECT_EQ(smtpMember.find("smtpAuthPassword"), std::string::npos);
    EXPECT_EQ(smtpMember.find("Pw-Secret-77"), std::string::npos);
    EXPECT_NE(smtpMember.find("mail.example"), std::string::npos);

    // Clearing first means everything checked below comes from the reopen alone.
    fake.Clear();
    Open(file);
    ASSERT_EQ(dialogCalls.size(), 1u);
    EXPECT_EQ(dialogCalls[0].pattern, "*.DZN_CFG");
    EXPECT_EQ(dialogCalls[0].title, "win_main/open_file_title");
    EXPECT_EQ(fake.subWindows, 1);
    EXPECT_EQ(fake.Statuses(), std::vector<std::string>{"data_loaded"});
    // The grid and panel type are decided from the loaded G2 layout, once each.
    EXPECT_EQ(fake.grids, std::vector<std::string>{"4*3"});
    EXPECT_EQ(fake.panels, std::vector<std::string>{"G2"});
    ASSERT_EQ(fake.releaseEvents.size(), 2u);
    EXPECT_EQ(fake.releaseEvents[0].what, "begin");
    // The source names the local file, not the network source the data first came from.
    EXPECT_EQ(fake.releaseEvents[0].source, DataSource::File("local", file));
    EXPECT_EQ(fake.releaseEvents[0].items, kAllItems);
    EXPECT_EQ(fake.releaseEvents[1].what, "done");

    for (const Released& r : fake.released) EXPECT_FALSE(r.error) << r.key << ": " << r.error->Name();
    // Wallpaper and smtp are left out here: the wallpaper is compared as PNG bytes below, and smtp
    // comes back without its password, so it differs on purpose.
    for (const char* k :
         {"layout", "profile", "priority", "meter_post", "dealer_info", "bulletin", "Notification", "config_info"}) {
        SCOPED_TRACE(k);
        const Released* old = nullptr;
        for (const Released& r : before)
            if (r.key == k) old = &r;
        ASSERT_TRUE(old && fake.Last(k));
        EXPECT_EQ(fake.Last(k)->value.data, old->value.data);
    }
    // The notification item is rebuilt from layout.csv, so it must come back non-empty.
    EXPECT_FALSE(fake.Last("Notification")->value.data.empty());
    nlohmann::json smtp = kSmtp;
    smtp.erase("smtpAuthPassword");
    EXPECT_EQ(fake.Last("smtp")->value.data, smtp);
    ASSERT_TRUE(fake.Last("wallpaper")->value.png);
    EXPECT_EQ(*fake.Last("wallpaper")->value.png, Png(64, 40, 200));
    // The save had no app list: the old one is cleared rather than kept with the new layout.
    ASSERT_TRUE(fake.Last("app_list"));
    EXPECT_TRUE(fake.Last("app_list")->value.IsNull());
}

TEST_F(DataIOTest, OpeningHandMadeSaveFiles) {
    // Device CSV without "#notify", so these layouts carry no notification item.
    const std::string csv = G2Device(false).Build();
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> members;
        std::map<std::string, std::string> layoutErrors;  // key -> expected error ("" none)
        std::vector<std::string> grids, panels;
        std::vector<std::string> items;
    };
    const std::string prio = Json(kPriority);
    // Cases: no priority makes the layout fail with "Not found" on priority. A file with no info
    // still loads. A G2.5 display kind gives a 3*2 grid and panel type G2.5. Unknown or escaping
    // members are skipped, leaving only the bulletin, with no grid or panel decided.
    const std::vector<Case> cases{
        {"layout without priority",
         {{"layout.csv", csv}, {"DZN_CFG.json", Json(ConfigInfoDoc::Default())}},
         {{"layout", "Loading master data failed."}, {"priority", "Not found"}, {"app_list", ""}},
         {"4*3"},
         {"G2"},
         {"Wallpaper and Layout"}},
        {"older file without configuration info",
         {{"layout.csv", csv}, {"prioapp.json", prio}},
         {{"layout", ""}, {"priority", ""}, {"config_info", ""}},
         {"4*3"},
         {"G2"},
         {"Wallpaper and Layout", "Function Priority Config"}},
        {"7-inch G2.5 file, keys missing from its info",
         {{"layout.csv", csv},
          {"prioapp.json", prio},
          {"DZN_CFG.json", R"({"dzncfgInfo": {"id_100141": "invalid", "displayKind": "HXPanelG2.5"}})"}},
         {{"layout", ""}, {"config_info", ""}},
         {"3*2"},
         {"G2.5"},
         {"Wallpaper and Layout", "Function Priority Config"}},
        {"unknown and escaping members are left out",
         {{"notes.txt", "hello"},
          {"bulletin.json", "x"},
          {"BulletinCfg.json", Json({{"bulletin", kBulletin}})},
          {"zz_evil.json", "{}"},
          {"yy_evil.json", "{}"}},
         {{"bulletin", ""}},
         {},
         {},
         {"Bulletin Config"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.Clear();
        std::string zip = Zip(c.members);
        // Applied to every case, but only the last holds these names. Each pair is twelve
        // characters long, so RenameEntries keeps the archive valid.
        zip = RenameEntries(zip, {{"zz_evil.json", "../evil.json"}, {"yy_evil.json", "C:\\evil.json"}});
        const std::string file = dir / "fixture.DZN_CFG";
        test::WriteAll(file, zip);
        Open(file);
        EXPECT_EQ(fake.Statuses(), std::vector<std::string>{"data_loaded"});
        EXPECT_EQ(fake.grids, c.grids);
        EXPECT_EQ(fake.panels, c.panels);
        ASSERT_FALSE(fake.releaseEvents.empty());
        EXPECT_EQ(fake.releaseEvents[0].items, c.items);
        for (const auto& [key, error] : c.layoutErrors) {
            SCOPED_TRACE(key);
            const Released* r = fake.Last(key);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->error ? r->error->Name() : std::string(), error);
        }
        // No case contains MeterpostCfg.json, so meter_post must never be released.
        EXPECT_FALSE(fake.Last("meter_post"));
    }
    // The escaping entries wrote nothing next to the work folder or the save file.
    const std::string work = daemon.Core().GetWorkArea().GetFolder();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(work).parent_path() / "evil.json"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(work) / "evil.json"));
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "evil.json"));

    // Default configuration info is what a file without it gets.
    fake.Clear();
    // A file with no DZN_CFG.json still releases config_info, equal to the default document.
    OpenMembers({{"layout.csv", csv}, {"prioapp.json", prio}});
    ASSERT_TRUE(fake.Last("config_info"));
    EXPECT_EQ(fake.Last("config_info")->value.data, ConfigInfoDoc::Default());
}

TEST_F(DataIOTest, BrokenSaveFilesFailWithAnEmptyRelease) {
    ReleaseDownload();
    // A valid full save, built once from the download, which the truncated case then cuts in half.
    const std::string full = [&] {
        const std::string file = dir / "full.DZN_CFG";
        EXPECT_FALSE(SaveReleased(file));
        return test::ReadAll(file);
    }();
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Case three has a valid layout and priority; the unreadable info alone must make the whole
    // file fail.
    for (const Case& c : {Case{"truncated", full.substr(0, full.size() / 2)}, Case{"not an archive", "PK nonsense"},
                          Case{"configuration info not JSON", Zip({{"layout.csv", G2Device().Build()},
                                                                   {"prioapp.json", Json(kPriority)},
                                                                   {"DZN_CFG.json", "{not json"}})}}) {
        SCOPED_TRACE(c.name);
        fake.Clear();
        const std::string file = dir / "broken.DZN_CFG";
        test::WriteAll(file, c.bytes);
        Open(file);
        // Each broken file gives status open_fail, still a begin and a done event, but an empty
        // item list and no released key, not even the valid layout.
        EXPECT_EQ(fake.Statuses(), std::vector<std::string>{"open_fail"});
        ASSERT_EQ(fake.releaseEvents.size(), 2u);
        EXPECT_TRUE(fake.releaseEvents[0].items.empty());
        EXPECT_TRUE(fake.released.empty());
    }
}

TEST_F(DataIOTest, LightModeLeavesTheDealerAndMailItemsAlone) {
    ReleaseDownload();
    const std::string file = dir / "full.DZN_CFG";
    ASSERT_FALSE(SaveReleased(file));

    // Switching to Light after the save shows that the mode is applied when the file is opened,
    // not when it is written.
    board.HandleEvent(EVT_SWITCH_EXTENDED_FEATURES, std::string("Light"));
    fake.Clear();
    Open(file);
    ASSERT_FALSE(fake.releaseEvents.empty());
    EXPECT_EQ(fake.releaseEvents[0].items,
              (std::vector<std::string>{"Wallpaper and Layout", "Function Priority Config", "Bulletin Config"}));
    // Keys left out in light mode are not released at all, not even as empty values.
    for (const char* k : {"meter_post", "dealer_info", "smtp", "Notification"}) EXPECT_FALSE(fake.Last(k)) << k;
    for (const char* k : {"layout", "wallpaper", "priority", "bulletin", "config_info"}) {
        ASSERT_TRUE(fake.Last(k)) << k;
        EXPECT_FALSE(fake.Last(k)->error) << k;
    }
}

TEST_F(DataIOTest, FailedSaveLeavesThePreviousFileAsItWas) {
    // A name so long that no temporary file can be made beside it: the archive cannot be
    // written, although the target itself can be.
    const std::string file = dir / (std::string(240, 'n') + ".DZN_CFG");
    const std::string previous = Zip({{"BulletinCfg.json", Json({{"bulletin", kBulletin}})}});
    test::WriteAll(file, previous);
    const RawSubmitSet set{{Common::DS_DATA_PRIORITY, Json(kPriority)}};

    // The failure comes back as INTERNAL_ERROR, and the existing file keeps its bytes.
    EXPECT_EQ(SubmitRaw(set, Common::DS_TYPE_LOCAL, file), ErrorInfo(WordRef(INTERNAL_ERROR)));
    EXPECT_EQ(test::ReadAll(file), previous);
    // The folder still holds that one file only, so no temporary file was left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator{}), 1);
    // A failed save does not update the remembered folder, which stays ".".
    EXPECT_EQ(board.GetApi(API_GET_LATEST_SAVE_FOLDER)(), ".");

    // A document that cannot be read fails the save before anything is written.
    EXPECT_EQ(SubmitRaw({{Common::DS_DATA_SMTP_CONFIG, "{oops"}}, Common::DS_TYPE_LOCAL, dir / "x.DZN_CFG"),
              ErrorInfo(WordRef(INTERNAL_ERROR)));
    EXPECT_FALSE(std::filesystem::exists(dir / "x.DZN_CFG"));
}

TEST_F(DataIOTest, UnmergeableCsvPairWritesNoLayoutAndReportsItsItems) {
    // A master file without sections cannot take the notification section.
    const std::string notification = PrefCsvWriter::G2().Section("#n", kNotifyRows).Build();
    // A master CSV with no sections, a notification CSV that cannot merge into it, and a valid
    // priority document.
    const RawSubmitSet set{{Common::DS_DATA_MASTER, PrefCsvWriter::G2().Build()},
                           {Common::DS_DATA_NOTIFICATION_CONFIG, notification},
                           {Common::DS_DATA_PRIORITY, Json(kPriority)}};
    const std::string file = dir / "merge.DZN_CFG";
    // The submit as a whole returns no error: the archive is written with prioapp.json alone, and
    // the three keys carried by layout.csv are reported one by one.
    EXPECT_FALSE(SubmitRaw(set, Common::DS_TYPE_LOCAL, file));
    EXPECT_EQ(UtilFileSystem::ReadNameListInZipFile(file), std::vector<std::string>{"prioapp.json"});
    EXPECT_EQ(fake.submitErrors, (std::vector<std::string>{"wallpaper", "layout", "Notification"}));
}

TEST_F(DataIOTest, OpenDialogAndRememberedFolders) {
    // Folders come back from the memory file only while they exist.
    local.ResumeMemory({{"latest_open_folder", dir.path().string()}, {"latest_save_folder", "/no/such/folder"}});
    EXPECT_EQ(local.GetLatestOpenFolder(), dir.path().string());
    EXPECT_EQ(local.GetLatestSaveFolder(), ".");

    // Cancel, and no dialog installed, both end the open without a release.
    dialogAnswer.reset();
    // The dialog opens in the remembered open folder. The cancel answer ends the open with
    // user_cancel_open.
    board.GetApi(API_OPEN_RAW_DATA_LOCAL)();
    ASSERT_EQ(dialogCalls.size(), 1u);
    EXPECT_EQ(dialogCalls[0].folder, dir.path().string());
    // With no dialog installed, no call is recorded, but the same cancel status is given.
    local.SetOpenFileDialog(nullptr);
    board.GetApi(API_OPEN_RAW_DATA_LOCAL)();
    EXPECT_EQ(fake.Statuses(), (std::vector<std::string>{"user_cancel_open", "user_cancel_open"}));
    EXPECT_TRUE(fake.releaseEvents.empty());

    // The title follows the language.
    ASSERT_EQ(fake.wordingItems.size(), 1u);
    EXPECT_EQ(fake.wordingItems[0].first, "win_main");
    EXPECT_EQ(fake.wordingItems[0].second.id, "open_file_title");
    // Calling the registered setter with a new text changes the title the next open passes to the
    // dialog.
    fake.wordingItems[0].second.setter("Datei öffnen");
    std::string title;
    // This dialog captures the title and answers with no file, so the open cancels again.
    local.SetOpenFileDialog([&](const std::string&, const std::string& t, const std::string&) {
        title = t;
        return std::optional<std::string>();
    });
    board.GetApi(API_OPEN_RAW_DATA_LOCAL)();
    EXPECT_EQ(title, "Datei öffnen");

    // The save folder is announced as ".", the value resumed, not the missing path it was given.
    const nlohmann::json saved = *local.AnnounceMemory();
    EXPECT_EQ(saved["latest_open_folder"], dir.path().string());
    EXPECT_EQ(saved["latest_save_folder"], ".");
}

// ---------------------------------------------------------------------------------------------
// Release step shared by the sources

TEST_F(DataIOTest, ReleaseClearsAppListAndPriorityOfANewLayoutAndAndsTheDetail) {
    // The caller's detail comes in with master false and priority true. The release adds app_list
    // as true, keeps priority true and keeps master false.
    ReleaseResultDetail detail{{Common::DS_DATA_MASTER, false}, {Common::DS_DATA_PRIORITY, true}};
    RawDataSet set{{Common::DS_DATA_MASTER, {G2Device(false).Build(), std::nullopt}}};
    local.ReleaseData(set, DataSource::Network("10.0.0.7", "u", "p"), {}, &detail);
    // A master release gives wallpaper, layout and profile, then clears app_list and priority for
    // the new layout.
    EXPECT_EQ(fake.Keys(), (std::vector<std::string>{"wallpaper", "layout", "profile", "app_list", "priority"}));
    EXPECT_EQ(fake.Last("priority")->error, ErrorInfo(WordRef::Text("Not found")));
    EXPECT_EQ(detail, (ReleaseResultDetail{{Common::DS_DATA_MASTER, false},
                                           {Common::DS_DATA_APP_LIST, true},
                                           {Common::DS_DATA_PRIORITY, true}}));
    ASSERT_EQ(fake.releaseEvents.size(), 2u);
    EXPECT_EQ(fake.releaseEvents[0].items, std::vector<std::string>{"Wallpaper and Layout"});

    // Without a master item nothing is added; a given item list is passed on as it is.
    fake.Clear();
    local.ReleaseData({{Common::DS_DATA_BULLETIN_CONFIG, {Json({{"bulletin", kBulletin}}), std::nullopt}}},
                      DataSource::File("local", "f"), {"Bulletin Config", "SMTP"});
    EXPECT_EQ(fake.Keys(), std::vector<std::string>{"bulletin"});
    EXPECT_EQ(fake.releaseEvents[1].items, (std::vector<std::string>{"Bulletin Config", "SMTP"}));
}

// ---------------------------------------------------------------------------------------------
// SD card

TEST(CardFileName, DeviceRule) {
    struct Case {
        std::string name;
        bool g1, g2;
    };
    // A fourteen-digit prefix and an eleven-character tail, the pieces the rules are built from.
    const std::string stamp = "20240131235959";
    const std::string tail = "00000000000";
    // G1 needs "c_", fourteen digits, eleven characters and a lowercase ".csv"; G2 the same
    // without the "c_". Ten or twelve characters, a non-digit in the prefix, a capital C_, an
    // uppercase or longer extension, and the empty name are all rejected. The tail is counted in
    // characters, so a two-byte UTF-8 letter counts once.
    const std::vector<Case> cases{
        {"c_" + stamp + tail + ".csv", true, false},
        {stamp + tail + ".csv", false, true},
        {stamp + "abc_DEF-1.2" + ".csv", false, true},
        {stamp +
             "\xc3\xa4"
             "bcdefghijk" +
             ".csv",
         false, true},  // eleven characters, twelve bytes
        {stamp + std::string(10, '0') + ".csv", false, false},
        {stamp + std::string(12, '0') + ".csv", false, false},
        {"c_" + stamp + std::string(10, '0') + ".csv", false, false},
        {"2024013123595x" + tail + ".csv", false, false},  // thirteen digits
        {"c_2024013123595x" + tail + ".csv", false, false},
        {stamp + tail + ".CSV", false, false},
        {stamp + tail + ".csv.bak", false, false},
        {"C_" + stamp + tail + ".csv", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DataIOCardManager::ValidateCardFilename(c.name, "G1"), c.g1);
        EXPECT_EQ(DataIOCardManager::ValidateCardFilename(c.name, "G2"), c.g2);
        // Types G2.5 and empty reject every name.
        EXPECT_FALSE(DataIOCardManager::ValidateCardFilename(c.name, "G2.5"));
        EXPECT_FALSE(DataIOCardManager::ValidateCardFilename(c.name, ""));
    }
    // Each character that Windows forbids in file names fails both rules when placed at the end of
    // the tail.
    for (char bad : std::string("\\/:*?\"<>|")) {
        std::string name = stamp + "0000000000" + std::string(1, bad) + ".csv";
        EXPECT_FALSE(DataIOCardManager::ValidateCardFilename(name, "G2")) << name;
        EXPECT_FALSE(DataIOCardManager::ValidateCardFilename("c_" + name, "G1")) << name;
    }
}

TEST_F(DataIOTest, CardFileNameFitsTheLoadedMachineType) {
    auto name = board.GetApi(API_GET_CARD_FILENAME);
    auto validate = board.GetApi(API_VALIDATE_CARD_FILENAME);
    // Before any load, the machine type is G1, so the suggested name carries the "c_" prefix.
    ASSERT_EQ(parser.Core().GetMachineType(), "G1");
    const std::string g1 = name();
    EXPECT_TRUE(g1.starts_with("c_")) << g1;
    EXPECT_TRUE(validate(g1, "G1")) << g1;

    // Releasing a G2 master switches the machine type, and the next suggested name follows the G2
    // rule.
    local.ReleaseData({{Common::DS_DATA_MASTER, {G2Device(false).Build(), std::nullopt}}},
                      DataSource::File("local", "f"), {});
    ASSERT_EQ(parser.Core().GetMachineType(), "G2");
    const std::string g2 = name();
    EXPECT_TRUE(validate(g2, "G2")) << g2;
    EXPECT_TRUE(g2.ends_with("00000000000.csv")) << g2;
}

TEST_F(DataIOTest, CardImportReleasesLayoutWithTheBuiltInPriorityList) {
    // The name fits the G2 rule: fourteen digits, then eleven zeros.
    const std::string file = dir / "20240131235959000000000.csv";
    test::WriteAll(file, G2Device(false).Build());
    board.HandleEvent(EVT_IMPORT_CARD_SELECTED, file);

    EXPECT_EQ(fake.Statuses(), std::vector<std::string>{"data_loaded"});
    ASSERT_EQ(fake.releaseEvents.size(), 2u);
    EXPECT_EQ(fake.releaseEvents[0].source, DataSource::File("card", file));
    EXPECT_EQ(fake.releaseEvents[0].items,
              (std::vector<std::string>{"Wallpaper and Layout", "Function Priority Config"}));
    ASSERT_TRUE(fake.Last("layout") && fake.Last("priority") && fake.Last("app_list"));
    EXPECT_FALSE(fake.Last("layout")->error);
    // A card CSV carries no priority list, so the built-in card priority document is released in
    // its place.
    EXPECT_EQ(fake.Last("priority")->value.data, ProgramList::MakeCardPriorityDocument());
    // app_list is cleared for the new layout, without any error.
    EXPECT_TRUE(fake.Last("app_list")->value.IsNull());
    EXPECT_FALSE(fake.Last("app_list")->error);
    EXPECT_EQ(card.GetLatestOpenFolder(), dir.path().string());

    fake.Clear();
    // A missing file is reported as read_sdcard_file_fail and starts no release.
    board.HandleEvent(EVT_IMPORT_CARD_SELECTED, dir / "missing.csv");
    EXPECT_EQ(fake.Reported(), std::vector<std::string>{"read_sdcard_file_fail"});
    EXPECT_TRUE(fake.releaseEvents.empty());
}

// The failure box sits on the card window once that window announced itself (the user is
// looking at it), on the main window before; another window's announcement changes nothing.
TEST_F(DataIOTest, FailedCardLoadIsReportedOnTheCardWindow) {
    using Kind = test::ScriptedUserServices::Kind;
    // Two separate objects give WindowRef::FromHandle two distinct addresses; their values are
    // never read.
    const int cardWindow = 0, otherWindow = 0;  // stand-ins: only their addresses travel
    const std::string missing = dir / "missing.csv";
    struct Case {
        std::vector<std::pair<std::string, const void*>> ready;
        WindowRef parent;
    };
    const std::vector<Case> cases = {
        {{}, WindowRef()},
        {{{"chip_download_window", &otherWindow}}, WindowRef()},
        {{{CHIP_ID_SDCARD_WINDOW, &cardWindow}}, WindowRef::FromHandle(&cardWindow)},
    };
    // Window-ready events are never undone between cases. By the third case the other window has
    // already announced itself, yet the card window still becomes the parent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ready.empty() ? "no window" : c.ready[0].first);
        for (const auto& [id, window] : c.ready) board.HandleEvent(EVT_WINDOW_READY, id, WindowRef::FromHandle(window));
        fake.Clear();
        board.HandleEvent(EVT_IMPORT_CARD_SELECTED, missing);
        const auto said = fake.user->All();
        // A failed card load shows exactly one message, the error box, with no status text.
        ASSERT_EQ(said.size(), 1u);  // one box, no status text
        EXPECT_EQ(said[0].kind, Kind::Error);
        EXPECT_EQ(said[0].what, WordRef("read_sdcard_file_fail"));
        EXPECT_EQ(said[0].parent, c.parent);
    }
}

TEST_F(DataIOTest, CardSaveWritesTheLayoutCsvOrNothing) {
    const std::string csv = G2Device().Build();
    const std::string file = dir / "20240131235959000000000.csv";
    // A card save writes the master CSV as is, with no archive around it.
    EXPECT_FALSE(SubmitRaw({{Common::DS_DATA_MASTER, csv}}, Common::DS_TYPE_CARD, file));
    EXPECT_EQ(test::ReadAll(file), csv);
    EXPECT_EQ(fake.Statuses(), std::vector<std::string>{"data_saved"});
    EXPECT_EQ(board.GetApi(API_GET_LATEST_CARD_FOLDER)(), dir.path().string());

    fake.Clear();
    // A missing folder fails with save_card_file_fail, both as the return value and as a box. The
    // status is save_fail, and the folder is not created.
    const std::string missing = dir / "no_such_folder/x.csv";
    EXPECT_EQ(SubmitRaw({{Common::DS_DATA_MASTER, csv}}, Common::DS_TYPE_CARD, missing),
              ErrorInfo(WordRef("save_card_file_fail")));
    EXPECT_EQ(fake.Statuses(), std::vector<std::string>{"save_fail"});
    EXPECT_EQ(fake.Reported(), std::vector<std::string>{"save_card_file_fail"});
    EXPECT_FALSE(std::filesystem::exists(dir / "no_such_folder"));
}

}  // namespace
