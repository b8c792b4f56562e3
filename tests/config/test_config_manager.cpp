// The configuration set driven directly (a fake parser and fake services record what it calls),
// and the chip once on a board with fake neighbours.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BuiltinApps.h"
#include "ConfigManager.h"
#include "DealerAppDocs.h"
#include "LaunchIntent.h"
#include "TestFiles.h"
#include "ScriptedUserServices.h"

using namespace glx;
using json = nlohmann::json;

namespace {

// The custom app's intent. Only the notes row carries it, and the round trip must bring back that
// row's iconPackage with it.
const std::string kNotesIntent = "#Intent;component=com.example.notes/.Main;end";
// No layout row carries this intent, so in the priority-only load it falls through to the
// "unknown.png" icon with null icon fields.
const std::string kMysteryIntent = "#Intent;component=com.example.mystery/.Main;end";
// The URL folded into the shortcut row's intent by SiteIntent.
const std::string kSiteUrl = "http://dealer.example/";
// Raw bytes handed over with the loaded wallpaper. The submit test compares them verbatim against
// what comes back, as long as the editor has not replaced the wallpaper.
const std::string kPngBytes = "\x89PNG as the device wrote it";

// Dereferences the lookup without a check, so version must name a known profile; the tests use
// only "G2" and "G2.5".
json Profile(const char* version) {
    return Common::ScreenProfileToJson(*Common::FindScreenProfile(version));
}

json SiteIntent() {
    // Uses the first entry of SHORTCUT_INFO_MAP to build the shortcut intent for kSiteUrl. The
    // loaded page later reports this shortcut's browser as BROWSER_TYPE_PANEL, and converting the
    // page back restores that browser on the row.
    const BrowserInfo& b = Common::SHORTCUT_INFO_MAP[0];
    return Common::ConstructIntentURL(b.type, b.intent, kSiteUrl);
}

// Layout rows as the data parser releases them: an app with its icon, a custom app, a URL
// shortcut, a folder, and a widget the app list does not know, over three pages.
json Rows() {
    // Every row starts as 1 x 1, with appWidgetId -1, container -100, iconType 0 and null icon
    // package and resource. Callers then overwrite single fields on the returned object.
    auto row = [](int id, int screen, int x, int y, int type, json title, json intent, json icon) {
        return json{{"_id", id},
                    {"screen", screen},
                    {"cellX", x},
                    {"cellY", y},
                    {"spanX", 1},
                    {"spanY", 1},
                    {"itemType", type},
                    {"appWidgetId", -1},
                    {"title", title},
                    {"intent", intent},
                    {"icon", icon},
                    {"container", -100},
                    {"iconType", 0},
                    {"iconPackage", nullptr},
                    {"iconResource", nullptr}};
    };
    json rows = json::array();
    // Row 17: itemType 0 on page 0 at (0, 0), which becomes an "app". Its "17.png" icon is the one
    // a later priority-only load reuses for Quick Copy.
    rows.push_back(row(17, 0, 0, 0, 0, "Quick Copy", std::string(Common::QUICK_COPY_INTENT), "17.png"));
    // itemType 1 with iconType 1 and a package set becomes a "customapp". Both icon fields are
    // given the same package string through the chained assignment.
    json notes = row(5, 0, 1, 0, 1, "Notes", kNotesIntent, "5.png");
    notes["iconType"] = 1;
    notes["iconPackage"] = notes["iconResource"] = "com.example.notes";
    rows.push_back(notes);
    // Also itemType 1, but with cellX 2, cellY 1 and an empty icon. It loads as a "shortcut" at
    // position [1, 2], so positions list the row before the column, and it is given an icon of its
    // own.
    json site = row(21, 0, 2, 1, 1, "Site", SiteIntent(), "");
    rows.push_back(site);
    // A folder (itemType 2) alone on page 1. Its "folder.png" does not survive the round trip,
    // which gives a null icon.
    rows.push_back(row(10, 1, 3, 2, 2, "Tools", nullptr, "folder.png"));
    // A widget (itemType 4) alone on page 2, titled by TONER_STATE_INTENT and with a null intent.
    // With spanX 2 and spanY 1 the page shows span [1, 2], again row first, and widget_id 3.
    json widget = row(20, 2, 0, 0, 4, std::string(Common::TONER_STATE_INTENT), nullptr, "");
    widget["spanX"] = 2;
    widget["appWidgetId"] = 3;
    rows.push_back(widget);
    return rows;
}

// Functions go into func-priority.func in the order given. The chosen id stays null unless passed,
// and the editor test shows that a null choice makes GetConfigData("priority") null.
json Priority(const std::vector<std::pair<std::string, std::string>>& funcs, json chosen = nullptr) {
    json list = json::array();
    for (const auto& [id, name] : funcs) list.push_back({{"id", id}, {"name", name}});
    return {{"priority-func-id", chosen}, {"func-priority", {{"func", list}}}};
}

// A w x h picture, transparent except for the opaque rectangle (fully opaque without alpha).
ImageRef Picture(int w, int h, std::optional<ScreenRect> opaque = std::nullopt, unsigned char shade = 90) {
    auto img = std::make_shared<PlainImage>();
    img->width = w;
    img->height = h;
    // Three bytes per pixel, all set to shade. For example, 1024 x 560 gives 573440 pixels, so
    // 1720320 bytes.
    img->rgb.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, shade);
    // Alpha is allocated only when a rectangle is given; without one it stays empty, which stands
    // for fully opaque. The rectangle must lie inside the picture, since its pixels are written at
    // index y * w + x with no bounds check.
    if (opaque) {
        img->alpha.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        for (int y = opaque->y; y < opaque->y + opaque->height; ++y)
            for (int x = opaque->x; x < opaque->x + opaque->width; ++x)
                img->alpha[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = 255;
    }
    return img;
}

// One recorded SubmitCfgData call. SubmittedKeys reads only the most recent one.
struct Submitted {
    CfgDataSet values;
    SubmitRequest request;
};

// The parser and the work area's picture stores as the set sees them: submits are recorded and
// answered as the test says, pictures kept in plain maps.
class FakeCore : public CfgDataSubmitter, public PictureStores {
public:
    // Records the call before running duringSubmit. This lets a test report per-key errors through
    // ReportSubmitError while the set is still inside Submit. It then returns submitResult, which
    // is empty (success) unless a test sets it.
    ErrorInfo SubmitCfgData(const CfgDataSet& values, const SubmitRequest& request, const std::string&) override {
        submits.push_back({values, request});
        if (duringSubmit) duringSubmit();
        return submitResult;
    }
    // The upload test sets this to "G1" so that it differs from the "G2" the identified device
    // reports.
    std::string GetMachineType() const override { return loadedMachine; }
    ErrorInfo SaveIconImage(const std::string& name, const ImageRef& image) override {
        iconStore[name] = image;
        return std::nullopt;
    }
    // With no name the picture is stored as Common::WALLPAPER_FILE. wpSaves counts every call, so
    // the wallpaper cases can tell whether a scaled copy was written.
    ErrorInfo SaveWpImage(const ImageRef& image, const std::optional<std::string>& name) override {
        wpStore[name.value_or(Common::WALLPAPER_FILE)] = image;
        ++wpSaves;
        return std::nullopt;
    }
    // A missing name yields a null image and a load_image_fail word naming it. Clearing wpStore is
    // how the submit test makes composing the wallpaper fail.
    ImageResult LoadWpImage(const std::string& name) override {
        auto it = wpStore.find(name);
        if (it == wpStore.end()) return {nullptr, WordRef("load_image_fail", {name})};
        return {it->second, std::nullopt};
    }

