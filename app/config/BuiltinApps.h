// The maker's own panel apps as the program knows them without asking a device, and the program
// list built from a loaded configuration.
//
// The designer has to show every app with an icon even when the device sent none, and the
// launcher rows of the maker's apps must be written exactly as the device's launcher expects
// them; both rest on the built-in app table below. The intents, icon resources and widget
// providers are build data: the texts here are stand-ins in the device's formats until the
// maker's catalogue replaces them, so code and tests refer to the constants, never to literals.
// Icons are named by their embedded resource; decoding pictures is the caller's business, so this
// file stays free of any image library.
//
// The program list is what the app chooser offers: one record per function of the priority
// document (minus the launcher itself) followed by the device's widgets. Building it also decides
// every app's icon: the icon the layout carried, else the one from the device's app list, else the
// built-in picture, else "unknown.png".
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "LaunchIntent.h"
#include "LauncherRows.h"

namespace glx {

// One row of the built-in app table.
struct BuiltinApp {
    std::string_view intent;                  // complete launch intent: the row's key
    std::string_view engName;                 // English name; base of the icon-store name
    bool isLegacy = false;                    // app of the legacy app manager
    std::optional<bool> forCard;              // offered in the priority list of an SD-card load
    std::optional<bool> isMust;               // cannot be removed from the home screen
    int itemType = 0;                         // launcher itemType: 1 shortcut (legacy), 0 app
    std::optional<int> iconType;              // launcher iconType; null for rows without an icon
    bool hasIcon = true;                      // an icon blob is written for it
    std::optional<std::string_view> iconPkg;  // launcher iconPackage (legacy apps)
    std::optional<std::string_view> iconRes;  // launcher iconResource (legacy apps)
    std::string_view iconImage;               // embedded picture resource

