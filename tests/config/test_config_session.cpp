// The configuration session with the real wording and a stand-in for the user: loads and saves
// answer with the outcome of every item, and the grid and panel type a load decides are kept once.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ConfigSession.h"
#include "DealerAppDocs.h"
#include "LauncherDbWriter.h"
#include "LogCapture.h"
#include "PictureFixtures.h"
#include "PrefCsvWriter.h"
#include "ScriptedUserServices.h"
#include "TestFiles.h"
#include "UtilFileSystem.h"
#include "UtilJson.h"
#include "WallpaperPlacement.h"
#include "WordingManager.h"

using namespace glx;
using glx::test::B64;
using glx::test::FavoriteRow;
using glx::test::LauncherDbWriter;
using glx::test::PrefCsvWriter;
using glx::test::TempDir;

namespace {

const std::string kCustomIntent = "#Intent;component=com.example.notes/.Main;end";

std::string DeviceFile() {
    const std::string db = LauncherDbWriter::Current()
                               .Add(FavoriteRow::App(17, 0, 0, 0, "Quick Copy", std::string(Common::QUICK_COPY_INTENT))
                                        .Icon(test::SolidPng(74, 74, 17)))
                               .Add(FavoriteRow::App(5, 0, 1, 0, "Notes", kCustomIntent))
                               .Build();
    PrefCsvWriter w = PrefCsvWriter::G2();
    w.Section("#general", {{"2", "100141", "1"}});
    w.Section("#notify", {{"7", "877416243", "Toner low, order now"}, {"7", "877425233", "Sales"}});
    w.Section("#home", {{"11", "10200000", B64(db)}, {"11", "10200005", B64(test::SolidPng(1024, 560, 90))}});
    return w.Build();
}

// Stands in for the windows the core still reaches over the board: the result report, the
// designer's pages, the wallpaper placement and the announcements.
class FakeWindows : public mixinChip {
public:
    FakeWindows() : mixinChip("chip_fake_windows") {}
    bool DefineInterface(ChipInterface& itf) override {
        itf.Provide(
            API_REPORT_RESULT,
            std::function<void(const std::string&, const std::optional<std::string>&, const std::optional<std::string>&,
                               const std::optional<std::string>&, bool)>(
                [this](const std::string& report, const std::optional<std::string>&, const std::optional<std::string>&,
                       const std::optional<std::string>&, bool) { reports.push_back(report); }));
        // The designer's pages are the loaded ones, and the wallpaper editor's placement is the
        // program's own.
        itf.Provide(API_SCREEN_GET_CFG_LIST, std::function<nlohmann::json()>([this] {
                        nlohmann::json list = nlohmann::json::array();
                        const nlohmann::json pages = session ? session->Config().GetValue("layout") : nullptr;
                        if (pages.is_array())
                            for (const auto& page : pages) list.push_back(page["item_list"]);
                        return list;
                    }));
        itf.Provide(API_MAKE_PREVIEW_INFO,
                    std::function<PreviewInfoResult(const ImageRef&, const std::string&, const ScreenRect&, int)>(
                        [](const ImageRef& image, const std::string& layout, const ScreenRect& scope, int ratio) {
                            return MakePreviewInfo(image, layout, scope, ratio);
                        }));
        itf.Handle(EVT_RELEASE_DATA_BEGIN, "OnBegin",
                   std::function<void(const DataSource&, const std::vector<std::string>&)>(
                       [this](const DataSource&, const std::vector<std::string>&) { ++releases; }));
        itf.Handle(EVT_PANEL_TYPE_DECIDED, "OnPanel",
                   std::function<void(const std::string&)>([this](const std::string& p) { panels.push_back(p); }));
        // The main window's error box: one entry per error, its code and first name.
        itf.Handle(EVT_ERROR_HAPPENED, "OnError",
                   std::function<void(const std::string&, const std::vector<std::string>&)>(
                       [this](const std::string& code, const std::vector<std::string>& names) {
                           errors.push_back(code + "|" + (names.empty() ? "-" : names.front()));
                       }));
        return true;
    }

