// Chip ids, API and event names of app installs, each declared once with its signature.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "AppFolderParser.h"
#include "AppInstaller.h"
#include "ChipTypes.h"

namespace glx {

inline constexpr const char* CHIP_ID_APP_FOLDER_PARSER = "chip_app_folder_parser";

// Install and uninstall of apps on one device: (error info, report text). Provided by the chip
// that owns the device transfers, through AppInstallApis.
inline const Api<InstallResult(const InstallRequest&)> API_INSTALL_APP{"api_install_app"};
inline const Api<InstallResult(const InstallRequest&)> API_UNINSTALL_APP{"api_uninstall_app"};

// The user chose a folder of app packages: (folder, success list). A handler that accepts the
// folder adds true to the list, which makes the main window open the install-from-PC window.
inline const Event<const std::string&, std::vector<bool>*> EVT_OPEN_APP_FOLDER_DONE{"event_open_app_folder_done"};
// The valid packages of the folder, sorted by name, and the file of each name.
inline const Event<const std::vector<AppPackageInfo>&, const std::map<std::string, std::string>&>
    EVT_APP_FOLDER_PARSE_DONE{"event_app_folder_parse_done"};

}  // namespace glx
