// Dragging on the canvas: the dragger and the screen monitor on a real layer manager, fed mouse
// events by hand, with the long-touch detector run on a manual clock; and the text drop target.
#include <gtest/gtest.h>

#include <deque>

#include "CanvasDragger.h"
#include "ScreenMonitor.h"
#include "ScreenNames.h"
#include "StrFormat.h"
#include "TextDropTarget.h"
#include "WordingNames.h"

namespace glx::test {
namespace {

using namespace glx::designer;
using nlohmann::json;

// The content does not matter; tests check only layer sizes and positions.
PictureRef Solid(int w, int h) {
    return std::make_shared<RgbaPicture>(w, h, MakePixel(90, 90, 90), false);
}

// The right edge is at 950 and the bottom at 500; a lifted item is kept inside these.
constexpr ScreenRect GRID{50, 50, 900, 450};
// 137 = 100 + 74 / 2 in both axes.
constexpr ScreenPoint ICON{137, 137};  // centre of icon_1 at (100, 100)

// A canvas with one item on the current page, one on the next page, fixed chrome and a ball.
class CanvasDragTest : public ::testing::Test {
protected:
    // icon_2 at x 1124 lies beyond the 1024-wide canvas, on the next page; bg_1 sits 3 pixels up
    // and left of icon_1, and text_1 sits 80 below it.
    void SetUp() override {
        Add("layer_background", 1024, 600, 0, 0);
        Add("bg_1", 80, 80, 97, 97);
        Add("icon_1", 74, 74, 100, 100);
        Add("text_1", 74, 20, 100, 180);
        Add("icon_2", 74, 74, 1124, 100);
        Add("layer_item_ball_0", 10, 10, 500, 580);
        // repaints counts the dragger's repaint requests; captured mirrors mouse capture, set on
        // press and cleared on release.
        dragger.SetRepaint([this] { ++repaints; });
        dragger.SetCapture([this](bool on) { captured = on; });
    }
    void Add(const char* name, int w, int h, int x, int y) {
        ASSERT_FALSE(canvas.AddLayer(name, Solid(w, h)));
        canvas.SetLayerDstOffset(name, x, y);
    }
    ScreenPoint At(const char* layer) { return canvas.FindLayer(layer)->dest; }

    mixinScreenMonitor::Screen Screen() {
        mixinScreenMonitor::Screen s;
        // A layer is draggable unless its name starts with LAYER_BALL_.
        s.isDragOk = [](const std::string& l) { return l.rfind(LAYER_BALL_, 0) != 0; };
        // The returned args always name icon_1 as the item; dragLayer is filled only when the
        // point lies inside icon_1's current rectangle. The rectangle's error result is ignored.
        s.getDragArgs = [this](int x, int y) {
            auto [r, err] = canvas.GetLayerRect("icon_1");
            DragArgs a{std::nullopt, "icon_1"};
            if (r.Contains(x, y)) a.dragLayer = "icon_1";
            return std::optional<DragArgs>(a);
        };
        // Fixed layers stay in place while the pages slide.
        s.fixedLayers = [] { return std::vector<std::string>{"layer_background", "layer_item_ball_0"}; };
        s.gridRect = [] { return GRID; };
        s.clickedDown = [this](const std::string& l, int, int) { events.push_back("down " + l); };
        s.clickedUp = [this](const std::optional<std::string>& l, int, int) {
            events.push_back("up " + l.value_or("-"));
        };
        // The group is passed by reference; filling it makes bg_1 and text_1 follow icon_1.
        s.moveItemBegan = [this](const std::string& l, std::vector<std::string>& group) {
            events.push_back("began " + l);
            group = {"bg_1", "text_1"};
        };
        s.moveItemEnded = [this](const std::string& l) { events.push_back("ended " + l); };
        s.slideEnded = [this](int d) { events.push_back(Format("slide %d", d)); };
        return s;
    }
    // Pool and GUI tasks are queued rather than run, so a test runs them with RunPool and RunGui.
    // The sleep advances clock and passes the running total to onSleep, so a test can act partway
    // through the long-touch wait.
    mixinScreenMonitor::Threads Threads() {
        return {[this](mixinScreenMonitor::Task t) { pool.push_back(std::move(t)); },
                [this](mixinScreenMonitor::Task t) { gui.push_back(std::move(t)); },
                [this](std::chrono::milliseconds ms) {
                    clock += ms;
                    if (onSleep) onSleep(static_cast<int>(clock.count()));
                }};
    }
    // Press sends down without drag, Move sends the defaults (down and dragging), and Release
    // sends neither.
    static MouseInput Ev(ScreenPoint p, bool down = true, bool drag = true) { return {p.x, p.y, down, drag}; }
    void Press(ScreenPoint p, bool shift = false, bool ctrl = false) {
        MouseInput ev = Ev(p, true, false);
        ev.shift = shift;
        ev.ctrl = ctrl;
        dragger.OnPress(ev);
    }
    void Move(int x, int y) { dragger.OnMotion(Ev({x, y})); }
    void Release(int x, int y) { dragger.OnRelease(Ev({x, y}, false, false)); }
    // Keeps going until the queue is empty, so tasks queued by running tasks also run.
    void RunPool() {
        while (!pool.empty()) {
            auto t = std::move(pool.front());
            pool.pop_front();
            t();
        }
    }
    void RunGui() {
        while (!gui.empty()) {
            auto t = std::move(gui.front());
            gui.pop_front();
            t();
        }
    }

