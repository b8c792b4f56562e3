/*
 * Checks the keyboard monitor, the mouse position monitor and the event dispatchers that stand
 * between input events and a window's own handlers. A hidden frame holds a panel whose handlers
 * record what gets through. The helpers build key and mouse events with chosen modifier flags and
 * process them synchronously, so each expectation can follow its send directly. Keyboard tests
 * plug a recording chip and a KeyCatcherChip into a Board, start it, then register a key map in
 * which a key's bool decides whether the window also sees that key.
 */
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <memory>
#include <utility>
#include <vector>

#include "InputMonitors_ui.h"
#include "WindowRef_ui.h"

using namespace glx;

namespace {

// Records the board events of the keyboard monitor.
class KeyRecorder : public mixinChip {
public:
    KeyRecorder() : mixinChip("chip_key_recorder") {}
    // Subscribes to the board's key-down and key-up events and tags each code with 'D' or 'U', so
    // one vector keeps both the kind and the order of the events.
    bool DefineInterface(ChipInterface& itf) override {
        itf.Handle(EVT_KEY_DOWN, "OnKeyDown", std::function<void(int)>([this](int k) { fired.push_back({'D', k}); }));
        itf.Handle(EVT_KEY_UP, "OnKeyUp", std::function<void(int)>([this](int k) { fired.push_back({'U', k}); }));
        return true;
    }
    std::vector<std::pair<char, int>> fired;
};

// All flags default to false, so a send without a Mods argument carries no modifier.
struct Mods {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
};

// A template because wxKeyEvent and wxMouseEvent expose the same modifier setters.
template <typename Ev>
void SetMods(Ev& ev, Mods m) {
    ev.SetControlDown(m.ctrl);
    ev.SetAltDown(m.alt);
    ev.SetShiftDown(m.shift);
}

// Processes the event through GetEventHandler(), the top of the window's handler stack, so any
// handler pushed onto the window takes part before the panel's own bindings.
void SendKey(wxWindow* w, wxEventType type, int code, Mods m = {}) {
    wxKeyEvent ev(type);
    ev.m_keyCode = code;
    SetMods(ev, m);
    ev.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(ev);
}

void SendMouse(wxWindow* w, wxEventType type, int x, int y, Mods m = {}) {
    wxMouseEvent ev(type);
    ev.m_x = x;
    ev.m_y = y;
    SetMods(ev, m);
    ev.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(ev);
}

// A hidden frame with a panel whose own key and mouse handlers (bound first, as a panel binds
// its handlers when it is built) record what reaches them.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "monitor test");
        panel = new wxPanel(frame);
        panel->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) { reachedKeys.push_back({'D', e.GetKeyCode()}); });
        panel->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) { reachedKeys.push_back({'U', e.GetKeyCode()}); });
        panel->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { ++reachedMouse; });
        panel->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { ++reachedMouse; });
        panel->Bind(wxEVT_MOTION, [this](wxMouseEvent&) { ++reachedMouse; });
    }
    // Destroying the frame also destroys the panel it owns, unless a test has already destroyed
    // the panel and cleared the pointer.
    void TearDown() override { frame->Destroy(); }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    std::vector<std::pair<char, int>> reachedKeys;
    // Counts left-button down, left-button up and motion events together.
    int reachedMouse = 0;
};

using KeyboardMonitor = WindowFixture;
using MouseMonitor = WindowFixture;
using EventDispatcher = WindowFixture;

// Delete and the arrow keys, all mapped to true. Each test copies this map before adding its own
// key.
const std::map<int, bool> DESIGNER_KEYS{
    {WXK_DELETE, true}, {WXK_LEFT, true}, {WXK_RIGHT, true}, {WXK_UP, true}, {WXK_DOWN, true}};

}  // namespace

