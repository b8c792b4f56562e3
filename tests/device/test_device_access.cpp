/*
 * Checks DeviceAccess's static helpers against tables of inputs and expected results: address
 * validation and normalisation, email shape and character checks, masking of quoted addresses, the
 * login-need table, bit-flag conversion and duration formatting. Most tests loop over a case
 * vector under SCOPED_TRACE so that a failing row names its input. They compare whole ErrorInfo
 * values, so both the word key and every quoted argument must match. The email-character and login
 * tests also read log output through LogCapture, checking both what is written and what is kept
 * out.
 */
#include <gtest/gtest.h>

#include <thread>

#include "DeviceAccess.h"
#include "LogCapture.h"

using namespace glx;
using glx::test::LogCapture;

namespace {

// One row of the address table. portAllowed is passed as IsAddressFormatValid's second argument.
// normalised is set only on success and error only on failure, matching the two halves of the
// returned pair.
struct AddressCase {
    std::string text;
    bool portAllowed;
    std::optional<std::string> normalised;
    ErrorInfo error;
};

}  // namespace

TEST(DeviceAccess, AddressesAreValidatedAndNormalised) {
    // The 29 characters are 11 for the address, 2 for "x-" and 16 letters. With the "q" the input
    // is 30 characters, so its expected quote is the first 25.
    const std::string long30 = "192.168.0.1x-abcdefghijklmnop";  // 29 + the trailing "q" below
    const std::vector<AddressCase> cases = {
        {"192.168.0.10", false, "192.168.0.10", std::nullopt},
        // Leading zeros would be read as octal by URL parsers: the device at .8 is another one.
        {"192.168.000.010", false, "192.168.0.10", std::nullopt},
        {"000.000.000.000", false, "0.0.0.0", std::nullopt},
        {"  192 .168. 0.1\t ", false, "192.168.0.1", std::nullopt},
        {"255.255.255.255", false, "255.255.255.255", std::nullopt},
        {"192.168.0.1:80", true, "192.168.0.1:80", std::nullopt},
        {"192.168.0.1 : 0080", true, "192.168.0.1:80", std::nullopt},
        {"192.168.0.1:80", false, std::nullopt, WordRef("port_number_not_allowed", {"192.168.0.1:80"})},
        {"", false, std::nullopt, WordRef("empty_ip_address")},
        {" \t\r\n", true, std::nullopt, WordRef("empty_ip_address")},
        {"192.168.0.256", false, std::nullopt, WordRef("invalid_ip_value", {"192.168.0.256"})},
        {"999.1.1.1", false, std::nullopt, WordRef("invalid_ip_value", {"999.1.1.1"})},
        {"192.168.0.0001", false, std::nullopt, WordRef("invalid_ip_format", {"192.168.0.0001"})},
        {"192.168.0", false, std::nullopt, WordRef("invalid_ip_format", {"192.168.0"})},
        {"192.168.0.1.", false, std::nullopt, WordRef("invalid_ip_format", {"192.168.0.1."})},
        {"192.168..1", false, std::nullopt, WordRef("invalid_ip_format", {"192.168..1"})},
        {"192.168.0.1:", true, std::nullopt, WordRef("invalid_ip_format", {"192.168.0.1:"})},
        {"192.168.0.1:65536", true, std::nullopt, WordRef("invalid_ip_format", {"192.168.0.1:65536"})},
        {"192.168.0.1:-1", true, std::nullopt, WordRef("invalid_ip_format", {"192.168.0.1:-1"})},
        {"printer.local", false, std::nullopt, WordRef("invalid_ip_format", {"printer.local"})},
        {"0x7f.0.0.1", false, std::nullopt, WordRef("invalid_ip_format", {"0x7f.0.0.1"})},
        {"127.1", false, std::nullopt, WordRef("invalid_ip_format", {"127.1"})},
        {"+1.2.3.4", false, std::nullopt, WordRef("invalid_ip_format", {"+1.2.3.4"})},
        {"::1", false, std::nullopt, WordRef("invalid_ip_format", {"::1"})},
        {"fe80::1%eth0", false, std::nullopt, WordRef("invalid_ip_format", {"fe80::1%eth0"})},
        {"[::ffff:192.168.0.1]", false, std::nullopt, WordRef("invalid_ip_format", {"[::ffff:192.168.0.1]"})},
        {"192.168.0.1\x01", false, std::nullopt, WordRef("invalid_ip_format", {"192.168.0.1\x01"})},
        {std::string("192.168.0.1\0", 12), false, std::nullopt,
         WordRef("invalid_ip_format", {std::string("192.168.0.1\0", 12)})},
        // Digits of other scripts are no digits here.
        {"\xd9\xa1.1.1.1", false, std::nullopt, WordRef("invalid_ip_format", {"\xd9\xa1.1.1.1"})},
        // A long text is quoted with its first 25 characters, never cutting a character in two.
        {long30 + "q", false, std::nullopt, WordRef("invalid_ip_format", {long30.substr(0, 25)})},
        {"1.2.3.4x\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         false, std::nullopt,
         WordRef("invalid_ip_format",
                 {"1.2.3.4x\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                  "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"})},
    };
    // Both halves of the result are compared, so a success must carry no error and a failure no
    // normalised text.
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.text);
        auto [normalised, error] = DeviceAccess::IsAddressFormatValid(c.text, c.portAllowed);
        EXPECT_EQ(normalised, c.normalised);
        EXPECT_EQ(error, c.error);
    }
}

// Both spellings of the same address must yield one identical string, so the normalised text can
// be compared directly to tell whether two entries are one device.
TEST(DeviceAccess, TheSameDeviceTypedTwoWaysNormalisesToOneText) {
    auto a = DeviceAccess::IsAddressFormatValid("192.168.000.010", false).first;
    auto b = DeviceAccess::IsAddressFormatValid("192.168.0.10", false).first;
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
}

TEST(DeviceAccess, HugeAddressInputIsRefusedQuickly) {
    const std::string digits(4 << 20, '1');
    auto t0 = std::chrono::steady_clock::now();
    auto [normalised, error] = DeviceAccess::IsAddressFormatValid(digits + ".1.1.1", false);
    EXPECT_FALSE(normalised);
    EXPECT_EQ(error, WordRef("invalid_ip_format", {digits.substr(0, 25)}));
    auto [n2, e2] = DeviceAccess::IsAddressFormatValid("1.1.1.1:" + digits, true);
    EXPECT_EQ(e2, WordRef("invalid_ip_format", {"1.1.1.1:" + digits.substr(0, 17)}));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

// Empty or blank input is INTERNAL_ERROR rather than a format error. The shape check needs text on
// both sides of an "@". Surrounding blanks are otherwise accepted, but the error quotes the input
// untrimmed. A newline fails the shape check while a CR passes, and a control or non-ASCII
// character gets non_ascii_in_email. Past 128 characters the address is too_long_email, with the
// limit passed as the second argument.
TEST(DeviceAccess, EmailFormatChecksRunInTheirOrder) {
    // 120 'a's plus the 9 characters of "@abc.defg" make 129, one past the limit. The 119-'a' row
    // sits exactly at 128.
    const std::string long129 = std::string(120, 'a') + "@abc.defg";  // 129 characters
    struct Case {
        std::string text;
        ErrorInfo error;
    };
    // In the non_ascii rows the position is 1-based and counts characters, not bytes. A leading
    // multibyte character is position 1 and is quoted whole. A lone byte that forms no character,
    // as in "ab\xff@a", is quoted as the escaped text \xff at position 3. When several characters
    // offend, only the first is reported.
    const std::vector<Case> cases = {
        {"dealer@example.com", std::nullopt},
        {"  dealer@example.com  ", std::nullopt},
        {"a@b", std::nullopt},
        {"a@@", std::nullopt},  // the shape only; the character check is IsEmailValidCharacter's
        {"", WordRef(INTERNAL_ERROR)},
        {" \t ", WordRef(INTERNAL_ERROR)},
        {"dealer", WordRef("invalid_email_format", {"dealer"})},
        {"@example.com", WordRef("invalid_email_format", {"@example.com"})},
        {"dealer@", WordRef("invalid_email_format", {"dealer@"})},
        {" dealer@ ", WordRef("invalid_email_format", {" dealer@ "})},  // quoted as entered
        {"dea\nler@example.com", WordRef("invalid_email_format", {"dea\nler@example.com"})},
        {"dea\rler@example.com", std::nullopt},  // CR passes the character check
        {"d\x01@example.com", WordRef("non_ascii_in_email", {"d\x01@example.com", "2", "\x01"})},
        {"d\x7f@example.com", WordRef("non_ascii_in_email", {"d\x7f@example.com", "2", "\x7f"})},
        {"d\xc3\xa9@example.com", WordRef("non_ascii_in_email", {"d\xc3\xa9@example.com", "2", "\xc3\xa9"})},
        {"\xc3\xa9\xc3\xa9x\xff@a", WordRef("non_ascii_in_email", {"\xc3\xa9\xc3\xa9x\xff@a", "1", "\xc3\xa9"})},
        {"ab\xff@a", WordRef("non_ascii_in_email", {"ab\xff@a", "3", "\\xff"})},
        {std::string(119, 'a') + "@abc.defg", std::nullopt},  // 128 characters
        {long129, WordRef("too_long_email", {long129, "128"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DeviceAccess::IsEmailFormatValid(c.text), c.error);
    }
}

// Text without any "@", such as the empty and "dealer" rows, passes. A dot at either end of the
// local part or the domain fails, as do consecutive dots, a second "@", an empty side, blanks,
// tabs, quotes, parentheses, non-ASCII bytes and an embedded NUL. Specials such as ! # $ % ' * +
// and the backtick are accepted.
TEST(DeviceAccess, EmailCharactersAndTheirOrder) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"dealer", true},
        {"first.last@mail.example.com", true},
        {"a!#$%&'*+-/=?^_`{|}~@b", true},
        {"a..b@example.com", false},
        {".a@example.com", false},
        {"a@example.com.", false},
        {"a.@example.com", false},
        {"a@.example.com", false},
        {"a@b@c", false},
        {"@example.com", false},
        {"a@", false},
        {"a b@example.com", false},
        {"a\t@example.com", false},
        {"a\"b@example.com", false},
        {"a(b)@example.com", false},
        {"\xc3\xa9@example.com", false},
        {std::string("a\0b@c", 5), false},
    };
    // One capture spans every case. The two checks below show that a rejection logs the offending
    // characters and their position, but never the address itself.
    LogCapture log;
    for (const auto& [text, valid] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DeviceAccess::IsEmailValidCharacter(text), valid);
    }
    EXPECT_TRUE(log.Has("Invalid email address: \".\" before \".\" or \"@\" at position 2."));  // the first violation
    EXPECT_FALSE(log.Has("example.com"));
}