    std::vector<Submitted> submits;
    // An empty value means success; setting a WordRef makes every later submit fail.
    ErrorInfo submitResult;
    // Runs inside each submit, after the call is recorded.
    std::function<void()> duringSubmit;
    // Matches the default identified machine in target, so uploads pass the machine check unless a
    // test changes one of the two.
    std::string loadedMachine = "G2";
    std::map<std::string, ImageRef> wpStore, iconStore;
    int wpSaves = 0;
};

class ConfigSetTest : public ::testing::Test {
protected:
    // The same fake serves both as the parser the set submits to and as its picture stores.
    void SetUp() override {
        set.Use(&core, &core);
        ConfigSet::Services& s = set.GetServices();
        // Submitting reads the designer's pages from here. Tests set one empty page before they
        // submit.
        s.screenGetCfgList = [this] { return designerPages; };
        // Previews go through the real MakePreviewInfo, so the wallpaper view's fields come from
        // production code.
        s.makePreviewInfo = [](const ImageRef& i, const std::string& l, const ScreenRect& r, int ratio) {
            return MakePreviewInfo(i, l, r, ratio);
        };
        s.getLatestSaveFolder = [this] { return dir.path().string(); };
        // Records only the host (the first argument) and succeeds. One upload test replaces this
        // to report an error during a reupload.
        s.reuploadLatestData = [this](const std::string& a, const std::string&, const std::string&) -> ErrorInfo {
            reuploads.push_back(a);
            return std::nullopt;
        };
        s.reportDownloadResult = [this](const std::string& type, const std::vector<std::string>&,
                                        const ReleaseResultMap& m) {
            downloadReports.push_back({type, m});
        };
        // An absent title is recorded as "", and LightModeSaveLeavesTheDealerAndMailItemsOut
        // checks both the text and the title.
        s.reportResult = [this](const std::string& text, const std::optional<std::string>&,
                                const std::optional<std::string>& title, const std::optional<std::string>&, bool) {
            results.push_back({text, title.value_or("")});
        };
        // Set here, before fireError is installed. The local-save cases change the answer per
        // case, including no answer at all (nullopt).
        user->AlwaysConfirm(true);
        // Only the first name is kept, and "-" stands for none. This is how expectations such as
        // "ferror_invalid_screen_item|-" are spelled.
        s.fireError = [this](const std::string& code, const std::vector<std::string>& names) {
            errors.push_back(code + "|" + (names.empty() ? "-" : names.front()));
        };
        s.notify = [this](ConfigNotice n) { notices.push_back(n); };
        // Records the host as passed in, which the upload test shows without its port. It then
        // answers with target.
        s.identifyDevice = [this](const std::string& host, const std::string&, const std::string&) {
            identified.push_back(host);
            return target;
        };
        // Records "title|name|filter" and returns chosenFile; a null chosenFile acts as a
        // cancelled dialog.
        s.saveFileDialog = [this](const std::string&, const std::string& title, const std::string& name,
                                  const std::string& filter) -> std::optional<std::string> {
            dialogs.push_back(title + "|" + name + "|" + filter);
            return chosenFile;
        };
    }

    // One load: begin, the releases in order, done.
    void Load(const std::vector<std::string>& items, const std::vector<std::pair<std::string, CfgValue>>& values,
              const std::map<std::string, ErrorInfo>& errors = {}) {
        // Every load in the fixture uses this network source, so the download report type is
        // "network".
        const DataSource source = DataSource::Network("10.0.0.7", "admin", "pw");
        set.OnReleaseDataBegin(source, items);
        for (const auto& [key, value] : values) {
            auto e = errors.find(key);
            // Keys without an entry in errors are released with an empty ErrorInfo, which means no
            // error.
            set.ReleaseCfgData(key, value, e == errors.end() ? ErrorInfo{} : e->second);
        }
        set.OnReleaseDataDone(source, items);
    }

    // A complete download of the home screen and the priority document.
    void LoadMaster(json rows = Rows(), ImageRef wallpaper = Picture(1024, 560), const char* profile = "G2",
                    json priority = Priority({{std::string(Common::QUICK_COPY_INTENT), "Quick Copy"}})) {
        // Releases five values, in order, under the MASTER and PRIORITY items: wallpaper (picture
        // plus raw bytes), layout, profile, an empty app_list and priority.
        Load({Common::IO_ITEM_MASTER, Common::IO_ITEM_PRIORITY},
             {{"wallpaper", CfgValue::Picture(wallpaper, std::make_shared<const std::string>(kPngBytes))},
              {"layout", CfgValue::Json(std::move(rows))},
              {"profile", CfgValue::Json(Profile(profile))},
              {"app_list", CfgValue{}},
              {"priority", CfgValue::Json(std::move(priority))}});
    }