    DCLayerManager canvas{1024, 600};
    DCCanvasDragger dragger{canvas};
    std::vector<std::string> events;
    std::deque<mixinScreenMonitor::Task> pool;
    std::deque<mixinScreenMonitor::Task> gui;
    std::chrono::milliseconds clock{0};
    std::function<void(int)> onSleep;
    int repaints = 0;
    bool captured = false;
    // Declared last because Screen() and Threads() capture this, and the monitor uses the canvas
    // and the dragger, which must already exist.
    mixinScreenMonitor monitor{canvas, dragger, Screen(), Threads()};
};

TEST_F(CanvasDragTest, HoldingThreeHundredMillisecondsLiftsTheItem) {
    Press(ICON);
    EXPECT_TRUE(captured);
    ASSERT_EQ(pool.size(), 1u);
    // The single pool task is the long-touch wait, which sleeps until the clock reaches 300.
    RunPool();
    EXPECT_EQ(clock.count(), 300);
    EXPECT_EQ(monitor.DragMode(), DRAG_MODE_MOVE_ITEM);
    ASSERT_EQ(gui.size(), 1u) << "the start is left to the GUI thread";

    // Decided but not started: a motion neither slides the pages nor moves the item.
    Move(ICON.x + 10, ICON.y);
    // A motion before RunGui leaves icon_1 where it was.
    EXPECT_EQ(At("icon_1"), (ScreenPoint{100, 100}));
    RunGui();

    Move(ICON.x + 30, ICON.y + 40);
    // The pointer moved by (30, 40): icon_1 goes from 100,100 to 130,140 and bg_1 from 97,97 to
    // 127,137; icon_2 is not in the group and stays.
    EXPECT_EQ(At("icon_1"), (ScreenPoint{130, 140}));
    EXPECT_EQ(At("bg_1"), (ScreenPoint{127, 137}));
    EXPECT_EQ(At("text_1"), (ScreenPoint{130, 220}));
    EXPECT_EQ(At("icon_2"), (ScreenPoint{1124, 100}));
    Release(ICON.x + 30, ICON.y + 40);
    EXPECT_FALSE(captured);
    EXPECT_EQ(events, (std::vector<std::string>{"down icon_1", "began icon_1", "ended icon_1"}));
    EXPECT_FALSE(monitor.DragMode());
}

TEST_F(CanvasDragTest, MotionBeforeTheLongTouchSlidesAllPagesSideways) {
    Press(ICON);
    // A 5-pixel motion arrives when the wait reaches 200 ms; the wait then ends without posting a
    // start to the GUI.
    onSleep = [this](int ms) {
        if (ms == 200) Move(ICON.x + 5, ICON.y);
    };
    RunPool();
    EXPECT_LE(clock.count(), 300);
    EXPECT_TRUE(gui.empty());
    EXPECT_EQ(monitor.DragMode(), DRAG_MODE_SLIDE_SCREEN);

    // The slide follows x only: 300 to the right, and the 30 down is ignored.
    Move(ICON.x + 300, ICON.y + 30);
    // Every layer but the fixed ones moved 300 to the right and none vertically.
    EXPECT_EQ(At("icon_1"), (ScreenPoint{400, 100}));
    EXPECT_EQ(At("text_1"), (ScreenPoint{400, 180}));
    EXPECT_EQ(At("icon_2"), (ScreenPoint{1424, 100}));
    EXPECT_EQ(At("layer_background"), (ScreenPoint{0, 0}));
    EXPECT_EQ(At("layer_item_ball_0"), (ScreenPoint{500, 580}));
    Release(ICON.x + 300, ICON.y + 30);
    // The reported slide is the whole x distance from press to release.
    EXPECT_EQ(events, (std::vector<std::string>{"down icon_1", "slide 300"}));
}

TEST_F(CanvasDragTest, ModifiersAndPlacesDecideWhatAPressStarts) {
    struct Case {
        const char* name;
        ScreenPoint at;
        bool shift;
        bool ctrl;
        bool locked;
        std::vector<std::string> events;  // after press and release on the spot
    } cases[] = {
        {"shift lifts at once", ICON, true, false, false, {"down icon_1", "began icon_1", "ended icon_1"}},
        {"ctrl starts nothing", ICON, false, true, false, {"up icon_1"}},
        {"a ball is no drag", {505, 585}, false, false, false, {"up layer_item_ball_0"}},
        {"a plain click slides nothing", {600, 300}, false, false, false, {"down layer_background"}},
        {"nothing while loading", ICON, true, false, true, {}},
    };
    // Each case resets events and pool, but the dragger and the monitor carry over, so each case
    // depends on the previous release having ended its gesture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        pool.clear();
        monitor.SetLocked(c.locked);
        Press(c.at, c.shift, c.ctrl);
        EXPECT_TRUE(pool.empty()) << "no long touch pending";
        Release(c.at.x, c.at.y);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(At("icon_1"), (ScreenPoint{100, 100}));
    }
}

TEST_F(CanvasDragTest, ALiftedItemStaysInsideTheGrid) {
    // Shift lifts at once, so the limit is set on the press. The icon is 74 wide, so the right
    // limit is 50 + 900 - 74 - 1 = 875.
    Press(ICON, true);
    EXPECT_EQ(dragger.LimitRect(), GRID);
    Move(2000, ICON.y);
    EXPECT_EQ(At("icon_1").x, GRID.x + GRID.width - 74 - 1);
    const int clamped = At("icon_1").x;
    // Coming back from beyond the limit moves nothing until the pointer is inside again.
    Move(1500, ICON.y);
    Move(GRID.x + GRID.width, ICON.y);
    EXPECT_EQ(At("icon_1").x, clamped);
    Move(900, ICON.y);
    EXPECT_EQ(At("icon_1").x, clamped - 50);
    // y -500 clamps the icon's top to GRID.y 50, and bg_1 stays 3 above it at 47.
    Move(900, -500);
    EXPECT_EQ(At("icon_1").y, GRID.y);
    EXPECT_EQ(At("bg_1").y, GRID.y - 3) << "the group follows the clamped move";
}

TEST_F(CanvasDragTest, ABurstOfMotionIsOneMoveAndOneRepaint) {
    Press(ICON, true);
    const int before = repaints;
    // Twenty-five motions are queued, the last at (+100, +25); FlushMotion applies only that one,
    // as one move and one repaint, taking icon_1 from 100,100 to 200,125.
    for (int i = 1; i <= 25; ++i) dragger.QueueMotion(Ev({ICON.x + 4 * i, ICON.y + i}));
    EXPECT_EQ(At("icon_1"), (ScreenPoint{100, 100}));
    dragger.FlushMotion();
    EXPECT_EQ(repaints, before + 1);
    EXPECT_EQ(At("icon_1"), (ScreenPoint{200, 125}));
    EXPECT_EQ(At("text_1"), (ScreenPoint{200, 205}));

    // A release flushes what is queued, so the item is dropped where the pointer is.
    dragger.QueueMotion(Ev({ICON.x + 110, ICON.y + 25}));
    Release(ICON.x + 110, ICON.y + 25);
    EXPECT_EQ(At("icon_1"), (ScreenPoint{210, 125}));
}

TEST_F(CanvasDragTest, AReleaseBeforeTheStartedMoveDropsNothing) {
    // The release comes while the start is still queued for the GUI thread; running it afterwards
    // lifts nothing.
    Press(ICON);
    RunPool();
    ASSERT_EQ(gui.size(), 1u);
    Release(ICON.x, ICON.y);
    RunGui();
    EXPECT_EQ(events, std::vector<std::string>{"down icon_1"});
    EXPECT_FALSE(monitor.DragMode());

    // The next gesture starts fresh: a slide.
    Press(ICON);
    Move(ICON.x - 100, ICON.y);
    Release(ICON.x - 100, ICON.y);
    EXPECT_EQ(events.back(), "slide -100");
}

// ---- Text drop target ------------------------------------------------------------------------------

const std::string SCAN = "#Intent;action=android.intent.action.MAIN;component=com.example.scan/.Main;end";

class TextDropTest : public ::testing::Test {
protected:
    // A new target is built on each call from the current fields, so changes to hit or locked
    // between calls take effect.
    mixinTextDropTarget Target() {
        mixinTextDropTarget::Screen s;
        s.isLocked = [this] { return locked; };
        s.hitTest = [this](int, int) { return hit; };
        // Two entries, an app with intent SCAN and a 2x1 widget; dropped text is matched against
        // these.
        s.programList = [] {
            return json::array({{{"type", "app"}, {"intent", SCAN}, {"name", "Scan"}, {"icon", "scan.png"}},
                                {{"type", "widget"},
                                 {"intent", "com.example.clock,Clock"},
                                 {"name", "Clock"},
                                 {"icon", nullptr},
                                 {"width", 2},
                                 {"height", 1}}});
        };
        // Records the request and returns addError, which stays empty unless a test sets it.
        s.addItem = [this](const json& r, const std::optional<ScreenPoint>&) -> ErrorInfo {
            added.push_back(r);
            return addError;
        };
        // A null error is recorded as "null".
        s.reportError = [this](const ErrorInfo& e) { errors.push_back(e ? e->id : "null"); };
        s.reportStatus = [this](const WordRef& w) {
            // Records the wording id and its first argument, or nothing after the colon when there
            // is none.
            statuses.push_back(w.id + ":" + (w.args.empty() ? "" : w.args[0]));
        };
        return mixinTextDropTarget(s);
    }

