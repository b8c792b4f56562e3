// The screen model's chip: its APIs and events on a board, and that nothing raised inside it
// reaches the caller.
#include <gtest/gtest.h>

#include "ConfigManagerNames.h"
#include "ModelNames.h"
#include "ParserNames.h"
#include "ScreenFixtures.h"
#include "ScreenManager.h"
#include "WorkAreaNames.h"
#include "WordingNames.h"

namespace glx::test {
namespace {

using nlohmann::json;
using Popup = WordingNameList::MSG_POPUP;

// The parts around the screen model: what it announces, and the main window's words.
class Neighbours : public mixinChip {
public:
    Neighbours() : mixinChip("chip_test_neighbours") {}
    bool DefineInterface(ChipInterface& itf) override {
        itf.Handle(EVT_NOTIFY_NEW_ITEM_ID, "OnNewId",
                   std::function<void(std::int64_t)>([this](std::int64_t id) { newIds.push_back(id); }));
        itf.Handle(EVT_NOTIFY_KEPT_ITEM_IDS, "OnKept",
                   std::function<void(const std::vector<std::int64_t>&)>(
                       [this](const std::vector<std::int64_t>& ids) { kept = ids; }));
        itf.Handle(EVT_SCREEN_ITEM_NOTIFIED, "OnItemInfo",
                   std::function<void(const std::string&)>([this](const std::string& t) { infos.push_back(t); }));
        itf.Handle(EVT_PACKAGE_RENDERED, "OnRendered",
                   std::function<void(const ScreenRect&)>([this](const ScreenRect& r) { grids.push_back(r); }));
        itf.Provide(API_WORD_GET_SET_RES,
                    std::function<WordSetResult(const std::string&, const std::optional<std::string>&)>(
                        [](const std::string& set, const std::optional<std::string>&) -> WordSetResult {
                            // Only the main window's set is served; any other set gets the
                            // internal-error word, so a lookup of the wrong set shows up as a
                            // failure.
                            if (set != WordingNameList::WIN_MAIN::SET) return {nullptr, WordRef(INTERNAL_ERROR)};
                            auto t = std::make_shared<WordingTable>(WordingTable{{"widget", "Widget-Anzeige"}});
                            return {t, std::nullopt};
                        }));
        // Declaring these events as fired lets the tests post them through the board to the
        // manager.
        itf.Fires(EVT_BOOT_DONE).Fires(EVT_SCREEN_CONFIG_LOADED).Fires(EVT_NOTIFY_SUBMIT_DONE);
        itf.Fires(EVT_SCREEN_CLICKED_DOWN).Fires(EVT_SCREEN_CLICKED_UP).Fires(EVT_MOVE_ITEM_BEGAN);
        itf.Fires(EVT_MOVE_ITEM_ENDED).Fires(EVT_SCREEN_SLIDE_ENDED);
        itf.Fires(EVT_PANEL_TYPE_DECIDED).Fires(EVT_SCREEN_CONFIG_LOADING).Fires(EVT_CONFIG_DONE_WALLPAPER);
        return true;
    }
    std::vector<std::int64_t> newIds;
    std::vector<std::int64_t> kept;
    std::vector<std::string> infos;
    std::vector<ScreenRect> grids;
};

// Each test plugs both chips into a fresh board and boots it, so the manager starts with no layout
// loaded.
class ScreenManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // PlugInChip and Start return an empty result on success, hence the negated assertions.
        ASSERT_FALSE(board.PlugInChip(&neighbours));
        ASSERT_FALSE(board.PlugInChip(&manager));
        ASSERT_FALSE(board.Start());
        ASSERT_TRUE(board.HandleEvent(EVT_BOOT_DONE));
    }
    // The manager's configuration reader: it reads the fields at call time, so a test can change
    // profile, layout or readerThrows before posting a load.
    json Read(const std::string& name) {
        if (readerThrows) throw std::runtime_error("configuration set unavailable");
        if (name == "profile") return profile;
        if (name == "layout") return layout;
        return nullptr;
    }

