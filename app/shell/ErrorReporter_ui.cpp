/*
 * Shows errors, warnings, messages, confirmations and text questions in dialogs whose texts come
 * from the popup-message wording set. Each public entry point first checks the thread; off the GUI
 * thread it reruns itself there through CallAndWait and returns that result. A missing text id
 * throws. Each entry point catches the throw, logs it and falls back to an internal-error report,
 * while an Error that fails is shown with fixed texts and goes no further. SafeRun wraps GUI
 * actions the same way and reports against the main window.
 */
#include "ErrorReporter_ui.h"

#include <wx/defs.h>
#include <wx/window.h>

#include <stdexcept>

#include "Board.h"
#include "ErrorReport.h"
#include "GuiThread_ui.h"
#include "ShellDialogs_ui.h"
#include "WordingConst.h"

namespace glx {

namespace {

// Indexed by static_cast<int>(kind), so kind must be 0 to 2, and entry i names the Kind whose
// value is i.
const char* KindName(int kind) {
    static const char* names[] = {"error", "warning", "message"};
    return names[kind];
}

const char* ArgsTitle(int kind) {
    static const char* titles[] = {"Args for report error.", "Args for report warning.", "Args for report message."};
    return titles[kind];
}

void DumpArgs(const std::vector<std::string>& args, const char* title) {
    if (args.empty()) return;
    UtilDebug::Dump(nlohmann::json(args), {}, title);
}

// Throws instead of returning an empty text, so a missing id lands in the caller's catch and its
// internal-error fallback.
std::string LookupOrThrow(const WordingTable& table, const std::string& id) {
    auto it = table.find(id);
    if (it == table.end()) throw std::runtime_error(Format("No wording text for id \"%s\".", id));
    return it->second;
}

// ErrorInfoText fills why when it fails, and that reason becomes the exception's message.
std::string TextOrThrow(const WordingTable& table, const WordRef& ref) {
    std::string why;
    auto text = ErrorInfoText(table, ref, &why);
    if (!text) throw std::runtime_error(why);
    return *text;
}

}  // namespace

std::string FeedbackCallerName(wxWindow* parent) {
    // A null parent stands for the main window. A chip gives its chip id, and any other window
    // gives its wx class name.
    if (!parent) return "main window";
    if (auto* chip = dynamic_cast<mixinChip*>(parent)) return chip->GetChipId();
    return parent->GetClassInfo() ? wxString(parent->GetClassInfo()->GetClassName()).utf8_string() : "window";
}

ErrorReporter::ErrorReporter(wxWindow* mainWindow, SetResFn getSetRes)
    : m_main(mainWindow), m_getSetRes(std::move(getSetRes)) {}

wxWindow* ErrorReporter::ParentOr(wxWindow* parent) const {
    return parent ? parent : m_main;
}

void ErrorReporter::ReportError(wxWindow* parent, const ErrorInfo& info) {
    Report(Kind::Error, parent, info, FeedbackIds::NORMAL_ERROR_TITLE, 0);
}

void ErrorReporter::ReportWarning(wxWindow* parent, const ErrorInfo& info) {
    Report(Kind::Warning, parent, info, FeedbackIds::WARNING_TITLE, 0);
}

int ErrorReporter::ReportMessage(wxWindow* parent, const ErrorInfo& info, const std::string& titleId, long style) {
    return Report(Kind::Message, parent, info, titleId, style);
}

int ErrorReporter::Report(Kind kind, wxWindow* parent, const ErrorInfo& info, const std::string& titleId, long style) {
    if (!GuiThread::IsGuiThread()) {
        // Reruns the same call on the GUI thread and waits for its result, with the arguments
        // copied into the lambda.
        return GuiThread::CallAndWait<int>([=, this] { return Report(kind, parent, info, titleId, style); }, 0);
    }
    UtilDebug::DBG(Format("Called by %s.", FeedbackCallerName(parent)));
    const int k = static_cast<int>(kind);
    // An empty ErrorInfo means success: nothing is shown and 0 is returned.
    if (!info) {
        UtilDebug::DBG(Format("Nothing to report as %s.", KindName(k)));
        return 0;
    }
    const WordRef& ref = *info;
    UtilDebug::DBG(Format("Request reporting %s with ID: %s.", KindName(k), ref.id));
    try {
        auto [table, err] = m_getSetRes(WordingConst::MSG_POPUP, std::nullopt);
        if (!table) {
            // When the popup texts themselves are missing, an Error shows the raw id under a fixed
            // title, since another lookup would fail the same way. Other kinds become an Error
            // report of that id, which ends in the same dialog.
            WordRef shown = err ? *err : WordRef(FeedbackIds::INTERNAL_ERROR);
            UtilDebug::ERR(Format("Popup-message texts unavailable (%s) for \"%s\".", shown.id, ref.id));
            if (kind == Kind::Error)
                ShellDialogs::Error(ParentOr(parent), shown.id, DEFAULT_ERROR_TITLE);
            else
                ReportError(parent, shown);
            return 0;
        }
        DumpArgs(ref.args, ArgsTitle(k));
        std::string text = TextOrThrow(*table, ref);
        std::string title = LookupOrThrow(*table, titleId);
        // Error and Warning return wxOK whatever the dialog did. Message returns the dialog's
        // result, with style 0 taken as wxOK.
        switch (kind) {
            case Kind::Error:
                ShellDialogs::Error(ParentOr(parent), text, title);
                return wxOK;
            case Kind::Warning:
                ShellDialogs::Warning(ParentOr(parent), text, title);
                return wxOK;
            case Kind::Message:
                return ShellDialogs::Message(ParentOr(parent), text, title, style ? style : wxOK);
        }
    } catch (...) {
        UtilDebug::ERR(Format("Failed in reporting %s \"%s\": %s", KindName(k), ref.id, UtilDebug::GetExceptionMsg()));
        UtilDebug::PrintTracebackInfo();
        // Same split as above: a failed Error is shown with fixed texts, and any other kind is
        // reported once more as an internal-error Error.
        if (kind == Kind::Error)
            ShellDialogs::Error(ParentOr(parent), INTERNAL_ERROR_TEXT, DEFAULT_ERROR_TITLE);
        else
            ReportError(parent, WordRef(FeedbackIds::INTERNAL_ERROR));
    }
    return 0;
}

std::optional<bool> ErrorReporter::DoConfirm(wxWindow* parent, const WordRef& message) {
    if (!GuiThread::IsGuiThread()) {
        return GuiThread::CallAndWait<std::optional<bool>>([=, this] { return DoConfirm(parent, message); },
                                                           std::nullopt);
    }
    UtilDebug::DBG(Format("Called by %s.", FeedbackCallerName(parent)));
    try {
        auto [table, err] = m_getSetRes(WordingConst::MSG_POPUP, std::nullopt);
        // Unlike Report, no dialog is shown when the texts are missing; nullopt tells the caller
        // there was no answer.
        if (!table) {
            UtilDebug::ERR(Format("Popup-message texts unavailable for confirming \"%s\".", message.id));
            return std::nullopt;
        }
        DumpArgs(message.args, "Args for confirm.");
        std::string text = TextOrThrow(*table, message);
        UtilDebug::DBG(Format("message=%s.", text));
        return ShellDialogs::Confirm(ParentOr(parent), text, LookupOrThrow(*table, FeedbackIds::CONFIRM_TITLE));
    } catch (...) {
        UtilDebug::ERR(Format("Failed in confirming \"%s\": %s", message.id, UtilDebug::GetExceptionMsg()));
        UtilDebug::PrintTracebackInfo();
        ReportError(parent, WordRef(FeedbackIds::INTERNAL_ERROR));
        // After a failed lookup the answer is false, not nullopt, and an internal error is
        // reported.
        return false;
    }
}

std::optional<std::string> ErrorReporter::DoConsult(wxWindow* parent, const std::string& titleId,
                                                    const std::string& messageId, const std::string& initial) {
    if (!GuiThread::IsGuiThread()) {
        return GuiThread::CallAndWait<std::optional<std::string>>(
            [=, this] { return DoConsult(parent, titleId, messageId, initial); }, std::nullopt);
    }
    UtilDebug::DBG(Format("Called by %s.", FeedbackCallerName(parent)));
    try {
        auto [table, err] = m_getSetRes(WordingConst::MSG_POPUP, std::nullopt);
        if (!table) {
            UtilDebug::ERR(Format("Popup-message texts unavailable for asking \"%s\".", messageId));
            return std::nullopt;
        }
        // Unlike DoConfirm, the message takes no arguments: it is the plain text under messageId.
        std::string text = LookupOrThrow(*table, messageId);
        UtilDebug::DBG(Format("message: %s.", text));
        return ShellDialogs::Consult(ParentOr(parent), text, LookupOrThrow(*table, titleId), initial);
    } catch (...) {
        UtilDebug::ERR(Format("Failed in asking \"%s\": %s", messageId, UtilDebug::GetExceptionMsg()));
        ReportError(parent, WordRef(FeedbackIds::INTERNAL_ERROR));
        return std::nullopt;
    }
}

// Returns false when fn threw, after logging with a traceback and reporting an internal error
// against the main window; otherwise returns true.
bool ErrorReporter::SafeRun(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (...) {
        UtilDebug::ERR("Exception in a GUI action: " + UtilDebug::GetExceptionMsg());
        UtilDebug::PrintTracebackInfo();
        ReportError(m_main, WordRef(FeedbackIds::INTERNAL_ERROR));
        return false;
    }
}

}  // namespace glx