TEST_F(KeyboardMonitor, RegisteredKeysFireBoardEventsAndPassOnAsTheMapSays) {
    KeyRecorder recorder;
    KeyCatcherChip chip;
    Board board;
    // The tests treat a false return from PlugInChip and Start as success.
    ASSERT_FALSE(board.PlugInChip(&recorder));
    ASSERT_FALSE(board.PlugInChip(&chip));
    ASSERT_FALSE(board.Start());
    auto keys = DESIGNER_KEYS;
    keys[WXK_ESCAPE] = false;  // a key the window must not see
    // Registers through the board API under a listener name, with the window reference and the key
    // map.
    board.GetApi(API_REGISTER_KEYBOARD_MONITOR)("chip_guider_import", ToRef(panel), keys);

    SendKey(panel, wxEVT_KEY_DOWN, WXK_DELETE);
    SendKey(panel, wxEVT_KEY_UP, WXK_DELETE);
    using K = std::vector<std::pair<char, int>>;
    // Delete is mapped to true, so it fires both board events and still reaches the window's
    // handlers.
    EXPECT_EQ(recorder.fired, (K{{'D', WXK_DELETE}, {'U', WXK_DELETE}}));
    EXPECT_EQ(reachedKeys, (K{{'D', WXK_DELETE}, {'U', WXK_DELETE}}));

    recorder.fired.clear();
    reachedKeys.clear();
    SendKey(panel, wxEVT_KEY_DOWN, WXK_ESCAPE);
    SendKey(panel, wxEVT_KEY_DOWN, 'A');  // not in the map: no board event, reaches the window
    // Escape is mapped to false, so it fires a board event but is withheld from the window.
    EXPECT_EQ(recorder.fired, (K{{'D', WXK_ESCAPE}}));
    EXPECT_EQ(reachedKeys, (K{{'D', 'A'}}));
}