    bool Noticed(ConfigNotice n) const { return std::count(notices.begin(), notices.end(), n) > 0; }
    // Keys of the last submit in the order the set iterates them. The result is empty when nothing
    // was submitted.
    std::vector<std::string> SubmittedKeys() const {
        std::vector<std::string> keys;
        if (!core.submits.empty())
            for (const auto& [k, v] : core.submits.back().values) keys.push_back(k);
        return keys;
    }

    // Declared before set, so it is built first and destroyed after the set that points to it.
    FakeCore core;
    ConfigSet set;
    test::TempDir dir;
    json designerPages = json::array();
    std::vector<std::string> reuploads;
    std::vector<std::pair<std::string, ReleaseResultMap>> downloadReports;
    // The user the set reports to and asks (every question answered Yes unless a test says).
    std::shared_ptr<test::ScriptedUserServices> user = test::ScriptedUserServices::Make();
    // Declared after user, whose shared pointer it installs. Member order makes user exist first,
    // and the installation lasts as long as the fixture.
    ScopedUserServices installed{user};
    std::vector<WordRef> Statuses() const { return user->Statuses(); }
    std::vector<std::pair<std::string, std::string>> results;  // (text, title)
    std::vector<std::string> errors;                           // "code|name"
    std::vector<ConfigNotice> notices;
    // Identification answers machine "G2" with no error by default; tests replace this to force a
    // mismatch or a failure.
    MachineTypeResult target{"G2", "true", std::nullopt};
    std::vector<std::string> identified;
    // Starts empty, so the save dialog counts as cancelled until a test picks a file.
    std::optional<std::string> chosenFile;
    std::vector<std::string> dialogs;
};

// The fields a launcher row is written by.
json RowKey(const json& row) {
    // Compares identity, place, size, type and title. Icon fields are left out because the round
    // trip changes them (the folder's icon becomes null, the shortcut gains one), and they are
    // checked one by one instead.
    json key;
    for (const char* k : {"_id", "screen", "cellX", "cellY", "spanX", "spanY", "itemType"}) key[k] = row.at(k);
    key["title"] = row.value("title", json());
    // Widgets are compared by appWidgetId rather than by intent, because their null intent comes
    // back as "".
    if (row.at("itemType") == 4) {
        key["appWidgetId"] = row.at("appWidgetId");
    } else {
        key["intent"] = row.value("intent", json());
    }
    return key;
}

// ---------------------------------------------------------------------------------------------
// Loading

TEST_F(ConfigSetTest, LayoutRowsBecomePagesAndComeBackAsTheSameRows) {
    LoadMaster();
    EXPECT_TRUE(Noticed(ConfigNotice::ScreenConfigLoaded));
    EXPECT_TRUE(Noticed(ConfigNotice::AllConfigLoaded));
    // Exactly one download report. Its map holds no error for the home-screen item.
    ASSERT_EQ(downloadReports.size(), 1u);
    EXPECT_EQ(downloadReports[0].first, "network");
    EXPECT_FALSE(downloadReports[0].second.at(Common::IO_ITEM_MASTER));

    const json pages = set.GetConfigData("layout");
    ASSERT_TRUE(pages.is_array());
    // Three pages, because the rows use screens 0, 1 and 2.
    ASSERT_EQ(pages.size(), 3u);
    const json& first = pages[0]["item_list"];
    // Rows 17, 5 and 21 share screen 0 and keep the order of the rows.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0]["type"], "app");
    EXPECT_EQ(first[0]["position"], json::array({0, 0}));
    EXPECT_EQ(first[1]["type"], "customapp");
    EXPECT_EQ(first[2]["type"], "shortcut");
    EXPECT_EQ(first[2]["browser"], Common::BROWSER_TYPE_PANEL);
    EXPECT_EQ(first[2]["position"], json::array({1, 2}));
    EXPECT_EQ(pages[1]["item_list"][0]["type"], "folder");
    const json& widget = pages[2]["item_list"][0];
    EXPECT_EQ(widget["type"], "widget");
    EXPECT_EQ(widget["widget_id"], 3);
    EXPECT_EQ(widget["text"], "tonerstate");
    // spanX 2, spanY 1 gives [1, 2].
    EXPECT_EQ(widget["span"], json::array({1, 2}));
    // The URL shortcut had no icon: it was given one.
    EXPECT_FALSE(first[2]["icon"].get<std::string>().empty());

    // The designer hands the pages back as its configuration list.
    json cfgList = json::array();
    // Only each page's item_list is handed back, not the page wrapper.
    for (const json& page : pages) cfgList.push_back(page["item_list"]);
    auto [rows, err] = PageListToLayoutRows(cfgList);
    ASSERT_FALSE(err) << *err;
    const json original = Rows();
    ASSERT_EQ(rows.size(), original.size());
    // Rows come back in the original order, so they are compared index by index.
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(original[i]["_id"].dump());
        EXPECT_EQ(RowKey(rows[i]), RowKey(original[i]));
    }
    EXPECT_EQ(rows[0]["icon"], "17.png");
    EXPECT_EQ(rows[1]["iconPackage"], "com.example.notes");
    EXPECT_EQ(rows[2]["browser"], Common::BROWSER_TYPE_PANEL);
    EXPECT_TRUE(rows[3]["icon"].is_null());  // folders carry no icon
    EXPECT_EQ(rows[4]["intent"], "");
}

TEST_F(ConfigSetTest, UnknownItemTypeLeavesNoLayout) {
    json rows = Rows();
    // Item type 3 is not one of the types Rows uses (0, 1, 2, 4).
    rows[1]["itemType"] = 3;
    LoadMaster(rows);
    // The whole layout is discarded. The item fails and ScreenConfigLoaded is withheld, but
    // AllConfigLoaded is still sent and the download report carries the text naming type 3.
    EXPECT_EQ(errors, std::vector<std::string>{"ferror_invalid_screen_item|-"});
    EXPECT_TRUE(set.GetConfigData("layout").is_null());
    EXPECT_FALSE(set.IsConfigValid(Common::IO_ITEM_MASTER));
    EXPECT_FALSE(Noticed(ConfigNotice::ScreenConfigLoaded));
    EXPECT_TRUE(Noticed(ConfigNotice::AllConfigLoaded));
    EXPECT_EQ(downloadReports.at(0).second.at(Common::IO_ITEM_MASTER),
              ErrorInfo(WordRef::Text("Invalid DB item type 3.")));
}

