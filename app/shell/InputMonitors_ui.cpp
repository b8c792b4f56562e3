/*
 * Keeps a dispatcher for each registered window and turns that window's key and mouse events into
 * board events or reporter calls. Each chip offers its registration API in DefineInterface. The
 * handler converts the WindowRef to a window and calls Register. Register builds dispatch records
 * and gives them to the window's dispatcher, which DispatcherFor creates on first use. The key
 * monitor fires key-down or key-up for listed keys and tells the dispatcher whether the key passes
 * on. The mouse monitor calls its reporter with the pointer position on each move.
 */
#include "InputMonitors_ui.h"

#include "WindowRef_ui.h"

#include "StrFormat.h"
#include "UtilDebug.h"

namespace glx {

namespace {

// The dispatcher kept for `window`, made when there is none or the one kept belonged to a
// destroyed window that happened to live at the same address.
template <typename Dispatcher>
Dispatcher& DispatcherFor(std::map<wxWindow*, std::unique_ptr<Dispatcher>>& dispatchers, wxWindow* window) {
    // operator[] creates an empty slot for a new window. If a slot's dispatcher reports a
    // different owner, it is rebuilt, which drops the listeners registered for the old window.
    auto& slot = dispatchers[window];
    if (!slot || slot->GetOwner() != window) slot = std::make_unique<Dispatcher>(window);
    return *slot;
}

}  // namespace

// ---- Keyboard monitor --------------------------------------------------------------------------

KeyCatcherChip::KeyCatcherChip(const std::string& chipId, decltype(API_REGISTER_KEYBOARD_MONITOR)& registerApi,
                               Event<int> keyDownEvent, Event<int> keyUpEvent)
    : mixinChip(chipId),
      m_registerApi(registerApi),
      m_keyDown(std::move(keyDownEvent)),
      m_keyUp(std::move(keyUpEvent)) {}

KeyCatcherChip::~KeyCatcherChip() = default;

bool KeyCatcherChip::DefineInterface(ChipInterface& itf) {
    itf.Provide(m_registerApi,
                std::function<void(const std::string&, WindowRef, const std::map<int, bool>&)>(
                    [this](const std::string& name, WindowRef window, const std::map<int, bool>& keyMap) {
                        Register(name, ToWindow(window), keyMap);
                    }));
    itf.Fires(m_keyDown).Fires(m_keyUp);
    return true;
}

void KeyCatcherChip::Register(const std::string& name, wxWindow* window, const std::map<int, bool>& keyMap) {
    if (!window) {
        UtilDebug::ERR(Format("Keyboard monitor registration \"%s\" without a window.", name));
        return;
    }
    // Keys typed with a modifier held belong to the window (text selection, menu accelerators).
    auto record = [this, keyMap](const Event<int>* event) {
        DispatchRecord r;
        r.eventHandler = [this, keyMap, event](wxEvent& e) { return OnKey(*event, keyMap, e); };
        // These three flags, all false, are what limit reporting to keys pressed with no modifier
        // held.
        r.keyCtrl = false;
        r.keyAlt = false;
        r.keyShift = false;
        return r;
    };
    // One listener under `name` covers both directions. Each record captures its own copy of the
    // key map and a pointer to the member event, which stays valid as long as the chip.
    ListenerHook hook{{KeyEventDispatcher::ON_KEY_DOWN, record(&m_keyDown)},
                      {KeyEventDispatcher::ON_KEY_UP, record(&m_keyUp)}};
    // A failed registration is only logged; the caller gets nothing back.
    if (auto error = DispatcherFor(m_dispatchers, window).RegisterListener(name, hook))
        UtilDebug::ERR(Format("Keyboard monitor registration \"%s\" failed: %s", name, *error));
    else
        UtilDebug::DBG(Format("Keyboard monitor registered for \"%s\".", name));
}

bool KeyCatcherChip::OnKey(const Event<int>& event, const std::map<int, bool>& keyMap, wxEvent& windowEvent) {
    const int code = static_cast<wxKeyEvent&>(windowEvent).GetKeyCode();
    auto it = keyMap.find(code);
    // Keys not in the map fire nothing and pass on. A listed key fires the event with its code and
    // returns the pass-on flag stored for it.
    if (it == keyMap.end()) return true;
    Fire(event, code);
    return it->second;
}

// ---- Mouse-position monitor --------------------------------------------------------------------

MousePosMonitorChip::MousePosMonitorChip(const std::string& chipId,
                                         decltype(API_REGISTER_MOUSE_POS_MONITOR)& registerApi)
    : mixinChip(chipId), m_registerApi(registerApi) {}

MousePosMonitorChip::~MousePosMonitorChip() = default;

bool MousePosMonitorChip::DefineInterface(ChipInterface& itf) {
    itf.Provide(m_registerApi,
                std::function<void(WindowRef, const MousePosReporter&, const std::optional<ModifierKey>&)>(
                    [this](WindowRef window, const MousePosReporter& reporter, const std::optional<ModifierKey>& key) {
                        Register(ToWindow(window), reporter, key);
                    }));
    return true;
}

void MousePosMonitorChip::Register(wxWindow* window, const MousePosReporter& reporter,
                                   const std::optional<ModifierKey>& required) {
    if (!window || !reporter) {
        UtilDebug::ERR("Mouse position monitor registration without a window or a reporter.");
        return;
    }
    DispatchRecord r;
    r.eventHandler = [reporter](wxEvent& e) {
        const wxPoint p = static_cast<wxMouseEvent&>(e).GetPosition();
        reporter(p.x, p.y);
        return true;
    };
    // An unset `required` equals none of the three, so all flags are false and moves count only
    // with no modifier held.
    r.keyCtrl = required == ModifierKey::Ctrl;
    r.keyAlt = required == ModifierKey::Alt;
    r.keyShift = required == ModifierKey::Shift;

    MouseEventDispatcher& dispatcher = DispatcherFor(m_dispatchers, window);
    // Removing the fixed-name listener first lets a second registration for the same window
    // replace the reporter instead of clashing with it.
    dispatcher.UnRegisterListener(LISTENER_NAME);
    if (auto error = dispatcher.RegisterListener(LISTENER_NAME, {{MouseEventDispatcher::ON_MOUSE_MOVE, r}}))
        UtilDebug::ERR(Format("Mouse position monitor registration failed: %s", *error));
}

}  // namespace glx