// A double-quoted string containing "@" is replaced whole by "***" and keeps its quotes. A quoted
// string with a ":" before its "@" is left alone, as are an unquoted address and empty input.
TEST(DeviceAccess, MaskEmailHidesQuotedAddressesOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"to": "dealer@example.com", "n": 1})", R"({"to": "***", "n": 1})"},
        {R"(["a@b", "c@d"])", R"(["***", "***"])"},
        {R"({"url": "http://u:p@host"})", R"({"url": "http://u:p@host"})"},  // ":" before "@"
        {R"(dealer@example.com)", R"(dealer@example.com)"},                  // not quoted
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(DeviceAccess::MaskEmail(in), out);
    }
    // Whole device replies are masked, not only their first few kilobytes.
    const std::string big = std::string(10000, 'x') + "\"a@b\"";
    // The quoted address sits after 10,000 other characters and must still be found and masked.
    EXPECT_EQ(DeviceAccess::MaskEmail(big), std::string(10000, 'x') + "\"***\"");
}

// Login is needed if any known item or the action requires it. For "upload" and "download" the
// items decide, and "Function Priority Config" needs a login only for upload. install, uninstall
// and install_from_pc always need one, even with no items. An unknown item name is logged and
// skipped, so it neither forces nor prevents a login.
TEST(DeviceAccess, LoginNeedFollowsTheTable) {
    struct Case {
        std::vector<std::string> items;
        std::string action;
        bool needed;
    };
    const std::vector<Case> cases = {
        {{"Bulletin Config"}, "upload", false},
        {{"Bulletin Config", "SMTP"}, "upload", true},
        {{"Function Priority Config"}, "download", false},
        {{"Function Priority Config"}, "upload", true},
        {{"MeterPost Config", "DealerInfo Config", "Bulletin Config"}, "download", false},
        {{"Wallpaper and Layout"}, "download", true},
        {{"Auto Email Notification"}, "download", true},
        {{}, "upload", false},
        {{}, "install", true},
        {{"Bulletin Config"}, "uninstall", true},
        {{"Bulletin Config"}, "install_from_pc", true},
        {{"Bulletin Config"}, "Upload", true},  // actions are exact names
        {{"No Such Item", "Bulletin Config"}, "upload", false},
        {{"No Such Item", "SMTP"}, "download", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action + " " + ::testing::PrintToString(c.items));
        EXPECT_EQ(DeviceAccess::IsLogInNeeded(c.items, c.action), c.needed);
    }
    // A fresh capture is made so that the checked line comes from this single call.
    LogCapture log;
    DeviceAccess::IsLogInNeeded({"No Such Item"}, "upload");
    EXPECT_TRUE(log.Has("Invalid item name: No Such Item."));
}

