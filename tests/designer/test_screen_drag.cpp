// The screen model's side of dragging: what may be dragged, clicks, slide ends and the swap rules
// of a dropped item, seen through the recording view.
#include <gtest/gtest.h>

#include "ScreenFixtures.h"
#include "WordingNames.h"

namespace glx::test {
namespace {

using nlohmann::json;
using Status = WordingNameList::MSG_STATUSBAR;

const GridRecord& G2Grid() {
    return Common::FindScreenProfile("G2")->itemGrid;
}

// Where the icon of an item is released: just inside the top-left of a cell.
ScreenRect IconAt(int cell, int dx = 4, int dy = 4) {
    const ScreenRect r = Common::GetCellRect(G2Grid(), cell);
    return {r.x + dx, r.y + dy, 40, 40};
}

class ScreenDragTest : public ScreenModelTest {
protected:
    // Drops item `id` with its icon at `icon`; returns the status shown.
    std::string Drop(std::int64_t id, const ScreenRect& icon) {
        const std::string layer = Format("icon_%d", id);
        view.rects[layer] = icon;
        model.DropItem(layer);
        return user->Statuses().empty() ? std::string() : user->Statuses().back().id;
    }
    int CellOf(std::int64_t id) { return model.FindItem(id)->position; }
};

TEST_F(ScreenDragTest, DragAnswersDependOnLayerAndItems) {
    EXPECT_FALSE(model.GetDragArgs(10, 10)) << "nothing loaded";
    LoadPages({{}, {}, {ItemCfg(1, "app", 0, 0)}, {ItemCfg(2, "app", 0, 0)}});
    struct Case {
        const char* layer;
        bool ok;
    } cases[] = {{"layer_item_ball_0", false},
                 {"layer_item_ball_4", false},
                 {"layer_mark_now", false},
                 {"layer_background", true},
                 {"icon_1", true},
                 {"layer_item_grid", true}};
    for (const Case& c : cases) EXPECT_EQ(model.IsDragOk(c.layer), c.ok) << c.layer;

    // The pivot is the first item's icon whatever the page; the drag layer the item under the point.
    const ScreenPoint item = CellCentre(0);
    const ScreenPoint free = CellCentre(5);
    EXPECT_EQ(model.GetDragArgs(item.x, item.y), (DragArgs{"icon_1", "icon_1"}));
    EXPECT_EQ(model.GetDragArgs(free.x, free.y), (DragArgs{std::nullopt, "icon_1"}));
    EXPECT_EQ(model.GetDragArgs(2, 2), (DragArgs{std::nullopt, "icon_1"}));
    EXPECT_EQ(model.ItemOfLayer("icon_2")->id, 2);
    EXPECT_EQ(model.ItemOfLayer("icon_9"), nullptr);

    // No item on any page: nothing can be dragged.
    model.ClearAll(false, false, false);
    EXPECT_FALSE(model.IsDragOk("layer_background"));
    EXPECT_FALSE(model.GetDragArgs(item.x, item.y));
    EXPECT_EQ(model.ItemOfLayer("icon_1"), nullptr);
}

TEST_F(ScreenDragTest, ClickDownFocusesOrNamesNoItemAndKeepsTheFocus) {
    std::vector<std::string> notices;
    model.GetNotices().itemNotified = [&](const std::string& t) { notices.push_back(t); };
    LoadPages({{}, {}, {ItemCfg(1, "app", 0, 0, 1, 1, APP_INTENT, "Scan")}});
    const ScreenPoint item = CellCentre(0);
    const ScreenPoint free = CellCentre(6);
    model.ClickedDown(item.x, item.y);
    const auto focus = model.GetFocusRect();
    ASSERT_TRUE(focus);
    model.ClickedDown(free.x, free.y);
    EXPECT_EQ(model.GetFocusRect(), focus);
    EXPECT_FALSE(view.Has("unfocus"));
    EXPECT_EQ(notices, (std::vector<std::string>{"App: Scan", "No item here."}));
}

TEST_F(ScreenDragTest, ClickUpOnABallSwitchesPage) {
    LoadPages({{ItemCfg(1, "app", 0, 0)}, {}, {}, {}, {}, {}, {}});
    struct Case {
        std::optional<std::string> layer;
        int page;  // current page afterwards
    } cases[] = {{"layer_item_ball_3", 3}, {"layer_mark_now", 3},    {std::nullopt, 3},       {"icon_1", 3},
                 {"layer_item_ball_0", 0}, {"layer_item_ball_6", 0}, {"layer_item_ball_x", 0}};
    for (const Case& c : cases) {
        model.ClickedUp(c.layer);
        EXPECT_EQ(model.CurrentPage(), c.page) << c.layer.value_or("null");
    }
}

TEST_F(ScreenDragTest, SlideEndSwitchesFromHalfAPageAndSnapsBackAtTheEnds) {
    // Seven pages: the slides still reach only the first five.
    struct Case {
        int page;
        int delta;
        std::string op;
    } cases[] = {{2, 511, "slideback 511"},   {2, 512, "switch 2>1"},    {2, -511, "slideback -511"},
                 {2, -512, "switch 2>3"},     {0, 900, "slideback 900"}, {0, -600, "switch 0>1"},
                 {4, -900, "slideback -900"}, {4, 600, "switch 4>3"}};
    for (const Case& c : cases) {
        LoadPages({{ItemCfg(1, "app", 0, 0)}, {}, {}, {}, {}, {}, {}}, c.page);
        model.FinishSlide(c.delta);
        ASSERT_FALSE(view.ops.empty());
        EXPECT_EQ(view.ops.back(), c.op) << c.page << " by " << c.delta;
        EXPECT_EQ(view.Starting("s").size(), 1u) << "one slide back or one switch";
    }
}

TEST_F(ScreenDragTest, LiftAsksTheViewAndDropFollowsTheSwapRules) {
    // Row 0: app 1, app 2, 2x1 widget 3 (cells 2 and 6); app 4 at cell 4.
    LoadPages({{},
               {},
               {ItemCfg(1, "app", 0, 0), ItemCfg(2, "app", 0, 1), ItemCfg(3, "widget", 0, 2, 2, 1),
                ItemCfg(4, "app", 1, 0)}});
    EXPECT_EQ(model.LiftItem("icon_1"), (std::vector<std::string>{"bg_1", "text_1"}));
    EXPECT_EQ(view.ops, std::vector<std::string>{"lift 1"});
    EXPECT_TRUE(model.LiftItem("icon_77").empty());

    struct Case {
        const char* name;
        std::int64_t id;
        ScreenRect icon;
        const char* status;
        std::map<std::int64_t, int> cells;  // afterwards
    } cases[] = {
        {"1x1 onto 1x1 swaps", 1, IconAt(1), Status::move_item_ok, {{1, 1}, {2, 0}, {3, 2}, {4, 4}}},
        {"onto a free cell", 1, IconAt(5), Status::move_item_ok, {{1, 5}, {2, 1}, {4, 4}}},
        {"onto its own place", 1, IconAt(0), Status::move_item_ok, {{1, 0}, {2, 1}}},
        {"onto a 2x1 widget's top", 1, IconAt(2), Status::can_not_move, {{1, 0}, {3, 2}}},
        {"onto a 2x1 widget's lower cell", 4, IconAt(6), Status::can_not_move, {{4, 4}, {3, 2}}},
        {"across a cell's edge", 1, IconAt(1, -20), Status::can_not_move, {{1, 0}, {2, 1}}},
        {"outside the grid", 1, {1, 1, 40, 40}, Status::can_not_move, {{1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadPages({{},
                   {},
                   {ItemCfg(1, "app", 0, 0), ItemCfg(2, "app", 0, 1), ItemCfg(3, "widget", 0, 2, 2, 1),
                    ItemCfg(4, "app", 1, 0)}});
        EXPECT_EQ(Drop(c.id, c.icon), c.status);
        for (auto [id, cell] : c.cells) EXPECT_EQ(CellOf(id), cell) << "item " << id;
        // The dropped item lands (back) in place, focused, and the canvas is no longer dimmed.
        EXPECT_TRUE(view.Has(Format("animate %d to %d @0", c.id, CellOf(c.id))));
        EXPECT_TRUE(view.Has("endlift"));
        EXPECT_TRUE(model.GetFocusRect());
        EXPECT_TRUE(user->Errors().empty());
    }
}

TEST_F(ScreenDragTest, BigItemsSwapOnlyWhenTheyFitTheFreedArea) {
    // A 2x2 widget (cells 0, 1, 4, 5) one cell right, onto the column of a 2x1 widget (2, 6).
    LoadPages({{}, {}, {ItemCfg(1, "widget", 0, 0, 2, 2), ItemCfg(2, "widget", 0, 2, 2, 1)}});
    EXPECT_EQ(Drop(1, IconAt(1)), Status::move_item_ok);
    EXPECT_EQ(CellOf(1), 1);
    EXPECT_EQ(model.FindItem(1)->slaves, (std::vector<int>{2, 5, 6}));
    EXPECT_EQ(CellOf(2), 0);
    EXPECT_EQ(model.FindItem(2)->slaves, std::vector<int>{4});
    EXPECT_TRUE(view.Has("animate 2 to 0 @0"));

    // Two widgets in the area: refused, and nothing moved.
    LoadPages({{},
               {},
               {ItemCfg(1, "widget", 0, 0, 2, 2), ItemCfg(2, "widget", 0, 2, 2, 1), ItemCfg(3, "widget", 0, 3, 2, 1)}});
    const json before = *model.GetCfgList();
    EXPECT_EQ(Drop(1, IconAt(2)), Status::can_not_move);
    EXPECT_EQ(*model.GetCfgList(), before);

    // A widget reaching out of the area: refused.
    LoadPages({{}, {}, {ItemCfg(1, "widget", 0, 0, 2, 2), ItemCfg(2, "widget", 1, 2, 2, 1)}});
    EXPECT_EQ(Drop(1, IconAt(1)), Status::can_not_move);
    EXPECT_EQ(CellOf(2), 6);

    // Apps in the way of a 2x2 widget fill the cells it left, in order.
    LoadPages({{}, {}, {ItemCfg(1, "widget", 0, 0, 2, 2), ItemCfg(2, "app", 0, 2), ItemCfg(3, "app", 1, 3)}});
    EXPECT_EQ(Drop(1, IconAt(2)), Status::move_item_ok);
    EXPECT_EQ(CellOf(1), 2);
    EXPECT_EQ(CellOf(2), 0);
    EXPECT_EQ(CellOf(3), 1);
}

TEST_F(ScreenDragTest, DroppingAnUnknownLayerReportsAndUndims) {
    LoadPages({{}, {}, {ItemCfg(1, "app", 0, 0)}});
    model.DropItem("icon_99");
    EXPECT_TRUE(view.Has("endlift"));
    ASSERT_EQ(user->Errors().size(), 1u);
    EXPECT_EQ(user->Errors()[0].id, INTERNAL_ERROR);
}

}  // namespace
}  // namespace glx::test
