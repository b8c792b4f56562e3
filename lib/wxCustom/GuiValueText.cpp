/*
 * Converts times of day, calendar dates and number-field integers between text and value form, and
 * splits or measures plain text, all without a widget. Parsing goes through StripText and the
 * local ReadDigits. The time-box typing helpers build a candidate text and keep it only when
 * ParseTimeText accepts it, so an edit never leaves an invalid time. Cursor positions in those
 * helpers assume the two-digit "HH:MM" or "HH:MM:SS" layout that FormatTimeText produces.
 */
#include "GuiValueText.h"

#include <wx/defs.h>
#include <array>

#include "StrFormat.h"

namespace glx {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Reads `minCount` to `maxCount` digits at `pos`; advances `pos`.
std::optional<int> ReadDigits(std::string_view s, size_t& pos, size_t minCount, size_t maxCount) {
    // Reading stops at the first non-digit or after maxCount digits, so "123" with a maximum of 2
    // reads 12 and leaves pos on the "3". Fewer than minCount digits gives null, but pos has still
    // moved.
    size_t start = pos;
    int value = 0;
    while (pos < s.size() && pos - start < maxCount && IsDigit(s[pos])) {
        value = value * 10 + (s[pos] - '0');
        ++pos;
    }
    if (pos - start < minCount) return std::nullopt;
    return value;
}

// Exclusive bound used for wrapping in StepTimeField: hours run 0..23, minutes and seconds 0..59.
int FieldLimit(TimeField f) {
    return f == TimeField::Hour ? 24 : 60;
}
bool IsTimeSeparator(std::string_view text, long pos) {
    return pos >= 0 && static_cast<size_t>(pos) < text.size() && text[pos] == ':';
}

}  // namespace

// ---- Time of day ----