    bool locked = false;
    // The default hit is a free cell inside the grid of a loaded screen.
    json hit = {{"screen_status", "loaded"}, {"in_grid", true}, {"in_item", false}, {"item_editable", false}};
    ErrorInfo addError;
    std::vector<json> added;
    std::vector<std::string> errors;
    std::vector<std::string> statuses;
};

TEST_F(TextDropTest, DragOverCopiesOnlyOntoAFreeCellOfALoadedScreen) {
    struct Case {
        const char* name;
        json hit;
        bool locked;
        DropAnswer answer;
    } cases[] = {
        {"free cell", hit, false, DropAnswer::Copy},
        {"occupied cell", {{"screen_status", "loaded"}, {"in_grid", true}, {"in_item", true}}, false, DropAnswer::None},
        {"gap between cells",
         {{"screen_status", "loaded"}, {"in_grid", false}, {"in_item", false}},
         false,
         DropAnswer::None},
        {"nothing loaded", json(), false, DropAnswer::None},
        {"invalid screen",
         {{"screen_status", "invalid"}, {"in_grid", true}, {"in_item", false}},
         false,
         DropAnswer::None},
        {"while loading", hit, true, DropAnswer::None},
    };
    for (const Case& c : cases) {
        // Each case replaces both fields before a new target is built.
        hit = c.hit;
        locked = c.locked;
        EXPECT_EQ(Target().OnDragOver(10, 10), c.answer) << c.name;
    }
}

TEST_F(TextDropTest, OnlyProgramListEntriesAreAddedAndFromTheList) {
    // The item comes from the list entry, not from what was dropped.
    EXPECT_TRUE(Target().OnDropText(
        5, 5, json({{"type", "app"}, {"intent", SCAN}, {"name", "Evil"}, {"icon", "/etc/x"}}).dump()));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]["name"], "Scan");
    EXPECT_EQ(added[0]["icon"], "scan.png");
    EXPECT_EQ(statuses, std::vector<std::string>{std::string(WordingNameList::MSG_STATUSBAR::added_app) + ":Scan"});
    // A drop with only type and intent gets the width from the list entry.
    EXPECT_TRUE(Target().OnDropText(5, 5, R"({"type":"widget","intent":"com.example.clock,Clock"})"));
    EXPECT_EQ(added[1]["width"], 2);

    added.clear();
    // Each text is refused: an intent that differs by a prefix, a listed intent under the wrong
    // type, an unlisted type, no type, text that is not JSON, a non-object, and empty text.
    const char* refused[] = {
        R"({"type": "app", "intent": "x#Intent;component=a/b;end", "name": "x"})",
        R"({"type": "widget", "intent": "#Intent;action=android.intent.action.MAIN;component=com.example.scan/.Main;end"})",
        R"({"type": "shortcut", "intent": "x"})",
        R"({"intent": "x"})",
        "Dear dealer, hello",
        "[1, 2]",
        "",
    };
    for (const char* text : refused) {
        errors.clear();
        EXPECT_FALSE(Target().OnDropText(5, 5, text)) << text;
        // Each refusal reports INTERNAL_ERROR exactly once and adds nothing.
        EXPECT_EQ(errors, std::vector<std::string>{INTERNAL_ERROR}) << text;
    }
    EXPECT_TRUE(added.empty());
}

TEST_F(TextDropTest, RefusedWhileLoadingAndAddErrorsReported) {
    // Type and intent alone are enough to match the list entry.
    const std::string scan = json({{"type", "app"}, {"intent", SCAN}}).dump();
    locked = true;
    // While locked, the drop fails without any error report.
    EXPECT_FALSE(Target().OnDropText(5, 5, scan));
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(errors.empty());

    locked = false;
    // The error from addItem is reported unchanged, and no status follows.
    addError = WordRef("no_enough_space");
    EXPECT_FALSE(Target().OnDropText(5, 5, scan));
    EXPECT_EQ(errors, std::vector<std::string>{"no_enough_space"});
    EXPECT_TRUE(statuses.empty());
}

}  // namespace
}  // namespace glx::test
