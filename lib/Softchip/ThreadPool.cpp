/*
 * Runs submitted work on a fixed set of worker threads, one slot per worker, with no queue.
 * ThreadPool shares a State with its workers through shared_ptr. One mutex guards every slot flag,
 * the counters and the stop flag, and each slot has its own condition variable, so ApplyThread
 * wakes only the worker it picked. The constructor waits until every started worker has counted
 * itself in. Shutdown stops the pool, waits a bounded time for the ended count, then joins
 * finished threads and detaches the rest. ThreadPoolChip sizes one pool by the sum of the
 * requested counts and fires a submit function that holds only a weak_ptr to it.
 */
#include "ThreadPool.h"

#include <algorithm>
#include <condition_variable>
#include <system_error>

#include "StrFormat.h"
#include "UtilDebug.h"

namespace glx {

namespace {
// The slot index of the running worker, and -1 on any other thread.
thread_local int t_workerIndex = -1;
// The State the worker belongs to, so Shutdown can tell its own workers from those of another
// pool.
thread_local const void* t_workerPool = nullptr;
}  // namespace

struct ThreadPool::State {
    struct Slot {
        std::function<void()> work;  // handed over by ApplyThread, taken by the worker
        bool busy = false;           // from hand-over until the work returned
        bool ended = false;          // the worker left its loop
        std::condition_variable wake;
    };

