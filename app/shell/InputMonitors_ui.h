// The keyboard monitor and the mouse-position monitor: window key and mouse events turned into
// board events and callbacks.
//
// The designer reacts to Delete and the arrow keys wherever the focus is among the main
// window's panels, so the guide panels and the designer each register their window with the
// keyboard monitor, which fires "event_key_down"/"event_key_up" for the keys they asked for. The
// designer and the wallpaper preview register with the mouse-position monitor to show the pointer
// position in the status bar. Both chips own one dispatcher per registered window; they hold no
// reference to the registering chip.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Board.h"
#include "ChipNames.h"
#include "EventDispatcher_ui.h"

namespace glx {

class KeyCatcherChip : public mixinChip {
public:
    explicit KeyCatcherChip(const std::string& chipId = CHIP_ID_KEYBOARD_MONITOR,
                            decltype(API_REGISTER_KEYBOARD_MONITOR)& registerApi = API_REGISTER_KEYBOARD_MONITOR,
                            Event<int> keyDownEvent = EVT_KEY_DOWN, Event<int> keyUpEvent = EVT_KEY_UP);
    ~KeyCatcherChip() override;
    bool DefineInterface(ChipInterface& itf) override;

    // (listener name, window, key code -> pass-on flag). Only keys pressed with Ctrl, Alt and
    // Shift all released are reported; other keys pass on to the window untouched.
    void Register(const std::string& name, wxWindow* window, const std::map<int, bool>& keyMap);

private:
    bool OnKey(const Event<int>& event, const std::map<int, bool>& keyMap, wxEvent& windowEvent);

    decltype(API_REGISTER_KEYBOARD_MONITOR) m_registerApi;
    Event<int> m_keyDown;
    Event<int> m_keyUp;
    std::map<wxWindow*, std::unique_ptr<KeyEventDispatcher>> m_dispatchers;
};

class MousePosMonitorChip : public mixinChip {
public:
    static constexpr const char* LISTENER_NAME = "MousePositionMonitor";

    explicit MousePosMonitorChip(
        const std::string& chipId = CHIP_ID_MOUSE_POS_MONITOR,
        decltype(API_REGISTER_MOUSE_POS_MONITOR)& registerApi = API_REGISTER_MOUSE_POS_MONITOR);
    ~MousePosMonitorChip() override;
    bool DefineInterface(ChipInterface& itf) override;

    // Reports every pointer move over the window, in client coordinates, made with the required
    // modifier held and the other two released (all released without one). A window has one
    // monitor: registering it again replaces the reporter.
    void Register(wxWindow* window, const MousePosReporter& reporter, const std::optional<ModifierKey>& required);

private:
    decltype(API_REGISTER_MOUSE_POS_MONITOR) m_registerApi;
    std::map<wxWindow*, std::unique_ptr<MouseEventDispatcher>> m_dispatchers;
};

}  // namespace glx
