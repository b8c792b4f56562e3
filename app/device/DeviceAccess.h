// The small rules the transfer code applies before and around every device exchange: when a
// device login is needed, the address and e-mail validators, the masking of e-mail addresses
// in logged device replies, operation durations and the bit sets of device settings.
//
// Addresses are validated by hand and handed back normalised (decimal numbers without leading
// zeros): URL parsers and resolvers read "010" as octal, which would reach another printer.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ErrorInfo.h"

namespace glx {

class DeviceAccess {
public:
    using Clock = std::chrono::steady_clock;

    // Whether the items need a device user name for the action; actions outside the login
    // table ("install", "uninstall", "install_from_pc") always do.
    static bool IsLogInNeeded(const std::vector<std::string>& items, std::string_view action);

    // (normalised address, null) or (null, error info). Four decimal numbers 0 to 255, blanks
    // anywhere ignored, optionally ":" and a port when `portAllowed`.
    static std::pair<std::optional<std::string>, ErrorInfo> IsAddressFormatValid(std::string_view address,
                                                                                 bool portAllowed = true);
    // Null when the text is an e-mail address the device accepts, else the error info.
    static ErrorInfo IsEmailFormatValid(std::string_view address);
    // Whether the text holds only characters an e-mail address may hold, in a valid order.
    static bool IsEmailValidCharacter(std::string_view text);
    // The text with every double-quoted e-mail address replaced by "***".
    static std::string MaskEmail(std::string_view text);

    // Seconds from start to end with two decimals; both from the monotonic clock, so a clock
    // change during the operation cannot bend the figure.
    static std::string GetDurationTime(Clock::time_point start, Clock::time_point end);

    // Four flags, bit 0 first, of a decimal text; empty, null or not a number gives four false.
    static std::vector<bool> CheckBitValue(const std::optional<std::string>& value);
    // Decimal text of the flags as bits, bit 0 first ("0" for none).
    static std::string CombineBitsValue(const std::vector<bool>& flags);
};

}  // namespace glx
