// Time stamps and the date and time texts of file names, logs and device records.
// Local time is the host's time zone; elapsed times come from a monotonic clock so that a clock
// change during an operation does not bend them.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace glx {

class UtilDateTime {
public:
    // Whole seconds since 1970-01-01 UTC.
    static std::int64_t GetTimestamp();
    // Local "YYYY-MM-DD hh:mm:ss.uuuuuu".
    static std::string GetTimeWithMicroseconds();
    static void SleepForTime(int milliseconds);
    // Local time as "%Y%m%d_%H-%M-%S" (20200131_09-05-07); without an argument, now.
    static std::string MakeIDByTime(std::time_t t);
    static std::string MakeIDByTime();
    // Local date "YYYY<sep>MM<sep>DD" and time "hh<sep>mm<sep>ss" of now.
    static std::string GetDateValueStr(std::string_view separator = "-");
    static std::string GetTimeValueStr(std::string_view separator = ":");
    // Day of the month (1 to 31) and of the week (1 = Monday to 7 = Sunday) of today.
    static int GetMonthDay();
    static int GetWeekDay();
    // Name of the local standard time zone.
    static std::string GetTimeZoneName();

    // Progress ticker: while `run` is true, reports "<seconds>.<intervals> <unit>" (whole
    // seconds elapsed, and whole intervals elapsed within the current second), then sleeps
    // `intervalMs`. Returns when `run` turns false.
    static void HandleProgress(const std::atomic<bool>& run, int intervalMs, const std::string& unit,
                               const std::function<void(const std::string&)>& reporter);

    // Broken-down local time of `t` (thread-safe).
    static std::tm LocalTime(std::time_t t);
};

}  // namespace glx
