/*
 * Routes wxWidgets key and mouse events to named listeners. Each subclass constructor adds its
 * event names with AddEvent, and its event methods call Run, which goes through Dispatch. Dispatch
 * calls the handlers registered under that name in registration order and filters them by modifier
 * keys. Listener names map to the events they joined, so unregistering can remove every entry of
 * that listener. Key events are passed on only if every called handler returns true; mouse events
 * are always passed on.
 */
#include "EventDispatcher_ui.h"

#include <algorithm>

#include "StrFormat.h"
#include "UtilDebug.h"

namespace glx {

EventDispatcherBase::EventDispatcherBase(wxWindow* owner) : m_owner(owner) {}

// The stored unbinders run only while m_owner still yields a window.
EventDispatcherBase::~EventDispatcherBase() {
    if (wxWindow* w = m_owner.get())
        for (auto& unbind : m_unbinders) unbind(w);
}

std::vector<std::string> EventDispatcherBase::GetEventNames() const {
    std::vector<std::string> names;
    for (const auto& [name, entries] : m_records) names.push_back(name);
    return names;
}

// A name already in use is refused and nothing is added. Unknown event names are logged and
// skipped, but the listener name is reserved even if none of its events exist.
std::optional<std::string> EventDispatcherBase::RegisterListener(const std::string& name, const ListenerHook& hook) {
    if (m_listeners.count(name)) return std::string(LISTENER_NAME_CONFLICTED);
    std::vector<std::string>& events = m_listeners[name];
    for (const auto& [eventName, record] : hook) {
        auto it = m_records.find(eventName);
        if (it == m_records.end()) {
            UtilDebug::WRN(Format("Dispatcher has no event \"%s\"; listener \"%s\" ignores it.", eventName, name));
            continue;
        }
        it->second.push_back({name, record});
        events.push_back(eventName);
    }
    return std::nullopt;
}

void EventDispatcherBase::UnRegisterListener(const std::string& name) {
    auto it = m_listeners.find(name);
    if (it == m_listeners.end()) return;
    for (const std::string& eventName : it->second) {
        // Only names that existed at registration are stored, so this lookup never creates an
        // event.
        auto& entries = m_records[eventName];
        entries.erase(
            std::remove_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.listener == name; }),
            entries.end());
    }
    m_listeners.erase(it);
}

// An unset modifier means "either state". For example, keyCtrl=true with the others unset matches
// Ctrl+Shift but not a key pressed alone.
bool EventDispatcherBase::IsHit(const DispatchRecord& record, const wxKeyboardState& modifiers) {
    auto holds = [](const std::optional<bool>& want, bool state) { return !want || *want == state; };
    return holds(record.keyCtrl, modifiers.ControlDown()) && holds(record.keyAlt, modifiers.AltDown()) &&
           holds(record.keyShift, modifiers.ShiftDown());
}

bool EventDispatcherBase::Dispatch(const std::string& name, wxEvent& event, const wxKeyboardState& modifiers,
                                   bool& recordsFound) {
    auto it = m_records.find(name);
    recordsFound = it != m_records.end() && !it->second.empty();
    if (!recordsFound) return false;
    // When the guard accepts the event, the modifier filter is skipped and every handler with a
    // function runs.
    const bool guarded = GuardAccepts(event);
    // A handler may unregister listeners while it runs; walk a copy.
    const std::vector<Entry> entries = it->second;
    bool passOn = true;
    for (const Entry& e : entries) {
        if (!guarded && !IsHit(e.record, modifiers)) continue;
        if (!e.record.eventHandler) continue;
        // The first handler that returns false stops the loop, so later handlers are not called
        // and the result is false.
        passOn = e.record.eventHandler(event) && passOn;
        if (!passOn) break;
    }
    return passOn;
}

// ---- Keyboard ----------------------------------------------------------------------------------

KeyEventDispatcher::KeyEventDispatcher(wxWindow* owner) : EventDispatcherBase(owner) {
    AddEvent(ON_KEY_DOWN, wxEVT_KEY_DOWN, &KeyEventDispatcher::OnKeyDown);
    AddEvent(ON_KEY_UP, wxEVT_KEY_UP, &KeyEventDispatcher::OnKeyUp);
}

// Accepts only the press or release of Ctrl, Alt or Shift themselves.
bool KeyEventDispatcher::GuardAccepts(const wxEvent& event) const {
    const int code = static_cast<const wxKeyEvent&>(event).GetKeyCode();
    return code == WXK_CONTROL || code == WXK_RAW_CONTROL || code == WXK_ALT || code == WXK_SHIFT;
}

void KeyEventDispatcher::OnKeyDown(wxKeyEvent& event) {
    Run(ON_KEY_DOWN, event);
}
void KeyEventDispatcher::OnKeyUp(wxKeyEvent& event) {
    Run(ON_KEY_UP, event);
}

void KeyEventDispatcher::Run(const char* name, wxKeyEvent& event) {
    bool recordsFound = false;
    // When no listener is registered for the name, Dispatch returns false, so the key event is not
    // skipped either.
    if (Dispatch(name, event, event, recordsFound)) event.Skip();
}

// ---- Mouse -------------------------------------------------------------------------------------

MouseEventDispatcher::MouseEventDispatcher(wxWindow* owner) : EventDispatcherBase(owner) {
    AddEvent(ON_MOUSE_LEFT_DOWN, wxEVT_LEFT_DOWN, &MouseEventDispatcher::OnLeftDown);
    AddEvent(ON_MOUSE_LEFT_UP, wxEVT_LEFT_UP, &MouseEventDispatcher::OnLeftUp);
    AddEvent(ON_MOUSE_MOVE, wxEVT_MOTION, &MouseEventDispatcher::OnMotion);
}

void MouseEventDispatcher::OnLeftDown(wxMouseEvent& event) {
    Run(ON_MOUSE_LEFT_DOWN, event);
}
void MouseEventDispatcher::OnLeftUp(wxMouseEvent& event) {
    Run(ON_MOUSE_LEFT_UP, event);
}
void MouseEventDispatcher::OnMotion(wxMouseEvent& event) {
    Run(ON_MOUSE_MOVE, event);
}

void MouseEventDispatcher::Run(const char* name, wxMouseEvent& event) {
    bool recordsFound = false;
    Dispatch(name, event, event, recordsFound);
    event.Skip();  // whatever the listeners said
}

}  // namespace glx
