/*
 * Keeps the process-wide UserServices in a mutex-guarded slot, with a fallback that only logs and
 * answers as a cancel. GetUserServices hands out a shared_ptr copy under the lock, so a caller
 * keeps its object even if another thread installs new services meanwhile. InstallUserServices
 * swaps the slot and returns the previous services, which ScopedUserServices puts back when it
 * ends.
 */
#include "UserServices.h"

#include <mutex>

#include "StrFormat.h"
#include "UtilDebug.h"

namespace glx {

namespace {

// Before an assembly installs its services (and in tests that do not care): nothing reaches a
// user, so every request is logged and answered as a cancel.
class UnattendedServices : public UserServices {
public:
    // Errors, warnings and messages all go to Unheard, which logs only when the info is set.
    void ReportError(WindowRef, const ErrorInfo& info) override { Unheard("error", info); }
    void ReportWarning(WindowRef, const ErrorInfo& info) override { Unheard("warning", info); }
    // Zero is the "nothing was shown" answer of ReportMessage.
    int ReportMessage(WindowRef, const ErrorInfo& info, const std::string&, long) override {
        Unheard("message", info);
        return 0;
    }
    void ReportStatus(const WordRef& status) override { UtilDebug::DBG("Unshown status: " + status.id); }
    void ReportStatusText(const std::string&, int) override {}
    // Null tells the caller the question could not be asked, not that the user said No.
    std::optional<bool> Confirm(WindowRef, const WordRef& question) override {
        Unheard("question", question);
        return std::nullopt;
    }
    std::optional<std::string> AskText(WindowRef, const std::string&, const std::string& messageId,
                                       const std::string&) override {
        Unheard("question", WordRef(messageId));
        return std::nullopt;
    }
    DecryptKeyResult AskDecryptKey() override {
        UtilDebug::WRN("No user to ask for the decryption key.");
        // The reason is a plain text (WordRef::Text), since ERR_NO_DECRYPT_KEY is not a wording
        // id.
        return {std::nullopt, WordRef::Text(Common::ERR_NO_DECRYPT_KEY)};
    }
    // Silent jobs also make silent children, so code that nests per-device progress runs unchanged
    // without a user.
    std::unique_ptr<ProgressJob> BeginProgress(const std::string&) override { return std::make_unique<Silent>(); }

private:
    struct Silent : ProgressJob {
        void Show(const std::string&) override {}
        std::unique_ptr<ProgressJob> AddChild(const std::string&) override { return std::make_unique<Silent>(); }
    };
    static void Unheard(const char* kind, const ErrorInfo& info) {
        if (info) UtilDebug::WRN(Format("No user to show the %s \"%s\".", kind, info->id));
    }
};

// Function-local statics are built on first call, so a call made during another file's static
// initialisation still finds them constructed.
std::mutex& Lock() {
    static std::mutex m;
    return m;
}

std::shared_ptr<UserServices>& Slot() {
    static std::shared_ptr<UserServices> installed;
    return installed;
}

std::shared_ptr<UserServices> Fallback() {
    // Made once and shared by every caller.
    static const std::shared_ptr<UserServices> fallback = std::make_shared<UnattendedServices>();
    return fallback;
}

}  // namespace

std::shared_ptr<UserServices> GetUserServices() {
    std::lock_guard<std::mutex> lk(Lock());
    // An empty slot means nothing was installed or null was installed, and both yield the
    // fallback.
    return Slot() ? Slot() : Fallback();
}

std::shared_ptr<UserServices> InstallUserServices(std::shared_ptr<UserServices> services) {
    std::lock_guard<std::mutex> lk(Lock());
    // Moving out empties the slot before the new services go in; handing back the previous ones
    // lets the caller restore them.
    std::shared_ptr<UserServices> previous = std::move(Slot());
    Slot() = std::move(services);
    return previous;
}

}  // namespace glx
