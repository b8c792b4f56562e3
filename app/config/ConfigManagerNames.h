// Names and records of the configuration manager: configuration names, user items, submit keys,
// failure codes, and the APIs and events around the configuration set, each declared once with
// its signature.
//
// Names another part provides but nobody had declared when the manager was written (the screen
// model's configuration list, the image previewer, the network data manager's re-upload, the
// download window's result report and the editors' done events) are declared here with the
// signatures their providers imply.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ChipNames.h"
#include "DataIONames.h"
#include "ParserNames.h"
#include "WallpaperPlacement.h"

namespace glx {

inline constexpr const char* CHIP_ID_CONFIG_MANAGER = "chip_config_manager";
// The upload window: parent of the errors of an upload.
inline constexpr const char* CHIP_ID_UPLOAD_WINDOW = "chip_upload_window";

namespace Common {

// Configuration names of the set (CONFIG_NAME_LIST order), plus "app_list". Release keys are the
// CFG_KEY_* of ParserNames.h; they equal these names except "Notification".
inline constexpr const char* CFG_NAME_PROFILE = "profile";
inline constexpr const char* CFG_NAME_LAYOUT = "layout";
inline constexpr const char* CFG_NAME_WALLPAPER = "wallpaper";
inline constexpr const char* CFG_NAME_PRIORITY = "priority";
inline constexpr const char* CFG_NAME_PROGRAM_LIST = "program_list";
inline constexpr const char* CFG_NAME_METER_POST = "meter_post";
inline constexpr const char* CFG_NAME_DEALER_INFO = "dealer_info";
inline constexpr const char* CFG_NAME_BULLETIN = "bulletin";
inline constexpr const char* CFG_NAME_SMTP = "smtp";
inline constexpr const char* CFG_NAME_NOTIFICATION = "notification";
inline constexpr const char* CFG_NAME_CONFIG_INFO = "config_info";
inline constexpr const char* CFG_NAME_APP_LIST = "app_list";
inline constexpr std::array<std::string_view, 11> CONFIG_NAME_LIST{
    CFG_NAME_PROFILE,      CFG_NAME_LAYOUT,       CFG_NAME_WALLPAPER,   CFG_NAME_PRIORITY,
    CFG_NAME_PROGRAM_LIST, CFG_NAME_METER_POST,   CFG_NAME_DEALER_INFO, CFG_NAME_BULLETIN,
    CFG_NAME_SMTP,         CFG_NAME_NOTIFICATION, CFG_NAME_CONFIG_INFO};

// User items, in IO_USER_ITEM_LIST order.
inline constexpr const char* IO_ITEM_MASTER = "Wallpaper and Layout";
inline constexpr const char* IO_ITEM_PRIORITY = "Function Priority Config";
inline constexpr const char* IO_ITEM_METER_POST = "MeterPost Config";
inline constexpr const char* IO_ITEM_DEALER_INFO = "DealerInfo Config";
inline constexpr const char* IO_ITEM_BULLETIN = "Bulletin Config";
inline constexpr const char* IO_ITEM_SMTP = "SMTP";
inline constexpr const char* IO_ITEM_NOTIFICATION = "Auto Email Notification";

struct UserItemInfo {
    std::string_view item;
    std::array<std::string_view, 2> names;  // configuration names it needs ("" when one)
    std::string_view reportTextId;          // common wording set
    std::string_view reportText;            // English
};
inline constexpr std::array<UserItemInfo, 7> IO_USER_ITEM_LIST{{
    {IO_ITEM_MASTER, {CFG_NAME_WALLPAPER, CFG_NAME_LAYOUT}, "_cmn_io_item_master_upload", "Wallpaper, Layout"},
    {IO_ITEM_PRIORITY, {CFG_NAME_PRIORITY, ""}, "_cmn_io_item_priority", "Function Priority"},
    {IO_ITEM_METER_POST, {CFG_NAME_METER_POST, ""}, "_cmn_io_item_meterpost", "MeterPost Config"},
    {IO_ITEM_DEALER_INFO, {CFG_NAME_DEALER_INFO, ""}, "_cmn_io_item_dealerinfo", "Contact Information Config"},
    {IO_ITEM_BULLETIN, {CFG_NAME_BULLETIN, ""}, "_cmn_io_item_bulletin", "Bulletin Config"},
    {IO_ITEM_SMTP, {CFG_NAME_SMTP, ""}, "_cmn_io_item_smtp", "SMTP"},
    {IO_ITEM_NOTIFICATION, {CFG_NAME_NOTIFICATION, ""}, "_cmn_io_item_notification", "Auto Email Notification"},
}};

// Keys a submit takes by default (DFT_MCD_LIST).
inline constexpr std::array<std::string_view, 9> DFT_MCD_LIST{
    CFG_KEY_LAYOUT,   CFG_KEY_WALLPAPER, CFG_KEY_BULLETIN,     CFG_KEY_DEALER_INFO, CFG_KEY_METER_POST,
    CFG_KEY_PRIORITY, CFG_KEY_SMTP,      CFG_KEY_NOTIFICATION, CFG_KEY_CONFIG_INFO};

// Extended-features modes; "Light" leaves the dealer-app and device e-mail items out of saves.
inline constexpr const char* EXT_FEATURES_STANDARD = "Standard";
inline constexpr const char* EXT_FEATURES_ALL = "All";
inline constexpr const char* EXT_FEATURES_LIGHT = "Light";

// A wallpaper whose opaque part is less than half the page in a side covers the whole page.
inline constexpr int WALLPAPER_MIN_RATIO = 2;
inline constexpr const char* WALLPAPER_DFT_LAYOUT = "center";
// Wallpaper configuration keys.
inline constexpr const char* WPK_FILENAME = "filename";
inline constexpr const char* WPK_LAYOUT = "layout";
inline constexpr const char* WPK_SCOPE = "scope";
inline constexpr const char* WPK_SCREEN_SIZE = "screen_size";
inline constexpr const char* WPK_GRID_INFO = "grid_info";

// Failure codes the manager fires.
inline constexpr const char* FERROR_IDENTIFY_MACHINE_TYPE = "ferror_identify_machine_type";
inline constexpr const char* FERROR_DIFFERENT_MACHINE_TYPE = "ferror_different_machine_type";
inline constexpr const char* FERROR_INVALID_SCREEN_ITEM = "ferror_invalid_screen_item";

// Plain error texts recorded in the release result.
inline constexpr const char* ERR_VALIDATING_FAILED = "Config data validating failed.";
inline constexpr const char* ERR_RELEASING = "Releasing errors happened.";
inline constexpr const char* ERR_NO_WALLPAPER_CONFIG = "No profile or wallpaper image to make wallpaper config.";

}  // namespace Common

// The host triple every device operation takes. The password is never logged.
struct HostInfo {
    std::string address;  // as typed, possibly with a port
    std::string user;
    std::string password;
};

// What device identification answers: machine type "G1"/"G2" and colour support, or an error.
struct MachineTypeResult {
    std::optional<std::string> machineType;
    std::optional<std::string> color;
    ErrorInfo error;
};

// Configuration key -> true when the key was submitted without error.
using SubmitResultDetail = std::map<std::string, bool>;
// User item -> error of its release (null: success).
using ReleaseResultMap = std::map<std::string, ErrorInfo>;
// (error info, report text or null).
using UploadResult = std::pair<ErrorInfo, std::optional<std::string>>;

// ---- Provided by the configuration manager --------------------------------------------------
// (API_GET_CONFIG_DATA, API_IS_CONFIG_VALID, API_SAVE_CONFIG_LOCAL and API_SAVE_CONFIG_CARD are in
// ChipNames.h; API_RELEASE_CFG_DATA and API_REPORT_SUBMIT_ERROR in ParserNames.h.)

// True when the loaded app list named at least one widget.
inline const Api<bool()> API_HAS_WIDGET_LIST{"api_has_widget_list"};
// (host, user items, resave flag, result detail or null) -> (error info, report text): uploads the
// chosen items to one device; the second and later devices of one upload pass `resave`.
inline const Api<UploadResult(const HostInfo&, const std::vector<std::string>&, bool, SubmitResultDetail*)>
    API_UPLOAD_CONFIG{"api_upload_config"};

// ---- Consumed: editors' results -------------------------------------------------------------
// The value an editor hands back; null for Cancel.
inline const Event<const nlohmann::json&> EVT_CONFIG_DONE_WALLPAPER{"event_config_done_wallpaper"};
inline const Event<const nlohmann::json&> EVT_CONFIG_DONE_METER_POST{"event_config_done_meter_post"};
inline const Event<const nlohmann::json&> EVT_CONFIG_DONE_DEALER_INFO{"event_config_done_dealer_info"};
inline const Event<const nlohmann::json&> EVT_CONFIG_DONE_BULLETIN{"event_config_done_bulletin"};
inline const Event<const nlohmann::json&> EVT_CONFIG_DONE_SMTP{"event_config_done_smtp"};
inline const Event<const nlohmann::json&> EVT_CONFIG_DONE_NOTIFICATION{"event_config_done_notification"};
inline const Event<const nlohmann::json&> EVT_CONFIG_OK_METER_POST{"event_config_ok_meter_post"};
inline const Event<const nlohmann::json&> EVT_CONFIG_OK_DEALER_INFO{"event_config_ok_dealer_info"};
inline const Event<const nlohmann::json&> EVT_CONFIG_OK_BULLETIN{"event_config_ok_bulletin"};
inline const Event<const nlohmann::json&> EVT_CONFIG_OK_SMTP{"event_config_ok_smtp"};
inline const Event<const nlohmann::json&> EVT_CONFIG_OK_NOTIFICATION{"event_config_ok_notification"};
// The chosen priority function's id (rows may share a name, so the id travels).
inline const Event<const std::string&> EVT_CONFIG_DONE_PRIORITY{"event_config_done_priority"};
// The SD-card file to save the configuration to.
inline const Event<const std::string&> EVT_EXPORT_CARD_SELECTED{"event_export_card_selected"};

// ---- Consumed: provided by parts built later ----------------------------------------------------
// Screen model: one list of item configurations per page, empty pages included.
inline const Api<nlohmann::json()> API_SCREEN_GET_CFG_LIST{"api_screen_get_cfg_list"};
// Image previewer: (picture, capitalised layout, scope, ratio) -> placement.
inline const Api<PreviewInfoResult(const ImageRef&, const std::string&, const ScreenRect&, int)> API_MAKE_PREVIEW_INFO{
    "api_make_preview_info"};
// Network data manager: (address, user name, password) sends the raw data of the last upload again.
inline const Api<ErrorInfo(const std::string&, const std::string&, const std::string&)> API_REUPLOAD_LATEST_DATA{
    "api_reupload_latest_data"};
// Download window: (source type, user items, release result map) builds and shows the load report.
inline const Api<void(const std::string&, const std::vector<std::string>&, const ReleaseResultMap&)>
    API_REPORT_DOWNLOAD_RESULT{"api_report_download_result"};

}  // namespace glx
