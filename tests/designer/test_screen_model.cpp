// The screen model: loading a layout, placement rules, removal, page moves, focus and the list
// handed back on submission, seen through a recording view and a scripted user.
#include <gtest/gtest.h>

#include "LaunchIntent.h"
#include "LogCapture.h"
#include "ScreenFixtures.h"
#include "WordingNames.h"

namespace glx::test {
namespace {

using nlohmann::json;
using Popup = WordingNameList::MSG_POPUP;
using Status = WordingNameList::MSG_STATUSBAR;
using Kind = ScriptedUserServices::Kind;

// A large app is added as a widget-type item, but the model places it as 2 rows by 1 column
// whatever its record says, so it cannot sit on the bottom row.
const std::string LARGE_APP = std::string(Common::LARGE_APP_INTENT_LIST[0]);
const std::string WIDGET_PROVIDER = "com.example.clock,com.example.clock.ClockWidget";

// Builds a single-cell app record for AddItem; the icon name is derived from the item name, so
// App("A") asks for "A.png".
AppInfo App(const std::string& name, const std::string& intent = APP_INTENT) {
    AppInfo info;
    info.name = name;
    info.type = Common::ITEM_TYPE_APP;
    info.intent = intent;
    info.icon = name + ".png";
    return info;
}

// Builds a widget record whose height and width are the row and column span; the name is fixed
// because only the span and intent matter to placement.
AppInfo Widget(const std::string& intent, int rows, int cols) {
    AppInfo info;
    info.name = "W";
    info.type = Common::ITEM_TYPE_WIDGET;
    info.intent = intent;
    info.height = rows;
    info.width = cols;
    return info;
}

// Fills all twelve cells of a 4 x 3 page with apps whose ids run from firstId to firstId + 11, so
// no further item fits on that page.
std::vector<json> FullPage(std::int64_t firstId) {
    std::vector<json> items;
    // Cell index c maps to row c / 4 and column c % 4, for example c = 7 gives row 1, column 3.
    for (int c = 0; c < 12; ++c) items.push_back(ItemCfg(firstId + c, "app", c / 4, c % 4));
    return items;
}

// ---- Loading --------------------------------------------------------------------------------------

TEST_F(ScreenModelTest, LoadBuildsFivePagesAndEndsOnTheMiddlePage) {
    // The space in the URL checks that the shortcut's value read back after load is the plain URL,
    // not the intent built around it.
    const std::string shortcutUrl = "http://intranet.example/a b";
    const std::string shortcutIntent = Common::ConstructIntentURL(
        Common::BROWSER_TYPE_PANEL, Common::FindBrowserInfo(Common::BROWSER_TYPE_PANEL)->intent, shortcutUrl);
    json shortcut = ItemCfg(7, "shortcut", 2, 3, 1, 1, shortcutIntent);
    shortcut["browser"] = Common::BROWSER_TYPE_PANEL;

    // Page 0 holds an app at cell 0 and a widget at cell 1 that is two rows tall; page 1 holds the
    // shortcut at row 2, column 3.
    ScreenLoadResult r = model.Load(ProfileJson("G2"),
                                    Layout({{ItemCfg(3, "app", 0, 0), ItemCfg(9, "widget", 0, 1, 2, 1)}, {shortcut}}));
    ASSERT_FALSE(r.error);
    // The pair is (page count, current page): a two-page layout is padded to five pages and the
    // model settles on page 2.
    EXPECT_EQ(model.GetPageInfo(), std::make_pair(5, 2));
    // The next item id is one above the largest id loaded, here 9 + 1.
    EXPECT_EQ(r.nextItemId, 10);
    // The widget id counter follows the widget row's id; the same pattern gives 141 for row 40 and
    // 105 for row 4 further down.
    EXPECT_EQ(model.NextWidgetId(), 110);
    EXPECT_TRUE(r.keptIds.empty());
    EXPECT_EQ(model.FindItem(7)->value, shortcutUrl);
    // The 2 x 1 widget covers cell 1 and the cell below it.
    EXPECT_EQ(model.FindItem(9)->slaves, std::vector<int>{5});
    // Cell 5 is row 1, column 1, the widget's lower cell, so it must be marked taken even though
    // no item starts there.
    EXPECT_FALSE(model.Pages()[0].IsFree(5));

    // Canvas rebuilt at the profile's size, items drawn at their page's offset, then page 2.
    EXPECT_EQ(view.Starting("create"), (std::vector<std::string>{"create 3 @0", "create 9 @0", "create 7 @1024"}));
    // The expected calls must appear in this order, but other calls may come between them.
    const std::vector<std::string> order = {"clear",     "resize 1024x600", "basic 1024x600", "config G2",
                                            "wallpaper", "create 3 @0",     "switch 0>2",     "finish"};
    size_t at = 0;
    // A subsequence match: each op that equals the next expected entry moves the cursor on, so at
    // reaches order.size() only if every entry was seen in order.
    for (const auto& op : view.ops)
        if (at < order.size() && op == order[at]) ++at;
    EXPECT_EQ(at, order.size()) << "missing or out of order: " << order[at];
    // The switch status names the page counted from one, so page 2 is reported as "3".
    EXPECT_EQ(StatusIds(), (std::vector<std::string>{Status::all_scr_cleared, Status::switch_screen}));
    EXPECT_EQ(user->Statuses().back().args, std::vector<std::string>{"3"});
    // A fresh load leaves no item focused.
    EXPECT_FALSE(model.GetFocusRect());
}

TEST_F(ScreenModelTest, G25PagesGetTheirCellPictures) {
    // Loading with a G2.5 profile alone draws no cell pictures.
    ASSERT_FALSE(model.Load(ProfileJson("G2.5"), Layout({{ItemCfg(1, "app", 0, 0)}})).error);
    EXPECT_TRUE(view.Starting("cells").empty()) << "cells follow the panel type, not the profile";

    // Once the panel type is G2.5, every one of the five pages gets its cell picture, hence five
    // "cells" calls.
    model.SetPanelType("G2.5");
    ASSERT_FALSE(model.Load(ProfileJson("G2.5"), Layout({{ItemCfg(1, "app", 0, 0)}})).error);
    EXPECT_EQ(view.Starting("cells").size(), 5u);
}

// Rows the model cannot place are left out, keep their row untouched and still hold their id.
TEST_F(ScreenModelTest, RowsLeftOutAtLoadStillCount) {
    // Each case lists the ids expected on page 0 after load, the ids the model skipped but reports
    // as kept, and the next id, which counts kept rows too.
    struct Case {
        const char* what;
        json layout;
        std::vector<std::int64_t> shown;  // ids on page 0, in order
        std::vector<std::int64_t> kept;
        std::int64_t nextId;
    } cases[] = {
        {"two columns from the last column",
         Layout({{ItemCfg(1, "app", 0, 0), ItemCfg(40, "widget", 2, 3, 1, 2)}}),
         {1},
         {40},
         41},
        {"large app on the bottom row", Layout({{ItemCfg(5, "widget", 2, 0, 2, 1, LARGE_APP)}}), {}, {5}, 6},
        {"row beyond the grid", Layout({{ItemCfg(2, "app", 3, 0)}}), {}, {2}, 3},
        {"negative column", Layout({{ItemCfg(2, "app", 0, -1)}}), {}, {2}, 3},
        {"two rows on one cell: the first stays",
         Layout({{ItemCfg(4, "app", 0, 0), ItemCfg(6, "app", 0, 0)}}),
         {4},
         {6},
         7},
        {"a widget reaching over an earlier item",
         Layout({{ItemCfg(4, "app", 1, 0), ItemCfg(8, "widget", 0, 0, 2, 2), ItemCfg(2, "app", 0, 1)}}),
         {4, 2},
         {8},
         9},
    };
    // Each case reloads from scratch, so nothing carries over between cases except the fixture's
    // model and view.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // A skipped row is not an error: the load still succeeds and only the skipped row is left
        // out.
        ScreenLoadResult r = model.Load(ProfileJson("G2"), c.layout);
        ASSERT_FALSE(r.error);
        EXPECT_EQ(IdsOfPage(0), c.shown);
        EXPECT_EQ(r.keptIds, c.kept);
        EXPECT_EQ(r.nextItemId, c.nextId);
        // Widget 40 is dropped because one column right of column 3 falls off the grid, yet the
        // widget counter still moves to 141 so its id is not handed out again.
        if (std::string(c.what) == "two columns from the last column") {
            EXPECT_EQ(model.NextWidgetId(), 141) << "the widget left out keeps its widget id on the device";
        }
        // Skipped rows never reduce the page count below five.
        EXPECT_EQ(model.GetPageInfo().first, 5);
        EXPECT_TRUE(log.Has("is kept as it is")) << "a skipped row leaves a warning";
    }
}

TEST_F(ScreenModelTest, SpanBelowOneCoversOneCellAndGoesBackUnchanged) {
    // A widget with span 0 x 0 is placed at cell 0, and an app sits at cell 1 right beside it.
    ScreenLoadResult r =
        model.Load(ProfileJson("G2"), Layout({{ItemCfg(3, "widget", 0, 0, 0, 0), ItemCfg(4, "app", 0, 1)}}));
    ASSERT_FALSE(r.error);
    // A span below one is treated as one row by one column for placement.
    EXPECT_EQ(model.FindItem(3)->span, (ItemSpan{1, 1}));
    // Cell 4, directly below cell 0, stays free, which shows the 0 x 0 widget took no cell beyond
    // its own.
    EXPECT_TRUE(model.Pages()[0].IsFree(4)) << "an empty span must not take or replace cells";
    // The submitted list gives back the span exactly as loaded, [0, 0], not the 1 x 1 the model
    // placed.
    EXPECT_EQ((*model.GetCfgList())[0][0]["span"], json::array({0, 0}));
}

TEST_F(ScreenModelTest, EmptyLayoutGivesFiveEmptyPagesAndIdsFromTheFloor) {
    // An empty layout still yields five empty pages and starts ids at 1.
    ScreenLoadResult r = model.Load(ProfileJson("G2"), json::array());
    ASSERT_FALSE(r.error);
    EXPECT_EQ(model.GetPageInfo(), std::make_pair(5, 2));
    EXPECT_EQ(r.nextItemId, 1);
    EXPECT_EQ(*model.GetCfgList(),
              json::array({json::array(), json::array(), json::array(), json::array(), json::array()}));

    // The largest id of the database may belong to a row outside the layout (a folder's app).
    r = model.Load(ProfileJson("G2"), Layout({{ItemCfg(7, "app", 0, 0)}}), 41);
    EXPECT_EQ(r.nextItemId, 41);
}

TEST_F(ScreenModelTest, PagesBeyondFiveStayAndGoBackButAreNotReached) {
    // Seven pages, with items on page 4 (the last reachable page) and page 6 (beyond reach).
    std::vector<std::vector<json>> pages(7);
    pages[6].push_back(ItemCfg(60, "app", 1, 1));
    pages[4].push_back(ItemCfg(40, "app", 0, 0));
    LogCapture log;
    // LoadPages makes page 4 the current one.
    LoadPages(pages, 4);
    EXPECT_TRUE(log.Has("only the first 5 can be shown"));
    // All seven pages are counted and page 4 is current, although only pages 0 to 4 can be shown.
    EXPECT_EQ(model.GetPageInfo(), std::make_pair(7, 4));
    auto list = *model.GetCfgList();
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[6][0]["screen_id"], 60);
    EXPECT_EQ(list[6][0]["position"], json::array({1, 1}));

