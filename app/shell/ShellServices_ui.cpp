/*
 * Implements the user services by forwarding each request to the main window held in an atomic
 * pointer, which Detach clears. Boxes and questions go through the window's reporter, and status
 * texts go to its status bar. Progress jobs write into the status bar's info field. Each method
 * loads the pointer once and uses that snapshot for the whole call.
 */
#include "ShellServices_ui.h"

#include "StrFormat.h"
#include "UtilDebug.h"
#include "WindowRef_ui.h"
#include "winMain_ui.h"

namespace glx {

// Logs a warning naming the kind of request when no window is attached. Callers then return a
// neutral result: 0, null or nothing at all.
winMain* ShellServices::Main(const char* what) const {
    winMain* main = m_main.load();
    if (!main) UtilDebug::WRN(Format("No main window to show the %s.", what));
    return main;
}

void ShellServices::ReportError(WindowRef parent, const ErrorInfo& info) {
    if (winMain* main = Main("error")) main->GetReporter().ReportError(ToWindow(parent), info);
}

void ShellServices::ReportWarning(WindowRef parent, const ErrorInfo& info) {
    if (winMain* main = Main("warning")) main->GetReporter().ReportWarning(ToWindow(parent), info);
}

int ShellServices::ReportMessage(WindowRef parent, const ErrorInfo& info, const std::string& titleId, long style) {
    winMain* main = Main("message");
    return main ? main->GetReporter().ReportMessage(ToWindow(parent), info, titleId, style) : 0;
}

// Status texts are dropped quietly, without a warning, when the window is gone.
void ShellServices::ReportStatus(const WordRef& status) {
    if (winMain* main = m_main.load()) main->ReportStatus(status);
}

void ShellServices::ReportStatusText(const std::string& text, int field) {
    if (winMain* main = m_main.load()) main->ReportStatusN(text, field);
}

std::optional<bool> ShellServices::Confirm(WindowRef parent, const WordRef& question) {
    winMain* main = Main("question");
    return main ? main->GetReporter().DoConfirm(ToWindow(parent), question) : std::nullopt;
}

std::optional<std::string> ShellServices::AskText(WindowRef parent, const std::string& titleId,
                                                  const std::string& messageId, const std::string& initial) {
    winMain* main = Main("question");
    return main ? main->GetReporter().DoConsult(ToWindow(parent), titleId, messageId, initial) : std::nullopt;
}

DecryptKeyResult ShellServices::AskDecryptKey() {
    if (winMain* main = Main("key question")) return main->ConsultDecryptKey();
    // Without a window the key is null and the error text says why.
    return {std::nullopt, WordRef::Text(Common::ERR_NO_DECRYPT_KEY)};
}

namespace {

// Each job keeps the services alive through its shared pointer and carries the prefix of all its
// ancestors. For example, a child named "A" shows "A: 50%", and a child "B" of that child shows
// "A: B: 50%".
class StatusFieldJob : public ProgressJob {
public:
    StatusFieldJob(std::shared_ptr<ShellServices> services, std::string prefix)
        : m_services(std::move(services)), m_prefix(std::move(prefix)) {}
    void Show(const std::string& text) override {
        m_services->ReportStatusText(m_prefix + text, MAIN_WIN_ITEM_INFO_INDEX);
    }
    std::unique_ptr<ProgressJob> AddChild(const std::string& name) override {
        return std::make_unique<StatusFieldJob>(m_services, m_prefix + name + ": ");
    }

private:
    std::shared_ptr<ShellServices> m_services;
    std::string m_prefix;
};

}  // namespace

std::unique_ptr<ProgressJob> ShellServices::BeginProgress(const std::string& jobName) {
    UtilDebug::DBG(Format("Progress of \"%s\" begins.", jobName));
    // shared_from_this requires that these services are owned by a std::shared_ptr. The root job
    // starts with an empty prefix.
    return std::make_unique<StatusFieldJob>(shared_from_this(), "");
}

}  // namespace glx