    bool ForCard() const { return forCard.value_or(false); }
    bool IsMust() const { return isMust.value_or(false); }
    // engName with blanks as "_" plus ".png": "Quick Copy" -> "Quick_Copy.png".
    std::string IconStoreName() const;
};

// A row of the classic layout's attribute table: where an app or widget goes on the classic
// home screen (pages 1-based; span rows x columns; top-left cell of a 4 x 3 page).
struct ClassicAttr {
    std::string_view intent;
    std::string_view text;
    int page = 0;
    int spanRows = 1;
    int spanCols = 1;
    int cell = 0;
    std::optional<ChromeImage> iconImage;  // used when the app stands on no page
};

namespace Common {

// Legacy app intents: a label prefix (we use the icon code), then (G2) type, icon code, info or
// (G2.5) icon code, info, type.
inline constexpr const char* INTENT_FMT =
    "%s#Intent;action=android.intent.action.VIEW;launchFlags=0x800000;"
    "component=jp.co.velmo.hubix.legacyappmanager/.LegacyAppActivity;i.type=%d;i.icon_code=%d;i.info_0=%d;end";
inline constexpr const char* INTENT_FMT_G25 =
    "%s#Intent;launchFlags=0x800000;"
    "component=jp.co.velmo.hubix.legacyappmanager/.LegacyAppActivity;i.icon_code=%d;i.info_0=%d;i.type=%d;end";
inline constexpr const char* LEGACY_ICON_PKG = "jp.co.velmo.hubix.legacyappmanager";
inline constexpr const char* LEGACY_ICON_RES_FMT = "jp.co.velmo.hubix.legacyappmanager:drawable/%s";

// Classic functions (type 2, info 0; icon codes copier 1, document server 2, printer 3, fax 4,
// scanner 5).
inline constexpr std::string_view COPIER_CLASSIC_INTENT =
    "1#Intent;action=android.intent.action.VIEW;launchFlags=0x800000;"
    "component=jp.co.velmo.hubix.legacyappmanager/.LegacyAppActivity;i.type=2;i.icon_code=1;i.info_0=0;end";
inline constexpr std::string_view DOCUMENT_SERVER_INTENT =
    "2#Intent;action=android.intent.action.VIEW;launchFlags=0x800000;"
    "component=jp.co.velmo.hubix.legacyappmanager/.LegacyAppActivity;i.type=2;i.icon_code=2;i.info_0=0;end";
inline constexpr std::string_view PRINTER_CLASSIC_INTENT =
    "3#Intent;action=android.intent.action.VIEW;launchFlags=0x800000;"
    "component=jp.co.velmo.hubix.legacyappmanager/.LegacyAppActivity;i.type=2;i.icon_code=3;i.info_0=0;end";
inline constexpr std::string_view FAX_CLASSIC_INTENT =
    "4#Intent;action=android.intent.action.VIEW;launchFlags=0x800000;"
    "component=jp.co.velmo.hubix.legacyappmanager/.LegacyAppActivity;i.type=2;i.icon_code=4;i.info_0=0;end";
inline constexpr std::string_view SCANNER_CLASSIC_INTENT =
    "5#Intent;action=android.intent.action.VIEW;launchFlags=0x800000;"
    "component=jp.co.velmo.hubix.legacyappmanager/.LegacyAppActivity;i.type=2;i.icon_code=5;i.info_0=0;end";
inline constexpr std::string_view COPIER_CLASSIC_INTENT_G25 =
    "1#Intent;launchFlags=0x800000;"
    "component=jp.co.velmo.hubix.legacyappmanager/.LegacyAppActivity;i.icon_code=1;i.info_0=0;i.type=2;end";
inline constexpr std::string_view DOCUMENT_SERVER_INTENT_G25 =
    "2#Intent;launchFlags=0x800000;"
    "component=jp.co.velmo.hubix.legacyappmanager/.LegacyAppActivity;i.icon_code=2;i.info_0=0;i.type=2;end";
inline constexpr std::string_view PRINTER_CLASSIC_INTENT_G25 =
    "3#Intent;launchFlags=0x800000;"
    "component=jp.co.velmo.hubix.legacyappmanager/.LegacyAppActivity;i.icon_code=3;i.info_0=0;i.type=2;end";
inline constexpr std::string_view FAX_CLASSIC_INTENT_G25 =
    "4#Intent;launchFlags=0x800000;"
    "component=jp.co.velmo.hubix.legacyappmanager/.LegacyAppActivity;i.icon_code=4;i.info_0=0;i.type=2;end";
inline constexpr std::string_view SCANNER_CLASSIC_INTENT_G25 =
    "5#Intent;launchFlags=0x800000;"
    "component=jp.co.velmo.hubix.legacyappmanager/.LegacyAppActivity;i.icon_code=5;i.info_0=0;i.type=2;end";

// Other legacy apps: the browser (type 3, code 6), two SDK apps (type 5, codes 20 and 21, info 1
// and 2) and the G2 address book management (type 7, code 27, info 0).
inline constexpr std::string_view LEGACY_BROWSER_INTENT =
    "6#Intent;action=android.intent.action.VIEW;launchFlags=0x800000;"
    "component=jp.co.velmo.hubix.legacyappmanager/.LegacyAppActivity;i.type=3;i.icon_code=6;i.info_0=0;end";
inline constexpr std::string_view LEGACY_SDK_APP1_INTENT =
    "20#Intent;action=android.intent.action.VIEW;launchFlags=0x800000;"
    "component=jp.co.velmo.hubix.legacyappmanager/.LegacyAppActivity;i.type=5;i.icon_code=20;i.info_0=1;end";
inline constexpr std::string_view LEGACY_SDK_APP2_INTENT =
    "21#Intent;action=android.intent.action.VIEW;launchFlags=0x800000;"
    "component=jp.co.velmo.hubix.legacyappmanager/.LegacyAppActivity;i.type=5;i.icon_code=21;i.info_0=2;end";
inline constexpr std::string_view ADDRESS_MANAGE_INTENT =
    "27#Intent;action=android.intent.action.VIEW;launchFlags=0x800000;"
    "component=jp.co.velmo.hubix.legacyappmanager/.LegacyAppActivity;i.type=7;i.icon_code=27;i.info_0=0;end";

// Launcher intents of the maker's current apps.
#define GLX_LAUNCHER_INTENT(component)                                                                            \
    "#Intent;action=android.intent.action.MAIN;category=android.intent.category.LAUNCHER;launchFlags=0x10200000;" \
    "component=" component ";end"
inline constexpr std::string_view QUICK_COPY_INTENT =
    GLX_LAUNCHER_INTENT("jp.co.velmo.hubix.quickcopy/.QuickCopyActivity");
inline constexpr std::string_view QUICK_COPY_INTENT_2 = GLX_LAUNCHER_INTENT("jp.co.velmo.hubix.copy/.CopyActivity");
inline constexpr std::string_view QUICK_SCANNER_INTENT =
    GLX_LAUNCHER_INTENT("jp.co.velmo.hubix.quickscanner/.QuickScannerActivity");
inline constexpr std::string_view QUICK_SCANNER_INTENT_2 =
    GLX_LAUNCHER_INTENT("jp.co.velmo.hubix.scanner/.ScannerActivity");
inline constexpr std::string_view QUICK_FAX_INTENT =
    GLX_LAUNCHER_INTENT("jp.co.velmo.hubix.quickfax/.QuickFaxActivity");
inline constexpr std::string_view QUICK_FAX_INTENT_2 = GLX_LAUNCHER_INTENT("jp.co.velmo.hubix.fax/.FaxActivity");
inline constexpr std::string_view QUICK_PRINT_RELEASE_INTENT =
    GLX_LAUNCHER_INTENT("jp.co.velmo.hubix.printrelease/.PrintReleaseActivity");
inline constexpr std::string_view PANEL_BROWSER_APP_INTENT =
    GLX_LAUNCHER_INTENT("jp.co.velmo.kavro.browser/.BrowserLauncherActivity");
inline constexpr std::string_view WEB_BROWSER_APP_INTENT = GLX_LAUNCHER_INTENT("com.android.browser/.BrowserActivity");
inline constexpr std::string_view SCAN_TO_ME_INTENT =
    GLX_LAUNCHER_INTENT("jp.co.velmo.hubix.scantome/.ScanToMeActivity");
inline constexpr std::string_view DEVICE_CONNECTOR_INTENT =
    GLX_LAUNCHER_INTENT("jp.co.velmo.hubix.deviceconnector/.ConnectorActivity");
inline constexpr std::string_view USER_GUIDE_INTENT =
    GLX_LAUNCHER_INTENT("jp.co.velmo.hubix.userguide/.UserGuideActivity");
inline constexpr std::string_view USER_TOOLS_INTENT =
    GLX_LAUNCHER_INTENT("jp.co.velmo.hubix.usertools/.UserToolsActivity");
inline constexpr std::string_view ADDRESS_INTENT_G25 =
    GLX_LAUNCHER_INTENT("jp.co.velmo.hubix.addressbook/.AddressBookActivity");
inline constexpr std::string_view SCREEN_FEATURES_INTENT =
    GLX_LAUNCHER_INTENT("jp.co.velmo.hubix.screenfeatures/.ScreenFeaturesActivity");
// The user tools of G2 panels: also reserved, although the table knows them under the current
// intent only.
inline constexpr std::string_view USERTOOLS_G2_INTENT =
    GLX_LAUNCHER_INTENT("jp.co.velmo.hubix.settingsroot/.activity.MainActivity");
#undef GLX_LAUNCHER_INTENT

// Widget providers ("package,class") of the classic widgets and of the large apps.
inline constexpr std::string_view SYSTEM_MESSAGE_INTENT =
    "jp.co.velmo.hubix.systemmessage,jp.co.velmo.hubix.systemmessage.SystemMessageWidget";
inline constexpr std::string_view FAX_RECEIVE_INTENT =
    "jp.co.velmo.hubix.faxreceive,jp.co.velmo.hubix.faxreceive.FaxReceiveWidget";
inline constexpr std::string_view LANGUAGE_CHANGE_INTENT =
    "jp.co.velmo.hubix.languagechange,jp.co.velmo.hubix.languagechange.LanguageChangeWidget";
inline constexpr std::string_view TONER_STATE_INTENT =
    "jp.co.velmo.hubix.tonerstate,jp.co.velmo.hubix.tonerstate.TonerState";

// Home-screen widgets of the copier, scanner and fax apps, shown to the user as apps; they always
// span 2 rows x 1 column.
inline constexpr std::array<std::string_view, 3> LARGE_APP_INTENT_LIST{
    "jp.co.velmo.hubix.copy,jp.co.velmo.hubix.copy.widget.CopyLargeAppWidget",
    "jp.co.velmo.hubix.scanner,jp.co.velmo.hubix.scanner.widget.ScannerLargeAppWidget",
    "jp.co.velmo.hubix.fax,jp.co.velmo.hubix.fax.widget.FaxLargeAppWidget",
};
inline constexpr int LARGE_APP_HEIGHT_SPAN = 2;
inline constexpr int LARGE_APP_WIDTH_SPAN = 1;

// Built-in icon resources (pictures are embedded elsewhere; only names and sizes live here).
inline constexpr ChromeImage IMG_USER_GUIDE{"UserGuide", 74, 74};
inline constexpr ChromeImage IMG_USER_TOOLS{"UserTools", 74, 74};
inline constexpr ChromeImage IMG_LEGACY_ADDRESS{"sys_icon_app_legaddress", 74, 74};
inline constexpr ChromeImage IMG_ADDRESS{"sys_icon_app_address", 72, 72};

// The built-in app table: the five classic functions (G2 form, then G2.5 form), the legacy
// browser, the two legacy SDK apps, the quick apps, two web browsers, scan to me, the device
// connector, user guide, user tools, address book management, address book, screen features.
// clang-format off
inline constexpr std::array<BuiltinApp, 29> BUILT_IN_APP_TABLE{{
    // intent                       engName                  legacy forCard        isMust        item iconType        hasIcon  iconPkg         iconRes  icon image
    {COPIER_CLASSIC_INTENT,          "Copier (Classic)",      true,  true,         std::nullopt, 1, 0,            true, LEGACY_ICON_PKG, "jp.co.velmo.hubix.legacyappmanager:drawable/sys_icon_app_legcopier",    "icon_copier_classic.png"},
    {PRINTER_CLASSIC_INTENT,         "Printer (Classic)",     true,  true,         std::nullopt, 1, 0,            true, LEGACY_ICON_PKG, "jp.co.velmo.hubix.legacyappmanager:drawable/sys_icon_app_legprinter",   "icon_printer_classic.png"},
    {SCANNER_CLASSIC_INTENT,         "Scanner (Classic)",     true,  true,         std::nullopt, 1, 0,            true, LEGACY_ICON_PKG, "jp.co.velmo.hubix.legacyappmanager:drawable/sys_icon_app_legscanner",   "icon_scanner_classic.png"},
    {DOCUMENT_SERVER_INTENT,         "Document Server",       true,  true,         std::nullopt, 1, 0,            true, LEGACY_ICON_PKG, "jp.co.velmo.hubix.legacyappmanager:drawable/sys_icon_app_legdocserver", "icon_document_server.png"},
    {FAX_CLASSIC_INTENT,             "Fax (Classic)",         true,  true,         std::nullopt, 1, 0,            true, LEGACY_ICON_PKG, "jp.co.velmo.hubix.legacyappmanager:drawable/sys_icon_app_legfax",       "icon_fax_classic.png"},
    {COPIER_CLASSIC_INTENT_G25,      "Copier (Classic)",      true,  true,         std::nullopt, 1, 0,            true, LEGACY_ICON_PKG, "jp.co.velmo.hubix.legacyappmanager:drawable/sys_icon_app_legcopier",    "icon_copier_classic.png"},
    {PRINTER_CLASSIC_INTENT_G25,     "Printer (Classic)",     true,  true,         std::nullopt, 1, 0,            true, LEGACY_ICON_PKG, "jp.co.velmo.hubix.legacyappmanager:drawable/sys_icon_app_legprinter",   "icon_printer_classic.png"},
    {SCANNER_CLASSIC_INTENT_G25,     "Scanner (Classic)",     true,  true,         std::nullopt, 1, 0,            true, LEGACY_ICON_PKG, "jp.co.velmo.hubix.legacyappmanager:drawable/sys_icon_app_legscanner",   "icon_scanner_classic.png"},
    {DOCUMENT_SERVER_INTENT_G25,     "Document Server",       true,  true,         std::nullopt, 1, 0,            true, LEGACY_ICON_PKG, "jp.co.velmo.hubix.legacyappmanager:drawable/sys_icon_app_legdocserver", "icon_document_server.png"},
    {FAX_CLASSIC_INTENT_G25,         "Fax (Classic)",         true,  true,         std::nullopt, 1, 0,            true, LEGACY_ICON_PKG, "jp.co.velmo.hubix.legacyappmanager:drawable/sys_icon_app_legfax",       "icon_fax_classic.png"},
    {LEGACY_BROWSER_INTENT,          "Browser (Classic)",     true,  true,         std::nullopt, 1, 0,            true, LEGACY_ICON_PKG, "jp.co.velmo.hubix.legacyappmanager:drawable/sys_icon_app_legbrowser",   "icon_browser_classic.png"},
    {LEGACY_SDK_APP1_INTENT,         "SDK App 1",             true,  false,        std::nullopt, 1, 0,            true, LEGACY_ICON_PKG, "jp.co.velmo.hubix.legacyappmanager:drawable/sys_icon_app_legsdk1",      "icon_sdk_app1.png"},
    {LEGACY_SDK_APP2_INTENT,         "SDK App 2",             true,  false,        std::nullopt, 1, 0,            true, LEGACY_ICON_PKG, "jp.co.velmo.hubix.legacyappmanager:drawable/sys_icon_app_legsdk2",      "icon_sdk_app2.png"},
    {QUICK_COPY_INTENT,              "Quick Copy",            false, true,         std::nullopt, 0, 0,            true, std::nullopt,    std::nullopt, "icon_quick_copy.png"},
    {QUICK_COPY_INTENT_2,            "Quick Copy",            false, true,         std::nullopt, 0, 0,            true, std::nullopt,    std::nullopt, "icon_quick_copy.png"},
    {QUICK_SCANNER_INTENT,           "Quick Scanner",         false, true,         std::nullopt, 0, 0,            true, std::nullopt,    std::nullopt, "icon_quick_scanner.png"},
    {QUICK_SCANNER_INTENT_2,         "Quick Scanner",         false, true,         std::nullopt, 0, 0,            true, std::nullopt,    std::nullopt, "icon_quick_scanner.png"},
    {QUICK_FAX_INTENT,               "Quick Fax",             false, true,         std::nullopt, 0, 0,            true, std::nullopt,    std::nullopt, "icon_quick_fax.png"},
    {QUICK_FAX_INTENT_2,             "Quick Fax",             false, true,         std::nullopt, 0, 0,            true, std::nullopt,    std::nullopt, "icon_quick_fax.png"},
    {QUICK_PRINT_RELEASE_INTENT,     "Quick Print Release",   false, true,         std::nullopt, 0, 0,            true, std::nullopt,    std::nullopt, "icon_quick_print_release.png"},
    {PANEL_BROWSER_APP_INTENT,       "Panel Browser",         false, true,         std::nullopt, 0, 0,            true, std::nullopt,    std::nullopt, "icon_panel_browser.png"},
    {WEB_BROWSER_APP_INTENT,         "Web Browser",           false, true,         std::nullopt, 0, std::nullopt, false, std::nullopt,   std::nullopt, "icon_web_browser.png"},
    {SCAN_TO_ME_INTENT,              "Scan to Me",            false, true,         std::nullopt, 0, 0,            true, std::nullopt,    std::nullopt, "icon_scan_to_me.png"},
    {DEVICE_CONNECTOR_INTENT,        "Device Connector",      false, true,         std::nullopt, 0, 0,            true, std::nullopt,    std::nullopt, "icon_device_connector.png"},
    {USER_GUIDE_INTENT,              "User Guide",            false, true,         std::nullopt, 0, 0,            true, std::nullopt,    std::nullopt, "UserGuide.png"},
    {USER_TOOLS_INTENT,              "User Tools",            false, std::nullopt, true,         0, 0,            true, std::nullopt,    std::nullopt, "UserTools.png"},
    {ADDRESS_MANAGE_INTENT,          "Address Book Management", true, std::nullopt, true,        1, 0,            true, LEGACY_ICON_PKG, "jp.co.velmo.hubix.legacyappmanager:drawable/sys_icon_app_legaddress",  "sys_icon_app_legaddress.png"},
    {ADDRESS_INTENT_G25,             "Address Book",          false, std::nullopt, std::nullopt, 0, 0,            true, std::nullopt,    std::nullopt, "sys_icon_app_address.png"},
    {SCREEN_FEATURES_INTENT,         "Screen Features",       false, std::nullopt, true,         0, std::nullopt, false, std::nullopt,   std::nullopt, "icon_screen_features.png"},
}};
// clang-format on

// The classic layout's attribute table (page 1-based, span rows x columns, top-left cell).
inline constexpr std::array<ClassicAttr, 18> CLASSIC_DEFAULT_ATTR_MAP{{
    {COPIER_CLASSIC_INTENT, "Copier (Classic)", 3, 1, 1, 0, std::nullopt},
    {COPIER_CLASSIC_INTENT_G25, "Copier (Classic)", 3, 1, 1, 0, std::nullopt},
    {SCANNER_CLASSIC_INTENT, "Scanner (Classic)", 3, 1, 1, 1, std::nullopt},
    {SCANNER_CLASSIC_INTENT_G25, "Scanner (Classic)", 3, 1, 1, 1, std::nullopt},
    {FAX_CLASSIC_INTENT, "Fax (Classic)", 3, 1, 1, 2, std::nullopt},
    {FAX_CLASSIC_INTENT_G25, "Fax (Classic)", 3, 1, 1, 2, std::nullopt},
    {PRINTER_CLASSIC_INTENT, "Printer (Classic)", 3, 1, 1, 4, std::nullopt},
    {PRINTER_CLASSIC_INTENT_G25, "Printer (Classic)", 3, 1, 1, 4, std::nullopt},
    {DOCUMENT_SERVER_INTENT, "Document Server", 3, 1, 1, 5, std::nullopt},
    {DOCUMENT_SERVER_INTENT_G25, "Document Server", 3, 1, 1, 5, std::nullopt},
    {USER_GUIDE_INTENT, "User Guide", 4, 1, 1, 4, IMG_USER_GUIDE},
    {ADDRESS_MANAGE_INTENT, "Address Book Management", 4, 1, 1, 5, IMG_LEGACY_ADDRESS},
    {ADDRESS_INTENT_G25, "Address Book", 4, 1, 1, 5, IMG_ADDRESS},
    {USER_TOOLS_INTENT, "User Tools", 4, 1, 1, 6, IMG_USER_TOOLS},
    {SYSTEM_MESSAGE_INTENT, "System Message Widget", 3, 1, 2, 8, std::nullopt},
    {FAX_RECEIVE_INTENT, "FAX Receive Widget", 3, 1, 1, 10, std::nullopt},
    {LANGUAGE_CHANGE_INTENT, "Language Change Widget", 4, 1, 1, 8, std::nullopt},
    {TONER_STATE_INTENT, "Toner State Widget", 4, 1, 2, 10, std::nullopt},
}};

inline constexpr std::array<std::string_view, 10> CLASSIC_INTENT_LIST{
    COPIER_CLASSIC_INTENT,      PRINTER_CLASSIC_INTENT,    SCANNER_CLASSIC_INTENT,     DOCUMENT_SERVER_INTENT,
    FAX_CLASSIC_INTENT,         COPIER_CLASSIC_INTENT_G25, PRINTER_CLASSIC_INTENT_G25, SCANNER_CLASSIC_INTENT_G25,
    DOCUMENT_SERVER_INTENT_G25, FAX_CLASSIC_INTENT_G25};
inline constexpr std::array<std::string_view, 8> CLASSIC_REMOVE_APP_LIST{
    COPIER_CLASSIC_INTENT,     PRINTER_CLASSIC_INTENT,     FAX_CLASSIC_INTENT,     SCANNER_CLASSIC_INTENT,
    COPIER_CLASSIC_INTENT_G25, PRINTER_CLASSIC_INTENT_G25, FAX_CLASSIC_INTENT_G25, SCANNER_CLASSIC_INTENT_G25};
inline constexpr std::array<std::string_view, 2> DOCUMENT_SERVER_LIST{DOCUMENT_SERVER_INTENT,
                                                                      DOCUMENT_SERVER_INTENT_G25};
inline constexpr std::array<std::string_view, 3> CLASSIC_NOT_EDIT_APP_LIST{USER_GUIDE_INTENT, USER_TOOLS_INTENT,
                                                                           ADDRESS_MANAGE_INTENT};
inline constexpr std::array<std::string_view, 3> CLASSIC_NOT_EDIT_APP_G25_LIST{USER_GUIDE_INTENT, USER_TOOLS_INTENT,
                                                                               ADDRESS_INTENT_G25};
inline constexpr std::array<std::string_view, 4> CLASSIC_WIDGET_LIST{SYSTEM_MESSAGE_INTENT, FAX_RECEIVE_INTENT,
                                                                     LANGUAGE_CHANGE_INTENT, TONER_STATE_INTENT};
// Every intent of the attribute table: the apps and widgets with a default classic page.
inline constexpr std::array<std::string_view, CLASSIC_DEFAULT_ATTR_MAP.size()> CLASSIC_TEMPLATE_PROGRAM_LIST = [] {
    std::array<std::string_view, CLASSIC_DEFAULT_ATTR_MAP.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = CLASSIC_DEFAULT_ATTR_MAP[i].intent;
    return out;
}();

// Title of a widget whose name cannot be told from its provider.
inline constexpr const char* UNKNOWN_WIDGET_NAME = "NoName";
inline constexpr std::string_view WIDGET_PROVIDER_PREFIX = "jp.co.velmo.hubix.";

// Null when the intent is not a key of the attribute table (compared as it stands).
const ClassicAttr* FindClassicAttr(std::string_view intent);
// A constant intent list as the intent functions take it.
template <std::size_t N>
std::vector<std::string> IntentList(const std::array<std::string_view, N>& list) {
    return std::vector<std::string>(list.begin(), list.end());
}

// Null when the intent is not a row's key.
const BuiltinApp* FindBuiltinApp(std::string_view intent);
// The component table: component of each row's intent -> row; a later row with the same
// component replaces an earlier one. Built from the given rows or, without, the built-in table.
std::map<std::string, const BuiltinApp*> BuildComponentTable(const BuiltinApp* rows, std::size_t count);
const std::map<std::string, const BuiltinApp*>& BUILT_IN_APP_TABLE_LIGHT();
// The classic intents with the launcher icon package and resource their rows are written with:
// what the custom-app test compares against.
const std::vector<ClassicAppIcon>& ClassicAppIcons();
// The rows that cannot be removed from the home screen.
std::vector<const BuiltinApp*> MustHaveApps();

}  // namespace Common

// ---- Program list -------------------------------------------------------------------------------

// App-info record (type "app") or widget info (type "widget") of the program list.
struct ProgramItem {
    std::string type = Common::ITEM_TYPE_APP;
    std::string name;
    std::string intent;               // a widget's provider text
    std::optional<std::string> icon;  // icon-store name; null for widgets
    std::optional<int> iconType;
    std::optional<std::string> iconPackage;
    std::optional<std::string> iconResource;
    int width = 0;  // widget size in cells
    int height = 0;