    // Switching to page 5 is refused, so the model stays on page 4.
    model.SwitchToPage(5, 0, false);
    EXPECT_EQ(model.CurrentPage(), 4);
    const ScreenPoint p = CellCentre(0);
    // From page 4, Next and Last have no reachable target and return no error, leaving item 40
    // where it is with no animation.
    EXPECT_FALSE(model.MoveItemToPage(PageMove::Next, p.x, p.y));
    EXPECT_FALSE(model.MoveItemToPage(PageMove::Last, p.x, p.y));
    EXPECT_EQ(IdsOfPage(4), std::vector<std::int64_t>{40});
    EXPECT_TRUE(view.Starting("animate").empty());
}

// Extra keys such as iconType, iconPackage, null text and a null folder icon must round-trip
// untouched in the submitted list.
TEST_F(ScreenModelTest, ConfigurationListGivesBackWhatWasLoaded) {
    json app = ItemCfg(3, "app", 0, 2);
    app["iconType"] = 1;
    app["iconPackage"] = "com.example.scan";
    app["iconResource"] = "com.example.scan:drawable/icon";
    app["text"] = nullptr;
    // This intent contains a second URL inside its query; the shortcut value is everything before
    // "#Intent", which keeps the inner "?url=..." part.
    json web = ItemCfg(5, "shortcut", 2, 0, 1, 1, "http://a.example/?url=https://b.example#Intent;action=x;end");
    web["browser"] = Common::BROWSER_TYPE_WEB;
    json widget = ItemCfg(4, "widget", 0, 0, 2, 2, WIDGET_PROVIDER);
    json folder = ItemCfg(6, "folder", 2, 3);
    folder["icon"] = nullptr;
    const json layout = Layout({{app, widget, web, folder}, {}, {ItemCfg(9, "customapp", 2, 2)}});
    ASSERT_FALSE(model.Load(ProfileJson("G2"), layout).error);
    EXPECT_EQ(model.FindItem(5)->value, "http://a.example/?url=https://b.example");

    json expected = json::array();
    for (const json& page : layout) expected.push_back(page["item_list"]);
    // The layout had three pages, so two empty pages are appended to reach the model's five.
    expected.push_back(json::array());  // every model has five pages
    expected.push_back(json::array());
    EXPECT_EQ(*model.GetCfgList(), expected);
}