// CheckBitValue parses a decimal integer and returns its four lowest bits, bit 0 first. "5" is
// binary 0101, giving {true,false,true,false}, and "18" is 10010, whose low bits 0010 set only the
// second flag. -6 in two's complement ends in 1010. A number beyond any machine integer still
// yields its low bits, so 2^128 + 1 gives 0001. Blanks around the number and a leading "+" are
// accepted. Null, empty or non-numeric text gives all false.
TEST(DeviceAccess, BitFlagsRoundTrip) {
    const std::vector<std::pair<std::optional<std::string>, std::vector<bool>>> cases = {
        {"5", {true, false, true, false}},
        {"0", {false, false, false, false}},
        {"15", {true, true, true, true}},
        {"16", {false, false, false, false}},  // bits above bit 3 are ignored
        {"18", {false, true, false, false}},
        {" 3 ", {true, true, false, false}},
        {"+2", {false, true, false, false}},
        {"-1", {true, true, true, true}},  // two's complement
        {"-6", {false, true, false, true}},
        {"340282366920938463463374607431768211457", {true, false, false, false}},  // 2^128 + 1
        {"", {false, false, false, false}},
        {std::nullopt, {false, false, false, false}},
        {"abc", {false, false, false, false}},
        {"5x", {false, false, false, false}},
        {"-", {false, false, false, false}},
    };
    for (const auto& [value, flags] : cases) {
        SCOPED_TRACE(value.value_or("null"));
        EXPECT_EQ(DeviceAccess::CheckBitValue(value), flags);
    }
    // Flag i adds 2^i, so {false,true,false,true} is 2 + 8 = 10. An empty vector gives "0".
    EXPECT_EQ(DeviceAccess::CombineBitsValue({false, true, false, true}), "10");
    EXPECT_EQ(DeviceAccess::CombineBitsValue({}), "0");
    EXPECT_EQ(DeviceAccess::CombineBitsValue({false, false, false, false}), "0");
    EXPECT_EQ(DeviceAccess::CombineBitsValue({true, true, true, true}), "15");
    // Sixty-five flags with only bit 64 set must give 2^64, one past the largest 64-bit unsigned
    // value, so the result is not limited to 64 bits.
    std::vector<bool> bit64(65, false);
    bit64[64] = true;
    EXPECT_EQ(DeviceAccess::CombineBitsValue(bit64), "18446744073709551616");
    // Every four-bit value must come back unchanged through CheckBitValue and then
    // CombineBitsValue.
    for (int v = 0; v < 16; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(DeviceAccess::CombineBitsValue(DeviceAccess::CheckBitValue(std::to_string(v))), std::to_string(v));
    }
}

