// Launch intents, the browser table and the URL check.
//
// Home-screen items start device apps through Android launch intents kept as text in the
// launcher database. URL shortcuts carry their URL inside a browser-specific intent, custom apps
// reuse another app's intent under a name and icon of the dealer's choosing, and the maker's
// legacy apps all share one component and differ only in their extras. These functions are the
// one place that knows those shapes; the shortcut and custom-app editors, the configuration
// manager, the built-in app table and the classic layout all recognise intents through them.
//
// Intents come straight from device data and can be very long, so everything here is parsed
// by hand with plain searches.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ErrorInfo.h"
#include "LauncherRows.h"
#include "PanelProfile.h"

namespace glx {

// How a browser's intent carries its URL.
enum class BrowserUrlPattern {
    // The URL runs from the last ";S.url=" followed by "http" to the ";end" that closes the
    // intent.
    AfterLastUrlKey,
    // The intent starts with the URL ("http...") and the URL runs up to the last "#Intent;".
    BeforeLastIntent,
};

// One row of the browser table.
struct BrowserInfo {
    std::string_view type;    // display name, stored as the shortcut's browser
    std::string_view intent;  // intent format; "%s" stands for the URL
    bool quoteUrl = false;    // the URL is form-encoded inside the intent
    BrowserUrlPattern pattern = BrowserUrlPattern::AfterLastUrlKey;
    std::string_view package;      // launcher icon package
    std::string_view resource;     // launcher icon resource
    std::string_view dftIconName;  // default icon file in the work area
    ChromeImage dftIconData;       // default icon picture (embedded resource)
};

// A launcher-database row: column name -> value (null where the column holds NULL).
using LauncherRow = nlohmann::json;

// What the built-in app table says about one classic intent: the launcher icon package and
// resource its rows are written with.
struct ClassicAppIcon {
    std::string intent;
    std::optional<std::string> iconPkg;
    std::optional<std::string> iconRes;
};

namespace Common {

inline constexpr const char* BROWSER_TYPE_PANEL = "Panel Browser";
inline constexpr const char* BROWSER_TYPE_WEB = "Web Browser";

// The browser table, in recognition order: the maker's device browser before the stock one.
inline constexpr std::array<BrowserInfo, 2> SHORTCUT_INFO_MAP{{
    {BROWSER_TYPE_PANEL,
     "#Intent;action=android.intent.action.VIEW;category=android.intent.category.LAUNCHER;launchFlags=0x20000000;"
     "component=jp.co.velmo.kavro.browser/.BrowserLauncherActivity;S.url=%s;end",
     true, BrowserUrlPattern::AfterLastUrlKey, "jp.co.velmo.kavro.browser",
     "jp.co.velmo.kavro.browser:drawable/sys_icon_app_browsersdkshortcut", "__PanelBrowser.png",
     ChromeImage{"sys_icon_app_browsersdkshortcut", 74, 74}},
    {BROWSER_TYPE_WEB,
     "%s#Intent;action=android.intent.action.VIEW;S.com.android.browser.application_id=-3542510392124021816;end", false,
     BrowserUrlPattern::BeforeLastIntent, "com.android.browser",
     "com.android.browser:drawable/ic_launcher_shortcut_browser_bookmark", "__Bookmark.png",
     ChromeImage{"ResBookmark", 74, 74}},
}};

// URL limits.
inline constexpr size_t MAX_URL_LENGTH = 1024;
inline constexpr size_t WARNING_URL_LENGTH = 256;
// The shape a URL must have; kept as text for documentation and logs, matched by hand.
inline constexpr const char* HTTP_URL_PATTERN = "^(http|https)://.+$";

// Launcher rows are read by the column names of LauncherRows.h.

// Every legacy app shares this component; only the extras tell them apart.
inline constexpr std::string_view LEGACY_APP_PART_COMPONENT = "component=jp.co.velmo.hubix.legacyappmanager";

// Null for a browser type outside the table.
const BrowserInfo* FindBrowserInfo(std::string_view browserType);

// The URL of a browser's intent, decoded when the browser encodes it; "" when the intent does
// not have the browser's shape (or the browser is unknown).
std::string ExtractURL(std::string_view browserType, std::string_view intent);
// The intent format with "%s" replaced by the URL (encoded first when the browser encodes
// URLs); "" for an unknown browser.
std::string ConstructIntentURL(std::string_view browserType, std::string_view intentFormat, std::string_view url);
// The first browser of the table whose pattern finds a URL in the intent, or nullopt.
std::optional<std::string> GetBrowserTypeOfIntent(std::string_view intent);
// The same for a launcher row; nullopt when the row has no text "intent".
std::optional<std::string> GetBrowserType(const LauncherRow& row);

// Null when the URL may be stored; otherwise non_ascii_found_in_url (1-based position, the
// character), invalid_url_format or url_too_long (1024), checked in that order. URLs longer
// than 256 characters are accepted with a warning in the log.
ErrorInfo IsURLValid(std::string_view url, bool asciiOnly = true);

// "component=..." up to the last ";end"; the whole intent when it has no component.
std::string ExtractIntentComponent(std::string_view intent);
// "component=<package>" (the component up to the intent's last "/"); the whole intent when it
// has none, or when it is a legacy app (whose extras are then what identifies it).
std::string ExtractIntentPartComponent(std::string_view intent);
// Both intents launch the same app.
bool IsTargetIntent(std::string_view a, std::string_view b);
bool IsTargetIntentInList(std::string_view intent, const std::vector<std::string>& intentList);

// A shortcut row that launches a device app under the dealer's own name and icon (as opposed to
// a URL shortcut). `classicApps` lists the classic intents with the icon package and resource
// the built-in app table writes for them.
bool IsCustomApp(const LauncherRow& row, const std::vector<ClassicAppIcon>& classicApps);

}  // namespace Common
}  // namespace glx