// A load that fails leaves the pages shown before, and nothing is submitted until the next good
// load: the configuration set then holds data those pages do not belong to.
TEST_F(ScreenModelTest, FailedLoadLeavesThePagesAsTheyWere) {
    // failDrawing names the item id whose drawing the view fails; throwing chooses between an
    // error return and an exception.
    struct Case {
        const char* what;
        json profile;
        json layout;
        std::int64_t failDrawing = 0;
        bool throwing = false;
    } cases[] = {
        {"no profile", json(), Layout({{ItemCfg(20, "app", 0, 0)}})},
        {"no layout", ProfileJson("G2"), json()},
        {"item without id", ProfileJson("G2"),
         json::array({{{"item_list", {{{"type", "app"}, {"position", {0, 0}}}}}}})},
        {"page that is no list", ProfileJson("G2"), json::array({{{"item_list", 3}}})},
        {"same id twice", ProfileJson("G2"), Layout({{ItemCfg(20, "app", 0, 0), ItemCfg(20, "app", 0, 1)}})},
        {"unknown item type", ProfileJson("G2"), Layout({{ItemCfg(20, "gadget", 0, 0)}})},
        {"an item that cannot be drawn", ProfileJson("G2"),
         Layout({{ItemCfg(20, "app", 0, 0), ItemCfg(21, "app", 0, 1)}}), 21},
        {"drawing that raises", ProfileJson("G2"), Layout({{ItemCfg(20, "app", 0, 0)}}), 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a good model of five pages on page 2, holding item 1, reserved
        // User Tools item 2, and item 3 on page 2.
        LoadPages({{ItemCfg(1, "app", 0, 0), UserToolsCfg(2, 0, 1)}, {}, {ItemCfg(3, "app", 1, 1)}}, 2);
        const json before = *model.GetCfgList();
        // In cases without a drawing failure the set holds 0, an id no layout here uses, so
        // nothing fails to draw.
        view.failOn = {c.failDrawing};
        view.throwOnFail = c.throwing;

        ScreenLoadResult r = model.Load(c.profile, c.layout);
        view.failOn.clear();
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->id, Popup::internal_error);
        ASSERT_EQ(user->Errors().size(), 1u);
        // The page count and current page from the good load survive the failure.
        EXPECT_EQ(model.GetPageInfo(), std::make_pair(5, 2));
        EXPECT_TRUE(model.FindItem(2) && model.FindItem(3) && !model.FindItem(20));
        EXPECT_FALSE(model.GetCfgList()) << "no partial or stale page list is submitted";
        // When drawing fails partway, the earlier pages are drawn again from the current page 0,
        // so item 3 on page 2 appears at 2 x 1024 = 2048.
        if (c.failDrawing != 0) {
            EXPECT_EQ(view.Starting("create").back(), "create 3 @2048") << "the previous pages are drawn again";
        }

        // The same layout is then loaded successfully to show that a good load makes the model
        // submit again.
        model.SetGridArray("4*3");
        ASSERT_FALSE(
            model
                .Load(ProfileJson("G2"),
                      Layout({{ItemCfg(1, "app", 0, 0), UserToolsCfg(2, 0, 1)}, {}, {ItemCfg(3, "app", 1, 1)}}))
                .error);
        // The resubmitted list equals the one taken before the failure, so the failed load left no
        // trace.
        EXPECT_EQ(*model.GetCfgList(), before);
    }
}

TEST_F(ScreenModelTest, LoadClearsThePreviousModelReservedAppsIncluded) {
    // The previous model holds only the reserved User Tools item.
    LoadPages({{UserToolsCfg(2, 0, 0)}});
    ASSERT_FALSE(model.Load(ProfileJson("G2"), Layout({{ItemCfg(8, "app", 0, 0)}})).error);
    // Loading deletes even reserved items from the view, and asks the user nothing about it.
    EXPECT_TRUE(view.Has("delete 2"));
    EXPECT_FALSE(model.FindItem(2));
    EXPECT_TRUE(user->Questions().empty());
}

// ---- Adding --------------------------------------------------------------------------------------

