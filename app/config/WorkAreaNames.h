// Names and records of the work area: the raw data set that carries configuration data between
// the data I/O managers and the data parser, the data source description that comes with it,
// and the APIs and events of the data source daemon, each declared once with its signature.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ChipTypes.h"
#include "ErrorInfo.h"
#include "PlainImage.h"

namespace glx {

namespace Common {

// Raw data names, one per item that travels between a data source and the parser.
inline constexpr const char* DS_DATA_MASTER = "ds_data_master";
inline constexpr const char* DS_DATA_APP_LIST = "ds_data_app_list";
inline constexpr const char* DS_DATA_PRIORITY = "ds_data_priority";
inline constexpr const char* DS_DATA_METERPOST_CONFIG = "ds_data_meterpost_config";
inline constexpr const char* DS_DATA_DEALERINFO_CONFIG = "ds_data_dealerinfo_config";
inline constexpr const char* DS_DATA_BULLETIN_CONFIG = "ds_data_bulletin_config";
inline constexpr const char* DS_DATA_SMTP_CONFIG = "ds_data_smtp_config";
inline constexpr const char* DS_DATA_NOTIFICATION_CONFIG = "ds_data_notification_config";
inline constexpr const char* DS_DATA_CONFIG_INFO = "ds_data_config_info";

struct DsDataFile {
    std::string_view name;  // raw data name
    std::string_view file;  // member of the local save file, and file in the work folder
};

// Release order of the raw data, with each item's file name. The two CSV items share one file.
inline constexpr std::array<DsDataFile, 9> DS_DATA_FILE_LIST{{
    {DS_DATA_MASTER, "layout.csv"},
    {DS_DATA_APP_LIST, "applist.zip"},
    {DS_DATA_PRIORITY, "prioapp.json"},
    {DS_DATA_METERPOST_CONFIG, "MeterpostCfg.json"},
    {DS_DATA_DEALERINFO_CONFIG, "DealerInfoCfg.json"},
    {DS_DATA_BULLETIN_CONFIG, "BulletinCfg.json"},
    {DS_DATA_SMTP_CONFIG, "SMTPCfg.json"},
    {DS_DATA_NOTIFICATION_CONFIG, "layout.csv"},
    {DS_DATA_CONFIG_INFO, "DZN_CFG.json"},
}};

// The items stored together as one merged preference CSV.
inline constexpr std::array<std::string_view, 2> DS_DATA_CSV_LIST{DS_DATA_MASTER, DS_DATA_NOTIFICATION_CONFIG};

// User-facing item name of a raw data name; the app list and the configuration info have none.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 7> DS_IO_NAME_MAP{{
    {DS_DATA_MASTER, "Wallpaper and Layout"},
    {DS_DATA_PRIORITY, "Function Priority Config"},
    {DS_DATA_METERPOST_CONFIG, "MeterPost Config"},
    {DS_DATA_DEALERINFO_CONFIG, "DealerInfo Config"},
    {DS_DATA_BULLETIN_CONFIG, "Bulletin Config"},
    {DS_DATA_SMTP_CONFIG, "SMTP"},
    {DS_DATA_NOTIFICATION_CONFIG, "Auto Email Notification"},
}};

// File name of a raw data name, empty for an unknown name.
inline std::string_view FindDsDataFile(std::string_view name) {
    for (const DsDataFile& f : DS_DATA_FILE_LIST)
        if (f.name == name) return f.file;
    return {};
}
// User-facing item name, empty when the raw data has none.
inline std::string_view FindDsIoName(std::string_view name) {
    for (const auto& [n, io] : DS_IO_NAME_MAP)
        if (n == name) return io;
    return {};
}

// Data source and submit request types.
inline constexpr const char* DS_TYPE_NETWORK = "network";
inline constexpr const char* DS_TYPE_LOCAL = "local";
inline constexpr const char* DS_TYPE_CARD = "card";
inline constexpr std::array<std::string_view, 3> DS_TYPE_LIST{DS_TYPE_NETWORK, DS_TYPE_LOCAL, DS_TYPE_CARD};