std::optional<TimeOfDay> ParseTimeText(std::string_view text) {
    // The hour takes one or two digits, and minutes and seconds exactly two. The seconds part is
    // optional, and anything after the minutes other than ":SS" rejects the text. Example: " 7:05
    // " strips to "7:05" and gives 07:05:00.
    std::string s = StripText(text);
    size_t pos = 0;
    TimeOfDay t;
    auto h = ReadDigits(s, pos, 1, 2);
    if (!h || pos >= s.size() || s[pos] != ':') return std::nullopt;
    ++pos;
    auto m = ReadDigits(s, pos, 2, 2);
    if (!m) return std::nullopt;
    t.hour = *h;
    t.minute = *m;
    if (pos < s.size()) {
        if (s[pos] != ':') return std::nullopt;
        ++pos;
        auto sec = ReadDigits(s, pos, 2, 2);
        if (!sec || pos != s.size()) return std::nullopt;
        t.second = *sec;
    }
    // Ranges are checked only after reading, so "24:00" and "12:60" read their digits and then
    // fail here.
    if (t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
    return t;
}

std::string FormatTimeText(const TimeOfDay& t, bool showSeconds) {
    return showSeconds ? Format("%02d:%02d:%02d", t.hour, t.minute, t.second) : Format("%02d:%02d", t.hour, t.minute);
}

TimeField TimeFieldAt(long cursor, bool showSeconds) {
    // Positions 0..2 cover the hour digits and the colon after them, and 3..5 cover the minutes.
    // With seconds hidden, every later position also counts as minutes.
    if (cursor <= 2) return TimeField::Hour;
    if (cursor <= 5 || !showSeconds) return TimeField::Minute;
    return TimeField::Second;
}

TimeOfDay StepTimeField(TimeOfDay t, TimeField field, int delta) {
    int limit = FieldLimit(field);
    int* v = field == TimeField::Hour ? &t.hour : field == TimeField::Minute ? &t.minute : &t.second;
    *v = ((*v + delta) % limit + limit) % limit;
    return t;
}

std::optional<TimeEdit> TypeTimeDigit(std::string_view text, long cursor, char digit) {
    if (!IsDigit(digit) || cursor < 0) return std::nullopt;
    long pos = cursor;
    // A cursor just before a colon writes into the next field, so "12:34" at cursor 2 changes the
    // 3.
    if (IsTimeSeparator(text, pos)) ++pos;
    if (static_cast<size_t>(pos) >= text.size()) return std::nullopt;
    std::string s(text);
    s[pos] = digit;
    if (!ParseTimeText(s)) {
        // A field's first digit may stand with a 0 after it ("3" over "15" in the minutes: "30").
        bool firstOfField = pos % 3 == 0;
        if (!firstOfField || static_cast<size_t>(pos + 1) >= s.size()) return std::nullopt;
        s[pos + 1] = '0';
        if (!ParseTimeText(s)) return std::nullopt;
    }
    // The cursor moves one past the written digit and may land on a colon, which the next typed
    // digit then skips.
    return TimeEdit{s, pos + 1};
}

std::optional<TimeEdit> ClearTimeDigit(std::string_view text, long cursor, bool backward) {
    // Example: Backspace in "12:34" at cursor 3 first looks at position 2. That is the colon, so
    // it steps to 1, giving "10:34" with cursor 1. Delete leaves the cursor on the cleared digit.
    long pos = backward ? cursor - 1 : cursor;
    if (IsTimeSeparator(text, pos)) pos += backward ? -1 : 1;
    if (pos < 0 || static_cast<size_t>(pos) >= text.size()) return std::nullopt;
    std::string s(text);
    s[pos] = '0';
    if (!ParseTimeText(s)) return std::nullopt;
    return TimeEdit{s, pos};
}

// ---- Calendar date ----

bool IsValidDate(const CalendarDate& d) {
    static constexpr std::array<int, 12> DAYS = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
    // Gregorian rule: 2000 is a leap year, 1900 is not.
    bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    int days = DAYS[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
    return d.day <= days;
}

std::optional<CalendarDate> ParseDateText(std::string_view text) {
    std::string s = StripText(text);
    size_t pos = 0;
    // The year needs exactly four digits, while month and day take one or two. So "2024-2-9" reads
    // as 2024-02-09, and "2023-02-29" fails the validity check.
    auto y = ReadDigits(s, pos, 4, 4);
    if (!y || pos >= s.size() || s[pos] != '-') return std::nullopt;
    ++pos;
    auto m = ReadDigits(s, pos, 1, 2);
    if (!m || pos >= s.size() || s[pos] != '-') return std::nullopt;
    ++pos;
    auto d = ReadDigits(s, pos, 1, 2);
    if (!d || pos != s.size()) return std::nullopt;
    CalendarDate date{*y, *m, *d};
    if (!IsValidDate(date)) return std::nullopt;
    return date;
}

std::string FormatDateText(const CalendarDate& d) {
    return Format("%4d-%02d-%02d", d.year, d.month, d.day);
}

CalendarDate ClampDate(const CalendarDate& d, const CalendarDate& lo, const CalendarDate& hi) {
    // Uses the defaulted comparison, which orders by year, then month, then day, as the members
    // are declared.
    if (d < lo) return lo;
    if (d > hi) return hi;
    return d;
}

// ---- Integers ----

std::optional<long long> ParseIntegerText(std::string_view text) {
    // No stripping happens here, so blanks around the number make it fail; ResolveNumberText
    // strips first.
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos >= text.size()) return std::nullopt;
    long long value = 0;
    for (; pos < text.size(); ++pos) {
        if (!IsDigit(text[pos])) return std::nullopt;
        // Tested before each multiplication, so the value stays within 18 digits and fits a long
        // long.
        if (value > 99999999999999999LL) return std::nullopt;  // 18 digits are plenty
        value = value * 10 + (text[pos] - '0');
    }
    return negative ? -value : value;
}

int DigitCount(long long value) {
    // The minus sign is counted too: -42 gives 3.
    return static_cast<int>(std::to_string(value).size());
}

bool IsAcceptedNumberKey(int keyCode) {
    // No sign keys pass, so a negative value can only be pasted or set, not typed.
    if (keyCode >= '0' && keyCode <= '9') return true;
    switch (keyCode) {
        case WXK_BACK:
        case WXK_DELETE:
        case WXK_LEFT:
        case WXK_RIGHT:
        case WXK_UP:
        case WXK_DOWN:
        case WXK_TAB:
            return true;
        default:
            return false;
    }
}

NumberCommit ResolveNumberText(std::string_view text, int minimum, int maximum, int lastGood) {
    std::string s = StripText(text);
    // Example with limits 1..10 and last good value 5: "" gives {1, false}, " 7 " gives {7,
    // false}, and "12" or "abc" gives {5, true}.
    if (s.empty()) return {minimum, false};
    auto v = ParseIntegerText(s);
    if (!v || *v < minimum || *v > maximum) return {lastGood, true};
    return {static_cast<int>(*v), false};
}

// ---- Lines ----

std::string StripText(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

std::vector<std::string> SplitTextLines(std::string_view text, bool keepEmpty, std::optional<char> comment,
                                        bool strip) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= means a text ending in a line feed yields a final empty piece, and empty text yields
    // one empty line. Both are dropped unless keepEmpty.
    while (start <= text.size()) {
        size_t lf = text.find('\n', start);
        std::string_view part = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        std::string line = strip ? StripText(part) : std::string(part);
        // The comment test sees the stripped line when strip is set, so an indented comment line
        // is dropped too.
        bool drop = (line.empty() && !keepEmpty) || (comment && !line.empty() && line.front() == *comment);
        if (!drop) lines.push_back(std::move(line));
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return lines;
}

size_t Utf8Length(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace glx