    std::shared_ptr<ScriptedUserServices> user = ScriptedUserServices::Make();
    ScopedUserServices scope{user};
    RecordingView view;
    json profile = ProfileJson("G2");
    // One page with item 3 at row 0, column 0 and item 50 at row 2, column 3, two rows high.
    json layout = Layout({{ItemCfg(3, "app", 0, 0), ItemCfg(50, "app", 2, 3, 1, 2)}});
    bool readerThrows = false;
    Board board;
    Neighbours neighbours;
    // Declared after view and the fields Read uses, so those exist before the manager is built
    // with a reference to the view.
    ScreenManager manager{view, [this](const std::string& n) { return Read(n); }};
};

TEST_F(ScreenManagerTest, LoadAnnouncesIdsAndServesTheModel) {
    EXPECT_EQ(manager.GetChipId(), "chip_screen_manager");
    EXPECT_TRUE(board.GetApi(API_SCREEN_HIT_TEST)(100, 100).is_null()) << "nothing loaded yet";
    // Before a load there are no pages and no current page.
    EXPECT_EQ(board.GetApi(API_SCREEN_GET_PAGE_INFO)(), std::make_pair(0, -1));
    EXPECT_TRUE(board.GetApi(API_SCREEN_GET_CFG_LIST)().is_null());
    // The reserved-name check answers without any layout loaded.
    EXPECT_TRUE(board.GetApi(API_SCREEN_IS_NAME_RESERVED)("user tools"));

    board.HandleEvent(EVT_SCREEN_CONFIG_LOADED);
    EXPECT_EQ(neighbours.kept, std::vector<std::int64_t>{50}) << "the off-grid row stays untouched";
    // The next id announced is one past the highest id in the layout, 50, even though that item is
    // only kept.
    EXPECT_EQ(neighbours.newIds, std::vector<std::int64_t>{51});
    EXPECT_EQ(neighbours.grids, (std::vector<ScreenRect>{{89, 58, 836, 458}}));
    EXPECT_EQ(board.GetApi(API_SCREEN_GET_PAGE_INFO)(), std::make_pair(5, 2));

    json app = {{"name", "Clock"}, {"type", "widget"}, {"intent", "a,b"}, {"height", 1}, {"width", 2}};
    // A successful add returns no error word; the entry without a type at 604 is refused.
    EXPECT_FALSE(board.GetApi(API_SCREEN_ADD_ITEM)(app, std::nullopt, false));
    EXPECT_EQ(board.GetApi(API_SCREEN_ADD_ITEM)({{"name", "no type"}}, std::nullopt, false), WordRef(INTERNAL_ERROR));
    const json list = board.GetApi(API_SCREEN_GET_CFG_LIST)();
    ASSERT_EQ(list.size(), 5u);
    // The added widget took id 51 and sits first on page 2, the current page.
    EXPECT_EQ(list[2][0]["screen_id"], 51);

    // After a submission the same next id is announced again.
    board.HandleEvent(EVT_NOTIFY_SUBMIT_DONE);
    // Item 51 now exists, so the submission announces 52.
    EXPECT_EQ(neighbours.newIds, (std::vector<std::int64_t>{51, 52}));

    board.GetApi(API_SCREEN_MOVE_FOCUS)(0, 1);
    // Focus moves to the added widget; the notice uses the served word for widget and its size,
    // width 2 by height 1.
    EXPECT_EQ(neighbours.infos, std::vector<std::string>{"Widget-Anzeige: 2 x 1."});
}

