// The user-feedback services of the main window: error, warning and message boxes, yes/no
// confirmations, one-line questions and the guarded run of GUI work.
//
// Texts are error infos of the popup-message set in the current language. Reporting never
// raises: a bad id or arguments that do not fit end in the internal-error box. Called from a
// worker thread, each service runs on the GUI thread while the worker waits for the answer;
// at closing, waiting workers get Cancel (null) instead.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ChipNames.h"

class wxWindow;

namespace glx {

class ErrorReporter {
public:
    using SetResFn = std::function<WordSetResult(const std::string&, const std::optional<std::string>&)>;

    // `mainWindow` is the parent when a caller gives none.
    ErrorReporter(wxWindow* mainWindow, SetResFn getSetRes);

    void ReportError(wxWindow* parent, const ErrorInfo& info);
    void ReportWarning(wxWindow* parent, const ErrorInfo& info);
    // `style` 0 means OK only; returns the button pressed (0 when nothing was shown).
    int ReportMessage(wxWindow* parent, const ErrorInfo& info, const std::string& titleId, long style = 0);
    // True for Yes, false for No (and after an error, which is reported); null when the
    // popup-message set cannot be read.
    std::optional<bool> DoConfirm(wxWindow* parent, const WordRef& message);
    // The entered text, or null on Cancel.
    std::optional<std::string> DoConsult(wxWindow* parent, const std::string& titleId, const std::string& messageId,
                                         const std::string& initial);
    // Runs `fn` on the calling thread; an exception is logged with its traceback and reported
    // as internal_error. True when `fn` returned normally.
    bool SafeRun(const std::function<void()>& fn);

private:
    enum class Kind { Error, Warning, Message };
    int Report(Kind kind, wxWindow* parent, const ErrorInfo& info, const std::string& titleId, long style);
    wxWindow* ParentOr(wxWindow* parent) const;

    wxWindow* m_main;
    SetResFn m_getSetRes;
};

// Names the caller of a feedback service in the log: the chip id of the window it gives as
// parent, or its class name.
std::string FeedbackCallerName(wxWindow* parent);

}  // namespace glx
