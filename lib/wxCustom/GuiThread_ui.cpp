/*
 * Runs work on the GUI thread for worker threads. Post queues a call through the application's
 * CallAfter. RunAndWait also blocks the worker until that call has run, thrown or been cancelled.
 * Each waiting worker has a WaitState in g_waiting, so CancelPending and Shutdown can release
 * every waiter with false. Settle lets only the first outcome count, so a cancel and the call
 * itself can race safely, and a call cancelled before its turn skips fn. GuiWindowRef hands work
 * to a window through a weak lifeline and drops it once the window is gone or about to be
 * destroyed.
 */
#include "GuiThread_ui.h"

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

#include "UtilDebug.h"

namespace glx {

namespace {

// One worker waiting for its call to run on the GUI thread.
struct WaitState {
    std::mutex m;
    std::condition_variable cv;
    bool settled = false;
    bool ran = false;

    // The first settlement wins; false when the state was settled already.
    bool Settle(bool hasRun) {
        {
            std::lock_guard<std::mutex> lk(m);
            if (settled) return false;
            settled = true;
            ran = hasRun;
        }
        cv.notify_all();
        return true;
    }
    bool IsSettled() {
        std::lock_guard<std::mutex> lk(m);
        return settled;
    }
};

std::mutex g_waitMutex;
std::set<std::shared_ptr<WaitState>> g_waiting;
std::atomic<bool> g_shutDown{false};

}  // namespace

bool GuiThread::IsGuiThread() {
    return wxThread::IsMain();
}

bool GuiThread::Post(const std::function<void()>& fn) {
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app) return false;
    app->CallAfter(fn);
    return true;
}

bool GuiThread::RunAndWait(const std::function<void()>& fn) {
    // On the GUI thread the call runs at once; queuing it and waiting would block the very thread
    // that has to run it.
    if (IsGuiThread()) {
        fn();
        return true;
    }
    auto state = std::make_shared<WaitState>();
    {
        std::lock_guard<std::mutex> lk(g_waitMutex);
        // This is checked under the same mutex Shutdown uses to set the flag, so a worker either
        // sees the shutdown or is already in g_waiting before CancelPending copies the set.
        if (g_shutDown.load()) return false;
        g_waiting.insert(state);
    }
    bool queued = Post([state, fn] {
        // The shared state keeps the WaitState alive here even if the worker has already been
        // released.
        if (state->IsSettled()) return;  // cancelled before its turn came
        bool ran = false;
        // An exception is logged and kept out of the event loop; the worker then gets false.
        try {
            fn();
            ran = true;
        } catch (...) {
            UtilDebug::ERR("Exception in a call from a worker thread: " + UtilDebug::GetExceptionMsg());
        }
        state->Settle(ran);
    });
    // Without an application nothing will ever run the call, so the worker is released with false
    // at once.
    if (!queued) state->Settle(false);
    bool ran;
    {
        std::unique_lock<std::mutex> lk(state->m);
        // The predicate covers a settlement that happened before the wait began, as well as
        // spurious wakeups.
        state->cv.wait(lk, [&] { return state->settled; });
        ran = state->ran;
    }
    std::lock_guard<std::mutex> lk(g_waitMutex);
    g_waiting.erase(state);
    return ran;
}

void GuiThread::CancelPending() {
    // Settling a copy outside g_waitMutex lets woken workers take that mutex to remove themselves
    // without waiting for this loop.
    std::set<std::shared_ptr<WaitState>> waiting;
    {
        std::lock_guard<std::mutex> lk(g_waitMutex);
        waiting = g_waiting;
    }
    for (const auto& s : waiting) s->Settle(false);
}

void GuiThread::Shutdown() {
    {
        std::lock_guard<std::mutex> lk(g_waitMutex);
        g_shutDown.store(true);
    }
    CancelPending();
}

bool GuiThread::IsShutDown() {
    return g_shutDown.load();
}

// ---------------------------------------------------------------- GuiWindowRef

wxWindow* GuiWindowRef::Get() const {
    std::shared_ptr<GuiLifeline> life = m_life.lock();
    // A window already being deleted counts as gone.
    if (!life || !life->window || life->window->IsBeingDeleted()) return nullptr;
    // A top-level window that was asked to go lives on until the next idle time; to the work
    // posted for it, it is gone already.
    wxWindow* top = wxGetTopLevelParent(life->window);
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (top && app && app->IsScheduledForDestruction(top)) return nullptr;
    return life->window;
}

bool GuiWindowRef::Post(std::function<void(wxWindow*)> fn) const {
    // Early drop only; the window is checked again when the work runs, since it may go in between.
    if (m_life.expired()) {
        UtilDebug::DBG("Window gone, posted work dropped.");
        return false;
    }
    // The lambda gets its own copy of the reference, so it does not depend on this object once
    // queued.
    GuiWindowRef self = *this;
    return GuiThread::Post([self, fn = std::move(fn)] {
        if (wxWindow* w = self.Get())
            fn(w);
        else
            UtilDebug::DBG("Window gone before the posted work arrived; dropped.");
    });
}

bool GuiWindowRef::QueueEvent(const CustomGUIEvent& ev) const {
    // The event is copied so the caller's event may go out of scope before delivery; its source is
    // set to the window that is live at delivery time.
    auto copy = std::make_shared<CustomGUIEvent>(ev);
    return Post([copy](wxWindow* w) {
        copy->SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(*copy);
    });
}

}  // namespace glx