TEST_F(ConfigSetTest, PriorityOnlyDownloadKeepsTheIconsOfTheLastLayout) {
    LoadMaster();
    // Cleared so that PriorityConfigLoaded must come from the second load.
    notices.clear();
    Load({Common::IO_ITEM_PRIORITY},
         {{"priority", CfgValue::Json(Priority({{kMysteryIntent, "Mystery"},
                                                {std::string(Common::QUICK_COPY_INTENT), "Quick Copy"},
                                                {std::string(Common::QUICK_SCANNER_INTENT), "Quick Scanner"}}))}});
    EXPECT_TRUE(Noticed(ConfigNotice::PriorityConfigLoaded));
    const json list = set.GetConfigData("program_list");
    ASSERT_EQ(list.size(), 3u);
    // The mystery intent is in no layout row, so it gets the unknown icon with all three icon
    // fields null.
    EXPECT_EQ(list[0]["icon"], "unknown.png");
    EXPECT_TRUE(list[0]["iconType"].is_null() && list[0]["iconPackage"].is_null() && list[0]["iconResource"].is_null());
    EXPECT_EQ(list[1]["icon"], "17.png");
    // Quick Scanner has no layout row either, but it gets its own picture, saved to the icon store
    // under that name.
    EXPECT_EQ(list[2]["icon"], "Quick_Scanner.png");
    EXPECT_TRUE(core.iconStore.count("Quick_Scanner.png"));
    // The layout is untouched by a priority load.
    EXPECT_EQ(set.GetConfigData("layout").size(), 3u);
}

TEST_F(ConfigSetTest, FailedOrRefusedDealerDocumentsKeepThePreviousValue) {
    const json dft = DealerAppDocs::DefaultDocument(DealerDoc::Bulletin);
    // Begins a release without a matching done, so only the per-release results are checked.
    set.OnReleaseDataBegin(DataSource::Network("h", "", ""), {Common::IO_ITEM_BULLETIN, Common::IO_ITEM_METER_POST});
    // The failed release answers INTERNAL_ERROR, yet the bulletin keeps its default document. The
    // release result stores the original error word.
    EXPECT_EQ(set.ReleaseCfgData("bulletin", CfgValue{}, WordRef("Failed in loading.")),
              ErrorInfo(WordRef(INTERNAL_ERROR)));
    EXPECT_EQ(set.GetConfigData("bulletin"), dft);
    EXPECT_EQ(set.GetReleaseResult().at(Common::IO_ITEM_BULLETIN), ErrorInfo(WordRef("Failed in loading.")));

    json old = DealerAppDocs::DefaultDocument(DealerDoc::MeterPost);
    // This version fails the dealer document check. The old value stays, fireError reports
    // verify_failed, and the release result holds a validation text instead of the mismatch word.
    old["version"] = "0.0.0.1";
    EXPECT_EQ(set.ReleaseCfgData("meter_post", CfgValue::Json(old), std::nullopt),
              ErrorInfo(WordRef(Common::APP_CFG_VERSION_MISMATCH)));
    EXPECT_EQ(errors, std::vector<std::string>{"ferror_app_config_verify_failed|-"});
    EXPECT_EQ(set.GetConfigData("meter_post"), DealerAppDocs::DefaultDocument(DealerDoc::MeterPost));
    EXPECT_EQ(set.GetReleaseResult().at(Common::IO_ITEM_METER_POST),
              ErrorInfo(WordRef::Text("Config data validating failed.")));

    // Not one of the kept values: a failed release empties it.
    set.ReleaseCfgData("smtp", CfgValue::Json({{"smtpServerName", "mail"}}), std::nullopt);
    // Released under "Notification" but read back as "notification" below.
    set.ReleaseCfgData("Notification", CfgValue::Json({{"k", "v"}}), std::nullopt);
    EXPECT_EQ(set.ReleaseCfgData("Notification", CfgValue{}, WordRef("x")), ErrorInfo(WordRef(INTERNAL_ERROR)));
    EXPECT_TRUE(set.GetConfigData("notification").is_null());
    // A key the set does not know is refused with INTERNAL_ERROR.
    EXPECT_EQ(set.ReleaseCfgData("nonsense", CfgValue{}, std::nullopt), ErrorInfo(WordRef(INTERNAL_ERROR)));
}

TEST_F(ConfigSetTest, EditorsReplaceValuesByTheirRules) {
    // An editor value for an item that was never loaded is dropped. Once smtp is loaded, the same
    // call replaces it.
    set.OnConfigDone("smtp", {{"smtpServerName", "typed"}});  // never loaded: dropped
    EXPECT_TRUE(set.GetConfigData("smtp").is_null());
    set.ReleaseCfgData("smtp", CfgValue::Json({{"smtpServerName", "loaded"}}), std::nullopt);
    set.OnConfigDone("smtp", {{"smtpServerName", "typed"}});
    EXPECT_EQ(set.GetConfigData("smtp")["smtpServerName"], "typed");
    set.OnConfigDone("bulletin", nullptr);  // Cancel
    EXPECT_EQ(set.GetConfigData("bulletin"), DealerAppDocs::DefaultDocument(DealerDoc::Bulletin));
    // The editor's document replaces the default wholesale.
    set.OnConfigDone("bulletin", {{"version", "0.0.0.3"}});
    EXPECT_EQ(set.GetConfigData("bulletin")["version"], "0.0.0.3");

    // Two functions share a name: the chosen one's own id is kept, and the view names the last
    // entry with that id.
    set.ReleaseCfgData(
        "priority",
        CfgValue::Json(Priority({{"a#Intent;end", "Copy"}, {"b#Intent;end", "Copy"}, {"c#Intent;end", "Scan"}})),
        std::nullopt);
    // The released document chose no function, so the view is null.
    EXPECT_TRUE(set.GetConfigData("priority").is_null());
    // Given an id, the id itself becomes priority-func-id.
    set.OnConfigDonePriority("b#Intent;end");
    EXPECT_EQ(set.GetValue("priority")["priority-func-id"], "b#Intent;end");
    // Given a name, "Scan" is resolved to the id of its entry, "c#Intent;end". The view then shows
    // the name again.
    set.OnConfigDonePriority("Scan");
    EXPECT_EQ(set.GetValue("priority")["priority-func-id"], "c#Intent;end");
    EXPECT_EQ(set.GetConfigData("priority"), "Scan");
}

