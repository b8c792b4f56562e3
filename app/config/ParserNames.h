// Names and records of the data parser: the configuration keys it releases values under, the
// value record it exchanges with the configuration manager, its failure codes and texts, and the
// APIs and events around it, each declared once with its signature.
//
// Names another part provides but nobody had declared when the parser was written (the
// configuration manager's release and submit-report APIs, the release-begin event and the
// designer's item-id notifications) are declared here with the signatures their providers imply.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ChipNames.h"
#include "ModelNames.h"
#include "ErrorInfo.h"
#include "PlainImage.h"
#include "WorkAreaNames.h"

namespace glx {

namespace Common {

// Configuration keys the parser releases values under and takes them back by.
inline constexpr const char* CFG_KEY_PROFILE = "profile";
inline constexpr const char* CFG_KEY_LAYOUT = "layout";
inline constexpr const char* CFG_KEY_WALLPAPER = "wallpaper";
inline constexpr const char* CFG_KEY_APP_LIST = "app_list";
inline constexpr const char* CFG_KEY_PRIORITY = "priority";
inline constexpr const char* CFG_KEY_METER_POST = "meter_post";
inline constexpr const char* CFG_KEY_DEALER_INFO = "dealer_info";
inline constexpr const char* CFG_KEY_BULLETIN = "bulletin";
inline constexpr const char* CFG_KEY_SMTP = "smtp";
// Capital N: the release key. The configuration set itself names the value "notification".
inline constexpr const char* CFG_KEY_NOTIFICATION = "Notification";
inline constexpr const char* CFG_KEY_CONFIG_INFO = "config_info";

// The error of an item that holds no configuration at all (not a failure of the item).
inline constexpr const char* NO_CONFIG = "No config data.";

// Failure codes the parser fires with `event_error_happened`.
inline constexpr const char* FERROR_LOAD_DATA_FAILED = "ferror_load_data_failed";
inline constexpr const char* FERROR_PARSE_DATA_FAILED = "ferror_parse_data_failed";
inline constexpr const char* FERROR_PARSE_MASTER_DATA_FAILED = "ferror_parse_master_data_failed";
inline constexpr const char* FERROR_PARSE_NOTIFICATION_DATA_FAILED = "ferror_parse_notification_data_failed";
inline constexpr const char* FERROR_ERROR_MESSAGE_REPLIED = "ferror_error_message_replied";

// Names shown with those codes: the master item's wording id (common set) and the fixed names.
inline constexpr const char* CMN_IO_ITEM_MASTER_DOWNLOAD = "_cmn_io_item_master_download";
inline constexpr const char* CMN_IO_ITEM_NOTIFICATION = "_cmn_io_item_notification";
inline constexpr const char* MASTER_DATA_NAME = "Wallpaper, Layout and App List";
inline constexpr const char* NOTIFICATION_DATA_NAME = "Auto Email Notification";

// Plain error texts of the released entries (they travel as a WordRef id without arguments).
inline constexpr const char* ERR_DECODE_MASTER = "Failed in decoding master data.";
inline constexpr const char* ERR_INVALID_WALLPAPER_SIZE = "Invalid wallpaper size.";
inline constexpr const char* ERR_UNPACK_WALLPAPER = "Failed in unpacking wallpaper.";
inline constexpr const char* ERR_LOAD_WALLPAPER = "Failed in loading wallpaper image.";
inline constexpr const char* ERR_UNPACK_LAYOUT = "Failed in unpacking layout.";
inline constexpr const char* ERR_SAVE_TEMP_FILE = "Failed in saving temp file.";
inline constexpr const char* ERR_EXTRACT_LAYOUT = "Failed in extracting app layout due to expections.";
inline constexpr const char* ERR_SAVE_APP_LIST = "Failed in saving app list to temp folder.";
inline constexpr const char* ERR_UNZIP_APP_LIST = "Failed in unzipping app list appListData.";
inline constexpr const char* ERR_LOAD_FILE_FMT = "Failed in loading %s.";
inline constexpr const char* ERR_LOAD_APP_LIST = "Failed in loading app list.";
inline constexpr const char* ERR_ERROR_MESSAGE_FMT = "Error message found in \"%s\" config.";
inline constexpr const char* ERR_NO_VALID_DATA_FMT = "No valid data found in \"%s\" config.";
inline constexpr const char* ERR_EXTRACT_NOTIFICATION = "Failed in extract notification config data.";
inline constexpr const char* ERR_G1_NOTIFICATION = "No notification settings in G1 data.";

// The app list: archive member names and the keys of "data.json".
inline constexpr const char* APP_LIST_FILE = "applist.zip";
inline constexpr const char* APP_LIST_DATA_FILE = "data.json";
inline constexpr const char* AL_KEY_IS_WIDGET = "isWidget";
inline constexpr const char* AL_KEY_ICON = "icon";

// The top key of a device reply that reports an error instead of a document.
inline constexpr const char* DEVICE_ERROR_KEY = "error";

inline constexpr const char* DFT_TEXT_ENCODING = "utf-8";

// Keys whose values never reach the log when a submitted data set is logged.
inline constexpr std::array<std::string_view, 9> SUBMIT_LOG_MASK_KEYS{
    "to_list",         "cc_list",    "sender_mail",          "image",
    "smtpServerName",  "smtpPortNo", "smtpAuthEmailAddress", "smtpAuthUserName",
    "smtpAuthPassword"};
// The notification keys that name people and addresses: group names, address names, addresses.
inline constexpr std::array<std::string_view, 28> NOTIFICATION_SECURITY_LIST{
    "group1_name_pref_id",          "group2_name_pref_id",          "group3_name_pref_id",
    "group4_name_pref_id",          "group1_address1_addr_pref_id", "group1_address2_addr_pref_id",
    "group1_address3_addr_pref_id", "group2_address1_addr_pref_id", "group2_address2_addr_pref_id",
    "group2_address3_addr_pref_id", "group3_address1_addr_pref_id", "group3_address2_addr_pref_id",
    "group3_address3_addr_pref_id", "group4_address1_addr_pref_id", "group4_address2_addr_pref_id",
    "group4_address3_addr_pref_id", "group1_address1_name_pref_id", "group1_address2_name_pref_id",
    "group1_address3_name_pref_id", "group2_address1_name_pref_id", "group2_address2_name_pref_id",
    "group2_address3_name_pref_id", "group3_address1_name_pref_id", "group3_address2_name_pref_id",
    "group3_address3_name_pref_id", "group4_address1_name_pref_id", "group4_address2_name_pref_id",
    "group4_address3_name_pref_id"};

// Windows whose dialogs parse failures are reported over (the SD-card source has no window).
inline constexpr const char* CHIP_ID_DOWNLOAD_WINDOW = "chip_download_window";

}  // namespace Common

// One configuration value as the parser and the configuration manager exchange it.
//
// Every key but "wallpaper" carries JSON: the profile map, the layout rows (a list of row maps
// with the icon-store name in "icon"), the app list, the documents, the notification map (key
// name -> value text). "wallpaper" carries the picture and, when it comes from a load, the PNG
// bytes it was decoded from: a submit that hands those bytes back has them packed unchanged, so
// an untouched wallpaper leaves the device file byte for byte as it came.
struct CfgValue {
    nlohmann::json data;                     // null: no value
    ImageRef image;                          // "wallpaper" only
    std::shared_ptr<const std::string> png;  // "wallpaper" only: bytes to pack as they are

