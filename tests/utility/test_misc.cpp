/*
 * Table-driven tests of UtilMisc's ASCII check, rectangle containment, line routing, bool
 * conversion and random range. They also test UtilDateTime's date and time texts and
 * HandleProgress. HandleProgress runs on its own thread and reports elapsed time through a
 * callback until an atomic flag is cleared. The main thread synchronises with it through a mutex
 * and a condition variable.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "UtilDateTime.h"
#include "UtilMisc.h"

using namespace glx;
using Pt = UtilMisc::Point;

// Only printable ASCII, CR and LF pass, so tab, DEL and other control bytes fail. On failure the
// second member gives the position of the first offending character, for example 1 in "d" followed
// by a multibyte character.
TEST(UtilMisc, IsASCIIText) {
    struct Case {
        std::string text;
        bool ok;
        std::optional<size_t> at;
    };
    const Case cases[] = {
        {"", true, {}},
        {"Plain text ~!", true, {}},
        {"line1\r\nline2\n", true, {}},
        {"ab\tc", false, 2},
        {"\x7F", false, 0},
        {"\x1F", false, 0},
        {"d\xC3\xA9j\xC3\xA0", false, 1},
        {"\xE2\x82\xAC"
         "a",
         false, 0},
        {"ab\xF0\x9F\x98\x80", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UtilMisc::IsASCIIText(c.text), std::make_pair(c.ok, c.at));
    }
}

TEST(UtilMisc, RectangleTests) {
    // The fields are x, y, width and height, and the right and bottom edges are exclusive. Here x
    // covers 10 to 39 and y covers 20 to 59, so (40,30) is outside. An inner rectangle at x 30
    // with width 11 ends at 41 and fails.
    const UtilMisc::Rect r{10, 20, 30, 40};
    struct PointCase {
        int x, y;
        bool in;
    };
    for (const PointCase& c :
         {PointCase{10, 20, true}, {39, 59, true}, {40, 30, false}, {20, 60, false}, {9, 30, false}, {20, 19, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(UtilMisc::IsPointInRect({c.x, c.y}, r), c.in);
    }
    struct RectCase {
        UtilMisc::Rect inner;
        bool in;
    };
    for (const RectCase& c : {RectCase{{10, 20, 30, 40}, true},
                              {{15, 25, 5, 5}, true},
                              {{9, 20, 5, 5}, false},
                              {{30, 50, 11, 5}, false},
                              {{30, 50, 5, 11}, false},
                              {{10, 19, 5, 5}, false}}) {
        SCOPED_TRACE(testing::Message() << c.inner.x << "," << c.inner.y << "," << c.inner.width);
        EXPECT_EQ(UtilMisc::IsRectInRect(c.inner, r), c.in);
    }
}

TEST(UtilMisc, CalculateLineRoute) {
    using V = std::vector<Pt>;
    struct Case {
        int sx, sy, dx, dy;
        V points, deltas;
    };
    // A route starts at the source and excludes the destination, with one point per unit step on
    // the longer axis; the other axis rounds to nearest. For (0,0) to (5,2), y at x=1 is 0.4,
    // giving 0, and at x=2 is 0.8, giving 1. With the true flag each entry is the step from the
    // previous point, starting at {0,0}. Equal ends give an empty route.
    const Case cases[] = {
        {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {1, 0}, {1, 0}}},
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}, {{0, 0}, {1, 0}, {1, 1}, {1, 0}, {1, 1}}},
        {0, 0, -2, 5, {{0, 0}, {0, 1}, {-1, 2}, {-1, 3}, {-2, 4}}, {{0, 0}, {0, 1}, {-1, 1}, {0, 1}, {-1, 1}}},
        {5, 5, 2, 2, {{5, 5}, {4, 4}, {3, 3}}, {{0, 0}, {-1, -1}, {-1, -1}}},
        {7, 7, 7, 7, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        EXPECT_EQ(UtilMisc::CalculateLineRoute(c.sx, c.sy, c.dx, c.dy), c.points);
        EXPECT_EQ(UtilMisc::CalculateLineRoute(c.sx, c.sy, c.dx, c.dy, true), c.deltas);
    }
}

TEST(UtilMisc, BordAndRandom) {
    EXPECT_EQ(UtilMisc::Bord(true), 1);
    EXPECT_EQ(UtilMisc::Bord(false), 0);
    std::set<int> seen;
    // 2000 draws make it practically certain that all three values appear.
    for (int i = 0; i < 2000; ++i) {
        int v = UtilMisc::MakeRandom(3, 1);  // reversed ends still mean [1, 3]
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
}

TEST(UtilDateTime, Texts) {
    std::tm tmv{};
    tmv.tm_year = 2020 - 1900;
    tmv.tm_mon = 0;
    tmv.tm_mday = 31;
    tmv.tm_hour = 9;
    tmv.tm_min = 5;
    tmv.tm_sec = 7;
    // A negative tm_isdst lets mktime decide daylight saving, so the local time 09:05:07 comes
    // back unchanged in the ID.
    tmv.tm_isdst = -1;
    EXPECT_EQ(UtilDateTime::MakeIDByTime(std::mktime(&tmv)), "20200131_09-05-07");

    const std::string date = UtilDateTime::GetDateValueStr("/");
    ASSERT_EQ(date.size(), 10u);
    EXPECT_EQ(date[4], '/');
    EXPECT_EQ(date[7], '/');
    const std::string time = UtilDateTime::GetTimeValueStr();
    ASSERT_EQ(time.size(), 8u);
    EXPECT_EQ(time[2], ':');
    const std::string stamp = UtilDateTime::GetTimeWithMicroseconds();
    // The date and time are separated by a space at index 10, and the '.' at index 19 is followed
    // by six digits of microseconds.
    ASSERT_EQ(stamp.size(), 26u) << stamp;
    EXPECT_EQ(stamp[10], ' ');
    EXPECT_EQ(stamp[19], '.');

    const std::tm now = UtilDateTime::LocalTime(std::time(nullptr));
    const int weekDay = UtilDateTime::GetWeekDay();
    EXPECT_EQ(weekDay % 7, now.tm_wday);  // Sunday is 7, not 0
    EXPECT_GE(weekDay, 1);
    EXPECT_LE(weekDay, 7);
    EXPECT_EQ(UtilDateTime::GetMonthDay(), now.tm_mday);
    // The timestamp must be within two seconds of time(nullptr).
    EXPECT_NEAR(static_cast<double>(UtilDateTime::GetTimestamp()), static_cast<double>(std::time(nullptr)), 2.0);
}

TEST(UtilDateTime, HandleProgressReportsUntilStopped) {
    std::atomic<bool> run{true};
    std::mutex m;
    std::condition_variable changed;
    std::vector<std::string> texts;
    // HandleProgress blocks while run is true, so it runs on its own thread. The callback locks m
    // because it pushes to texts from that thread.
    std::thread ticker([&] {
        UtilDateTime::HandleProgress(run, 100, "seconds", [&](const std::string& t) {
            {
                std::lock_guard<std::mutex> lk(m);
                texts.push_back(t);
            }
            changed.notify_all();
        });
    });
    {
        std::unique_lock<std::mutex> lk(m);
        // Waits up to ten seconds for two reports. The predicate also guards against spurious
        // wakeups.
        EXPECT_TRUE(changed.wait_for(lk, std::chrono::seconds(10), [&] { return texts.size() >= 2; }));
    }
    // Clearing run ends HandleProgress, and join must follow before texts is read without the
    // lock.
    run = false;
    ticker.join();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front(), "0.0 seconds");
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        const size_t dot = t.find('.');
        ASSERT_NE(dot, std::string::npos);
        EXPECT_EQ(t.substr(dot + 2), " seconds");  // one digit: at most 9 intervals of 100 ms a second
    }
}
