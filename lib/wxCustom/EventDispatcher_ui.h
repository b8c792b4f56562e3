// Fans the low-level key and mouse events of one window out to named listeners.
//
// Several parts of the program want the same window's keys or mouse moves (the designer and the
// guide panels all feed the keyboard monitor), and each only under a given state of Ctrl, Alt and
// Shift. A dispatcher binds the window's events once and calls, in registration order, every
// listener record whose modifier conditions hold. Listeners are registered by name so that one
// can leave again without knowing the others.
//
// GUI thread only. The dispatcher watches its window through a weak reference: a window
// destroyed first is simply no longer unbound.
#pragma once

#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glx {

// One listener's wish for one dispatcher event. The handler gets the window's event (a
// wxKeyEvent for the key dispatcher, a wxMouseEvent for the mouse dispatcher) and returns whether
// the event may go on to the window's other handlers. An absent modifier condition means "any".
struct DispatchRecord {
    std::function<bool(wxEvent&)> eventHandler;
    std::optional<bool> keyCtrl;
    std::optional<bool> keyAlt;
    std::optional<bool> keyShift;
};

// Dispatcher event name -> record.
using ListenerHook = std::map<std::string, DispatchRecord>;

class EventDispatcherBase {
public:
    static constexpr const char* LISTENER_NAME_CONFLICTED = "Listener name conflicted.";

    explicit EventDispatcherBase(wxWindow* owner);
    virtual ~EventDispatcherBase();
    EventDispatcherBase(const EventDispatcherBase&) = delete;
    EventDispatcherBase& operator=(const EventDispatcherBase&) = delete;

    // Null, or "Listener name conflicted." when the name is taken (nothing is added then).
    // Records for event names the dispatcher does not know are ignored with a warning.
    std::optional<std::string> RegisterListener(const std::string& name, const ListenerHook& hook);
    // Removes the listener's records; an unknown name is ignored.
    void UnRegisterListener(const std::string& name);

    bool HasListener(const std::string& name) const { return m_listeners.count(name) > 0; }
    wxWindow* GetOwner() const { return m_owner.get(); }
    // The dispatcher event names this dispatcher serves.
    std::vector<std::string> GetEventNames() const;

protected:
    // Called by subclasses in their constructors for each event they serve.
    template <typename EventTag, typename Class, typename EventArg>
    void AddEvent(const std::string& name, const EventTag& type, void (Class::*method)(EventArg&)) {
        auto* self = static_cast<Class*>(this);
        m_owner->Bind(type, method, self);
        m_unbinders.push_back([type, method, self](wxWindow* w) { w->Unbind(type, method, self); });
        m_records[name];
    }

    // Runs the hit records of `name` in order, stopping once a handler refuses to pass the event
    // on. Returns whether the event may pass on (true when no record was hit); `recordsFound` tells
    // whether the name had any record at all.
    bool Dispatch(const std::string& name, wxEvent& event, const wxKeyboardState& modifiers, bool& recordsFound);

    // Events the dispatcher lets through every record regardless of the modifier conditions.
    virtual bool GuardAccepts(const wxEvent& event) const { return false; }

private:
    struct Entry {
        std::string listener;
        DispatchRecord record;
    };

    static bool IsHit(const DispatchRecord& record, const wxKeyboardState& modifiers);

    wxWeakRef<wxWindow> m_owner;
    std::vector<std::function<void(wxWindow*)>> m_unbinders;
    std::map<std::string, std::vector<Entry>> m_records;          // per dispatcher event name, in order
    std::map<std::string, std::vector<std::string>> m_listeners;  // listener -> its event names
};

// "on_key_down" / "on_key_up". A key event whose records all stayed quiet, or whose name has no
// record at all, decides by itself: with no record it is kept from the window's other handlers.
class KeyEventDispatcher : public EventDispatcherBase {
public:
    static constexpr const char* ON_KEY_DOWN = "on_key_down";
    static constexpr const char* ON_KEY_UP = "on_key_up";

    explicit KeyEventDispatcher(wxWindow* owner);

protected:
    // Pressing or releasing a modifier key itself changes the modifier state the records test,
    // so those keys reach every record.
    bool GuardAccepts(const wxEvent& event) const override;

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void Run(const char* name, wxKeyEvent& event);
};

// "on_mouse_left_down" / "on_mouse_left_up" / "on_mouse_move". Mouse events always go on to the
// window's other handlers: dragging and long touches must keep working while a position is shown.
class MouseEventDispatcher : public EventDispatcherBase {
public:
    static constexpr const char* ON_MOUSE_LEFT_DOWN = "on_mouse_left_down";
    static constexpr const char* ON_MOUSE_LEFT_UP = "on_mouse_left_up";
    static constexpr const char* ON_MOUSE_MOVE = "on_mouse_move";

    explicit MouseEventDispatcher(wxWindow* owner);

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void Run(const char* name, wxMouseEvent& event);
};

}  // namespace glx
