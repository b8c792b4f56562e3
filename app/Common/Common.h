// Build constants and file names shared across the program.
#pragma once

#include <string>

#include "BuildConfig.h"

namespace glx::Common {

inline constexpr const char* SOFTWARE_NAME = "VELMO GLX Designer";
// These four values come from BuildConfig.h macros, so they are fixed when the program is built
// and are not read at run time.
inline constexpr const char* SOFTWARE_VERSION = GLX_SOFTWARE_VERSION;
inline constexpr const char* METERPOST_VERSION = GLX_METERPOST_VERSION;
inline constexpr const char* DEALERDESK_VERSION = GLX_DEALERDESK_VERSION;
inline constexpr const char* PACKAGE_MODE = GLX_PACKAGE_MODE;
// Any nonzero macro value, such as 1, gives true; 0 gives false.
inline constexpr bool CLEAR_DEBUG_LOG = GLX_CLEAR_DEBUG_LOG != 0;
inline constexpr const char* MAIN_WINDOW_TITLE = "VELMO Glidex Panel Designer";

inline constexpr const char* APP_NAME = "Dealer";
// These are bare file names with no folder; the code that opens each file decides where it is
// placed.
inline constexpr const char* SOFTWARE_DBG_LOG = "GLX_Designer_Log.txt";
inline constexpr const char* SOFTWARE_DBG_LOG_OLD = "old_GLX_Designer_Log.txt";
inline constexpr const char* SOFTWARE_MEM_FILE = "GLX_Designer_Mem.json";
inline constexpr const char* SOFTWARE_SETTINGS_FILE = "GLX_Designer_Settings.json";
inline constexpr const char* SOFTWARE_CERTS_FILE = "GLX_Designer_Certs.json";
inline constexpr const char* DEBUG_FLAG_FILE = "__dbg_flag__.txt";

// Device time-outs beyond the HTTP default (UtilNetwork::HTTP_DFT_TIMEOUT) and the transport's
// progress limit (DeviceConst::PROGRESS_TIMEOUT).
inline constexpr int INSTALL_RETRY_TIMEOUT = 10000;

}  // namespace glx::Common
