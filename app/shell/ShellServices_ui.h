// The program's form of the user services: the main window's boxes, status bar and questions.
//
// The main window owns it and hands it to the assembly, which installs it for the logic; the
// window's own feedback APIs are adapters onto it, so a box looks the same whoever asks. Once
// the main window is gone (closing), requests are only logged.
#pragma once

#include <atomic>
#include <memory>

#include "UserServices.h"

namespace glx {

class winMain;

class ShellServices : public UserServices, public std::enable_shared_from_this<ShellServices> {
public:
    explicit ShellServices(winMain* main) : m_main(main) {}
    // Called by the main window as it goes.
    void Detach() { m_main = nullptr; }

    void ReportError(WindowRef parent, const ErrorInfo& info) override;
    void ReportWarning(WindowRef parent, const ErrorInfo& info) override;
    int ReportMessage(WindowRef parent, const ErrorInfo& info, const std::string& titleId, long style) override;
    void ReportStatus(const WordRef& status) override;
    void ReportStatusText(const std::string& text, int field) override;
    std::optional<bool> Confirm(WindowRef parent, const WordRef& question) override;
    std::optional<std::string> AskText(WindowRef parent, const std::string& titleId, const std::string& messageId,
                                       const std::string& initial) override;
    DecryptKeyResult AskDecryptKey() override;
    // A job's texts go to the status bar's second field; a device's child prefixes its name.
    std::unique_ptr<ProgressJob> BeginProgress(const std::string& jobName) override;

private:
    winMain* Main(const char* what) const;

    std::atomic<winMain*> m_main;
};

}  // namespace glx