// GetDurationTime returns the seconds from its first to its second DeviceAccess::Clock point as
// text with two decimals. For example, 1234 ms gives "1.23" and 2.999 ms gives "0.00".
TEST(DeviceAccess, DurationsComeFromTheMonotonicClock) {
    using Clock = DeviceAccess::Clock;
    // A default time_point is the clock's epoch, so each offset below is an exact duration.
    const Clock::time_point t0{};
    EXPECT_EQ(DeviceAccess::GetDurationTime(t0, t0), "0.00");
    EXPECT_EQ(DeviceAccess::GetDurationTime(t0, t0 + std::chrono::milliseconds(1234)), "1.23");
    EXPECT_EQ(DeviceAccess::GetDurationTime(t0, t0 + std::chrono::microseconds(2999)), "0.00");
    // Whole days count: an operation over midnight is not 86399 s short or long.
    EXPECT_EQ(DeviceAccess::GetDurationTime(t0, t0 + std::chrono::hours(25) + std::chrono::milliseconds(500)),
              "90000.50");
    // An end point earlier than the start gives "0.00" rather than a negative value.
    EXPECT_EQ(DeviceAccess::GetDurationTime(t0 + std::chrono::seconds(5), t0), "0.00");
    // Against the real clock the result is bounded only loosely, because a 30 ms sleep can overrun
    // by any amount.
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const double measured = std::stod(DeviceAccess::GetDurationTime(start, Clock::now()));
    EXPECT_GE(measured, 0.03);
    EXPECT_LT(measured, 5.0);
}