// ---------------------------------------------------------------------------------------------
// Wallpaper

TEST_F(ConfigSetTest, WallpaperScopeFollowsTheOpaqueRegion) {
    // storedScaled says whether a copy scaled to the page size was written. scope is the region
    // the view reports, or null when no pixel is opaque.
    struct Case {
        const char* name;
        const char* profile;
        const char* panelType;
        std::optional<ScreenRect> opaque;
        json scope;
        bool storedScaled;
    };
    const Case cases[] = {
        {"small opaque part", "G2", "G2", ScreenRect{10, 20, 400, 200}, json::array({0, 0, 1024, 560}), false},
        {"large opaque part", "G2", "G2", ScreenRect{112, 30, 800, 500}, json::array({112, 30, 800, 500}), true},
        {"large part on G2.5", "G2.5", "G2.5", ScreenRect{112, 10, 800, 500}, json::array({112, 50, 800, 500}), true},
        {"no opaque pixel", "G2", "G2", ScreenRect{0, 0, 0, 0}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's stores persist across cases, so each case starts them empty.
        core.wpStore.clear();
        core.wpSaves = 0;
        // The panel type is set before the load that uses it.
        set.SetPanelType(c.panelType);
        const ScreenSize page = Common::FindScreenProfile(c.profile)->virtualSize;
        LoadMaster(Rows(), Picture(1024, 560, c.opaque), c.profile);
        const json view = set.GetConfigData("wallpaper");
        ASSERT_TRUE(view.is_object());
        EXPECT_EQ(view["scope"], c.scope);
        EXPECT_EQ(view["layout"], "center");
        EXPECT_EQ(view["filename"], "wallpaper.png");
        EXPECT_EQ(view["screen_size"], json::array({page.width, page.height}));
        EXPECT_TRUE(view["grid_info"].is_object());
        // A small opaque part gives the whole 1024 x 560 picture as scope and writes nothing,
        // while a large one writes one copy at page size.
        EXPECT_EQ(core.wpSaves, c.storedScaled ? 1 : 0);
        if (c.storedScaled) {
            EXPECT_EQ(core.wpStore.at("wallpaper.png")->width, page.width);
            EXPECT_EQ(core.wpStore.at("wallpaper.png")->height, page.height);
        }
    }
}

TEST_F(ConfigSetTest, LoadedWallpaperBytesAreSubmittedUntilTheEditorChangesIt) {
    LoadMaster();
    designerPages = json::array({json::array()});
    // Before any edit, the wallpaper goes out as the loaded raw bytes.
    ASSERT_FALSE(set.Submit({"local", {"x"}}).error);
    const CfgValue& loaded = core.submits.back().values.at("wallpaper");
    ASSERT_TRUE(loaded.png);
    EXPECT_EQ(*loaded.png, kPngBytes);

    // The editor: a stored 800 x 400 picture centred in (100, 50, 800, 400).
    core.wpStore["sea.png"] = Picture(800, 400, std::nullopt, 33);
    // The editor's "Center" is stored as "center". The picture is read back from wpStore by its
    // filename when submitting.
    set.OnConfigDoneWallpaper({{"filename", "sea.png"}, {"layout", "Center"}, {"scope", {100, 50, 800, 400}}});
    EXPECT_EQ(set.GetConfigData("wallpaper")["layout"], "center");
    ASSERT_FALSE(set.Submit({"local", {"x"}}).error);
    const CfgValue& composed = core.submits.back().values.at("wallpaper");
    // Once edited, the wallpaper is sent as a composed image rather than raw bytes.
    ASSERT_FALSE(composed.png);
    ASSERT_TRUE(composed.image);
    const PlainImage& img = *composed.image;
    ASSERT_EQ(img.width, 1024);
    ASSERT_EQ(img.height, 560);
    // Traces the scope (100, 50, 800, 400). Opaque columns run 100..899 and rows 50..449, so 99,
    // 900 and row 450 stay transparent.
    auto alphaAt = [&](int x, int y) { return img.alpha[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)]; };
    EXPECT_EQ(alphaAt(100, 50), 255);
    EXPECT_EQ(alphaAt(899, 449), 255);
    EXPECT_EQ(alphaAt(99, 50), 0);
    EXPECT_EQ(alphaAt(900, 449), 0);
    EXPECT_EQ(alphaAt(100, 450), 0);
    // First channel of pixel (110, 60), inside the scope, carries the stored picture's shade 33.
    EXPECT_EQ(img.rgb[(static_cast<size_t>(60) * 1024 + 110) * 3], 33);

    // A stored picture that is gone fails the item and is reported.
    core.wpStore.clear();
    // The stored picture is gone, so composing fails.
    const SubmitResult failed = set.Submit({"local", {"x"}});
    EXPECT_FALSE(failed.Ok());
    // Both wallpaper and layout fail, and one error reaches the user.
    EXPECT_TRUE(failed.keyErrors.at("wallpaper"));
    EXPECT_TRUE(failed.keyErrors.at("layout"));
    EXPECT_EQ(user->Errors().size(), 1u);
}