// The first load succeeds and announces one id; the second, with a null layout, fails.
TEST_F(ScreenManagerTest, FailedLoadAnnouncesNothing) {
    board.HandleEvent(EVT_SCREEN_CONFIG_LOADED);
    layout = nullptr;
    board.HandleEvent(EVT_SCREEN_CONFIG_LOADED);
    EXPECT_EQ(neighbours.newIds.size(), 1u);
    // A failed load shows exactly one internal-error popup, drops the model, and a later
    // submission announces no id.
    EXPECT_EQ(user->Errors(), std::vector<WordRef>{WordRef(Popup::internal_error)});
    EXPECT_TRUE(board.GetApi(API_SCREEN_GET_CFG_LIST)().is_null());
    board.HandleEvent(EVT_NOTIFY_SUBMIT_DONE);
    EXPECT_EQ(neighbours.newIds.size(), 1u);
}

TEST_F(ScreenManagerTest, NothingRaisedInsideReachesTheCaller) {
    readerThrows = true;
    // The handler still reports the event as handled; the reader's exception becomes the popup
    // instead of reaching the caller.
    EXPECT_TRUE(board.HandleEvent(EVT_SCREEN_CONFIG_LOADED));
    EXPECT_EQ(user->Errors(), std::vector<WordRef>{WordRef(Popup::internal_error)});
    EXPECT_TRUE(neighbours.newIds.empty());

    readerThrows = false;
    board.HandleEvent(EVT_SCREEN_CONFIG_LOADED);
    // The view is set to throw while drawing item 51, the id the first add draws.
    view.failOn = {51};
    view.throwOnFail = true;
    json app = {{"name", "A"}, {"type", "app"}, {"intent", APP_INTENT}};
    EXPECT_EQ(board.GetApi(API_SCREEN_ADD_ITEM)(app, std::nullopt, false), WordRef(INTERNAL_ERROR));
    EXPECT_FALSE(board.GetApi(API_SCREEN_ADD_ITEM)(app, std::nullopt, false)) << "the next id draws fine";
}

TEST_F(ScreenManagerTest, EditorsOpenAndAnswerThroughTheAdapter) {
    json shortcut = ItemCfg(3, "shortcut", 0, 0, 1, 1, "http://a.example#Intent;end", "A");
    shortcut["browser"] = "Web Browser";
    layout = Layout({{}, {}, {shortcut}});
    board.HandleEvent(EVT_SCREEN_CONFIG_LOADED);
    const ScreenPoint p = CellCentre(0);
    // With no editor opener set, editing fails with the internal-error word.
    EXPECT_EQ(board.GetApi(API_SCREEN_EDIT_ITEM)(p.x, p.y), WordRef(INTERNAL_ERROR)) << "no editor connected";

    std::vector<std::pair<std::string, json>> opened;
    manager.SetEditorOpener([&](const std::string& type, const json& args) { opened.emplace_back(type, args); });
    EXPECT_FALSE(board.GetApi(API_SCREEN_EDIT_ITEM)(p.x, p.y));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "shortcut");
    // The editor receives the url without the intent's fragment.
    EXPECT_EQ(opened[0].second["data"]["url"], "http://a.example");

    json answer = {{"position", {p.x, p.y}},
                   {"data",
                    {{"name", "B"},
                     {"url", "http://b.example"},
                     {"icon", "b.png"},
                     {"browser", "Web Browser"},
                     {"intent", "http://b.example#Intent;end"}}}};
    // The answer's position picks the item to update, and its name becomes the item's text.
    EXPECT_FALSE(board.GetApi(API_SCREEN_UPDATE_SHORTCUT)(answer));
    EXPECT_EQ(board.GetApi(API_SCREEN_GET_CFG_LIST)()[2][0]["text"], "B");
    // An answer without a position is refused.
    EXPECT_EQ(board.GetApi(API_SCREEN_UPDATE_SHORTCUT)({{"data", {}}}), WordRef(INTERNAL_ERROR));
    // The item at that point is a shortcut, so the custom-app update refuses it.
    EXPECT_EQ(board.GetApi(API_SCREEN_UPDATE_CUSTOM_APP)(answer), WordRef(INTERNAL_ERROR)) << "not a custom app";
}

