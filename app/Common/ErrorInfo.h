// Error infos: how a failing operation tells its caller what to show (WordRef.h), and the
// markers and failure value the runtime adds to them.
#pragma once

#include "WordRef.h"
#include "WordingNames.h"

namespace glx {

// Wording ids of the popup-message set that the runtime and helpers use directly.
// Internal result markers, never shown to the user.
inline constexpr const char* GENERAL_FAILURE = "________general_failure_";
inline constexpr const char* INVALID_CONFIG_FAILURE = "________invalid_config_failure_";
inline constexpr const char* INTERNAL_ERROR = WordingNameList::MSG_POPUP::internal_error;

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
