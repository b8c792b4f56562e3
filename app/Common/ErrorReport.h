// The texts of user feedback, without any window: the failure-code table, strict filling of
// wording texts, the error collector that turns failure codes into the three-part messages
// of the error history, and the result files of the action result window.
//
// The windows that show these texts live in app/shell; everything here is testable without a
// display and safe to call from worker threads.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ChipNames.h"
#include "ErrorInfo.h"
#include "WordingNames.h"

namespace glx {

// Shown when a report itself fails (a constant, not a wording id).
inline constexpr const char* INTERNAL_ERROR_TEXT = "Internal error encountered.";
inline constexpr const char* DEFAULT_ERROR_TITLE = "Error";

// Popup-message ids of the feedback texts.
namespace FeedbackIds {
inline constexpr const char* NORMAL_ERROR_TITLE = WordingNameList::MSG_POPUP::normal_error_title;
inline constexpr const char* WARNING_TITLE = WordingNameList::MSG_POPUP::warning_title;
inline constexpr const char* CONFIRM_TITLE = WordingNameList::MSG_POPUP::confirm_title;
inline constexpr const char* INTERNAL_ERROR = glx::INTERNAL_ERROR;
inline constexpr const char* CLEAR_ERROR_CONFIRM = WordingNameList::MSG_POPUP::clear_error_confirm;
inline constexpr const char* SAVE_FAIL = WordingNameList::MSG_POPUP::save_fail;
inline constexpr const char* DATA_SAVED_TO = WordingNameList::MSG_POPUP::data_saved_to;
inline constexpr const char* OVERWRITE_CONFIRM = WordingNameList::MSG_POPUP::overwrite_confirm;
inline constexpr const char* ERROR_WHAT = WordingNameList::MSG_POPUP::error_what;
inline constexpr const char* ERROR_WHY = WordingNameList::MSG_POPUP::error_why;
inline constexpr const char* ERROR_HOW = WordingNameList::MSG_POPUP::error_how;
}  // namespace FeedbackIds

// Popup-message ids of a failure's Problem, Possible Cause and Suggestion.
struct FailureTexts {
    std::string what;
    std::string why;
    std::optional<std::string> how;
};

// Failure code -> its texts.
extern const std::map<std::string, FailureTexts> FERROR_MAP;
inline constexpr const char* FERROR_CERTIFICATE_CHANGED = "ferror_certificate_changed";
inline constexpr const char* FERROR_CERTIFICATE_STORE_DAMAGED = "ferror_certificate_store_damaged";

const FailureTexts* FindFailure(const std::string& code);

// `text` filled with `args` the way a wording text must be: exactly one argument per
// placeholder and numbers where the text wants numbers. Null when they do not fit. No
// arguments leave the text as it is, placeholders included.
std::optional<std::string> FillWordingStrict(std::string_view text, const std::vector<std::string>& args);

// The text of an error info in `table`: null (and the reason in `why`) when the id is missing
// or the arguments do not fit.
std::optional<std::string> ErrorInfoText(const WordingTable& table, const WordRef& info, std::string* why = nullptr);

// Builds the three-part messages of failure codes. One collector serves every thread: a
// message is built and handed on under the collector's lock, so messages of several threads
// reach the history whole and in the order in which they were handed on.
class ErrorCollector {
public:
    using PostFn = std::function<void(const std::string& message)>;

    // Three lines, each ending in LF ("Problem: ...", "Possible Cause: ...", "Suggestion: ..."),
    // the third left out when the code has no suggestion. A What text that does not fit its
    // names is shown unfilled (and logged). Null for an unknown code. Never throws.
    static std::optional<std::string> BuildMessage(const WordingTable& popup, const std::string& code,
                                                   const std::vector<std::string>& names);

    // Logs, builds and posts under the lock. False for an unknown code (only logged).
    bool Collect(const WordingTable& popup, const std::string& code, const std::vector<std::string>& names,
                 const PostFn& post);

private:
    std::mutex m_mutex;
};

// The block a message adds to the error history: LF, the stamp line with `hhmmss`, LF, the
// message, LF.
std::string MakeHistoryBlock(const std::string& message, const std::string& hhmmss);

// Actions whose results can be exported, with their file names.
extern const std::map<std::string, std::string> UPLOAD_RESULT_MAP;
// The chosen export name with ".txt" appended unless it ends in ".txt" (any case).
std::string EnsureTxtExtension(const std::string& path);
inline constexpr const char* EXPORT_FILE_FILTER = "TXT (*.txt)|*.txt";

}  // namespace glx