TEST_F(KeyboardMonitor, KeysWithModifiersStayWithTheWindowButModifierKeysPassTheGuard) {
    KeyRecorder recorder;
    KeyCatcherChip chip;
    Board board;
    ASSERT_FALSE(board.PlugInChip(&recorder));
    ASSERT_FALSE(board.PlugInChip(&chip));
    ASSERT_FALSE(board.Start());
    auto keys = DESIGNER_KEYS;
    keys[WXK_SHIFT] = true;  // lets the test see that a Shift press is handed to the listener
    // Registers directly on the chip instead of going through the board API.
    chip.Register("chip_screen_designer", panel, keys);

    struct Case {
        const char* what;
        int key;
        Mods mods;
        bool fires;
    };
    // Keys held with Ctrl, Alt or Shift do not fire. A Shift press carries the Shift flag itself
    // and still fires, which shows that modifier keys are exempt from the guard.
    const Case cases[] = {
        {"Shift+Left", WXK_LEFT, {false, false, true}, false},
        {"Ctrl+Delete", WXK_DELETE, {true, false, false}, false},
        {"Alt+Up", WXK_UP, {false, true, false}, false},
        {"Shift alone", WXK_SHIFT, {false, false, true}, true},
        {"Left", WXK_LEFT, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.fired.clear();
        reachedKeys.clear();
        SendKey(panel, wxEVT_KEY_DOWN, c.key, c.mods);
        EXPECT_EQ(recorder.fired.size(), c.fires ? 1u : 0u);
        EXPECT_EQ(reachedKeys.size(), 1u);  // every one of these still reaches the window
    }
}

TEST_F(KeyboardMonitor, NameConflictOnOneWindowKeepsTheFirstListener) {
    KeyRecorder recorder;
    KeyCatcherChip chip;
    Board board;
    ASSERT_FALSE(board.PlugInChip(&recorder));
    ASSERT_FALSE(board.PlugInChip(&chip));
    ASSERT_FALSE(board.Start());
    chip.Register("chip_screen_designer", panel, {{WXK_DELETE, true}});
    // Same listener name on the same window: the first map stays in force, so Delete fires once
    // and Up never fires.
    chip.Register("chip_screen_designer", panel, {{WXK_DELETE, true}, {WXK_UP, true}});  // logged, ignored
    SendKey(panel, wxEVT_KEY_DOWN, WXK_DELETE);
    SendKey(panel, wxEVT_KEY_DOWN, WXK_UP);
    EXPECT_EQ(recorder.fired, (std::vector<std::pair<char, int>>{{'D', WXK_DELETE}}));  // once, and no Up
}

TEST_F(MouseMonitor, ReportsMovesUnderTheRequiredModifiersAndNeverSwallowsEvents) {
    MousePosMonitorChip chip;
    Board board;
    ASSERT_FALSE(board.PlugInChip(&chip));
    ASSERT_FALSE(board.Start());
    std::vector<std::pair<int, int>> reported;
    // std::nullopt as the modifier means only moves with no Ctrl or Shift are reported.
    board.GetApi(API_REGISTER_MOUSE_POS_MONITOR)(
        ToRef(panel),
        [&](int x, int y) {
            reported.push_back({x, y});
        },
        std::nullopt);

    SendMouse(panel, wxEVT_MOTION, 10, 20);
    SendMouse(panel, wxEVT_MOTION, 11, 21, {true, false, false});  // Ctrl held: nothing
    SendMouse(panel, wxEVT_MOTION, 12, 22, {false, false, true});  // Shift held: nothing
    SendMouse(panel, wxEVT_MOTION, 13, 23);
    SendMouse(panel, wxEVT_LEFT_DOWN, 13, 23);
    SendMouse(panel, wxEVT_LEFT_UP, 13, 23);
    EXPECT_EQ(reported, (std::vector<std::pair<int, int>>{{10, 20}, {13, 23}}));
    // Four motions plus the down and up events: the monitor never keeps an event from the window,
    // and clicks are not reported.
    EXPECT_EQ(reachedMouse, 6);  // drags and long touches on the window keep working

    // Registering the window again replaces its reporter; now only Ctrl moves count.
    std::vector<std::pair<int, int>> ctrlReported;
    chip.Register(
        panel,
        [&](int x, int y) {
            ctrlReported.push_back({x, y});
        },
        ModifierKey::Ctrl);
    SendMouse(panel, wxEVT_MOTION, 1, 2);
    SendMouse(panel, wxEVT_MOTION, 3, 4, {true, false, false});
    SendMouse(panel, wxEVT_MOTION, 5, 6, {true, false, true});
    // (5, 6) carries Ctrl and Shift and is not reported, so the modifiers must match exactly. The
    // old reporter stays at two entries, which shows it was replaced.
    EXPECT_EQ(ctrlReported, (std::vector<std::pair<int, int>>{{3, 4}}));
    EXPECT_EQ(reported.size(), 2u);
}

TEST_F(EventDispatcher, ListenersRegisterByNameAndRunInOrderUntilOneStopsTheEvent) {
    KeyEventDispatcher dispatcher(panel);
    std::vector<std::string> calls;
    // calls is captured by reference, while who and passOn are captured by value, so each hook
    // keeps its own name and answer. A handler that returns false stops the chain.
    auto rec = [&](const std::string& who, bool passOn) {
        DispatchRecord r;
        r.eventHandler = [&calls, who, passOn](wxEvent&) {
            calls.push_back(who);
            return passOn;
        };
        return ListenerHook{{KeyEventDispatcher::ON_KEY_DOWN, r}};
    };

    // A key dispatcher without records keeps key events from the window.
    SendKey(panel, wxEVT_KEY_DOWN, 'X');
    EXPECT_TRUE(reachedKeys.empty());

    EXPECT_EQ(dispatcher.RegisterListener("a", rec("a", true)), std::nullopt);
    EXPECT_EQ(dispatcher.RegisterListener("b", rec("b", false)), std::nullopt);
    EXPECT_EQ(dispatcher.RegisterListener("c", rec("c", true)), std::nullopt);
    // A duplicate name returns the error text and keeps the first record; the trace below shows
    // "b", not "b2".
    EXPECT_EQ(dispatcher.RegisterListener("b", rec("b2", true)),
              std::optional<std::string>("Listener name conflicted."));

    SendKey(panel, wxEVT_KEY_DOWN, 'X');
    // Listeners run in registration order, and a refusal also keeps the event from the window.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));  // b refuses: c is not called
    EXPECT_TRUE(reachedKeys.empty());

    calls.clear();
    dispatcher.UnRegisterListener("b");
    // Unregistering an unknown name is silently ignored.
    dispatcher.UnRegisterListener("never-registered");
    SendKey(panel, wxEVT_KEY_DOWN, 'X');
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
    // Every remaining listener passes the event on, so this time it reaches the window.
    EXPECT_EQ(reachedKeys.size(), 1u);
    EXPECT_EQ(dispatcher.RegisterListener("b", rec("b", true)), std::nullopt);  // the name is free again
}

TEST_F(EventDispatcher, OutlivingItsWindowIsSafe) {
    auto dispatcher = std::make_unique<MouseEventDispatcher>(panel);
    panel->Destroy();
    // The dispatcher notices that its window was destroyed and reports no owner.
    EXPECT_EQ(dispatcher->GetOwner(), nullptr);
    dispatcher.reset();  // must not touch the destroyed window
    panel = nullptr;
}
