// Text forms of the values that the small controls hold: times of day, calendar dates,
// integers of number fields and the lines of a text field.
//
// Kept free of widgets so that what a control accepts, refuses or normalises can be decided
// (and checked) without a display; the controls only call these.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glx {

// ---- Time of day (time box: 24-hour "HH:MM" or "HH:MM:SS") ----

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const TimeOfDay&) const = default;
};

enum class TimeField { Hour = 0, Minute = 1, Second = 2 };

// Reads "H:MM", "HH:MM" or "HH:MM:SS" (blanks around are ignored); null when it is no valid
// 24-hour time.
std::optional<TimeOfDay> ParseTimeText(std::string_view text);
std::string FormatTimeText(const TimeOfDay& t, bool showSeconds);
// The field that a text cursor at `cursor` of a formatted time stands in.
TimeField TimeFieldAt(long cursor, bool showSeconds);
// One field moved by `delta`, wrapping inside its own range (23 + 1 gives 0 without carry).
TimeOfDay StepTimeField(TimeOfDay t, TimeField field, int delta);

// Typing into a formatted time overwrites one digit; a colon under the cursor is skipped.
struct TimeEdit {
    std::string text;
    long cursor = 0;
    bool operator==(const TimeEdit&) const = default;
};
// A first digit that would make its field invalid ("3" over "15" in the hours) clears the
// field's second digit; null when the digit cannot stand there at all.
std::optional<TimeEdit> TypeTimeDigit(std::string_view text, long cursor, char digit);
// Backspace (backward) or Delete: the digit before or under the cursor becomes 0.
std::optional<TimeEdit> ClearTimeDigit(std::string_view text, long cursor, bool backward);

// ---- Calendar date (date box) ----

struct CalendarDate {
    int year = 1970;
    int month = 1;
    int day = 1;
    bool operator==(const CalendarDate&) const = default;
    auto operator<=>(const CalendarDate&) const = default;  // NOLINT(modernize-use-nullptr): a checker slip on <=>
};

// The range every date box of the program is limited to.
inline constexpr CalendarDate DATEBOX_MIN_DATE{1970, 1, 1};
inline constexpr CalendarDate DATEBOX_MAX_DATE{2037, 12, 31};

bool IsValidDate(const CalendarDate& d);
// Reads "YYYY-MM-DD" (month and day may have one digit); null when no valid date.
std::optional<CalendarDate> ParseDateText(std::string_view text);
std::string FormatDateText(const CalendarDate& d);  // "%4d-%02d-%02d"
CalendarDate ClampDate(const CalendarDate& d, const CalendarDate& lo = DATEBOX_MIN_DATE,
                       const CalendarDate& hi = DATEBOX_MAX_DATE);

// ---- Integers of number fields ----

// Optional sign and decimal digits, nothing else; null when that is not the text or the value
// does not fit.
std::optional<long long> ParseIntegerText(std::string_view text);
// Number of characters of the value written in decimal.
int DigitCount(long long value);
// Keys a digits-only field lets through: 0 to 9, Backspace, Delete, the four arrows, and Tab
// so that the field can still be left by keyboard.
bool IsAcceptedNumberKey(int keyCode);

// What leaving a number field makes of its text: empty gives the minimum; a value inside the
// limits is taken; anything else (out of range, or text that is no number, such as pasted
// letters) is refused and the last good value comes back.
struct NumberCommit {
    int value = 0;
    bool refused = false;
    bool operator==(const NumberCommit&) const = default;
};
NumberCommit ResolveNumberText(std::string_view text, int minimum, int maximum, int lastGood);

// ---- Lines of a text ----

// Blanks (space, tab, CR, LF, VT, FF) removed at both ends.
std::string StripText(std::string_view text);
// Lines of a text split at line feeds; stripped when `strip`; empty lines dropped unless
// `keepEmpty`; lines beginning with `comment` dropped when one is given.
std::vector<std::string> SplitTextLines(std::string_view text, bool keepEmpty = false,
                                        std::optional<char> comment = std::nullopt, bool strip = true);
// Number of characters (code points) of a UTF-8 text.
size_t Utf8Length(std::string_view text);

}  // namespace glx
