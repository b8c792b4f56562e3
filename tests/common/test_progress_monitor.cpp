#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ProgressMonitor.h"
#include "ScriptedUserServices.h"

using namespace glx;

namespace {

// Stands in for the wording manager.
class FakeShell : public mixinChip {
public:
    FakeShell() : mixinChip("chip_fake_shell") {}
    bool DefineInterface(ChipInterface& itf) override {
        itf.Provide(
            API_WORD_GET_SINGLE_RES,
            std::function<WordResult(const std::string&, const std::string&, const std::optional<std::string>&)>(
                [this](const std::string& set, const std::string& id, const std::optional<std::string>&) {
                    // Only the one id the monitor asks for is served; any other set or id, or an
                    // emptied unit, yields an internal error, which the second test uses to force
                    // the English fallback.
                    if (set == "common" && id == "_cmn_unit_seconds" && !unit.empty())
                        return WordResult{unit, std::nullopt};
                    return WordResult{std::nullopt, WordRef(INTERNAL_ERROR)};
                }));
        itf.Fires(EVT_CREATE_THREAD_POOL);
        return true;
    }
    void CreatePool() { Fire(EVT_CREATE_THREAD_POOL); }
    std::string unit = "Sekunden";
};

struct MonitorBoard {
    std::shared_ptr<test::ScriptedUserServices> user = test::ScriptedUserServices::Make();
    ScopedUserServices installed{user};
    FakeShell shell;
    ThreadPoolChip pool{"chip_thread_pooler"};
    ProgressMonitor monitor{"chip_progress_monitor"};
    Board board;
    MonitorBoard() {
        EXPECT_FALSE(board.PlugInChip(&shell));
        EXPECT_FALSE(board.PlugInChip(&pool));
        EXPECT_FALSE(board.PlugInChip(&monitor));
        EXPECT_FALSE(board.Start());
        // Fired once the board has started; the first test then expects the pool to hold exactly
        // one free worker.
        shell.CreatePool();
    }
    // Shuts the pool down with a two-second limit when the fixture goes out of scope, after the
    // test has stopped the monitor.
    ~MonitorBoard() { pool.GetPool()->Shutdown(std::chrono::seconds(2)); }
};

// True once `done` holds; false after ten seconds. The ticker runs on a worker.
template <typename Pred>
bool WaitUntil(Pred done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

TEST(ProgressMonitor, TicksIntoItsJobsProgressWithTheUnitWord) {
    MonitorBoard b;
    ASSERT_NE(b.pool.GetPool(), nullptr);
    EXPECT_EQ(b.pool.GetPool()->GetFreeCount(), 1);
    b.monitor.Start({});
    // Two reports show the ticker ran more than once; the first of them is checked below to read
    // 0.0 with the unit.
    ASSERT_TRUE(WaitUntil([&] { return b.user->All().size() >= 2; }));
    b.monitor.Stop();
    EXPECT_FALSE(b.monitor.IsRunning());
    const auto said = b.user->All();
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(said.front().what.id, "0.0 Sekunden");
    for (const auto& s : said) {
        EXPECT_EQ(s.kind, test::ScriptedUserServices::Kind::Progress);
        // Every report carries the same extra field as the first, so all ticks went into a single
        // progress job.
        EXPECT_EQ(s.extra, said.front().extra);  // one job
        // The last nine characters are a space plus the eight-letter unit, whatever elapsed number
        // comes before them.
        EXPECT_EQ(s.what.id.substr(s.what.id.size() - 9), " Sekunden");
    }
}

TEST(ProgressMonitor, FallsBackToEnglishUnitAndStopsAtOnceWhenIdle) {
    MonitorBoard b;
    // With the unit cleared the fake shell fails the look-up, so the monitor must fall back to the
    // English unit and write the failure to the debug log.
    b.shell.unit.clear();
    std::vector<std::string> logged;
    UtilDebug::HookDbgLog([&](const std::string& l) { logged.push_back(l); });
    b.monitor.Stop();  // nothing running: returns without waiting
    std::mutex m;
    std::condition_variable changed;
    std::vector<std::string> texts;
    b.monitor.Start([&](const std::string& t) {
        {
            std::lock_guard<std::mutex> lk(m);
            texts.push_back(t);
        }
        changed.notify_all();
    });
    {
        std::unique_lock<std::mutex> lk(m);
        // Waits under the lock for the callback's first text; the predicate covers a notify that
        // happened before the wait began.
        ASSERT_TRUE(changed.wait_for(lk, std::chrono::seconds(10), [&] { return !texts.empty(); }));
    }
    b.monitor.Stop();
    UtilDebug::UnHookAll();
    std::lock_guard<std::mutex> lk(m);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "0.0 seconds");
    bool sawFallback = false;
    for (const auto& l : logged) sawFallback |= l.find("Failed in getting unit wording.") != std::string::npos;
    EXPECT_TRUE(sawFallback);
}