TEST_F(ScreenModelTest, AddPlacesOrRefuses) {
    // at is the drop point (none: the model picks the first free block), error is the expected
    // popup, and cell is the top-left cell the item should land in.
    struct Case {
        const char* what;
        std::vector<json> page;  // page 2, the current one
        AppInfo info;
        std::optional<ScreenPoint> at;
        std::optional<std::string> error;
        int cell = -1;  // where it went
    } cases[] = {
        {"first free cell", {ItemCfg(1, "app", 0, 0), ItemCfg(2, "app", 0, 2)}, App("A"), {}, {}, 1},
        {"full page", FullPage(1), App("A"), {}, Popup::no_enough_space},
        {"2 x 2 widget with single free cells in different rows",
         {ItemCfg(1, "app", 0, 0), ItemCfg(2, "app", 0, 2), ItemCfg(3, "app", 1, 1), ItemCfg(4, "app", 1, 3),
          ItemCfg(5, "app", 2, 0), ItemCfg(6, "app", 2, 2)},
         Widget(WIDGET_PROVIDER, 2, 2),
         {},
         Popup::no_enough_space},
        {"2 x 2 widget finds the first block", {ItemCfg(1, "app", 0, 0)}, Widget(WIDGET_PROVIDER, 2, 2), {}, {}, 1},
        {"large app dropped on the bottom row", {}, Widget(LARGE_APP, 1, 1), CellCentre(9), Popup::no_enough_space},
        {"large app dropped on the middle row", {}, Widget(LARGE_APP, 1, 1), CellCentre(5), {}, 5},
        {"point in the gap between cells", {}, App("A"), ScreenPoint{89 + 206 + 1, 100}, Popup::internal_error},
        {"point on an occupied cell", {ItemCfg(1, "app", 1, 1)}, App("A"), CellCentre(5), Popup::internal_error},
        {"point on a free cell whose span is taken",
         {ItemCfg(1, "app", 2, 1)},
         Widget(WIDGET_PROVIDER, 2, 1),
         CellCentre(5),
         Popup::no_enough_space},
        {"widget of width 0", {}, Widget(WIDGET_PROVIDER, 1, 0), {}, Popup::no_enough_space},
        {"widget of width 0 at a point",
         {ItemCfg(1, "app", 0, 0)},
         Widget(WIDGET_PROVIDER, 1, 0),
         CellCentre(0),
         Popup::no_enough_space},
        {"widget taller than the grid", {}, Widget(WIDGET_PROVIDER, 4, 1), {}, Popup::no_enough_space},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tested page is page 2, which is also the current page, so a successful add is drawn
        // at offset 0.
        LoadPages({{}, {}, c.page});
        const json before = *model.GetCfgList();
        // Taken before the add so the new item can be looked up by the id it should receive.
        const std::int64_t id = model.NextItemId();
        ErrorInfo err = model.AddItem(c.info, c.at);
        // An ErrorInfo that is set means refusal; it is compared by popup id, or as none when the
        // add should succeed.
        EXPECT_EQ(err ? std::optional(err->id) : std::nullopt, c.error);
        if (c.error) {
            // Every refusal must leave the submitted list equal to the one before and draw
            // nothing.
            EXPECT_EQ(*model.GetCfgList(), before) << "a refused add changes nothing";
            EXPECT_TRUE(view.Starting("create").empty());
            continue;
        }
        const ScreenItem* item = model.FindItem(id);
        ASSERT_TRUE(item);
        // Placement examples: with cells 0 and 2 taken, an app lands in cell 1; a 2 x 2 widget
        // with only cell 0 taken starts at cell 1, covering cells 1, 2, 5 and 6.
        EXPECT_EQ(item->position, c.cell);
        EXPECT_EQ(IdsOfPage(2).back(), id);
        EXPECT_EQ(view.Starting("create"), std::vector<std::string>{"create " + std::to_string(id) + " @0"});
        // A successful add moves the id counter on by exactly one.
        EXPECT_EQ(model.NextItemId(), id + 1);
    }
}

TEST_F(ScreenModelTest, AddedItemsCarryTheirAttributes) {
    LoadPages({{ItemCfg(4, "widget", 0, 0)}});
    // The loaded widget row 4 sets the widget counter to 105, so the first widget added receives
    // 105.
    EXPECT_EQ(model.NextWidgetId(), 105);
    // The items go to page 2, the current page: this 1 x 2 widget takes cells 0 and 1.
    ASSERT_FALSE(model.AddItem(Widget(WIDGET_PROVIDER, 1, 2)));
    AppInfo web = App("Site", "http://a.example#Intent;end");
    web.type = Common::ITEM_TYPE_SHORTCUT;
    web.browser = Common::BROWSER_TYPE_WEB;
    web.url = "http://a.example";
    web.iconType = 1;
    ASSERT_FALSE(model.AddItem(web));
    // The large app's record asks for 1 x 3, but it is placed as 2 x 1 in the first column that
    // fits, and it takes the next widget id, 106.
    ASSERT_FALSE(model.AddItem(Widget(LARGE_APP, 1, 3)));

    const json list = (*model.GetCfgList())[2];
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["widget_id"], 105);
    // Spans are written as [rows, columns].
    EXPECT_EQ(list[0]["span"], json::array({1, 2}));
    EXPECT_EQ(list[1]["browser"], "Web Browser");
    EXPECT_EQ(list[1]["iconType"], 1);
    EXPECT_EQ(list[1]["position"], json::array({0, 2}));
    // The large app spans 2 x 1 here whatever its record says.
    EXPECT_EQ(list[2]["span"], json::array({2, 1})) << "a large app spans 2 x 1 whatever its record says";
    EXPECT_EQ(list[2]["widget_id"], 106);
    // Ids run 5, 6 and 7 after the loaded row 4, so id 6 is the web shortcut, whose value is its
    // url.
    EXPECT_EQ(model.FindItem(6)->value, "http://a.example");
}

TEST_F(ScreenModelTest, AddWhoseDrawingFailsLeavesThePageAsBefore) {
    // Both ways the view can fail to draw, an error return and an exception, must be handled the
    // same.
    for (bool throwing : {false, true}) {
        SCOPED_TRACE(throwing ? "raises" : "returns an error");
        LoadPages({{}, {}, {ItemCfg(1, "app", 0, 0)}});
        // The drawing fails exactly for the id the new widget would receive.
        view.failOn = {model.NextItemId()};
        view.throwOnFail = throwing;
        const json before = *model.GetCfgList();
        ErrorInfo err = model.AddItem(Widget(WIDGET_PROVIDER, 2, 2));
        ASSERT_TRUE(err);
        EXPECT_EQ(err->id, Popup::internal_error);
        EXPECT_EQ(*model.GetCfgList(), before);
        // The 2 x 2 widget would have taken cells 1, 2, 5 and 6; cells 1 and 6 being free shows
        // its cells were given back.
        EXPECT_TRUE(model.Pages()[2].IsFree(1) && model.Pages()[2].IsFree(6));
        view.failOn.clear();
    }
}

TEST_F(ScreenModelTest, MultiPageAddGoesToTheNamedPage) {
    LoadPages({{}, {}, {}});
    AppInfo info = App("A");
    info.srcIndex = 4;
    // The third argument makes the add target the page named by srcIndex instead of the current
    // page.
    ASSERT_FALSE(model.AddItem(info, std::nullopt, true));
    EXPECT_EQ(IdsOfPage(4).size(), 1u);
    // Page 4 is two pages right of the current page 2, so the item is drawn at 2 x 1024 = 2048.
    EXPECT_EQ(view.Starting("create"), std::vector<std::string>{"create 1 @2048"});
    // Page 9 does not exist, so the add fails with an internal error.
    info.srcIndex = 9;
    EXPECT_EQ(model.AddItem(info, std::nullopt, true)->id, Popup::internal_error);
}

