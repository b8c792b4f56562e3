// Installs and removes apps on devices through their Atom component service, and restarts a
// device after an install.
//
// A device either has the install service on its own port ("VM") or serves the same calls under
// "rws/glx" on its HTTPS port; a probe before each run tells which. Each install or uninstall is
// a short list of steps run by the variant's step runner: plain on "VM"; otherwise with retries,
// because those devices answer 404 or 500 for a while when they are busy. The confirmation
// steps poll the device and give up after a fixed limit, so a device that never finishes cannot
// hold the worker for ever.
//
// Every call is HTTPS with the device's pinned certificate; the credentials go with each request
// as Basic authentication and never reach the log. The object keeps only the latest app list,
// so one installer serves several devices, one after another or at once.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AppInstallConst.h"
#include "ErrorInfo.h"
#include "UtilNetwork.h"

namespace glx {

// Waits and limits of the step runners. Tests shorten them; the program uses the defaults.
struct InstallTiming {
    std::chrono::milliseconds pollWait{InstallConst::POLL_WAIT_MS};
    std::chrono::milliseconds retryWait{InstallConst::RETRY_WAIT_MS};
    std::chrono::milliseconds pollLimit{std::chrono::seconds(InstallConst::POLL_LIMIT_S)};
};

// What the installer asks of its surroundings; any of them may be missing.
struct InstallServices {
    // Status texts of the running step (status-bar wording id and arguments).
    std::function<void(const WordRef& status)> reportStatus;
    // A failed app or reboot: (failure code, (app text, host) or (host)).
    std::function<void(const std::string& ferror, const std::vector<std::string>& args)> raiseError;
    // The common wording set in the current language; null when it cannot be had.
    std::function<std::shared_ptr<const std::map<std::string, std::string>>()> commonTexts;
    // Told when the report cannot be written for want of the common wording set.
    std::function<void(const ErrorInfo& error)> reportError;
    // The device's function-priority document (host, user name, password); null when it cannot
    // be had. Asked after a failed uninstall confirmation on devices without "VM".
    std::function<std::optional<std::string>(const std::string& host, const std::string& userName,
                                             const std::string& password)>
        priorityList;
    // The embedded package of an app id of the install table; empty when there is none.
    std::function<std::string(const std::string& appId)> embeddedPackage;
};

// One install or uninstall run on one device.
struct InstallRequest {
    std::string host;  // device address (no port)
    std::string userName;
    std::string password;
    // App ids of the install table; with fullNames, package names (install from the PC).
    std::vector<std::string> apps;
    bool resave = false;                                  // use the latest app list instead of `apps`
    std::map<std::string, bool>* resultDetail = nullptr;  // app -> success, filled when given
    // ZIP files of the packages, in the order of `apps` (install from the PC).
    std::optional<std::vector<std::string>> fullNames;
    bool reset = true;  // reboot after the install
};

// (error info, report text): the report when at least one app succeeded (and the reboot did).
using InstallResult = std::pair<ErrorInfo, std::optional<std::string>>;

class AppInstaller {
public:
    enum class Variant { Vm, NoVm };

    explicit AppInstaller(InstallServices services, InstallTiming timing = {});

    InstallResult Install(const InstallRequest& request);
    InstallResult Uninstall(const InstallRequest& request);

    // Whether the device has the install service on its own port; null when the install port
    // showed another certificate than the pinned one (or no pin can be read): then nothing is
    // sent to the device at all.
    std::optional<Variant> Probe(const std::string& host) const;
    // One package onto one device; null on success.
    ErrorInfo InstallPackage(const std::string& appText, const std::string& host, Variant variant,
                             const std::string& userName, const std::string& password,
                             const std::string& package) const;
    ErrorInfo UninstallApp(const std::string& appText, const std::string& host, Variant variant,
                           const std::string& userName, const std::string& password, const std::string& productId,
                           const std::string& packageName) const;
    ErrorInfo Reboot(const std::string& host, Variant variant, const std::string& userName,
                     const std::string& password) const;

    // "    Success: <app text>" lines, sorted by app, joined by LF; empty without the texts.
    static std::string Report(const std::map<std::string, bool>& results,
                              const std::map<std::string, std::string>& appTexts,
                              const std::map<std::string, std::string>* commonTexts);

    // One request of a step runner. The post-step reads the answer: (done, error); not done
    // sends the same request again after the poll wait.
    struct Step {
        WordRef status;
        HttpRequest request;
        int expected = UtilNetwork::HTTP_OK;
        std::function<std::pair<bool, ErrorInfo>(const HttpResponse& reply)> post;
    };
    // Runs one step with the variant's runner; null on success.
    ErrorInfo RunStep(const Step& step, Variant variant) const;

private:
    struct Run;
    InstallResult RunApps(const InstallRequest& request, bool install);

    InstallServices m_services;
    InstallTiming m_timing;
    std::mutex m_mutex;
    std::vector<std::string> m_latestApps;                      // guarded by m_mutex
    std::optional<std::vector<std::string>> m_latestFullNames;  // guarded by m_mutex
};

}  // namespace glx