    ConfigSession* session = nullptr;
    std::vector<std::string> reports, panels, errors;
    int releases = 0;
};

class ConfigSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        windows.session = &session;
        user->AlwaysConfirm(false);
        // What only the designer, the editors and the main window's guide react to.
        board.SetUnheardEvents({EVT_CONFIG_DATA_READY.name(), EVT_PRIORITY_CONFIG_LOADED.name(),
                                EVT_SCREEN_CONFIG_LOADING.name(), EVT_ALL_CONFIG_LOADED.name(),
                                EVT_NOTIFY_SUBMIT_DONE.name(), EVT_NOTIFICATION_MULTIGROUP_DECIDED.name(),
                                EVT_RELEASE_DATA_DONE.name()});
        ASSERT_FALSE(board.PlugInChip(&windows));
        ASSERT_FALSE(board.PlugInChip(&wording));
        for (mixinChip* chip : session.Chips()) ASSERT_FALSE(board.PlugInChip(chip));
        ASSERT_FALSE(board.Start());
        ASSERT_TRUE(board.HandleEvent(EVT_BOOT_DONE));
        test::WriteAll(dir / "device.csv", DeviceFile());
    }
    void TearDown() override {
        board.HandleEvent(EVT_APP_CLOSING);
        // Whatever the core announces has a listener here, as it has in the program.
        EXPECT_FALSE(log.Has("Unknown event")) << log.Text();
    }

    LoadResult LoadCard(const std::string& file) {
        CardFileSource source(file);
        return session.Load(source);
    }
    LoadResult LoadLocal(const std::string& file) {
        LocalFileSource source(file);
        return session.Load(source);
    }
    // A save file made by the session from the device file, with one member added or replaced.
    std::string SaveFileWith(const std::string& member, const std::string& bytes) {
        EXPECT_TRUE(LoadCard(dir / "device.csv").Ok());
        EXPECT_TRUE(session.SaveLocal(dir / "made").Ok());
        const std::string made = dir / "made.DZN_CFG";
        std::map<std::string, std::string> members;
        auto names = UtilFileSystem::ReadNameListInZipFile(made);
        EXPECT_TRUE(names);
        for (const std::string& name : names.value_or(std::vector<std::string>{}))
            members[name] = UtilFileSystem::ReadFileInZipFile(made, name).first;
        members[member] = bytes;
        const std::string file = dir / "fixture.DZN_CFG";
        EXPECT_FALSE(UtilFileSystem::WriteZipFromMemory(file, {members.begin(), members.end()}));
        return file;
    }

    test::LogCapture log;
    std::shared_ptr<test::ScriptedUserServices> user = test::ScriptedUserServices::Make();
    ScopedUserServices installed{user};
    Board board;
    FakeWindows windows;
    WordingManager wording{CHIP_ID_WORDING_MANAGER};
    ConfigSession session;
    TempDir dir;
};

TEST_F(ConfigSessionTest, LoadAndSaveAnswerWithEveryItem) {
    LoadResult card = LoadCard(dir / "device.csv");
    EXPECT_TRUE(card.Ok());
    EXPECT_EQ(card.items, (std::vector<std::string>{"Wallpaper and Layout", "Function Priority Config"}));
    for (const auto& [item, err] : card.itemErrors) EXPECT_FALSE(err) << item;
    EXPECT_EQ(windows.releases, 1);  // still announced on the board
    const nlohmann::json pages = session.Config().GetValue("layout");
    ASSERT_TRUE(pages.is_array());

    SaveResult saved = session.SaveLocal(dir / "copy");
    EXPECT_TRUE(saved.Ok());
    EXPECT_EQ(saved.path, (dir.path() / "copy.DZN_CFG").string());
    EXPECT_EQ(saved.status.id, "data_saved");
    ASSERT_FALSE(saved.submitted.items.empty());
    EXPECT_EQ(saved.submitted.items.front().item, "Wallpaper and Layout");
    EXPECT_TRUE(saved.submitted.items.front().ok);
    EXPECT_EQ(windows.reports.size(), 1u);

    LoadResult local = LoadLocal(saved.path);
    EXPECT_TRUE(local.Ok());
    EXPECT_EQ(local.source.type, Common::DS_TYPE_LOCAL);
    EXPECT_EQ(session.Config().GetValue("layout"), pages);
}

TEST_F(ConfigSessionTest, FailedItemsComeBackBesideThoseThatLoaded) {
    const std::string file = SaveFileWith("BulletinCfg.json", "{ not json");
    const nlohmann::json bulletin = session.Config().GetValue("bulletin");
    LoadResult r = LoadLocal(file);
    EXPECT_FALSE(r.Ok());
    EXPECT_FALSE(r.error);
    ASSERT_TRUE(r.itemErrors.count("Bulletin Config"));
    EXPECT_TRUE(r.itemErrors.at("Bulletin Config"));
    EXPECT_FALSE(r.itemErrors.at("Wallpaper and Layout"));
    EXPECT_FALSE(r.itemErrors.at("MeterPost Config"));
    EXPECT_TRUE(session.Config().GetValue("layout").is_array());
    EXPECT_EQ(session.Config().GetValue("bulletin"), bulletin);  // a failed bulletin keeps the one before
    EXPECT_FALSE(windows.errors.empty());                        // and the user hears of it
}

TEST_F(ConfigSessionTest, SourceThatCannotBeReadReleasesNothing) {
    LoadResult r = LoadCard(dir / "missing.csv");
    EXPECT_FALSE(r.Ok());
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->id, "read_sdcard_file_fail");
    EXPECT_TRUE(r.items.empty());
    EXPECT_EQ(windows.releases, 0);
    EXPECT_TRUE(session.Config().GetValue("layout").is_null());

    r = LoadLocal(dir / "device.csv");  // not an archive
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(r.error);
}