    std::mutex lock;  // guards everything below
    // Slots are held by unique_ptr because a condition_variable cannot be moved, and each worker
    // keeps a reference to its slot.
    std::vector<std::unique_ptr<Slot>> slots;
    // Can be smaller than slots.size() when a thread failed to start; every loop stops at size.
    int size = 0;   // workers actually started
    int ready = 0;  // workers that counted themselves in
    int ended = 0;
    bool stop = false;
    std::condition_variable readyCv;
    std::condition_variable endedCv;
};

int ThreadPool::CurrentWorkerIndex() {
    return t_workerIndex;
}

// The State is taken by value, so it lives as long as the thread does.
void ThreadPool::WorkerLoop(std::shared_ptr<State> state, int index) {
    t_workerIndex = index;
    t_workerPool = state.get();
    // The lock is held from here on and released only while waiting and while the work runs.
    std::unique_lock<std::mutex> lk(state->lock);
    State::Slot& slot = *state->slots[static_cast<size_t>(index)];
    // The constructor waits on this count before it returns.
    ++state->ready;
    state->readyCv.notify_all();
    for (;;) {
        // The predicate covers spurious wakeups and wakes the worker for either work or stop.
        slot.wake.wait(lk, [&] { return slot.work != nullptr || state->stop; });
        // Work that was handed over before Stop still runs, because this looks at work first; the
        // worker then leaves at the stop check below.
        if (!slot.work) break;
        std::function<void()> work = std::move(slot.work);
        // A moved-from std::function has an unspecified state, so the slot is cleared explicitly.
        slot.work = nullptr;
        // Unlocked while the work runs, so submitting and the count queries are not blocked.
        lk.unlock();
        try {
            work();
        } catch (...) {
            UtilDebug::ERR(Format("[%02d]:Exceptions in thread running", index));
            UtilDebug::PrintTracebackInfo();
        }
        try {
            // Destroying the captures can run arbitrary destructors, so it is guarded like the
            // work itself.
            work = nullptr;  // captured state goes before the slot is offered again
        } catch (...) {
            UtilDebug::ERR(Format("[%02d]:Exceptions in thread running", index));
            UtilDebug::PrintTracebackInfo();
        }
        lk.lock();
        // Cleared under the lock only after the work and its captures are gone, so ApplyThread
        // never picks a slot whose last job is still finishing.
        slot.busy = false;
        // A worker that was busy during Stop ends here, after its current work.
        if (state->stop) break;
    }
    // Shutdown reads this flag to choose between join and detach.
    slot.ended = true;
    ++state->ended;
    state->endedCv.notify_all();
}

ThreadPool::ThreadPool(int size) : m_state(std::make_shared<State>()) {
    // For example, -3 becomes 0 and 100 becomes 64.
    size = std::clamp(size, 0, MAX_SIZE);
    // Every slot exists before any thread starts, so a worker's index always has a slot.
    for (int i = 0; i < size; ++i) m_state->slots.push_back(std::make_unique<State::Slot>());
    for (int i = 0; i < size; ++i) {
        try {
            // If a thread fails to start, no more are started: asking for 8 with the 6th (i = 5)
            // failing leaves 5 workers.
            m_threads.emplace_back(&ThreadPool::WorkerLoop, m_state, i);
        } catch (const std::system_error& e) {
            UtilDebug::ERR(Format("Failed in starting worker thread %d: %s", i, UtilDebug::GetExceptionMsg(e)));
            break;
        }
    }
    std::unique_lock<std::mutex> lk(m_state->lock);
    // Set under the lock after spawning, because workers only ever increment ready.
    m_state->size = static_cast<int>(m_threads.size());
    // With zero workers started, this returns at once.
    m_state->readyCv.wait(lk, [&] { return m_state->ready == m_state->size; });
}

ThreadPool::~ThreadPool() {
    // After an earlier Shutdown, this call only reports the status.
    Shutdown(THREAD_POOL_CLOSING_WAIT);
}

bool ThreadPool::ApplyThread(std::function<void()> work) {
    if (!work) return false;
    std::lock_guard<std::mutex> lk(m_state->lock);
    // Refuses work once Stop has run, even if slots are free.
    if (m_state->stop) return false;
    for (int i = 0; i < m_state->size; ++i) {
        State::Slot& slot = *m_state->slots[static_cast<size_t>(i)];
        if (slot.busy) continue;
        // busy is set here, under the lock and before the worker wakes, so the same slot cannot be
        // handed out twice.
        slot.busy = true;
        slot.work = std::move(work);
        slot.wake.notify_one();
        return true;
    }
    return false;
}

int ThreadPool::GetFreeCount() const {
    std::lock_guard<std::mutex> lk(m_state->lock);
    int free = 0;
    for (int i = 0; i < m_state->size; ++i)
        if (!m_state->slots[static_cast<size_t>(i)]->busy) ++free;
    // After Stop the pool reports no free workers, matching ApplyThread's refusal.
    return m_state->stop ? 0 : free;
}

int ThreadPool::GetSize() const {
    std::lock_guard<std::mutex> lk(m_state->lock);
    return m_state->size;
}

void ThreadPool::Stop() {
    std::lock_guard<std::mutex> lk(m_state->lock);
    m_state->stop = true;
    // Every slot is woken: idle workers see stop and leave, and busy ones check it after their
    // work.
    for (int i = 0; i < m_state->size; ++i) m_state->slots[static_cast<size_t>(i)]->wake.notify_all();
}

bool ThreadPool::Shutdown(std::chrono::milliseconds limit) {
    // Serializes concurrent Shutdown calls, so only one goes through the stop-and-join path.
    std::lock_guard<std::mutex> guard(m_shutdownMutex);
    // A worker that shuts its own pool down cannot wait for itself.
    const int self = t_workerPool == m_state.get() ? t_workerIndex : -1;
    // Repeated calls only report whether every worker has ended by now.
    if (m_shutDown) {
        std::lock_guard<std::mutex> lk(m_state->lock);
        return m_state->ended == m_state->size;
    }
    m_shutDown = true;
    Stop();
    std::vector<bool> ended;
    bool all = false;
    {
        std::unique_lock<std::mutex> lk(m_state->lock);
        // The calling worker cannot end while it runs this, so it is not waited for: with size 4,
        // a call from worker 2 waits for 3 ended workers.
        const int expected = m_state->size - (self >= 0 ? 1 : 0);
        m_state->endedCv.wait_for(lk, limit, [&] { return m_state->ended >= expected; });
        // A snapshot taken under the lock; workers that end after it are still detached, not
        // joined.
        for (int i = 0; i < m_state->size; ++i) ended.push_back(m_state->slots[static_cast<size_t>(i)]->ended);
        // Compared against the full size, so a call from a worker of this pool returns false.
        all = m_state->ended == m_state->size;
    }
    for (size_t i = 0; i < m_threads.size(); ++i) {
        if (!m_threads[i].joinable()) continue;
        // Only threads whose loop has ended are joined, so join returns promptly. The calling
        // thread is never joined, as a thread cannot join itself. Detached workers keep the State
        // alive through their shared_ptr.
        if (ended[i] && static_cast<int>(i) != self)
            m_threads[i].join();
        else
            m_threads[i].detach();
    }
    return all;
}

// ---------------------------------------------------------------- ThreadPoolChip

ThreadPoolChip::ThreadPoolChip(std::string chipId, Event<> createEvent, Event<ThreadRequestMap&> requestEvent,
                               Event<const SubmitFn&> apiEvent)
    : mixinChip(std::move(chipId)),
      m_createEvent(std::move(createEvent)),
      m_requestEvent(std::move(requestEvent)),
      m_apiEvent(std::move(apiEvent)) {}

ThreadPoolChip::~ThreadPoolChip() {
    // Bounded by the default closing wait when ShutdownPool was not called before.
    ShutdownPool();
}

bool ThreadPoolChip::DefineInterface(ChipInterface& itf) {
    itf.Handle(m_createEvent, this, &ThreadPoolChip::CreateThreadPool, "CreateThreadPool");
    itf.Handle(EVT_APP_CLOSING, this, &ThreadPoolChip::StopThreadPool, "StopThreadPool");
    itf.Fires(m_requestEvent);
    itf.Fires(m_apiEvent);
    return true;
}

void ThreadPoolChip::CreateThreadPool() {
    // A second create event is ignored.
    if (m_pool) {
        UtilDebug::WRN("The thread pool exists already.");
        return;
    }
    ThreadRequestMap requests;
    // Each requester adds its chip id and count to the map.
    Fire(m_requestEvent, requests);
    // With no requests no pool is made, GetPool stays null, and no submit function is fired.
    if (requests.empty()) {
        UtilDebug::DBG("No module needs thread.");
        return;
    }
    UtilDebug::Dump(nlohmann::json(requests), DumpOptions{}, "Thread pool request map.");
    long long total = 0;
    // Negative counts count as 0, and the sum is a long long: {"a":3,"b":-1,"c":2} gives 5.
    for (const auto& [chipId, count] : requests) total += std::max(count, 0);
    // Capped to the pool maximum, so a total of 70 becomes 64.
    if (total > ThreadPool::MAX_SIZE) {
        UtilDebug::ERR(Format("Too many thread count <%d> requested. Max is %d.", total, ThreadPool::MAX_SIZE));
        total = ThreadPool::MAX_SIZE;
    }
    // The pool may start fewer workers if threads fail, and GetSize reports the number actually
    // running.
    m_pool = std::make_shared<ThreadPool>(static_cast<int>(total));
    UtilDebug::DBG(Format("Created a thread pool of size: %d.", m_pool->GetSize()));

    // Requesters may keep the function after this chip is gone; then it refuses work.
    std::weak_ptr<ThreadPool> pool = m_pool;
    SubmitFn submit = [pool](std::function<void()> work) {
        std::shared_ptr<ThreadPool> p = pool.lock();
        // False once the pool is destroyed, or when ApplyThread refuses the work.
        return p && p->ApplyThread(std::move(work));
    };
    // Fired only after the constructor returned, so every worker is already waiting for work.
    Fire(m_apiEvent, submit);
    UtilDebug::DBG("Thread pool creation and notification done.", LogBlock());
}

void ThreadPoolChip::StopThreadPool() {
    if (m_pool) m_pool->Stop();
}

bool ThreadPoolChip::ShutdownPool(std::chrono::milliseconds limit) {
    // With no pool there is nothing to wait for, so it reports success.
    if (!m_pool) return true;
    const bool all = m_pool->Shutdown(limit);
    if (!all)
        UtilDebug::WRN(Format("Worker threads still busy after %d ms are left to end with the process.",
                              static_cast<long long>(limit.count())));
    return all;
}

// ---------------------------------------------------------------- mixinThreadApplier

void mixinThreadApplier::AddThreadHandlers(ChipInterface& itf) {
    // The handlers capture this and call into this applier for as long as the interface keeps
    // them.
    itf.Handle(EVT_NOTIFY_THREAD_REQUEST, "HandleThreadRequest",
               std::function<void(ThreadRequestMap&)>([this](ThreadRequestMap& r) { HandleThreadRequest(r); }));
    itf.Handle(EVT_NOTIFY_THREAD_API, "HandleThreadApi",
               std::function<void(const SubmitFn&)>([this](const SubmitFn& s) { HandleThreadApi(s); }));
}

void mixinThreadApplier::HandleThreadRequest(ThreadRequestMap& requests) {
    // When the same id is requested twice, the first request stands and this one is logged and not
    // counted.
    if (requests.count(m_applierId)) {
        UtilDebug::ERR(Format("Already existed thread request for \"%s\"", m_applierId));
        return;
    }
    // Stored as given; CreateThreadPool counts negatives as 0.
    requests[m_applierId] = m_threadCount;
}

void mixinThreadApplier::HandleThreadApi(const SubmitFn& submit) {
    // Replaces any earlier submit function with a copy of the new one.
    m_submit = submit;
}

}  // namespace glx
