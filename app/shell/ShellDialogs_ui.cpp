/*
 * Routes every shell dialog through an optional answerer, falling back to the UtilWxGUI helpers
 * when none is installed. Each public method packs its arguments into a DialogRequest of its own
 * kind and passes it to Ask. When an answer comes back, it is turned into the method's result and
 * no toolkit dialog is shown. The answerer is process-wide state guarded by a single mutex.
 */
#include "ShellDialogs_ui.h"

#include <wx/msgdlg.h>

#include <mutex>

#include "UtilWxGUI_ui.h"

namespace glx {

namespace {
// Guards only the swap and the copy of g_answerer, never the call to it.
std::mutex g_mutex;
ShellDialogs::Answerer g_answerer;
}  // namespace

void ShellDialogs::SetAnswerer(Answerer answerer) {
    std::lock_guard<std::mutex> lk(g_mutex);
    g_answerer = std::move(answerer);
}

// Copies the answerer under the lock and calls the copy after the lock is released, so an answerer
// may itself call SetAnswerer without deadlocking. Returns null only when no answerer is
// installed.
std::optional<DialogAnswer> ShellDialogs::Ask(const DialogRequest& request) {
    Answerer answerer;
    {
        std::lock_guard<std::mutex> lk(g_mutex);
        answerer = g_answerer;
    }
    if (!answerer) return std::nullopt;
    return answerer(request);
}

void ShellDialogs::Error(wxWindow* parent, const std::string& message, const std::string& title) {
    DialogRequest r{.kind = DialogRequest::Kind::Error, .parent = parent, .title = title, .message = message};
    // Any answer, whatever it holds, counts as handled, so the toolkit box is skipped.
    if (Ask(r)) return;
    UtilWxGUI::ReportError(message, parent, title);
}

void ShellDialogs::Warning(wxWindow* parent, const std::string& message, const std::string& title) {
    DialogRequest r{.kind = DialogRequest::Kind::Warning, .parent = parent, .title = title, .message = message};
    if (Ask(r)) return;
    UtilWxGUI::ReportWarning(message, parent, title);
}

int ShellDialogs::Message(wxWindow* parent, const std::string& message, const std::string& title, long style) {
    DialogRequest r{
        .kind = DialogRequest::Kind::Message, .parent = parent, .title = title, .message = message, .style = style};
    if (auto a = Ask(r)) return a->button;
    return UtilWxGUI::ReportMessage(message, parent, title, style);
}

bool ShellDialogs::Confirm(wxWindow* parent, const std::string& message, const std::string& title) {
    DialogRequest r{.kind = DialogRequest::Kind::Confirm, .parent = parent, .title = title, .message = message};
    // Only wxYES maps to true; wxNO, wxCANCEL or a default answer of 0 all give false.
    if (auto a = Ask(r)) return a->button == wxYES;
    return UtilWxGUI::DoConfirm(message, title, parent);
}

std::optional<std::string> ShellDialogs::Consult(wxWindow* parent, const std::string& message, const std::string& title,
                                                 const std::string& initial, bool password) {
    DialogRequest r{.kind = DialogRequest::Kind::Consult,
                    .parent = parent,
                    .title = title,
                    .message = message,
                    .initial = initial,
                    .password = password};
    // The answer's text is passed through as it is, so a null text reports a cancel the same way
    // the toolkit dialog does.
    if (auto a = Ask(r)) return a->text;
    return UtilWxGUI::DoConsult(message, initial, password, title, parent);
}

std::optional<std::string> ShellDialogs::SaveFile(wxWindow* parent, const std::string& folder, const std::string& title,
                                                  const std::string& defaultName, const std::string& filter,
                                                  bool overwritePrompt) {
    DialogRequest r{.kind = DialogRequest::Kind::SaveFile,
                    .parent = parent,
                    .title = title,
                    .folder = folder,
                    .defaultName = defaultName,
                    .filter = filter,
                    .overwritePrompt = overwritePrompt};
    if (auto a = Ask(r)) return a->text;
    return UtilWxGUI::OpenSingleFile(folder, title, defaultName, filter, true, overwritePrompt, parent);
}

std::optional<std::string> ShellDialogs::OpenFile(wxWindow* parent, const std::string& folder, const std::string& title,
                                                  const std::string& filter) {
    DialogRequest r{
        .kind = DialogRequest::Kind::OpenFile, .parent = parent, .title = title, .folder = folder, .filter = filter};
    if (auto a = Ask(r)) return a->text;
    // Same chooser as SaveFile but in open mode, with no default name and no overwrite prompt.
    return UtilWxGUI::OpenSingleFile(folder, title, "", filter, false, false, parent);
}

}  // namespace glx