TEST_F(ConfigSessionTest, FailingSavesAreFailures) {
    ASSERT_TRUE(LoadCard(dir / "device.csv").Ok());
    const std::string noFolder = dir / "no_such_folder";

    SaveResult local = session.SaveLocal(noFolder + "/out");
    EXPECT_FALSE(local.Ok());
    ASSERT_TRUE(local.error);
    EXPECT_EQ(local.error->id, "save_config_local_fail");
    EXPECT_EQ(local.status.id, "save_fail");
    ASSERT_FALSE(user->Statuses().empty());
    EXPECT_EQ(user->Statuses().back().id, "save_fail");
    EXPECT_FALSE(std::filesystem::exists(noFolder));
    EXPECT_TRUE(windows.reports.empty());

    SaveResult card = session.SaveCard(noFolder + "/out.csv");
    EXPECT_FALSE(card.Ok());
    EXPECT_TRUE(card.error);
    EXPECT_TRUE(card.submitted.items.empty());

    // A name the save had to complete that would replace a file: the user said no.
    test::WriteAll(dir / "backup.zip.DZN_CFG", "keep me");
    SaveResult refused = session.SaveLocal(dir / "backup.zip");
    EXPECT_FALSE(refused.Ok());
    EXPECT_TRUE(refused.cancelled);
    EXPECT_FALSE(refused.error);
    EXPECT_EQ(refused.status.id, "user_cancel_save");
    EXPECT_EQ(test::ReadAll(dir / "backup.zip.DZN_CFG"), "keep me");
}

TEST_F(ConfigSessionTest, SubmitAnswersForEveryKeyItTook) {
    ASSERT_TRUE(LoadCard(dir / "device.csv").Ok());
    // A card takes the home screen alone; the priority list asked for is not among its keys.
    SubmitResult card = session.Submit({Common::DS_TYPE_CARD, {dir / "out.csv"}},
                                       std::vector<std::string>{"layout", "wallpaper", "priority"});
    EXPECT_TRUE(card.Ok());
    EXPECT_EQ(card.keys, (std::vector<std::string>{"layout", "wallpaper"}));
    for (const auto& [key, err] : card.keyErrors) EXPECT_FALSE(err) << key;
    ASSERT_EQ(card.items.size(), 1u);
    EXPECT_EQ(card.items[0].item, "Wallpaper and Layout");
    EXPECT_TRUE(std::filesystem::exists(dir / "out.csv"));
    EXPECT_TRUE(windows.reports.empty());  // no save report for a bare submit

    // The receiver failing is the submit failing, with the keys it took.
    SubmitResult failed = session.Submit({Common::DS_TYPE_CARD, {dir / "no_such_folder/out.csv"}});
    EXPECT_FALSE(failed.Ok());
    EXPECT_TRUE(failed.error);
    EXPECT_EQ(failed.keys, (std::vector<std::string>{"layout", "wallpaper"}));

    // Nothing the request's receiver takes: a failure, not an empty success.
    SubmitResult none = session.Submit({Common::DS_TYPE_CARD, {dir / "x.csv"}}, std::vector<std::string>{"priority"});
    EXPECT_FALSE(none.Ok());
    EXPECT_TRUE(none.error);
    EXPECT_TRUE(none.keys.empty());
}

// The panel type a save file names is kept in one place: the parser chooses the profile by it
// and the configuration set places the wallpaper by it.
TEST_F(ConfigSessionTest, PanelTypeOfASaveFileIsKeptOnce) {
    nlohmann::json info = ConfigInfoDoc::Default();
    info[Common::CFG_INFO_TOP_KEY]["displayKind"] = Common::DisplayKindOfPanelType(Common::PANEL_TYPE_G25);
    const std::string file = SaveFileWith("DZN_CFG.json", UtilJson::SaveToJsonString(info).first);
    windows.panels.clear();

    ASSERT_TRUE(LoadLocal(file).Ok());
    EXPECT_EQ(session.Facts().panelType, Common::PANEL_TYPE_G25);
    EXPECT_EQ(session.Parser().GetPanelType(), Common::PANEL_TYPE_G25);
    EXPECT_EQ(windows.panels, std::vector<std::string>{Common::PANEL_TYPE_G25});
    EXPECT_EQ(session.Config().GetValue("profile")["version"], Common::ZANDOR_VERSION_G25);
    const nlohmann::json scope = session.Config().GetValue("wallpaper")["scope"];
    ASSERT_TRUE(scope.is_array()) << session.Config().GetValue("wallpaper").dump();
    EXPECT_EQ(scope[1], Common::LCD_V_OFFSET_G25);
}

}  // namespace