    static CfgValue Json(nlohmann::json value) {
        CfgValue v;
        v.data = std::move(value);
        return v;
    }
    static CfgValue Picture(ImageRef image, std::shared_ptr<const std::string> png = nullptr) {
        CfgValue v;
        v.image = std::move(image);
        v.png = std::move(png);
        return v;
    }
    bool IsNull() const { return data.is_null() && !image && !png; }
};

// Configuration key -> value, the submit input.
using CfgDataSet = std::map<std::string, CfgValue>;

// Where the parser hands configuration values and the failures of a submit's keys: the
// configuration set (API_RELEASE_CFG_DATA and API_REPORT_SUBMIT_ERROR on the board).
class CfgDataReceiver {
public:
    virtual ~CfgDataReceiver() = default;
    virtual ErrorInfo ReleaseCfgData(const std::string& key, const CfgValue& value, const ErrorInfo& error) = 0;
    virtual void ReportSubmitError(const std::string& key, const ErrorInfo& error) = 0;
};

// Where the configuration set submits its values, and which generation it loaded: the data parser.
class CfgDataSubmitter {
public:
    virtual ~CfgDataSubmitter() = default;
    virtual ErrorInfo SubmitCfgData(const CfgDataSet& data, const SubmitRequest& request,
                                    const std::string& encoding) = 0;
    // "G1" or "G2": the generation of the last master or notification CSV read.
    virtual std::string GetMachineType() const = 0;
};

inline constexpr const char* CHIP_ID_DATA_PARSER = "chip_data_parser";

// ---- Provided by the data parser ---------------------------------------------------------------
// (API_RELEASE_RAW_DATA is declared in WorkAreaNames.h; the parser always answers null.)

// (device CSV bytes, raw data set to fill, check-config-info flag): splits the file into its
// master and notification items; an error (plain text, NO_CONFIG or a wording id) or null.
inline const Api<ErrorInfo(std::string, RawDataSet&, bool)> API_EXTRACT_CSV_DATA{"api_extract_csv_data"};
// "G1" or "G2": the generation of the last master or notification CSV read.
inline const Api<std::string()> API_GET_MACHINE_TYPE{"api_get_machine_type"};
// (values by configuration key, request, text encoding): makes the raw data set and hands it to
// the receiver of the request's type; the receiver's result. Per-key failures go to
// API_REPORT_SUBMIT_ERROR.
inline const Api<ErrorInfo(const CfgDataSet&, const SubmitRequest&, const std::string&)> API_SUBMIT_CFG_DATA{
    "api_submit_cfg_data"};

// The generation's notification layout: true when the device has more than one group.
inline const Event<bool> EVT_NOTIFICATION_MULTIGROUP_DECIDED{"event_notification_multigroup_decided"};

// ---- Provided by others, consumed by the parser ------------------------------------------------

// Configuration manager: (configuration key, value, error of the item) -> error info or null.
inline const Api<ErrorInfo(const std::string&, const CfgValue&, const ErrorInfo&)> API_RELEASE_CFG_DATA{
    "api_release_cfg_data"};
// Configuration manager: (configuration key, error info) recorded for the current submit.
inline const Api<void(const std::string&, const ErrorInfo&)> API_REPORT_SUBMIT_ERROR{"api_report_submit_error"};

// (data source, user items): a load action starts releasing raw data.
inline const Event<const DataSource&, const std::vector<std::string>&> EVT_RELEASE_DATA_BEGIN{
    "event_release_data_begin"};
// Screen model: the next item id; ids below it are rows of the loaded launcher database.
inline const Event<std::int64_t> EVT_NOTIFY_NEW_ITEM_ID{"event_notify_new_item_id"};
// Screen model: the layout rows it left out at load (off the grid, or on cells taken by an
// earlier row). A launcher-database write neither changes nor deletes them.
inline const Event<const std::vector<std::int64_t>&> EVT_NOTIFY_KEPT_ITEM_IDS{"event_notify_kept_item_ids"};
// Fired by the parser after a launcher-database write went into a submitted master CSV.
inline const Event<> EVT_NOTIFY_SUBMIT_DONE{"event_notify_submit_done"};

}  // namespace glx