TEST_F(ConfigSetTest, WallpaperOnG25IsComposedBelowTheStatusStrip) {
    set.SetPanelType("G2.5");
    LoadMaster(Rows(), Picture(1024, 520), "G2.5");
    core.wpStore["w.png"] = Picture(200, 100);
    // The scope starts at y 40 on G2.5. The composed image begins 40 pixels lower, so picture rows
    // 0..99 land on image rows 0..99: row 0 is opaque and row 100 transparent.
    set.OnConfigDoneWallpaper({{"filename", "w.png"}, {"layout", "center"}, {"scope", {0, 40, 200, 100}}});
    designerPages = json::array({json::array()});
    set.Submit({"local", {"x"}});
    const PlainImage& img = *core.submits.back().values.at("wallpaper").image;
    // The composed height follows the 520-pixel loaded picture.
    ASSERT_EQ(img.height, 520);
    EXPECT_EQ(img.alpha[0], 255);
    EXPECT_EQ(img.alpha[static_cast<size_t>(100) * 1024], 0);
}

// ---------------------------------------------------------------------------------------------
// Saving

TEST_F(ConfigSetTest, LocalSaveNamesTheFileAndAsksBeforeReplacingAMadeName) {
    LoadMaster();
    struct Case {
        const char* chosen;
        const char* written;
        bool exists;
        std::optional<bool> answer;
        bool asked, saved;
    };
    // A chosen name without the extension gets ".DZN_CFG" appended and is asked about only if that
    // made name exists. "keep.dzn_cfg" is kept as typed even in lower case, and is not asked about
    // again. No answer (nullopt) cancels just like No.
    const Case cases[] = {
        {"backup.zip", "backup.zip.DZN_CFG", false, true, false, true},
        {"keep.dzn_cfg", "keep.dzn_cfg", true, true, false, true},  // the dialog asked already
        {"backup.zip", "backup.zip.DZN_CFG", true, false, true, false},
        {"backup.zip", "backup.zip.DZN_CFG", true, std::nullopt, true, false},
        {"backup.zip", "backup.zip.DZN_CFG", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chosen << " exists=" << c.exists);
        test::TempDir folder;
        // Puts "old" at the path the save would write, so the set has something to ask about.
        if (c.exists) test::WriteAll(folder / c.written, "old");
        chosenFile = folder / c.chosen;
        user->AlwaysConfirm(c.answer);
        core.submits.clear();
        user->Clear();
        // A cancelled save still returns no error; only the status tells save from cancel.
        EXPECT_FALSE(set.SaveConfigLocal());
        // The normalized path is what the question and the submit request both name.
        const std::string path = (folder.path() / c.written).lexically_normal().string();
        EXPECT_EQ(user->Questions().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(user->Questions()[0], WordRef("overwrite_confirm", {path}));
        }
        ASSERT_EQ(core.submits.size(), c.saved ? 1u : 0u);
        if (c.saved) {
            EXPECT_EQ(core.submits[0].request.type, "local");
            EXPECT_EQ(core.submits[0].request.args, std::vector<std::string>{path});
            EXPECT_EQ(Statuses().back(), WordRef("data_saved"));
        } else {
            EXPECT_EQ(Statuses().back(), WordRef("user_cancel_save"));
        }
    }
    // The dialog offers "MyConfig.DZN_CFG" as the default name, filtered to the same extension.
    EXPECT_EQ(dialogs.back(), "Select the data file to save.|MyConfig.DZN_CFG|*.DZN_CFG");
    EXPECT_TRUE(Noticed(ConfigNotice::SubWindowOpened));

    // A cancelled dialog submits nothing.
    chosenFile.reset();
    core.submits.clear();
    EXPECT_FALSE(set.SaveConfigLocal());
    EXPECT_TRUE(core.submits.empty());
    EXPECT_EQ(Statuses().back(), WordRef("user_cancel_save"));

    chosenFile = dir / "fails";
    core.submitResult = WordRef(INTERNAL_ERROR);
    // A failed submit becomes save_config_local_fail with status save_fail.
    EXPECT_EQ(set.SaveConfigLocal(), ErrorInfo(WordRef("save_config_local_fail")));
    EXPECT_EQ(Statuses().back(), WordRef("save_fail"));
}

