/*
 * Checks and normalises what a user enters before it reaches a device, and converts device setting
 * values between text and flags. IsLogInNeeded looks each item up in the login table for the given
 * action. The address check splits four dotted groups and an optional port by hand, then rebuilds
 * the address from the parsed numbers. The e-mail checks test the shape, the characters and the
 * length. CheckBitValue and CombineBitsValue turn decimal text into four bit flags and back, using
 * digit arithmetic so no integer can overflow.
 */
#include "DeviceAccess.h"

#include <cstdio>

#include "DeviceConst.h"
#include "StrFormat.h"
#include "UtilDebug.h"

namespace glx {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view Strip(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Length in bytes of the UTF-8 character starting at s[i]; a byte that does not start a
// well-formed character counts as one character of its own.
size_t CharLength(std::string_view s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte sets the expected length: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4; a
    // continuation byte (0x80 to 0xBF) seen as a lead gives 1.
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    // A sequence cut off by the end of the text counts as one byte, so the caller never reads past
    // the end.
    if (i + len > s.size()) return 1;
    for (size_t k = 1; k < len; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    }
    return len;
}

// The first `count` characters of a UTF-8 text, never cutting a character in two.
std::string FirstChars(std::string_view s, size_t count) {
    size_t i = 0;
    // The loop also stops at the end of the text, so asking for 25 characters of "ab" gives "ab".
    for (size_t n = 0; n < count && i < s.size(); ++n) i += CharLength(s, i);
    return std::string(s.substr(0, i));
}

// Decimal digits without leading zeros ("000" is "0").
std::string_view NoLeadingZeros(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return digits;
}

// Value of a decimal text that is known to have at most a few digits after NoLeadingZeros.
long SmallNumber(std::string_view digits) {
    // The callers keep this to at most five digits, so the value cannot overflow a long.
    long v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return v;
}

}  // namespace

bool DeviceAccess::IsLogInNeeded(const std::vector<std::string>& items, std::string_view action) {
    const bool download = action == DeviceConst::ACTION_DOWNLOAD;
    // Any action other than download or upload needs a login whatever the items are, even with no
    // items.
    if (!download && action != DeviceConst::ACTION_UPLOAD) return true;
    bool needed = false;
    for (const std::string& item : items) {
        bool known = false;
        for (const DeviceConst::LoginNeed& row : DeviceConst::NEED_LOGIN_MAP) {
            if (row.item != item) continue;
            known = true;
            // One item whose row needs a login makes the whole set need it; an unknown item is
            // only logged and never adds a need.
            needed = needed || (download ? row.download : row.upload);
        }
        if (!known) GLX_WRN("Invalid item name: %s.", UtilDebug::EscapeControl(item));
    }
    return needed;
}

std::pair<std::optional<std::string>, ErrorInfo> DeviceAccess::IsAddressFormatValid(std::string_view address,
                                                                                    bool portAllowed) {
    // Stripping first makes an all-blank text report empty_ip_address rather than a format error.
    const std::string_view stripped = Strip(address);
    if (stripped.empty()) return {std::nullopt, WordRef("empty_ip_address")};
    std::string text;
    text.reserve(stripped.size());
    for (char c : stripped) {
        if (!IsSpace(c)) text += c;
    }
    // The error quotes at most MAX_ADDRESS_TEXT_LENGTH characters of the blank-free text, cut at a
    // character boundary.
    auto fail = [&](const char* id) {
        return std::make_pair(std::optional<std::string>(),
                              ErrorInfo(WordRef(id, {FirstChars(text, DeviceConst::MAX_ADDRESS_TEXT_LENGTH)})));
    };

    // Four groups of one to three digits separated by dots, then optionally ":" and digits.
    std::string_view rest = text;
    std::string_view groups[4];
    for (int g = 0; g < 4; ++g) {
        size_t n = 0;
        while (n < rest.size() && IsDigit(rest[n])) ++n;
        // A group of four digits, as in "1234.1.1.1", is a format error before any value is
        // checked.
        if (n == 0 || n > 3) return fail("invalid_ip_format");
        groups[g] = rest.substr(0, n);
        rest.remove_prefix(n);
        if (g < 3) {
            if (rest.empty() || rest.front() != '.') return fail("invalid_ip_format");
            rest.remove_prefix(1);
        }
    }
    std::optional<std::string_view> port;
    if (!rest.empty()) {
        // Any other text after the fourth group fails here, for example the ".5" left over from
        // "1.2.3.4.5".
        if (rest.front() != ':') return fail("invalid_ip_format");
        rest.remove_prefix(1);
        if (rest.empty()) return fail("invalid_ip_format");
        for (char c : rest) {
            if (!IsDigit(c)) return fail("invalid_ip_format");
        }
        port = NoLeadingZeros(rest);
    }

    std::string normalised;
    for (int g = 0; g < 4; ++g) {
        if (SmallNumber(groups[g]) > 255) return fail("invalid_ip_value");
        if (g > 0) normalised += '.';
        normalised += NoLeadingZeros(groups[g]);
    }
    if (port) {
        // This error quotes the full blank-free text, not shortened, and is reached only after
        // every group value is valid.
        if (!portAllowed) return {std::nullopt, WordRef("port_number_not_allowed", {text})};
        // The size test runs first, so SmallNumber never sees more than five digits; "000065535"
        // passes because its zeros were already removed, while "70000" fails.
        if (port->size() > 5 || SmallNumber(*port) > DeviceConst::MAX_PORT_NUMBER) return fail("invalid_ip_format");
        normalised += ':';
        normalised += *port;
    }
    return {std::move(normalised), std::nullopt};
}

ErrorInfo DeviceAccess::IsEmailFormatValid(std::string_view address) {
    // The error texts quote the input as entered, before stripping.
    const std::string entered(address);
    const std::string_view text = Strip(address);
    // An empty or all-blank address is reported as an internal error, not a format error.
    if (text.empty()) return WordRef(INTERNAL_ERROR);

    // Some text, "@", some text; neither part crosses a line break.
    bool shaped = text.find('\n') == std::string_view::npos;
    if (shaped) {
        // The search starts at index 1, so at least one character must come before the "@" and one
        // after it.
        const size_t at = text.find('@', 1);
        shaped = at != std::string_view::npos && at + 1 < text.size();
    }
    if (!shaped) return WordRef("invalid_email_format", {entered});

    // The position counts characters from 1, so in "aé@b" the "é" is at position 2, though it
    // takes two bytes.
    size_t position = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t len = CharLength(text, i);
        ++position;
        const char c = text[i];
        // Only ASCII from space to tilde, CR and LF pass, so a tab or any multi-byte character
        // stops the check.
        const bool printable = len == 1 && ((c >= ' ' && c <= '~') || c == '\r' || c == '\n');
        if (!printable) {
            // A lone high byte is shown as "\xNN"; a whole multi-byte character or a control
            // character is shown as it is.
            std::string shown = len == 1 && static_cast<unsigned char>(c) >= 0x80
                                    ? Format("\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)))
                                    : std::string(text.substr(i, len));
            return WordRef("non_ascii_in_email", {entered, std::to_string(position), shown});
        }
        i += len;
    }
    // Every character that reaches this line is one byte, so the byte size equals the character
    // count.
    if (text.size() > DeviceConst::MAX_EMAIL_LENGTH)
        return WordRef("too_long_email", {entered, std::to_string(DeviceConst::MAX_EMAIL_LENGTH)});
    return std::nullopt;
}

bool DeviceAccess::IsEmailValidCharacter(std::string_view text) {
    static constexpr std::string_view SPECIAL = "!#$%&'*+-/=?^_`{|}~.@";
    auto reject = [&](const char* why, size_t at) {
        // The address itself stays out of the log, as in logged device replies.
        GLX_WRN("Invalid email address: %s at position %d.", why, at + 1);
        return false;
    };
    size_t atCount = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool plain = IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!plain && SPECIAL.find(c) == std::string_view::npos) return reject("character not allowed", i);
        const bool first = i == 0;
        const bool last = i + 1 == text.size();
        if (c == '.') {
            if (first || last) return reject("\".\" at the start or end", i);
            // This index is in range because the start-of-text case returned just above.
            if (text[i - 1] == '@') return reject("\".\" after \"@\"", i);
            // This index is in range because the end-of-text case returned just above.
            if (text[i + 1] == '.' || text[i + 1] == '@') return reject("\".\" before \".\" or \"@\"", i);
        } else if (c == '@') {
            if (++atCount > 1) return reject("more than one \"@\"", i);
            if (first || last) return reject("\"@\" at the start or end", i);
        }
    }
    return true;
}

