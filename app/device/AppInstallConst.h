// Names, paths and limits of app installs on devices: the install table of the two dealer apps,
// the two variants of the devices' component service, the result titles they report, and the
// waits of the step runners.
#pragma once

#include <array>
#include <string_view>

#include "DeviceConst.h"

namespace glx::InstallConst {

struct InstallApp {
    std::string_view appId;        // the app's id in lists, memory and reports
    std::string_view textId;       // its text in the common wording set
    std::string_view productId;    // the device's id of the installed component
    std::string_view packageName;  // the Android package, as the function-priority list names it
};
inline constexpr std::array<InstallApp, 2> INSTALL_APP_MAP{{
    {"MeterPost App", "_cmn_app_meterpost", "1679849472", "jp.co.velmo.hubix.meterpost"},
    {"DealerDesk Utils", "_cmn_app_dealerdesk", "1679849216", "jp.co.velmo.hubix.dealerdesk"},
}};
inline constexpr const char* METERPOST_VERSION = "1.43.0.0";
inline constexpr const char* DEALERDESK_VERSION = "1.43.0.0";

// The component service. Devices that have it ("VM") serve it on its own port; the others
// serve the same calls under "rws/glx" on the HTTPS port.
inline constexpr int INSTALL_PORT = DeviceConst::INSTALL_PORT_VM;
inline constexpr int REBOOT_PORT = DeviceConst::INSTALL_PORT_VM;
inline constexpr int INSTALL_PORT_NO_VM = DeviceConst::INSTALL_PORT_NO_VM;
inline constexpr int REBOOT_PORT_NO_VM = DeviceConst::INSTALL_PORT_NO_VM;
inline constexpr const char* PROBE_PATH = "atom/component/system";
inline constexpr int PROBE_TIMEOUT = 60000;  // milliseconds
inline constexpr const char* INSTALL_PATH = "atom/component/plugin";
inline constexpr const char* INSTALL_PATH_NO_VM = "rws/glx/atom/component/plugin";
inline constexpr const char* UNINSTALL_PATH = "atom/component";
inline constexpr const char* UNINSTALL_PATH_NO_VM = "rws/glx/atom/component";
inline constexpr const char* REBOOT_PATH = "atom/reboot";
inline constexpr const char* REBOOT_PATH_NO_VM = "rws/glx/atom/reboot";
inline constexpr const char* STATUS_PREFIX_NO_VM = "/rws/glx";
inline constexpr int INSTALL_RETRY_TIMEOUT = 10000;  // milliseconds: confirmations and reboot without "VM"

inline constexpr const char* PLUGIN_INSTALL_FINISHED = "PLUGIN_INSTALL_FINISHED";
inline constexpr const char* PLUGIN_INSTALL_FAILED = "PLUGIN_INSTALL_FAILED";
inline constexpr const char* PLUGIN_UNINSTALL_FINISHED = "PLUGIN_UNINSTALL_FINISHED";
inline constexpr const char* PLUGIN_UNINSTALL_FAILED = "PLUGIN_UNINSTALL_FAILED";

// Atom documents of the service.
inline constexpr const char* XML_FEED = "feed";
inline constexpr const char* XML_COMPLETED = "component:completed";
inline constexpr const char* XML_TITLE = "title";
inline constexpr const char* XML_LINK = "link";
inline constexpr const char* LINK_REL = "rel";
inline constexpr const char* LINK_REL_RELATED = "related";
inline constexpr const char* LINK_HREF = "href";
inline constexpr const char* CONTENT_TYPE_ZIP = "application/zip";

// Step runners: a not-done confirmation asks again after POLL_WAIT_MS; the runner with retries
// repeats a request answered 500 or 404 after RETRY_WAIT_MS, at most MAX_RETRIES times per
// step. A polled step gives up POLL_LIMIT_S after its first request.
inline constexpr int POLL_WAIT_MS = 500;
inline constexpr int RETRY_WAIT_MS = 10000;
inline constexpr int MAX_RETRIES = 4;
inline constexpr int POLL_LIMIT_S = 600;

// Packages on the PC.
inline constexpr int MAX_APP_COUNT = 10;
inline constexpr const char* EXT_APK = "apk";
inline constexpr const char* EXT_DALP = "dalp";

// Failure codes.
inline constexpr const char* FERROR_INSTALL_FAILED = "ferror_install_failed";
inline constexpr const char* FERROR_INSTALL_REBOOT_FAILED = "ferror_install_reboot_failed";
inline constexpr const char* FERROR_UNINSTALL_FAILED = "ferror_uninstall_failed";

}  // namespace glx::InstallConst
