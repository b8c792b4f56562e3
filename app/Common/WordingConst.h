// Languages, wording sets and the locale table of the program's seven GUI languages.
//
// The language name ("German") is what APIs, events and the memory file carry; the table code
// ("ger") names the column of the compiled wording tables; the menu id belongs to the Change
// Language menu of the main window.
#pragma once

#include <cstddef>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glx::WordingConst {

inline constexpr const char* LANG_ENGLISH = "English";
inline constexpr const char* LANG_GERMAN = "German";
inline constexpr const char* LANG_FRENCH = "French";
inline constexpr const char* LANG_ITALIAN = "Italian";
inline constexpr const char* LANG_SPANISH = "Spanish";
inline constexpr const char* LANG_DUTCH = "Dutch";
inline constexpr const char* LANG_CHINESE_S = "Chinese_s";

// Not a language: the language follows the system locale (remembered by the main window only).
inline constexpr const char* SYSTEM_LANGUAGE = "System Language";
inline constexpr int MENU_ID_SYSTEM_LANGUAGE = 7001;

struct LanguageInfo {
    const char* name;
    const char* tableCode;
    int menuId;
    const char* menuLabelId;  // common-set id of the menu label
};

// In the order of GUI_LANGUAGE_LIST, which is also the column order of the compiled tables.
inline constexpr LanguageInfo LANGUAGES[] = {
    {LANG_ENGLISH, "eng", 7002, "_cmn_language_eng"},   {LANG_GERMAN, "ger", 7004, "_cmn_language_ger"},
    {LANG_FRENCH, "fre", 7003, "_cmn_language_fre"},    {LANG_ITALIAN, "ita", 7005, "_cmn_language_ita"},
    {LANG_SPANISH, "spa", 7006, "_cmn_language_spa"},   {LANG_DUTCH, "dut", 7007, "_cmn_language_dut"},
    {LANG_CHINESE_S, "chs", 7008, "_cmn_language_chs"},
};
inline constexpr std::size_t GUI_LANGUAGE_COUNT = std::size(LANGUAGES);

inline const std::vector<std::string> GUI_LANGUAGE_LIST = {LANG_ENGLISH, LANG_GERMAN, LANG_FRENCH,   LANG_ITALIAN,
                                                           LANG_SPANISH, LANG_DUTCH,  LANG_CHINESE_S};

// The language of a name in the list, or null.
const LanguageInfo* FindLanguage(std::string_view name);

// Lower-case locale names of the system ("de_ch") to language names; every other locale is English.
extern const std::map<std::string, std::string> GUI_LOCALE_LANG_MAP;

// The language of a lower-case locale name, or nothing when the table lacks it.
std::optional<std::string> LookupLocaleLanguage(const std::string& lowerLocale);

// Every id of the common set begins with this.
inline constexpr const char* CMN_RES_PREFIX = "_cmn_";

// Wording set names.
inline constexpr const char* WIN_MAIN = "win_main";
inline constexpr const char* WIN_DOWNLOAD = "win_download";
inline constexpr const char* WIN_UPLOAD = "win_upload";
inline constexpr const char* WIN_WALLPAPER = "win_wallpaper";
inline constexpr const char* WIN_APPLIST = "win_applist";
inline constexpr const char* WIN_SHORTCUT = "win_shortcut";
inline constexpr const char* WIN_CUSTOMAPP = "win_customapp";
inline constexpr const char* WIN_CLASSICMODE = "win_classicmode";
inline constexpr const char* WIN_APPSETTINGS = "win_appsettings";
inline constexpr const char* WIN_METERPOST = "win_meterpost";
inline constexpr const char* WIN_DEALERINFO = "win_dealerinfo";
inline constexpr const char* WIN_CONTACTINFOHYPERLINK = "win_contactinfohyperlink";
inline constexpr const char* WIN_BULLETIN = "win_bulletin";
inline constexpr const char* WIN_BULLETINMSGEDITOR = "win_bulletinmsgeditor";
inline constexpr const char* WIN_MFPSETTINGS = "win_mfpsettings";
inline constexpr const char* WIN_SMTP = "win_smtp";
inline constexpr const char* WIN_NOTIFICATION = "win_notification";
inline constexpr const char* WIN_ERRORCOLLECT = "win_errorcollect";
inline constexpr const char* WIN_AGREEMENT = "win_agreement";
inline constexpr const char* WIN_SELLER = "win_seller";
inline constexpr const char* MSG_POPUP = "msg_popup";
inline constexpr const char* MSG_STATUSBAR = "msg_statusbar";
inline constexpr const char* COMMON = "common";

inline const std::vector<std::string> WORDING_SET_LIST = {
    WIN_MAIN,         WIN_DOWNLOAD,          WIN_UPLOAD,      WIN_WALLPAPER,
    WIN_APPLIST,      WIN_SHORTCUT,          WIN_CUSTOMAPP,   WIN_CLASSICMODE,
    WIN_APPSETTINGS,  WIN_METERPOST,         WIN_DEALERINFO,  WIN_CONTACTINFOHYPERLINK,
    WIN_BULLETIN,     WIN_BULLETINMSGEDITOR, WIN_MFPSETTINGS, WIN_SMTP,
    WIN_NOTIFICATION, WIN_ERRORCOLLECT,      WIN_AGREEMENT,   WIN_SELLER,
    MSG_POPUP,        MSG_STATUSBAR,         COMMON};

}  // namespace glx::WordingConst
