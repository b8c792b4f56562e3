// The fixed pool of worker threads that carries all long work.
//
// Chips that need workers derive from `mixinThreadApplier` and say how many they want; at
// boot `ThreadPoolChip` asks them all, creates one pool of the total size (at most 64) and
// hands every requester the pool's submit function. Slots are shared: any chip may use any
// free worker. Nothing is queued: when every worker is busy, submitting fails at once and
// the caller decides what that means. Workers never touch windows; they hand results to the
// GUI thread themselves.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Board.h"

namespace glx {

using SubmitFn = std::function<bool(std::function<void()>)>;
using ThreadRequestMap = std::map<std::string, int>;

inline const Event<> EVT_CREATE_THREAD_POOL{"event_create_thread_pool"};
inline const Event<ThreadRequestMap&> EVT_NOTIFY_THREAD_REQUEST{"event_notify_thread_request"};
inline const Event<const SubmitFn&> EVT_NOTIFY_THREAD_API{"event_notify_thread_api"};
inline const Event<> EVT_APP_CLOSING{"event_app_closing"};

// How long closing waits for the workers before leaving them to end with the process.
inline constexpr std::chrono::milliseconds THREAD_POOL_CLOSING_WAIT{2000};

class ThreadPool {
public:
    static constexpr int MAX_SIZE = 64;

    // Starts `size` workers (cut to 0..MAX_SIZE) and returns once every one is waiting for work.
    explicit ThreadPool(int size);
    // Shuts down with the closing wait when Shutdown was not called.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Hands `work` to the free worker with the lowest index. False at once when all are busy,
    // after Shutdown, or for empty work. Work that throws is logged and its worker freed.
    bool ApplyThread(std::function<void()> work);

    template <typename F, typename... Args>
    requires(sizeof...(Args) > 0) bool ApplyThread(F&& fn, Args&&... args) {
        return ApplyThread(std::function<void()>(
            [fn = std::forward<F>(fn), ... a = std::forward<Args>(args)]() mutable { std::invoke(fn, a...); }));
    }

    int GetFreeCount() const;
    int GetSize() const;

    // Refuses new work and lets idle workers end; busy ones end after their current work.
    // Does not wait.
    void Stop();
    // Stops, then joins the workers for at most `limit`. Workers still running then are
    // detached and end with the process. True when every worker ended in time.
    bool Shutdown(std::chrono::milliseconds limit);

    // Slot index of the calling thread when it is a pool worker, else -1.
    static int CurrentWorkerIndex();

private:
    struct State;
    static void WorkerLoop(std::shared_ptr<State> state, int index);

    // Workers keep the state alive, so a worker left running at shutdown never outlives it.
    std::shared_ptr<State> m_state;
    std::vector<std::thread> m_threads;
    std::mutex m_shutdownMutex;
    bool m_shutDown = false;
};

// Creates the pool at boot and announces its submit function. At closing it only stops the
// pool: its handler runs before those of the chips whose long jobs end at closing (the
// operation-log sender), so waiting there would stall every close. The bounded join comes
// after all closing handlers, when the chip is shut down or destroyed.
class ThreadPoolChip : public mixinChip {
public:
    ThreadPoolChip(std::string chipId, Event<> createEvent = EVT_CREATE_THREAD_POOL,
                   Event<ThreadRequestMap&> requestEvent = EVT_NOTIFY_THREAD_REQUEST,
                   Event<const SubmitFn&> apiEvent = EVT_NOTIFY_THREAD_API);
    ~ThreadPoolChip() override;

    bool DefineInterface(ChipInterface& itf) override;

    // The pool once created; null before, and when no chip asked for threads.
    ThreadPool* GetPool() const { return m_pool.get(); }
    // Joins the workers for at most `limit`; those still busy are left to end with the process.
    // Runs at the latest when the chip is destroyed. True when every worker ended.
    bool ShutdownPool(std::chrono::milliseconds limit = THREAD_POOL_CLOSING_WAIT);

private:
    void CreateThreadPool();
    void StopThreadPool();

    Event<> m_createEvent;
    Event<ThreadRequestMap&> m_requestEvent;
    Event<const SubmitFn&> m_apiEvent;
    std::shared_ptr<ThreadPool> m_pool;
};

// Base of every chip that needs workers: answers the pool's request with its thread count and
// keeps the submit function it is given.
class mixinThreadApplier {
public:
    mixinThreadApplier(std::string chipId, int threadCount)
        : m_applierId(std::move(chipId)), m_threadCount(threadCount) {}
    virtual ~mixinThreadApplier() = default;

    // Adds the two handlers to the chip's `inEvent` list; call it from DefineInterface.
    void AddThreadHandlers(ChipInterface& itf);

    // The pool's submit function; empty before the pool was announced.
    const SubmitFn& GetSubmitter() const { return m_submit; }
    int GetThreadCount() const { return m_threadCount; }

    void HandleThreadRequest(ThreadRequestMap& requests);
    void HandleThreadApi(const SubmitFn& submit);

private:
    std::string m_applierId;
    int m_threadCount;
    SubmitFn m_submit;
};

}  // namespace glx