TEST_F(ScreenModelTest, IdsAreNeverReusedAndSurviveASubmission) {
    // Loaded id 30 makes the first added app 31, which goes into cell 1.
    LoadPages({{}, {}, {ItemCfg(30, "app", 0, 0)}});
    ASSERT_FALSE(model.AddItem(App("A")));
    EXPECT_EQ(IdsOfPage(2).back(), 31);
    user->AlwaysConfirm(true);
    // Removing 31 does not lower the counter: the next id stays 32.
    model.RemoveItem(CellCentre(1));
    ASSERT_EQ(IdsOfPage(2), std::vector<std::int64_t>{30});

    // A submission re-announces the next id; the next add is at or above it.
    const std::int64_t announced = model.NextItemId();
    EXPECT_EQ(announced, 32);
    (void)model.GetCfgList();
    // Calling GetCfgList counts as a submission; after it, new ids must still be at or above the
    // one announced.
    ASSERT_FALSE(model.AddItem(App("B")));
    EXPECT_GE(IdsOfPage(2).back(), announced);
}

// ---- Removing and clearing -----------------------------------------------------------------------

TEST_F(ScreenModelTest, RemoveAsksAndReports) {
    struct Case {
        const char* what;
        std::optional<ScreenPoint> at;
        // answer holds the scripted reply; an empty optional means the question cannot be asked,
        // which the model treats as a cancel.
        std::optional<bool> answer;  // none: no question expected
        std::vector<std::string> errors;
        std::vector<std::string> statuses;
        bool removed;
    } cases[] = {
        {"yes", CellCentre(0), true, {}, {Status::removed_app}, true},
        {"no", CellCentre(0), false, {}, {Status::user_cancel_remove_app}, false},
        {"question cannot be asked", CellCentre(0), std::nullopt, {}, {Status::user_cancel_remove_app}, false},
        {"reserved User Tools", CellCentre(1), {}, {Popup::can_not_delete_app}, {}, false},
        {"empty cell", CellCentre(2), {}, {Popup::internal_error}, {}, false},
        {"no point and no focus", std::nullopt, {}, {Popup::internal_error}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadPages({{}, {}, {ItemCfg(1, "app", 0, 0, 1, 1, APP_INTENT, "Scan"), UserToolsCfg(2, 0, 1)}});
        // Only the three cases on item 1 reach the confirm question; the reserved item, the empty
        // cell and the missing point fail before asking.
        const bool asks = std::string(c.what) == "yes" || std::string(c.what) == "no" ||
                          std::string(c.what) == "question cannot be asked";
        // The reply is queued before RemoveItem so the scripted user can give it when asked.
        if (asks) user->AnswerConfirm(c.answer);
        LogCapture log;
        model.RemoveItem(c.at);
        // Every remove logs its action line, whether it succeeds or not.
        EXPECT_TRUE(log.Has("------ ACTION : remove item."));
        std::vector<std::string> errors;
        for (const auto& e : user->Errors()) errors.push_back(e.id);
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(StatusIds(), c.statuses);
        EXPECT_EQ(model.FindItem(1) == nullptr, c.removed);
        EXPECT_TRUE(model.FindItem(2));
        if (asks) {
            // The question names the item by its text, here "Scan".
            EXPECT_EQ(user->Questions().at(0), WordRef(Popup::delete_app_confirm, {"Scan"}));
        }
        if (c.removed) {
            EXPECT_TRUE(view.Has("delete 1"));
            EXPECT_TRUE(model.Pages()[2].IsFree(0));
            EXPECT_EQ(user->Statuses()[0].args, std::vector<std::string>{"Scan"});
        }
    }
}

TEST_F(ScreenModelTest, ReservedUserToolsCannotBeRemoved) {
    // User Tools sits at cell 0 on page 2.
    LoadPages({{}, {}, {UserToolsCfg(2, 0, 0)}});
    model.RemoveItem(CellCentre(0));
    ASSERT_EQ(user->Errors().size(), 1u);
    EXPECT_EQ(user->Errors()[0], WordRef(Popup::can_not_delete_app, {"User Tools"}));
    // Reserved-name checks ignore case: upper case and lower case forms both match.
    EXPECT_TRUE(model.IsNameReserved("USER TOOLS"));
    EXPECT_TRUE(model.IsNameReserved("address book management"));
    EXPECT_FALSE(model.IsNameReserved("Quick Copy"));

    // The G2 user tools are reserved as well.
    LoadPages({{}, {}, {ItemCfg(3, "app", 0, 0, 1, 1, std::string(Common::USERTOOLS_G2_INTENT))}});
    model.RemoveItem(CellCentre(0));
    EXPECT_EQ(user->Errors().at(0).id, Popup::can_not_delete_app);
}

TEST_F(ScreenModelTest, RemoveFocusedItemAndUntitledItem) {
    // An item without a title is asked about as "the item".
    json untitled = ItemCfg(5, "app", 2, 3);
    untitled["text"] = "";
    LoadPages({{}, {}, {ItemCfg(1, "widget", 0, 0, 2, 2, WIDGET_PROVIDER), untitled}});
    // With nothing focused, moving focus picks the lowest occupied cell, here the 2 x 2 widget at
    // cell 0.
    model.MoveFocus(0, 1);
    ASSERT_TRUE(model.GetFocusRect());
    user->AnswerConfirm(true);
    // With no point given, RemoveItem removes the focused item and drops the focus.
    model.RemoveItem();
    EXPECT_FALSE(model.FindItem(1));
    EXPECT_FALSE(model.GetFocusRect());
    EXPECT_TRUE(view.Has("unfocus"));
    // All four cells of the 2 x 2 widget, 0, 1, 4 and 5, are freed.
    for (int c : {0, 1, 4, 5}) EXPECT_TRUE(model.Pages()[2].IsFree(c)) << c;

    user->AnswerConfirm(true);
    // Cell 11 (row 2, column 3) holds the untitled item, so both the question and the status use
    // the fallback "the item".
    model.RemoveItem(CellCentre(11));
    EXPECT_EQ(user->Questions().back(), WordRef(Popup::delete_app_confirm, {"the item"}));
    EXPECT_EQ(user->Statuses().back(), WordRef(Status::removed_app, {"the item"}));
}

TEST_F(ScreenModelTest, ClearingKeepsReservedApps) {
    LoadPages({{ItemCfg(10, "app", 0, 0)},
               {},
               {ItemCfg(1, "app", 0, 0), UserToolsCfg(2, 0, 1), ItemCfg(3, "widget", 1, 0, 2, 2, WIDGET_PROVIDER)}});
    // Declining leaves all three items on page 2 and only reports the cancel.
    user->AnswerConfirm(false);
    model.ClearScreen();
    EXPECT_EQ(StatusIds(), std::vector<std::string>{Status::user_cancel_clear_scr});
    EXPECT_EQ(IdsOfPage(2).size(), 3u);

    user->AnswerConfirm(true);
    model.ClearScreen();
    EXPECT_EQ(user->Questions().back().id, Popup::delete_screen_confirm);
    EXPECT_EQ(IdsOfPage(2), std::vector<std::int64_t>{2});
    // ClearScreen works on the current page only and keeps reserved item 2.
    EXPECT_EQ(IdsOfPage(0), std::vector<std::int64_t>{10}) << "only the current page is cleared";
    EXPECT_EQ(StatusIds().back(), Status::current_scr_cleared);

    user->AnswerConfirm(false);
    model.ClearAll();
    EXPECT_EQ(StatusIds().back(), Status::user_cancel_clear_all);
    EXPECT_EQ(IdsOfPage(0), std::vector<std::int64_t>{10});
    user->AnswerConfirm(true);
    model.ClearAll();
    EXPECT_TRUE(IdsOfPage(0).empty());
    EXPECT_EQ(IdsOfPage(2), std::vector<std::int64_t>{2});
    EXPECT_EQ(StatusIds().back(), Status::all_scr_cleared);

    // With all three flags false, no question is asked and no status is added, and even reserved
    // item 2 is removed.
    model.ClearAll(false, false, false);
    EXPECT_TRUE(IdsOfPage(2).empty());
    EXPECT_EQ(StatusIds().back(), Status::all_scr_cleared) << "no second status without report";
    // The four statuses are the two cancels, one screen clear and one all-clear; the last call
    // added none.
    EXPECT_EQ(StatusIds().size(), 4u);
}

// ---- Page moves ----------------------------------------------------------------------------------

TEST_F(ScreenModelTest, PageMoves) {
    // target is the page the item should land on, and cell is its top-left cell there.
    struct Case {
        const char* what;
        int page;
        PageMove move;
        std::optional<std::string> error;
        // -1 means the move does nothing: the item stays on its page and no animation runs.
        int target;  // -1: nothing happens
        int cell = -1;
    } cases[] = {
        {"previous on page 0", 0, PageMove::Previous, {}, -1},
        {"first on page 0", 0, PageMove::First, {}, -1},
        {"next on page 4", 4, PageMove::Next, {}, -1},
        {"last on page 4", 4, PageMove::Last, {}, -1},
        {"next", 2, PageMove::Next, {}, 3, 1},
        {"previous", 2, PageMove::Previous, {}, 1, 0},
        {"first onto a full page", 2, PageMove::First, Popup::no_space_to_move, -1},
        {"last onto a page with room only for single cells", 2, PageMove::Last, Popup::no_space_to_move, -1},
        {"next from page 1", 1, PageMove::Next, {}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<json>> pages(5);
        // Page 0 is full, so moves onto it fail; page 3 has only cell 0 taken.
        pages[0] = FullPage(100);
        pages[3] = {ItemCfg(300, "app", 0, 0)};
        // Free cells 0, 2, 5, 7, 8 and 10: no two of them one above the other.
        pages[4] = {ItemCfg(400, "app", 0, 1), ItemCfg(401, "app", 0, 3), ItemCfg(402, "app", 1, 0),
                    ItemCfg(403, "app", 1, 2), ItemCfg(404, "app", 2, 1), ItemCfg(405, "app", 2, 3)};
        // Item 7 is placed on the starting page: it replaces the last cell of full page 0, becomes
        // the only app on page 4 at cell 2, and on other pages is a 2 x 1 widget at cell 2 that
        // also covers cell 6.
        if (c.page == 0)
            pages[0].back() = ItemCfg(7, "app", 2, 3);
        else if (c.page == 4)
            pages[4] = {ItemCfg(7, "app", 0, 2)};
        else
            pages[c.page].push_back(ItemCfg(7, "widget", 0, 2, 2, 1, WIDGET_PROVIDER));
        LoadPages(pages, c.page);
        // The point is taken from the cell item 7 occupies on that page: cell 11 on page 0, cell 2
        // elsewhere.
        const ScreenPoint at = c.page == 0 ? CellCentre(11) : CellCentre(2);
        model.FocusItemAt(at.x, at.y);
        // The move reads the item at the point even though it is also focused, so the focus must
        // be dropped separately after a move.
        ErrorInfo err = model.MoveItemToPage(c.move, at.x, at.y);
        EXPECT_EQ(err ? std::optional(err->id) : std::nullopt, c.error);
        if (c.target < 0) {
            EXPECT_TRUE(view.Starting("animate").empty());
            EXPECT_TRUE(model.FindItem(7));
            EXPECT_FALSE(model.Pages()[c.page].IsFree(c.page == 0 ? 11 : 2));
            if (!c.error) {
                EXPECT_TRUE(StatusIds().empty()) << "an end page reports nothing";
            }
            continue;
        }
        // After a move, both cells the widget covered on the starting page are freed.
        EXPECT_TRUE(model.Pages()[c.page].IsFree(2) && model.Pages()[c.page].IsFree(6));
        EXPECT_EQ(model.FindItem(7)->position, c.cell);
        EXPECT_EQ(IdsOfPage(c.target).back(), 7);
        // The animation offset is the page distance times the 1024-pixel page width, for example
        // Next from page 2 to page 3 gives "animate 7 to 1 @1024" because cell 0 there is taken.
        EXPECT_EQ(view.Starting("animate"),
                  std::vector<std::string>{Format("animate 7 to %d @%d", c.cell, (c.target - c.page) * 1024)});
        EXPECT_FALSE(model.GetFocusRect()) << "the focus does not follow the item to another page";
        EXPECT_EQ(StatusIds().back(), Status::move_item_ok);
        // A move never changes the page being shown.
        EXPECT_EQ(model.CurrentPage(), c.page);
    }
    // A point at 10, 10 lies outside the grid, which starts at x 89, so no item is found and the
    // move fails.
    LoadPages({{}, {}, {}});
    EXPECT_EQ(model.MoveItemToPage(PageMove::Next, 10, 10)->id, Popup::internal_error);
}

TEST_F(ScreenModelTest, G25CellPicturesFollowSingleCellApps) {
    // Cell pictures exist only when the panel type is G2.5, so it is set before the load.
    model.SetPanelType("G2.5");
    LoadPages({{}, {}, {ItemCfg(1, "app", 0, 0), ItemCfg(2, "folder", 0, 1)}}, 2, "G2.5");
    const ScreenPoint app = CellCentre(0, "G2.5");
    const ScreenPoint folder = CellCentre(1, "G2.5");
    ASSERT_FALSE(model.MoveItemToPage(PageMove::Next, app.x, app.y));
    ASSERT_FALSE(model.MoveItemToPage(PageMove::Next, folder.x, folder.y));
    // Moving the single-cell app turns its cell picture off on page 2 and on on page 3, cell 0;
    // moving the folder changes no cell picture.
    EXPECT_EQ(view.Starting("cell "), (std::vector<std::string>{"cell 2/0 off", "cell 3/0 on"}));
}

// ---- Focus ---------------------------------------------------------------------------------------

// Keyboard focus walks on a 4 x 3 page (cells 0..11).
TEST_F(ScreenModelTest, FocusWalk) {
    struct Case {
        const char* what;
        std::vector<json> items;
        int from;  // cell of the focused item; -1: no focus
        int rowDelta, colDelta;
        // rowDelta and colDelta are the arrow direction; to is the top-left cell of the item that
        // holds the focus afterwards.
        int to;  // top-left cell of the item focused afterwards
    } cases[] = {
        {"no focus takes the lowest occupied cell", {ItemCfg(1, "app", 2, 2), ItemCfg(2, "app", 1, 3)}, -1, 0, 1, 7},
        {"right", {ItemCfg(1, "app", 0, 0), ItemCfg(2, "app", 0, 3)}, 0, 0, 1, 3},
        {"right from the last cell wraps to the first",
         {ItemCfg(1, "app", 0, 0), ItemCfg(2, "app", 2, 3)},
         11,
         0,
         1,
         0},
        {"left from the first cell wraps to the last",
         {ItemCfg(1, "app", 0, 0), ItemCfg(2, "app", 2, 3)},
         0,
         0,
         -1,
         11},
        {"only item stays focused", {ItemCfg(1, "app", 1, 1)}, 5, 1, 0, 5},
        {"only item, horizontal", {ItemCfg(1, "app", 1, 1)}, 5, 0, -1, 5},
        {"down to the cell below", {ItemCfg(1, "app", 0, 1), ItemCfg(2, "app", 1, 1)}, 1, 1, 0, 5},
        {"up on the top row wraps to the bottom row", {ItemCfg(1, "app", 0, 1), ItemCfg(2, "app", 2, 1)}, 1, -1, 0, 9},
        {"free cell below in column 2 or 3 searches leftwards from the row's end",
         {ItemCfg(1, "app", 0, 2), ItemCfg(2, "app", 1, 0), ItemCfg(3, "app", 1, 1)},
         2,
         1,
         0,
         5},
        {"free cell below in column 0 or 1 searches rightwards from the row's start",
         {ItemCfg(1, "app", 0, 1), ItemCfg(2, "app", 1, 2), ItemCfg(3, "app", 1, 3)},
         1,
         1,
         0,
         6},
        {"up from the top row, free bottom cell in column 3",
         {ItemCfg(1, "app", 0, 3), ItemCfg(2, "app", 2, 0), ItemCfg(3, "app", 2, 1)},
         3,
         -1,
         0,
         9},
        {"a wide item is left over its own cells",
         {ItemCfg(1, "widget", 0, 0, 1, 3, WIDGET_PROVIDER), ItemCfg(2, "app", 0, 3)},
         0,
         0,
         1,
         3},
        {"a tall item below is reached through its lower cell",
         {ItemCfg(1, "app", 0, 1), ItemCfg(2, "widget", 1, 1, 2, 1, WIDGET_PROVIDER)},
         1,
         -1,
         0,
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Items are loaded on page 2, the current page, as every case starts there.
        LoadPages({{}, {}, c.items});
        // Cases with from below 0 start with no focus, so the first move picks the lowest occupied
        // cell whatever the direction.
        if (c.from >= 0) {
            const ScreenPoint p = CellCentre(c.from);
            model.FocusItemAt(p.x, p.y);
            ASSERT_TRUE(model.GetFocusRect());
        }
        // Walk examples: down from cell 2 finds cell 6 free, then searches row 1 from its end
        // leftwards past free 7 and 6 to item 5; down from cell 1 searches row 1 from its start
        // rightwards past free 4 and 5 to item 6.
        model.MoveFocus(c.rowDelta, c.colDelta);
        ASSERT_TRUE(model.GetFocusRect());
        const ScreenRect f = *model.GetFocusRect();
        // The focus rectangle's centre is read back as a point, so a spanning item is identified
        // by its top-left cell.
        const ScreenItem* focused = model.ItemAtPoint(f.x + f.width / 2, f.y + f.height / 2);
        ASSERT_TRUE(focused);
        EXPECT_EQ(focused->position, c.to);
        EXPECT_TRUE(user->Errors().empty());
    }
}

TEST_F(ScreenModelTest, FocusFramesTheSpanAndSendsItemInfo) {
    std::vector<std::string> infos;
    // Each focus change sends the focused item's info text through this callback.
    model.GetNotices().itemNotified = [&](const std::string& t) { infos.push_back(t); };
    LoadPages({{}, {}, {ItemCfg(1, "widget", 0, 1, 2, 1, WIDGET_PROVIDER)}});
    // The 2 x 1 widget at cell 1 is the only item, so the first focus move selects it.
    model.MoveFocus(1, 0);
    // Cells are 206 x 150 with 4-pixel gaps, so column 1 starts at 89 + 206 + 4 = 299 and two rows
    // give 150 + 4 + 150 = 304.
    EXPECT_EQ(view.Starting("focus"), std::vector<std::string>{"focus 299,58 206x304"});
    // Widget info prints columns before rows: a span of 2 rows by 1 column reads "1 x 2".
    EXPECT_EQ(infos, std::vector<std::string>{"Widget: 1 x 2."});

    // A page switch takes the focus away; an empty page ignores the keys.
    model.SwitchToPage(3, 0, false);
    EXPECT_FALSE(model.GetFocusRect());
    model.MoveFocus(0, 1);
    EXPECT_FALSE(model.GetFocusRect());
    EXPECT_EQ(user->Statuses().back(), WordRef(Status::switch_screen, {"4"}));

    // Focusing at an empty cell sends the "No item here." info text instead.
    const ScreenPoint empty = CellCentre(0);
    model.FocusItemAt(empty.x, empty.y);
    EXPECT_EQ(infos.back(), "No item here.");
}

TEST_F(ScreenModelTest, ItemInfoTexts) {
    ItemWords words;
    words.app = "Anw";
    model.SetItemWords(words);
    ScreenItem item;
    item.text = "Scan";
    item.value = "http://a";
    // Span {2, 3} is 2 rows by 3 columns, so widget info reads "3 x 2".
    item.span = {2, 3};
    struct Case {
        const char* type;
        std::string intent;
        const char* text;
    } cases[] = {
        {"app", APP_INTENT, "Anw: Scan"},        {"customapp", APP_INTENT, "Anw: Scan"},
        {"widget", LARGE_APP, "Anw: Scan"},      {"widget", WIDGET_PROVIDER, "Widget: 3 x 2."},
        {"shortcut", "", "Shortcut:<http://a>"}, {"folder", "", "Folder"},
    };
    // Only type and intent change per case; a widget with the large-app intent is described with
    // the app word, like an ordinary app.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        item.type = c.type;
        item.intent = c.intent;
        EXPECT_EQ(model.ItemInfoText(item), c.text);
    }
}

// ---- Queries and editing -------------------------------------------------------------------------

TEST_F(ScreenModelTest, HitTestAndPageInfo) {
    // Before any load, hit tests return nothing, the page info is (0, -1), and there is no grid or
    // list to submit.
    EXPECT_FALSE(model.HitTest(100, 100));
    EXPECT_EQ(model.GetPageInfo(), std::make_pair(0, -1));
    EXPECT_FALSE(model.GetGridRect());
    EXPECT_FALSE(model.GetCfgList());

    json sc = ItemCfg(2, "shortcut", 0, 1, 1, 1, "http://a#Intent;end");
    LoadPages({{}, {}, {ItemCfg(1, "widget", 1, 0, 2, 1, WIDGET_PROVIDER), sc}});
    // The grid is 4 x 206 + 3 x 4 = 836 wide and 3 x 150 + 2 x 4 = 458 high, starting at 89, 58.
    EXPECT_EQ(model.GetGridRect(), (ScreenRect{89, 58, 836, 458}));
    // Only shortcuts and custom apps are editable, so the widget's lower cell is in an item but
    // not editable.
    struct Case {
        ScreenPoint at;
        bool inGrid, inItem, editable;
    } cases[] = {
        {CellCentre(8), true, true, false},  // the widget's lower cell
        {CellCentre(1), true, true, true},          {CellCentre(3), true, false, false},
        {{89 + 206 + 2, 100}, false, false, false}, {{5, 5}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Format("%d,%d", c.at.x, c.at.y));
        auto r = model.HitTest(c.at.x, c.at.y);
        ASSERT_TRUE(r);
        // x 297 lies in the 4-pixel gap after the first column (295 to 298), which counts as
        // outside the grid.
        EXPECT_EQ(r->ToJson(), (json{{"screen_status", "loaded"},
                                     {"in_grid", c.inGrid},
                                     {"in_item", c.inItem},
                                     {"item_editable", c.editable}}));
    }
}

TEST_F(ScreenModelTest, EditAndUpdateShortcutsAndCustomApps) {
    const std::string oldIntent = "http://old.example#Intent;action=x;end";
    json sc = ItemCfg(2, "shortcut", 0, 0, 1, 1, oldIntent, "Old");
    sc["browser"] = Common::BROWSER_TYPE_WEB;
    LoadPages({{}, {}, {sc, ItemCfg(3, "customapp", 0, 1), ItemCfg(4, "app", 0, 2)}});
    const ScreenPoint p = CellCentre(0);

    // EditItem returns a request to show an edit dialog, or an error, never both here.
    auto [req, err] = model.EditItem(p.x, p.y);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->type, "shortcut");
    EXPECT_EQ(
        req->args,
        (json{{"request", "edit"},
              {"position", {p.x, p.y}},
              {"data",
               {{"name", "Old"}, {"url", "http://old.example"}, {"icon", "icon2.png"}, {"browser", "Web Browser"}}}}));
    // A custom app's edit data carries its intent instead of a url and browser.
    const ScreenPoint ca = CellCentre(1);
    EXPECT_EQ(model.EditItem(ca.x, ca.y).first->args["data"],
              (json{{"name", "Item 3"}, {"icon", "icon3.png"}, {"intent", APP_INTENT}}));
    const ScreenPoint app = CellCentre(2);
    // A plain app cannot be edited and gives an internal error.
    EXPECT_EQ(model.EditItem(app.x, app.y).second->id, Popup::internal_error);

    // The fields are name, url, icon, browser and intent.
    ASSERT_FALSE(model.UpdateShortcut(
        p, {"New", "https://new.example", "n.png", "Web Browser", "https://new.example#Intent;action=x;end"}));
    // The edited shortcut is redrawn in place at offset 0 on the current page.
    EXPECT_EQ(view.Starting("redraw"), std::vector<std::string>{"redraw 2 @0"});
    const json cfg = (*model.GetCfgList())[2][0];
    EXPECT_EQ(cfg["text"], "New");
    EXPECT_EQ(cfg["intent"], "https://new.example#Intent;action=x;end");
    EXPECT_EQ(cfg["screen_id"], 2) << "an edited item keeps its row";
    EXPECT_EQ(model.FindItem(2)->value, "https://new.example");

    ASSERT_FALSE(model.UpdateCustomApp(ca, {"Mine", "m.png", APP_INTENT}));
    EXPECT_EQ((*model.GetCfgList())[2][1]["text"], "Mine");
    // UpdateCustomApp refuses the shortcut at p because the item type does not match.
    EXPECT_EQ(model.UpdateCustomApp(p, {"x", {}, APP_INTENT})->id, Popup::internal_error) << "wrong type";
    EXPECT_EQ(model.UpdateShortcut(CellCentre(5), {})->id, Popup::internal_error) << "no item";
}

}  // namespace
}  // namespace glx::test