std::string DeviceAccess::MaskEmail(std::string_view text) {
    return UtilDebug::MaskEmail(text, text.size());
}

std::string DeviceAccess::GetDurationTime(Clock::time_point start, Clock::time_point end) {
    double seconds = std::chrono::duration<double>(end - start).count();
    // An end before the start is reported as "0.00".
    if (seconds < 0) seconds = 0;
    char buf[64];
    // For example, 1.234 seconds gives "1.23".
    std::snprintf(buf, sizeof buf, "%.2f", seconds);
    return buf;
}

std::vector<bool> DeviceAccess::CheckBitValue(const std::optional<std::string>& value) {
    // The result always holds four flags, including on every early return.
    std::vector<bool> flags(4, false);
    if (!value) return flags;
    std::string_view text = Strip(*value);
    if (text.empty()) return flags;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A bare "+" or "-" is not a number.
    if (text.empty()) {
        GLX_WRN("Not a number for bit flags: \"%s\".", UtilDebug::EscapeControl(*value));
        return flags;
    }
    // Only the lowest four bits count, so the value is needed modulo 16 only: any length of
    // digits works, and a negative value has the bits of its two's complement.
    unsigned low = 0;
    for (char c : text) {
        if (!IsDigit(c)) {
            GLX_WRN("Not a number for bit flags: \"%s\".", UtilDebug::EscapeControl(*value));
            return flags;
        }
        // For example, "37" gives (3*10+7) % 16 = 5, so the flags are {true, false, true, false}.
        low = (low * 10 + static_cast<unsigned>(c - '0')) % 16;
    }
    // For example, "-1" gives 15, so all four flags are true; "-16" gives (16-0) % 16 = 0.
    if (negative) low = (16 - low) % 16;
    for (unsigned i = 0; i < 4; ++i) flags[i] = (low >> i) & 1U;
    return flags;
}

std::string DeviceAccess::CombineBitsValue(const std::vector<bool>& flags) {
    // Decimal digits, lowest first, doubled once per flag from the highest bit down.
    std::vector<int> digits{0};
    // For example, {true, false, true} runs from the highest flag down: [1], then [2], then 2*2+1
    // = 5, giving "5".
    for (size_t i = flags.size(); i-- > 0;) {
        int carry = flags[i] ? 1 : 0;
        for (int& d : digits) {
            const int v = d * 2 + carry;
            d = v % 10;
            carry = v / 10;
        }
        // A carry left over after the top digit starts a new top digit.
        if (carry) digits.push_back(carry);
    }
    std::string out;
    // The digits are stored lowest first, so they are written out in reverse.
    for (size_t i = digits.size(); i-- > 0;) out += static_cast<char>('0' + digits[i]);
    return out;
}

}  // namespace glx