TEST_F(ScreenManagerTest, DecidedPanelTypeAndWallpaper) {
    // The decided panel type is used by the next load, so the profile the reader returns is
    // switched to match.
    board.HandleEvent(EVT_PANEL_TYPE_DECIDED, std::string("G2.5"));
    profile = ProfileJson("G2.5");
    board.HandleEvent(EVT_SCREEN_CONFIG_LOADING);
    EXPECT_EQ(view.ops.back(), "loading");
    board.HandleEvent(EVT_SCREEN_CONFIG_LOADED);
    EXPECT_EQ(view.Starting("cells").size(), 5u);

    // An empty wallpaper configuration repaints nothing; one with a layout repaints the wallpaper.
    board.HandleEvent(EVT_CONFIG_DONE_WALLPAPER, json());
    EXPECT_FALSE(view.Has("wallpaper repaint"));
    board.HandleEvent(EVT_CONFIG_DONE_WALLPAPER, json{{"layout", "center"}});
    EXPECT_TRUE(view.Has("wallpaper repaint"));
}

TEST_F(ScreenManagerTest, DragApisAndEventsReachTheModel) {
    EXPECT_TRUE(board.GetApi(API_SCREEN_GET_DRAG_ARGS)(10, 10).is_null()) << "nothing loaded yet";
    ASSERT_TRUE(board.HandleEvent(EVT_SCREEN_CONFIG_LOADED));
    // Page-ball layers cannot start a drag while the background can, and the background is the
    // only fixed layer.
    EXPECT_FALSE(board.GetApi(API_SCREEN_IS_DRAG_OK)("layer_item_ball_1"));
    EXPECT_TRUE(board.GetApi(API_SCREEN_IS_DRAG_OK)("layer_background"));
    EXPECT_EQ(board.GetApi(API_SCREEN_GET_FIXED_LAYERS)(), std::vector<std::string>{"layer_background"});

    // Page 0 holds the items; a ball click goes there.
    ASSERT_TRUE(board.HandleEvent(EVT_SCREEN_CLICKED_UP, std::string("layer_item_ball_0"), 0, 0));
    EXPECT_EQ(board.GetApi(API_SCREEN_GET_PAGE_INFO)(), std::make_pair(5, 0));
    const ScreenPoint c = CellCentre(0);
    EXPECT_EQ(board.GetApi(API_SCREEN_GET_DRAG_ARGS)(c.x, c.y), json::array({"icon_3", "icon_3"}));
    // Outside the grid there is no item layer, but the pivot is still item 3's icon.
    EXPECT_EQ(board.GetApi(API_SCREEN_GET_DRAG_ARGS)(2, 2), json::array({nullptr, "icon_3"}));

    ASSERT_TRUE(board.HandleEvent(EVT_SCREEN_CLICKED_DOWN, std::string("icon_3"), c.x, c.y));
    EXPECT_EQ(neighbours.infos.back(), "App: Item 3");
    std::vector<std::string> group;
    // The group vector is filled by the handler with the layers that move with the icon.
    ASSERT_TRUE(board.HandleEvent(EVT_MOVE_ITEM_BEGAN, std::string("icon_3"), group));
    EXPECT_EQ(group, (std::vector<std::string>{"bg_3", "text_3"}));
    const ScreenRect cell1 = Common::GetCellRect(Common::FindScreenProfile("G2")->itemGrid, 1);
    // The recording view reports the icon just inside cell 1, so the drop lands item 3 there.
    view.rects["icon_3"] = {cell1.x + 4, cell1.y + 4, 40, 40};
    ASSERT_TRUE(board.HandleEvent(EVT_MOVE_ITEM_ENDED, std::string("icon_3")));
    EXPECT_EQ(manager.Model().FindItem(3)->position, 1);
    // A slide of -700 moves from page 0 to page 1.
    ASSERT_TRUE(board.HandleEvent(EVT_SCREEN_SLIDE_ENDED, -700));
    EXPECT_EQ(board.GetApi(API_SCREEN_GET_PAGE_INFO)(), std::make_pair(5, 1));
}

}  // namespace
}  // namespace glx::test
