// Error infos: how a failing operation tells its caller what to show.
//
// An error info is a wording id of the popup-message set, optionally with format arguments;
// an empty optional means success. Plain error texts go to the log only.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glx {

struct WordRef {
    std::string id;
    std::vector<std::string> args;

    WordRef() = default;
    WordRef(std::string i) : id(std::move(i)) {}
    WordRef(const char* i) : id(i) {}
    WordRef(std::string i, std::vector<std::string> a) : id(std::move(i)), args(std::move(a)) {}
    bool operator==(const WordRef&) const = default;
};

using ErrorInfo = std::optional<WordRef>;

// Wording ids of the popup-message set that the runtime and helpers use directly.
// Internal result markers, never shown to the user.
inline constexpr const char* GENERAL_FAILURE = "________general_failure_";
inline constexpr const char* INVALID_CONFIG_FAILURE = "________invalid_config_failure_";
inline constexpr const char* INTERNAL_ERROR = "internal_error";

// The board's failure value of an API result (defined with the board's typed names). A provider
// that raised reports internal_error: the empty error info would tell the caller that the
// operation (a save, an upload) succeeded.
template <typename R>
struct ApiFailureResult;
template <>
struct ApiFailureResult<ErrorInfo> {
    static ErrorInfo Value() { return WordRef(INTERNAL_ERROR); }
};

}  // namespace glx
