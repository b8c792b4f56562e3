/*
 * Tests for the thread pool and the chip that creates it. BootedPool boots a machine with a pool
 * chip and two applier chips; when the board handles EVT_CREATE_THREAD_POOL, their thread requests
 * are summed into one pool size and each applier gets a submitter. The submitter hands work to a
 * free worker or refuses it at once. BusyWorkers holds a known number of workers with latches so
 * tests can fill the pool, and the ThreadPool tests cover slot order, exception logging and
 * shutdown with a worker that never finishes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "LogCapture.h"
#include "Machine.h"
#include "ThreadPool.h"

using namespace glx;
using namespace std::chrono_literals;

namespace {

using test::LogCapture;

// Waits (generously) for a condition that other threads bring about.
template <typename Pred>
bool WaitFor(Pred pred) {
    // Ten seconds is ample on a slow machine, yet a condition that never holds still ends the
    // test.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Holds `n` workers busy until Release; returns once all of them are running. The jobs share
// the latches, so they may finish after this object is gone.
class BusyWorkers {
public:
    // Every job is submitted even after a refusal, because submit is evaluated before ok. Only
    // when all were accepted does it wait for started, since a refused job never counts down and
    // the wait would hang.
    BusyWorkers(const SubmitFn& submit, int n) : m_state(std::make_shared<State>(n)) {
        for (int i = 0; i < n; ++i)
            ok = submit([state = m_state] {
                     state->started.count_down();
                     state->release.wait();
                 }) &&
                 ok;
        if (ok) m_state->started.wait();
    }
    // Releasing on destruction keeps a failed assertion from leaving workers blocked forever.
    ~BusyWorkers() { Release(); }
    void Release() {
        // The exchange lets only the first call count down the release latch of 1; later calls do
        // nothing.
        if (!m_state->released.exchange(true)) m_state->release.count_down();
    }
    bool ok = true;

private:
    struct State {
        explicit State(int n) : started(n) {}
        std::latch started;
        std::latch release{1};
        std::atomic<bool> released{false};
    };
    std::shared_ptr<State> m_state;
};

// Requests threads under its id and registers the pool handlers, through which it receives its
// submitter.
class ApplierChip : public mixinChip, public mixinThreadApplier {
public:
    ApplierChip(std::string id, int threads) : mixinChip(id), mixinThreadApplier(id, threads) {}
    bool DefineInterface(ChipInterface& itf) override {
        AddThreadHandlers(itf);
        return true;
    }
};

ChipInfo Entry(std::function<mixinChip*(mixinChip*)> creator) {
    ChipInfo info;
    info.creator = std::move(creator);
    return info;
}

struct BootedPool {
    // Boot returns an error value, so booted is its negation. The pool is created only when the
    // board handles EVT_CREATE_THREAD_POOL after boot.
    BootedPool(int first, int second) {
        list = {
            Entry([](mixinChip*) { return new ThreadPoolChip("chip_thread_pooler"); }),
            Entry([first](mixinChip*) { return new ApplierChip("chip_first", first); }),
            Entry([second](mixinChip*) { return new ApplierChip("chip_second", second); }),
        };
        machine.CreateChips(list);
        booted = !machine.Boot();
        machine.GetBoard().HandleEvent(EVT_CREATE_THREAD_POOL);
    }
    // list[0] is the pool chip and list[1 + i] the appliers, in creation order; CreateChips fills
    // instance.
    ThreadPoolChip& pooler() { return *static_cast<ThreadPoolChip*>(list[0].instance); }
    ApplierChip& applier(size_t i) { return *static_cast<ApplierChip*>(list[1 + i].instance); }

    Machine machine;
    std::vector<ChipInfo> list;
    bool booted = false;
};

}  // namespace

// Requests of 2 and 3 give a pool of 5. Each Find starts after the previous match, which checks
// that the request map, the creation and the notification are logged in that order.
TEST(ThreadPoolChip, BootSizesThePoolAndHandsOutTheSubmitter) {
    LogCapture log;
    std::promise<void> ran;
    BootedPool b(2, 3);
    ASSERT_TRUE(b.booted);
    ASSERT_NE(b.pooler().GetPool(), nullptr);
    EXPECT_EQ(b.pooler().GetPool()->GetSize(), 5);
    const int dump = log.Find("Thread pool request map.");
    ASSERT_GE(dump, 0);
    const int created = log.Find("Created a thread pool of size: 5.", dump);
    ASSERT_GT(created, dump);
    EXPECT_GT(log.Find("Thread pool creation and notification done.", created), created);

    const SubmitFn& first = b.applier(0).GetSubmitter();
    const SubmitFn& second = b.applier(1).GetSubmitter();
    ASSERT_TRUE(first && second);
    {
        // Slots are shared: one chip may take more workers than it asked for.
        BusyWorkers busy(first, 5);
        ASSERT_TRUE(busy.ok);
        EXPECT_EQ(b.pooler().GetPool()->GetFreeCount(), 0);
        const auto before = std::chrono::steady_clock::now();
        // A full pool refuses at once instead of queueing until a worker frees.
        EXPECT_FALSE(second([] {}));
        EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);  // refused, not queued
    }
    // Leaving the block releases the five jobs, and the free count climbs back to 5 only as each
    // worker finishes.
    ASSERT_TRUE(WaitFor([&] { return b.pooler().GetPool()->GetFreeCount() == 5; }));
    ASSERT_TRUE(second([&] { ran.set_value(); }));
    EXPECT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);

    // Closing refuses new work at once; the join waits until every closing handler has run.
    auto last = std::make_shared<BusyWorkers>(first, 1);
    ASSERT_TRUE(last->ok);
    b.machine.GetBoard().HandleEvent(EVT_APP_CLOSING);
    // After the closing event, submitters refuse work even while a worker is still busy;
    // ShutdownPool can join only once last is released.
    EXPECT_FALSE(first([] {}));
    last->Release();
    EXPECT_TRUE(b.pooler().ShutdownPool(10s));
}

TEST(ThreadPoolChip, RequestsAreCutToTheMaximum) {
    LogCapture log;
    BootedPool b(40, 30);
    ASSERT_TRUE(b.booted);
    // Requests of 40 and 30 sum to 70, over ThreadPool::MAX_SIZE, so the pool is cut to 64.
    EXPECT_GE(log.Find("Too many thread count <70> requested. Max is 64."), 0);
    ASSERT_NE(b.pooler().GetPool(), nullptr);
    EXPECT_EQ(b.pooler().GetPool()->GetSize(), ThreadPool::MAX_SIZE);
    EXPECT_GE(log.Find("Created a thread pool of size: 64."), 0);
}

TEST(ThreadPoolChip, NoRequestsNoPoolAndARepeatedRequestKeepsTheFirst) {
    LogCapture log;
    Machine machine;
    std::vector<ChipInfo> list = {Entry([](mixinChip*) { return new ThreadPoolChip("chip_thread_pooler"); })};
    machine.CreateChips(list);
    ASSERT_FALSE(machine.Boot());
    machine.GetBoard().HandleEvent(EVT_CREATE_THREAD_POOL);
    // With no applier there are no requests and no pool is made.
    EXPECT_GE(log.Find("No module needs thread."), 0);
    EXPECT_EQ(static_cast<ThreadPoolChip*>(list[0].instance)->GetPool(), nullptr);

    ApplierChip applier("chip_download_panel", 2);
    ThreadRequestMap requests = {{"chip_download_panel", 4}};
    // A second request under an id already in the map leaves the first value, 4, and is logged.
    applier.HandleThreadRequest(requests);
    EXPECT_EQ(requests.at("chip_download_panel"), 4);
    EXPECT_GE(log.Find("Already existed thread request for \"chip_download_panel\""), 0);
}

TEST(ThreadPool, LowestFreeSlotFirstAndFullPoolRefuses) {
    std::vector<int> slots(3, -1);
    std::latch started(3);
    std::latch release(1);
    ThreadPool pool(3);  // joined before the latches go
    EXPECT_EQ(pool.GetFreeCount(), 3);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(pool.ApplyThread(
            [&](int k) {
                // Job k records the worker it ran on, so slots compares submission order with slot
                // order; work goes to the lowest free slot.
                slots[static_cast<size_t>(k)] = ThreadPool::CurrentWorkerIndex();
                started.count_down();
                release.wait();
            },
            i));
    started.wait();
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(pool.ApplyThread([] {}));
    // -1 is the answer on any thread that is not a pool worker.
    EXPECT_EQ(ThreadPool::CurrentWorkerIndex(), -1);
    release.count_down();
}

TEST(ThreadPool, ThrowingWorkIsLoggedAndItsSlotReused) {
    LogCapture log;
    std::promise<int> slot;
    ThreadPool pool(8);
    // Seven of eight workers are held, so the throwing job must run on slot 7.
    BusyWorkers busy([&](std::function<void()> f) { return pool.ApplyThread(std::move(f)); }, 7);
    ASSERT_TRUE(busy.ok);
    ASSERT_TRUE(pool.ApplyThread([] { throw std::runtime_error("device gone"); }));
    ASSERT_TRUE(WaitFor([&] { return pool.GetFreeCount() == 1; }));

    const int head = log.Find("[07]:Exceptions in thread running");
    ASSERT_GE(head, 0);
    const int trace = log.Find("device gone", head);
    // The exception text is logged on the line right after the head naming slot [07].
    EXPECT_EQ(trace, head + 1);

    ASSERT_TRUE(pool.ApplyThread([&] { slot.set_value(ThreadPool::CurrentWorkerIndex()); }));
    auto f = slot.get_future();
    ASSERT_EQ(f.wait_for(10s), std::future_status::ready);
    // The slot freed by the throwing job is the only one free, so it takes the next job.
    EXPECT_EQ(f.get(), 7);
}

TEST(ThreadPool, ShutdownJoinsIdleWorkersAndLeavesAStuckOne) {
    {
        ThreadPool pool(4);
        // Shutting down an idle pool joins every worker; afterwards the pool refuses work and
        // reports no free slots.
        EXPECT_TRUE(pool.Shutdown(10s));
        EXPECT_FALSE(pool.ApplyThread([] {}));
        EXPECT_EQ(pool.GetFreeCount(), 0);
    }
    // Held by shared_ptr because the stuck worker is left running after its pool is destroyed and
    // must still reach this state.
    auto started = std::make_shared<std::latch>(1);
    auto release = std::make_shared<std::latch>(1);
    auto finished = std::make_shared<std::promise<void>>();
    auto done = finished->get_future();
    {
        ThreadPool pool(4);
        ASSERT_TRUE(pool.ApplyThread([started, release, finished] {
            started->count_down();
            release->wait();
            finished->set_value();
        }));
        started->wait();
        const auto before = std::chrono::steady_clock::now();
        // The stuck worker cannot be joined, so Shutdown gives up after its timeout and returns
        // false.
        EXPECT_FALSE(pool.Shutdown(50ms));
        EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
        EXPECT_FALSE(pool.Shutdown(50ms));  // a second call does not wait again
    }
    // The detached worker outlives its pool and still ends cleanly.
    release->count_down();
    EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
}
