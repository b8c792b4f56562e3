// Everything logic asks of the user, behind one narrow interface.
//
// The configuration core, the command-line tool and the chips of app/Common report errors, show
// status texts, ask questions and show the progress of a job through UserServices, never through
// a window. Each assembly installs its form at boot: the program its windows (the main window's
// boxes and status bar), glx-cli the console, a test a scripted fake. Logic names a window only
// through WindowRef, an opaque handle that it passes on and the window side turns back into its
// widget.
//
// Every service may be called from any thread; an implementation that shows modal boxes runs
// them on its GUI thread while the caller waits for the answer.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ErrorInfo.h"

namespace glx {

// A handle logic can hold and pass on but never look into; only the side that made it turns it
// back into its object. Null means "the default one" (for a window: the main window).
template <typename Tag>
class OpaqueRef {
public:
    OpaqueRef() = default;
    OpaqueRef(std::nullptr_t) {}
    static OpaqueRef FromHandle(const void* handle) {
        OpaqueRef r;
        r.m_handle = handle;
        return r;
    }
    const void* Handle() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    bool operator==(const OpaqueRef&) const = default;
    bool operator<(const OpaqueRef& o) const { return m_handle < o.m_handle; }

private:
    const void* m_handle = nullptr;
};

using WindowRef = OpaqueRef<struct WindowTag>;
using IconRef = OpaqueRef<struct IconTag>;

// The user's decryption key, or the reason there is none.
using DecryptKeyResult = std::pair<std::optional<std::string>, ErrorInfo>;
namespace Common {
// The reason when the user gave no key (a plain text, not a wording id).
inline constexpr const char* ERR_NO_DECRYPT_KEY = "No decryption key found.";
}  // namespace Common

// The progress of one job (a load, an upload to 100 devices). Texts replace the previous one; a
// device's part of the job is a child, so its progress shows without the job's being lost.
// Dropping the object ends its display.
class ProgressJob {
public:
    virtual ~ProgressJob() = default;
    virtual void Show(const std::string& text) = 0;
    virtual std::unique_ptr<ProgressJob> AddChild(const std::string& name) = 0;
};

class UserServices {
public:
    virtual ~UserServices() = default;

    // Boxes with an error info of the popup-message set; a null info shows nothing.
    virtual void ReportError(WindowRef parent, const ErrorInfo& info) = 0;
    virtual void ReportWarning(WindowRef parent, const ErrorInfo& info) = 0;
    // (title id, box style: 0 for OK only) -> the button pressed, 0 when nothing was shown.
    virtual int ReportMessage(WindowRef parent, const ErrorInfo& info, const std::string& titleId, long style) = 0;
    // A status-bar wording id with its arguments, shown in field 1.
    virtual void ReportStatus(const WordRef& status) = 0;
    // A plain text in one status field, numbered from 1.
    virtual void ReportStatusText(const std::string& text, int field) = 0;

    // A yes/no question of the popup-message set: true for Yes; null when it cannot be asked.
    virtual std::optional<bool> Confirm(WindowRef parent, const WordRef& question) = 0;
    // A one-line question (title id, message id, initial value): the text, or null on Cancel.
    virtual std::optional<std::string> AskText(WindowRef parent, const std::string& titleId,
                                               const std::string& messageId, const std::string& initial) = 0;
    // The key of encrypted device data, asked without echo and never logged.
    virtual DecryptKeyResult AskDecryptKey() = 0;

    // One progress object per job; the name is for the log.
    virtual std::unique_ptr<ProgressJob> BeginProgress(const std::string& jobName) = 0;
};

// The installed services (held for the caller's call even when another thread installs new
// ones meanwhile); until an assembly installs its own, a form that logs each request and answers
// as if the user cancelled.
std::shared_ptr<UserServices> GetUserServices();
// Null restores that default. Returns the services installed before.
std::shared_ptr<UserServices> InstallUserServices(std::shared_ptr<UserServices> services);

// Installs services for one scope (an assembly's run, a test) and restores the previous ones.
class ScopedUserServices {
public:
    explicit ScopedUserServices(std::shared_ptr<UserServices> services)
        : m_previous(InstallUserServices(std::move(services))) {}
    ~ScopedUserServices() { InstallUserServices(std::move(m_previous)); }
    ScopedUserServices(const ScopedUserServices&) = delete;
    ScopedUserServices& operator=(const ScopedUserServices&) = delete;

private:
    std::shared_ptr<UserServices> m_previous;
};

}  // namespace glx