    bool IsWidget() const { return type == Common::ITEM_TYPE_WIDGET; }
    nlohmann::json ToJson() const;
};

// Icons known from the loaded configuration, by intent component. Only non-null launcher values
// are kept, so a row without them leaves the built-in values in charge.
struct IconMaps {
    std::map<std::string, std::string> layoutIcon;
    std::map<std::string, int> layoutIconType;
    std::map<std::string, std::string> layoutIconPackage;
    std::map<std::string, std::string> layoutIconResource;
    std::map<std::string, std::string> appListIcon;

    void Clear() { *this = IconMaps{}; }
};

// The built-in picture an item was given: store `image` in the icon store under `storeName`.
struct BuiltinIconUse {
    std::string storeName;
    std::string image;  // embedded resource name
    bool operator==(const BuiltinIconUse&) const = default;
};

struct IconChoice {
    std::string icon;
    std::optional<int> iconType;
    std::optional<std::string> iconPackage;
    std::optional<std::string> iconResource;
    const BuiltinApp* builtin = nullptr;  // set when the icon is the row's built-in picture
};

using WidgetMap = std::map<std::string, ProgramItem>;

struct ProgramListResult {
    std::vector<ProgramItem> items;
    WidgetMap widgets;                         // provider -> widget info
    std::vector<BuiltinIconUse> builtinIcons;  // pictures to store, one per name
    std::optional<std::string> error;          // the list could not be built
    nlohmann::json ToJson() const;             // the configuration value "program_list"
};

class ProgramList {
public:
    // Icon maps from the layout rows (apps and shortcuts with an icon, custom apps left out) and,
    // when the app list holds a value, from its app entries.
    static IconMaps BuildIconMaps(const nlohmann::json& layoutRows, const nlohmann::json& appList);
    // The icon of an app: layout map, app-list map, built-in table, else "unknown.png".
    static IconChoice FindAppIcon(const IconMaps& maps, const std::string& name, const std::string& intent);
    // The program list from the priority document (null: error) and the app list (null: no
    // widgets).
    static ProgramListResult Build(const nlohmann::json& priority, const nlohmann::json& appList, const IconMaps& maps);
    // Widget rows get their provider as intent and a name as title; apps and shortcuts without an
    // icon get one. Returns the built-in pictures used.
    static std::vector<BuiltinIconUse> CompleteLayoutRows(nlohmann::json& layoutRows, const IconMaps& maps,
                                                          const WidgetMap& widgets);
    // "Copy Widget" -> "Copy".
    static std::string RenameWidget(const std::string& name);
    // Name of a widget the device did not list, from its provider text; "NoName" when the text
    // is not "jp.co.velmo.hubix.<name>,jp.co.velmo.hubix.<class path>".
    static std::string WidgetNameFromProvider(const std::string& provider);
    // The priority document made up for an SD-card load.
    static nlohmann::json MakeCardPriorityDocument();
};

}  // namespace glx