TEST_F(ConfigSetTest, LightModeSaveLeavesTheDealerAndMailItemsOut) {
    LoadMaster();
    set.ReleaseCfgData("smtp", CfgValue::Json({{"smtpServerName", "m"}}), std::nullopt);
    set.ReleaseCfgData("Notification", CfgValue::Json({{"k", "v"}}), std::nullopt);
    set.ReleaseCfgData("config_info", CfgValue::Json(ConfigInfoDoc::Default()), std::nullopt);
    designerPages = json::array({json::array()});
    chosenFile = dir / "light";

    // In Light mode smtp and Notification are left out, but bulletin and config_info are still
    // submitted. The result dialog lists three lines, with no line for config_info.
    set.SetExtendedFeatures("Light");
    ASSERT_FALSE(set.SaveConfigLocal());
    EXPECT_EQ(SubmittedKeys(),
              (std::vector<std::string>{"bulletin", "config_info", "layout", "priority", "wallpaper"}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, "Success: Wallpaper, Layout\nSuccess: Function Priority\nSuccess: Bulletin Config");
    EXPECT_EQ(results[0].second, "Saving File Result");

    set.SetExtendedFeatures("Standard");
    ASSERT_FALSE(set.SaveConfigLocal());
    // Standard mode submits nine keys.
    EXPECT_EQ(SubmittedKeys().size(), 9u);
}

TEST_F(ConfigSetTest, SubmitReportCouplesLayoutAndNotification) {
    LoadMaster();
    set.ReleaseCfgData("Notification", CfgValue::Json({{"k", "v"}}), std::nullopt);
    designerPages = json::array({json::array()});
    // The failure arrives through ReportSubmitError while the submit runs, not through the return
    // value.
    core.duringSubmit = [this] { set.ReportSubmitError("Notification", WordRef(INTERNAL_ERROR)); };
    const SubmitResult result = set.Submit({"network", {"h", "u", "p"}},
                                           std::vector<std::string>{"layout", "wallpaper", "Notification", "priority"});
    // No overall error, yet the result is not Ok.
    ASSERT_FALSE(result.error);
    // The failure the receiver reported while the submit ran is in the answer, per key and per
    // user item (the home screen shares its device file with the notification settings).
    EXPECT_FALSE(result.Ok());
    // Keys follow a fixed order, not the request order: Notification moves after priority.
    EXPECT_EQ(result.keys, (std::vector<std::string>{"layout", "wallpaper", "priority", "Notification"}));
    EXPECT_EQ(result.keyErrors.at("Notification"), ErrorInfo(WordRef(INTERNAL_ERROR)));
    EXPECT_FALSE(result.keyErrors.at("priority"));
    ASSERT_EQ(result.items.size(), 3u);
    // Three user items: home screen, priority, notification. The notification failure also fails
    // the home screen item.
    EXPECT_FALSE(result.items[0].ok);
    EXPECT_TRUE(result.items[1].ok);
    EXPECT_FALSE(result.items[2].ok);
    EXPECT_EQ(set.SubmitReport("> "),
              "> Failure: Wallpaper, Layout\n> Success: Function Priority\n> Failure: Auto Email Notification");
    // A card save serves the home screen only.
    set.SaveConfigCard(dir / "c.csv");
    EXPECT_EQ(SubmittedKeys(), (std::vector<std::string>{"layout", "wallpaper"}));
    EXPECT_EQ(Statuses().back().id, "data_saved_to");
}

// ---------------------------------------------------------------------------------------------
// Upload

TEST_F(ConfigSetTest, UploadChecksTheDeviceBeforeSendingAnything) {
    LoadMaster();
    designerPages = json::array({json::array()});
    const HostInfo host{"192.168.0.10:8080", "admin", "pw"};

    core.loadedMachine = "G1";
    // The loaded "G1" differs from the identified "G2". The upload answers INTERNAL_ERROR with no
    // report and submits nothing.
    auto [err, report] = set.UploadConfig(host, {Common::IO_ITEM_MASTER}, false, nullptr);
    EXPECT_EQ(err, ErrorInfo(WordRef(INTERNAL_ERROR)));
    EXPECT_FALSE(report);
    // The host is identified without its port, while the error names it with the port.
    EXPECT_EQ(identified, std::vector<std::string>{"192.168.0.10"});
    EXPECT_EQ(errors, std::vector<std::string>{"ferror_different_machine_type|192.168.0.10:8080"});
    EXPECT_TRUE(core.submits.empty());

    // An identification failure is passed back as is and reported with
    // ferror_identify_machine_type.
    target = {std::nullopt, std::nullopt, WordRef(GENERAL_FAILURE)};
    errors.clear();
    EXPECT_EQ(set.UploadConfig(host, {Common::IO_ITEM_PRIORITY}, false, nullptr).first,
              ErrorInfo(WordRef(GENERAL_FAILURE)));
    EXPECT_EQ(errors, std::vector<std::string>{"ferror_identify_machine_type|192.168.0.10:8080"});

    // With no identify service the upload is refused with INTERNAL_ERROR.
    set.GetServices().identifyDevice = nullptr;
    EXPECT_EQ(set.UploadConfig(host, {Common::IO_ITEM_PRIORITY}, false, nullptr).first,
              ErrorInfo(WordRef(INTERNAL_ERROR)));
    EXPECT_TRUE(core.submits.empty());
}

TEST_F(ConfigSetTest, UploadReportsPerKeyAndSendsTheSameDataToLaterDevices) {
    LoadMaster();
    set.ReleaseCfgData("Notification", CfgValue::Json({{"k", "v"}}), std::nullopt);
    designerPages = json::array({json::array()});
    const std::vector<std::string> items{Common::IO_ITEM_MASTER, Common::IO_ITEM_PRIORITY,
                                         Common::IO_ITEM_NOTIFICATION};
    // Only wallpaper reports an error. The detail shows layout's own key passing while wallpaper
    // and Notification fail, and the report fails both the home screen and notification items.
    core.duringSubmit = [this] { set.ReportSubmitError("wallpaper", WordRef(INTERNAL_ERROR)); };

    SubmitResultDetail detail;
    auto [err, report] = set.UploadConfig({"10.0.0.9", "admin", "pw"}, items, false, &detail);
    ASSERT_FALSE(err);
    ASSERT_EQ(core.submits.size(), 1u);
    EXPECT_EQ(core.submits[0].request.args, (std::vector<std::string>{"10.0.0.9", "admin", "pw"}));
    // The submitted keys are not in the order of the items list.
    EXPECT_EQ(SubmittedKeys(), (std::vector<std::string>{"Notification", "layout", "priority", "wallpaper"}));
    EXPECT_EQ(detail, (SubmitResultDetail{
                          {"layout", true}, {"wallpaper", false}, {"priority", true}, {"Notification", false}}));
    EXPECT_EQ(*report,
              "    Failure: Wallpaper, Layout\n    Success: Function Priority\n    Failure: Auto Email Notification");
    EXPECT_EQ(Statuses().back(), WordRef("data_uploaded"));

    // The second device gets the same raw data again; its own errors count.
    user->Clear();
    core.duringSubmit = nullptr;
    set.GetServices().reuploadLatestData = [this](const std::string& a, const std::string&, const std::string&) {
        reuploads.push_back(a);
        set.ReportSubmitError("priority", WordRef(INTERNAL_ERROR));
        return ErrorInfo{};
    };
    detail.clear();
    // The true argument makes the second upload go through reuploadLatestData with the host. There
    // is no new submit, priority's error becomes this device's only failure, and no status is
    // added.
    auto [err2, report2] = set.UploadConfig({"10.0.0.10", "admin", "pw"}, items, true, &detail);
    ASSERT_FALSE(err2);
    EXPECT_EQ(reuploads, std::vector<std::string>{"10.0.0.10"});
    EXPECT_EQ(core.submits.size(), 1u);
    EXPECT_EQ(*report2,
              "    Success: Wallpaper, Layout\n    Failure: Function Priority\n    Success: Auto Email Notification");
    EXPECT_TRUE(Statuses().empty());
}

// ---------------------------------------------------------------------------------------------
// The chip on a board

class FakeNeighbours : public mixinChip {
public:
    FakeNeighbours() : mixinChip("chip_fake_neighbours") {}
    // Each Provide answers one API the manager needs. Submits and saved icon names are counted,
    // the machine is always "G2", and loading a wallpaper always fails. Wording setters are kept
    // under "section/id", and three events are recorded by name through handlers called "On" plus
    // the event name.
    bool DefineInterface(ChipInterface& itf) override {
        itf.Provide(API_SUBMIT_CFG_DATA,
                    std::function<ErrorInfo(const CfgDataSet&, const SubmitRequest&, const std::string&)>(
                        [this](const CfgDataSet&, const SubmitRequest&, const std::string&) {
                            ++submits;
                            return ErrorInfo{};
                        }));
        itf.Provide(API_GET_MACHINE_TYPE, std::function<std::string()>([] { return std::string("G2"); }));
        itf.Provide(API_DS_LOAD_WP_IMAGE, std::function<ImageResult(const std::string&)>([](const std::string&) {
                        return ImageResult{nullptr, WordRef(INTERNAL_ERROR)};
                    }));
        itf.Provide(API_DS_SAVE_WP_IMAGE,
                    std::function<ErrorInfo(const ImageRef&, const std::optional<std::string>&)>(
                        [](const ImageRef&, const std::optional<std::string>&) { return ErrorInfo{}; }));
        itf.Provide(API_DS_SAVE_ICON_IMAGE, std::function<ErrorInfo(const std::string&, const ImageRef&)>(
                                                [this](const std::string& n, const ImageRef&) {
                                                    icons.push_back(n);
                                                    return ErrorInfo{};
                                                }));
        itf.Provide(API_REPORT_RESULT,
                    std::function<void(const std::string&, const std::optional<std::string>&,
                                       const std::optional<std::string>&, const std::optional<std::string>&, bool)>(
                        [](const std::string&, const std::optional<std::string>&, const std::optional<std::string>&,
                           const std::optional<std::string>&, bool) {}));
        itf.Provide(API_WORD_REGISTER_ITEM, std::function<void(const std::string&, const WordingItemList&)>(
                                                [this](const std::string& s, const WordingItemList& l) {
                                                    for (const WordingItem& i : l)
                                                        wording[s + "/" + i.id.value_or("")] = i.setter;
                                                }));
        for (const Event<>* ev : {&EVT_CONFIG_DATA_READY, &EVT_SCREEN_CONFIG_LOADED, &EVT_ALL_CONFIG_LOADED})
            itf.Handle(*ev, "On" + ev->name(), std::function<void()>([this, ev] { fired.push_back(ev->name()); }));
        return true;
    }
    int submits = 0;
    std::vector<std::string> icons;
    std::vector<std::string> fired;
    std::map<std::string, WordingSetter> wording;
};

TEST(ConfigManagerChip, BootsLoadsAndAnswersOnTheBoard) {
    Board board;
    FakeNeighbours fake;
    ConfigManager manager;
    // Marks the priority-loaded event as one nothing on this board listens to.
    board.SetUnheardEvents({EVT_PRIORITY_CONFIG_LOADED.name()});  // the priority editor is not here
    ASSERT_FALSE(board.PlugInChip(&fake));
    ASSERT_FALSE(board.PlugInChip(&manager));
    ASSERT_FALSE(board.Start());  // the providers of later parts may be missing
    // Boot completion sends only config_data_ready, and the dealer documents already hold their
    // defaults.
    ASSERT_TRUE(board.HandleEvent(EVT_BOOT_DONE));
    EXPECT_EQ(manager.GetChipId(), "chip_config_manager");
    EXPECT_EQ(fake.fired, std::vector<std::string>{"event_config_data_ready"});
    auto get = board.GetApi(API_GET_CONFIG_DATA);
    EXPECT_EQ(get("meter_post"), DealerAppDocs::DefaultDocument(DealerDoc::MeterPost));

    // When the data daemon is ready, the unknown and folder icons are saved, in that order.
    board.HandleEvent(EVT_DATA_DAEMON_READY);
    EXPECT_EQ(fake.icons, (std::vector<std::string>{"unknown.png", "folder.png"}));

    // A file source this time; the release order differs from LoadMaster and the priority list is
    // empty.
    const DataSource src = DataSource::File("local", "/tmp/x.DZN_CFG");
    const std::vector<std::string> items{Common::IO_ITEM_MASTER};
    auto release = board.GetApi(API_RELEASE_CFG_DATA);
    board.HandleEvent(EVT_RELEASE_DATA_BEGIN, src, items);
    release("profile", CfgValue::Json(Profile("G2")), std::nullopt);
    release("wallpaper", CfgValue::Picture(Picture(1024, 560)), std::nullopt);
    release("layout", CfgValue::Json(Rows()), std::nullopt);
    release("priority", CfgValue::Json(Priority({})), std::nullopt);
    board.HandleEvent(EVT_RELEASE_DATA_DONE, src, items);
    // The last fired event is all_config_loaded. The layout holds three pages and the home-screen
    // item is valid.
    EXPECT_EQ(fake.fired.back(), "event_all_config_loaded");
    EXPECT_EQ(get("layout").size(), 3u);
    EXPECT_TRUE(board.GetApi(API_IS_CONFIG_VALID)(Common::IO_ITEM_MASTER));

    // The report texts follow the language.
    fake.wording.at("common/_cmn_result_failure")("Fehler");
    EXPECT_EQ(manager.GetConfigSet().GetTexts().failure, "Fehler");

    // Device identification is not assembled yet.
    auto upload = board.GetApi(API_UPLOAD_CONFIG);
    // The upload fails with INTERNAL_ERROR before anything is submitted.
    EXPECT_EQ(upload({"10.0.0.1", "u", "p"}, items, false, nullptr).first, ErrorInfo(WordRef(INTERNAL_ERROR)));
    // Without a screen model the layout cannot be made: nothing reaches the parser.
    board.HandleEvent(EVT_EXPORT_CARD_SELECTED, std::string("/tmp/none.csv"));
    // The card export submitted nothing, so the fake's counter is still zero.
    EXPECT_EQ(fake.submits, 0);
}

}  // namespace
