// The board's face of the app installer, for the chip that owns device transfers: it provides
// "api_install_app" and "api_uninstall_app" and takes what the installer needs from the board
// (status texts, the common wording set, error boxes). The owner declares and fires
// "event_error_happened" itself; it hands its Fire in as `raise`.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AppInstaller.h"
#include "ChipInterface.h"
#include "ChipNames.h"

namespace glx {

class AppInstallApis {
public:
    using Raise = std::function<void(const std::string& ferror, const std::vector<std::string>& args)>;
    using PriorityList = std::function<std::optional<std::string>(const std::string& host, const std::string& userName,
                                                                  const std::string& password)>;

    AppInstallApis(Raise raise, PriorityList priorityList, InstallTiming timing = {});

    // Call from the owner's DefineInterface.
    void Define(ChipInterface& itf);
    // Where the report error goes when the common wording set cannot be had (the first shown
    // transfer window); null: the main window.
    void SetReportParent(WindowRef parent) { m_parent = parent; }

    AppInstaller& Installer() { return m_installer; }

private:
    std::function<void(const WordRef&)> m_reportStatus;
    std::function<WordSetResult(const std::optional<std::string>&)> m_commonRes;
    std::function<void(WindowRef, const ErrorInfo&)> m_reportError;
    WindowRef m_parent;
    AppInstaller m_installer;
};

}  // namespace glx
