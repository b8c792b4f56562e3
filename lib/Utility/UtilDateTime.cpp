/*
 * Turns the system clock into time stamps and local date and time texts, and runs a progress
 * ticker. Every local-time text goes through LocalTime, which uses the platform's reentrant
 * conversion so that threads do not share one static result. HandleProgress measures with the
 * steady clock instead.
 */
#include "UtilDateTime.h"

#include <chrono>
#include <thread>

#include "Platform.h"
#include "StrFormat.h"

namespace glx {

std::tm UtilDateTime::LocalTime(std::time_t t) {
    std::tm tmv{};
#ifdef _WIN32
    localtime_s(&tmv, &t);
#else
    localtime_r(&t, &tmv);
#endif
    return tmv;
}

std::int64_t UtilDateTime::GetTimestamp() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string UtilDateTime::GetTimeWithMicroseconds() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    // The sub-second part of now; for a time before the epoch the remainder is negative, and
    // adding a million brings it into 0 to 999999.
    auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
    if (micros < 0) micros += 1000000;
    const std::tm tmv = LocalTime(t);
    // tm counts years from 1900 and months from 0, so 2020-01-31 is held as 120, 0, 31.
    return Format("%04d-%02d-%02d %02d:%02d:%02d.%06d", tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour,
                  tmv.tm_min, tmv.tm_sec, static_cast<long long>(micros));
}

void UtilDateTime::SleepForTime(int milliseconds) {
    // Zero or a negative count returns at once without calling sleep_for.
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string UtilDateTime::MakeIDByTime(std::time_t t) {
    const std::tm tmv = LocalTime(t);
    return Format("%04d%02d%02d_%02d-%02d-%02d", tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour,
                  tmv.tm_min, tmv.tm_sec);
}

std::string UtilDateTime::MakeIDByTime() {
    return MakeIDByTime(std::time(nullptr));
}

std::string UtilDateTime::GetDateValueStr(std::string_view separator) {
    const std::tm tmv = LocalTime(std::time(nullptr));
    return Format("%04d%s%02d%s%02d", tmv.tm_year + 1900, separator, tmv.tm_mon + 1, separator, tmv.tm_mday);
}

std::string UtilDateTime::GetTimeValueStr(std::string_view separator) {
    const std::tm tmv = LocalTime(std::time(nullptr));
    return Format("%02d%s%02d%s%02d", tmv.tm_hour, separator, tmv.tm_min, separator, tmv.tm_sec);
}

int UtilDateTime::GetMonthDay() {
    return LocalTime(std::time(nullptr)).tm_mday;
}

int UtilDateTime::GetWeekDay() {
    const int wday = LocalTime(std::time(nullptr)).tm_wday;  // 0 = Sunday
    // tm_wday runs 0 for Sunday to 6 for Saturday; only Sunday moves, to 7, giving 1 = Monday to 7
    // = Sunday.
    return wday == 0 ? 7 : wday;
}

std::string UtilDateTime::GetTimeZoneName() {
    return platform::GetTimeZoneName();
}

void UtilDateTime::HandleProgress(const std::atomic<bool>& run, int intervalMs, const std::string& unit,
                                  const std::function<void(const std::string&)>& reporter) {
    using namespace std::chrono;
    // A zero or negative interval becomes 1 ms, which keeps the division below from dividing by
    // zero and the loop from sleeping for nothing.
    const int interval = intervalMs > 0 ? intervalMs : 1;
    const auto start = steady_clock::now();
    while (run.load()) {
        const long long ms = duration_cast<milliseconds>(steady_clock::now() - start).count();
        // With intervalMs 250 after 1750 ms: 1750 / 1000 = 1 and 750 / 250 = 3, so the text is
        // "1.3 <unit>"; the digit after the point counts intervals, not tenths.
        if (reporter) reporter(Format("%d.%d %s", ms / 1000, (ms % 1000) / interval, unit));
        std::this_thread::sleep_for(milliseconds(interval));
    }
}

}  // namespace glx