// Icon store names.
inline constexpr const char* UNKNOWN_ICON_NAME = "unknown.png";
inline constexpr const char* FOLDER_ICON_NAME = "folder.png";
inline constexpr const char* APP_ICON_PREFIX = "__app_";
// Kept in the icon store across every reload.
inline constexpr std::array<std::string_view, 2> RESERVED_ICON_LIST{UNKNOWN_ICON_NAME, FOLDER_ICON_NAME};
// Wallpaper store name of the configuration's wallpaper.
inline constexpr const char* WALLPAPER_FILE = "wallpaper.png";

// The private work folder: "<system temp>/__dealer<16 hex digits>".
inline constexpr const char* WORK_FOLDER_PREFIX = "__dealer";
// Extensions of the temporary files the program leaves in the work folder.
inline const std::vector<std::string> WORK_FILE_EXT_LIST{"csv", "json", "db", "png", "zip"};

}  // namespace Common

// One raw item in the release direction (device or file to program). `error` is null, a plain
// error text or a wording id; a plain text travels as a WordRef id without arguments.
struct RawDataEntry {
    std::optional<std::string> data;  // bytes or UTF-8 text
    ErrorInfo error;
    bool operator==(const RawDataEntry&) const = default;
};

// Raw data name -> entry. Consumers walk Common::DS_DATA_FILE_LIST for the release order.
using RawDataSet = std::map<std::string, RawDataEntry>;
// Submit direction (program to device or file): raw data name -> data.
using RawSubmitSet = std::map<std::string, std::string>;

// Where released data came from. For "network" the name is the device address as typed and
// the user name and password complete the host triple; for "local" and "card" the name is the
// file path. The password is never logged: use `Describe`.
struct DataSource {
    std::string type;  // Common::DS_TYPE_*
    std::string name;
    std::string user;
    std::string password;

    static DataSource Network(std::string address, std::string user, std::string password) {
        return {Common::DS_TYPE_NETWORK, std::move(address), std::move(user), std::move(password)};
    }
    static DataSource File(std::string type, std::string path) { return {std::move(type), std::move(path), {}, {}}; }
    // "type: name" for the log.
    std::string Describe() const { return type + ": " + name; }
    bool operator==(const DataSource&) const = default;
};

// What a submit asks for: the receiver type and the arguments passed on to it (address, user
// name and password for "network"; the target file path for "local" and "card").
struct SubmitRequest {
    std::string type;
    std::vector<std::string> args;
};

// A data I/O manager's save function: (raw data set, request arguments) -> error info or null.
using DataIOReceiver = std::function<ErrorInfo(const RawSubmitSet&, const std::vector<std::string>&)>;

// (full path, error); the path is empty on error.
using TempPathResult = std::pair<std::string, ErrorInfo>;
// (bytes, error); no bytes on error.
using TempDataResult = std::pair<std::optional<std::string>, ErrorInfo>;
// (picture, error); null picture on error.
using ImageResult = std::pair<ImageRef, ErrorInfo>;

// The picture stores the configuration set reads and writes: the work area's.
class PictureStores {
public:
    virtual ~PictureStores() = default;
    virtual ErrorInfo SaveIconImage(const std::string& name, const ImageRef& image) = 0;
    virtual ErrorInfo SaveWpImage(const ImageRef& image, const std::optional<std::string>& name) = 0;
    virtual ImageResult LoadWpImage(const std::string& name) = 0;
};

inline constexpr const char* CHIP_ID_DATA_SOURCE_DAEMON = "chip_data_source_daemon";

// Raw data routing.
// (raw data name, entry, data source): resets the stores for a master item, then hands the
// item to the data parser and returns its result. The entry is handed over, so a device file
// of megabytes travels to the parser without a copy.
inline const Api<ErrorInfo(const std::string&, RawDataEntry, const DataSource&)> API_REFRESH_RAW_DATA{
    "api_refresh_raw_data"};
// (request type, receiver): internal_error unless the type is "network", "local" or "card".
inline const Api<ErrorInfo(const std::string&, const DataIOReceiver&)> API_REGISTER_DATA_IO{"api_register_data_io"};
// Calls the receiver of the request's type with the set and the request's arguments.
inline const Api<ErrorInfo(const RawSubmitSet&, const SubmitRequest&)> API_SUBMIT_RAW_DATA{"api_submit_raw_data"};
// Provided by the data parser; declared here until its own names exist.
inline const Api<ErrorInfo(const std::string&, RawDataEntry, const DataSource&)> API_RELEASE_RAW_DATA{
    "api_release_raw_data"};

