// Reaching the GUI thread from workers.
//
// Workers never touch windows. They hand work to the GUI thread as queued calls, either
// fire-and-forget (`Post`) or waiting for an answer (`CallAndWait`, for dialogs a worker
// needs answered). A window hands out `GuiWindowRef`s, weak references that workers may keep
// and copy on any thread: work posted through one runs only while the window still lives, so
// a result that arrives after its window went is dropped, not delivered to freed memory.
//
// `CustomGUIEvent` is the command event that carries one argument object to a window.
#pragma once

#include <wx/event.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class wxWindow;

namespace glx {

// A command event of a given type carrying one argument object.
class CustomGUIEvent : public wxCommandEvent {
public:
    explicit CustomGUIEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}
    void SetEventArgs(std::any args) { m_args = std::move(args); }
    const std::any& GetEventArgs() const { return m_args; }
    wxEvent* Clone() const override { return new CustomGUIEvent(*this); }

private:
    std::any m_args;
};

class GuiThread {
public:
    static bool IsGuiThread();

    // Queues `fn` to run on the GUI thread; false when there is no application to run it.
    // Safe from any thread.
    static bool Post(const std::function<void()>& fn);

    // Runs `fn` on the GUI thread and waits until it has run: at once when called on the GUI
    // thread. False when the call was cancelled (see CancelPending) or could not be queued.
    static bool RunAndWait(const std::function<void()>& fn);

    // The result of `fn` run on the GUI thread, or `cancelled` when it never ran.
    template <typename R>
    static R CallAndWait(const std::function<R()>& fn, R cancelled) {
        auto slot = std::make_shared<std::optional<R>>();
        if (!RunAndWait([slot, fn] { *slot = fn(); }) || !*slot) return cancelled;
        return std::move(**slot);
    }

    // Answers every worker still waiting in RunAndWait as cancelled. Calls that have not run
    // yet are skipped when their turn comes.
    static void CancelPending();
    // At closing: cancels what is pending and every later RunAndWait from a worker.
    static void Shutdown();
    static bool IsShutDown();
};

// Shared between a window and the references it hands out; cut when the window goes.
struct GuiLifeline {
    wxWindow* window = nullptr;
};

// A weak reference to a window, to be kept and copied on any thread.
class GuiWindowRef {
public:
    GuiWindowRef() = default;
    explicit GuiWindowRef(std::weak_ptr<GuiLifeline> life) : m_life(std::move(life)) {}

    // GUI thread only: the window, or null when it is gone or being deleted.
    wxWindow* Get() const;
    // Queues `fn` for the GUI thread; it runs with the window only while the window lives.
    // False when the window is known to be gone already (the call is then dropped too).
    bool Post(std::function<void(wxWindow*)> fn) const;
    // Queues the event for the window's handlers, under the same rule.
    bool QueueEvent(const CustomGUIEvent& ev) const;
    bool Expired() const { return m_life.expired(); }

private:
    std::weak_ptr<GuiLifeline> m_life;
};

// Member of a window: hands out references and cuts them in its destructor (or earlier).
class GuiAnchor {
public:
    explicit GuiAnchor(wxWindow* window) : m_life(std::make_shared<GuiLifeline>(GuiLifeline{window})) {}
    ~GuiAnchor() { Cut(); }
    GuiAnchor(const GuiAnchor&) = delete;
    GuiAnchor& operator=(const GuiAnchor&) = delete;

    GuiWindowRef Ref() const { return GuiWindowRef(m_life); }
    // GUI thread only.
    void Cut() {
        if (m_life) m_life->window = nullptr;
        m_life.reset();
    }

private:
    std::shared_ptr<GuiLifeline> m_life;
};

}  // namespace glx