// Work folder. Every file and sub-folder name must be a bare name of letters, digits, ".", "_"
// and "-" (not "." or ".."); any other name fails with internal_error and touches nothing.
// Deletes the temporary files (csv, json, db, png, zip) directly in the work folder.
inline const Api<ErrorInfo()> API_DS_PRE_LOAD_DATA{"api_ds_pre_load_data"};
inline const Api<ErrorInfo()> API_DS_CLEAN_WORK_DIR{"api_ds_clean_work_dir"};
// (sub-folder, extensions): error when the sub-folder does not exist.
inline const Api<ErrorInfo(const std::string&, const std::vector<std::string>&)> API_DS_CLEAN_SUB_FOLDER{
    "api_ds_clean_sub_folder"};
// Creates the sub-folder when missing; its path.
inline const Api<TempPathResult(const std::string&)> API_DS_MAKE_SUB_FOLDER{"api_ds_make_sub_folder"};
inline const Api<bool(const std::string&)> API_DS_HAS_SUB_FOLDER{"api_ds_has_sub_folder"};
// (file name, bytes, sub-folder or null): writes (replacing) and answers the full path.
inline const Api<TempPathResult(const std::string&, const std::string&, const std::optional<std::string>&)>
    API_DS_SAVE_TEMP_FILE{"api_ds_save_temp_file"};
inline const Api<TempDataResult(const std::string&)> API_DS_LOAD_TEMP_FILE{"api_ds_load_temp_file"};
inline const Api<bool(const std::string&)> API_DS_HAS_TEMP_FILE{"api_ds_has_temp_file"};
// (extensions, sub-folder or null, full paths): names in the folder; null when it does not exist.
inline const Api<std::optional<std::vector<std::string>>(const std::vector<std::string>&,
                                                         const std::optional<std::string>&, bool)>
    API_DS_ENUM_FILE_BY_EXT{"api_ds_enum_file_by_ext"};
// (archive path anywhere, sub-folder or null): the files directly in the folder, flat.
inline const Api<ErrorInfo(const std::string&, const std::optional<std::string>&)> API_DS_ZIP_TEMP_FILE{
    "api_ds_zip_temp_file"};
// (archive path anywhere, sub-folder or null): unpacks flat; entries that could leave the
// folder are skipped.
inline const Api<ErrorInfo(const std::string&, const std::optional<std::string>&)> API_DS_UNZIP_TEMP_FILE{
    "api_ds_unzip_temp_file"};

// Icon store (icon name -> picture).
inline const Api<bool(const std::string&)> API_DS_IS_ICON_EXISTED{"api_ds_is_icon_existed"};
// (icon name, PNG bytes): decodes and stores, replacing.
inline const Api<ErrorInfo(const std::string&, const std::string&)> API_DS_SAVE_ICON_DATA{"api_ds_save_icon_data"};
inline const Api<ErrorInfo(const std::string&, const ImageRef&)> API_DS_SAVE_ICON_IMAGE{"api_ds_save_icon_image"};
// PNG bytes of the stored picture (the bytes it was stored from, when it came as PNG).
inline const Api<TempDataResult(const std::string&)> API_DS_LOAD_ICON_DATA{"api_ds_load_icon_data"};
inline const Api<ImageResult(const std::string&)> API_DS_LOAD_ICON_IMAGE{"api_ds_load_icon_image"};

// Wallpaper store (file name -> picture).
// (picture, name or null for "wallpaper.png").
inline const Api<ErrorInfo(const ImageRef&, const std::optional<std::string>&)> API_DS_SAVE_WP_IMAGE{
    "api_ds_save_wp_image"};
inline const Api<ImageResult(const std::string&)> API_DS_LOAD_WP_IMAGE{"api_ds_load_wp_image"};

// Fired once the work folder exists and the receiver table is empty: the I/O managers register
// their receivers and the configuration manager stores the reserved icons.
inline const Event<> EVT_DATA_DAEMON_READY{"event_data_daemon_ready"};
// Fired from the load action's thread when a master item is released.
inline const Event<> EVT_SCREEN_CONFIG_LOADING{"event_screen_config_loading"};
// Fired by the configuration manager once a loaded configuration is in place; declared here
// until its own names exist.
inline const Event<> EVT_SCREEN_CONFIG_LOADED{"event_screen_config_loaded"};

}  // namespace glx
