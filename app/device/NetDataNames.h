// Names of the network data source: the failure codes of single items, the error table per raw
// data name, the order of an upload and the plain error texts of a download.
#pragma once

#include <array>
#include <string_view>

#include "ConfigManagerNames.h"
#include "ParserNames.h"
#include "WorkAreaNames.h"

namespace glx {

namespace Common {

// Failure codes of single items (texts in the failure table).
inline constexpr const char* FERROR_DOWNLOAD_FAILED = "ferror_download_failed";
inline constexpr const char* FERROR_DOWNLOAD_METERPOST_CFG_FAILED = "ferror_download_meterpost_cfg_failed";
inline constexpr const char* FERROR_DOWNLOAD_DEALERINFO_CFG_FAILED = "ferror_download_dealerinfo_cfg_failed";
inline constexpr const char* FERROR_DOWNLOAD_BULLETIN_CFG_FAILED = "ferror_download_bulletin_cfg_failed";
inline constexpr const char* FERROR_UPLOAD_FAILED = "ferror_upload_failed";
inline constexpr const char* FERROR_UPLOAD_PRIORITY_FAILED = "ferror_upload_priority_failed";
inline constexpr const char* FERROR_UPLOAD_METERPOST_CFG_FAILED = "ferror_upload_meterpost_cfg_failed";
inline constexpr const char* FERROR_UPLOAD_DEALERINFO_CFG_FAILED = "ferror_upload_dealerinfo_cfg_failed";
inline constexpr const char* FERROR_UPLOAD_BULLETIN_CFG_FAILED = "ferror_upload_bulletin_cfg_failed";
inline constexpr const char* FERROR_UPLOAD_FAILED_FOR_BUSY = "ferror_upload_failed_for_busy";

// Item text ids of the common wording set that are not a user item's report text.
inline constexpr const char* IO_TEXT_PRIORITY = "_cmn_io_item_priority";

// The plain error texts of the download.
inline constexpr const char* ERR_INVALID_MACHINE_TYPE = "Invalid machine type.";
inline constexpr const char* ERR_DOWNLOAD_EXCEPTION = "Data download failed due to exceptions.";

// Per raw data name: (download failure code, item text id), (upload failure code, item text id).
struct DataErrorRow {
    std::string_view name;
    std::string_view downloadCode;
    std::string_view downloadText;
    std::string_view uploadCode;
    std::string_view uploadText;
};
inline constexpr std::array<DataErrorRow, 7> DATA_ERROR_TABLE{{
    {DS_DATA_MASTER, FERROR_DOWNLOAD_FAILED, CMN_IO_ITEM_MASTER_DOWNLOAD, FERROR_UPLOAD_FAILED,
     IO_USER_ITEM_LIST[0].reportTextId},
    {DS_DATA_PRIORITY, FERROR_DOWNLOAD_FAILED, IO_TEXT_PRIORITY, FERROR_UPLOAD_PRIORITY_FAILED, IO_TEXT_PRIORITY},
    {DS_DATA_METERPOST_CONFIG, FERROR_DOWNLOAD_METERPOST_CFG_FAILED, IO_USER_ITEM_LIST[2].reportTextId,
     FERROR_UPLOAD_METERPOST_CFG_FAILED, IO_USER_ITEM_LIST[2].reportTextId},
    {DS_DATA_DEALERINFO_CONFIG, FERROR_DOWNLOAD_DEALERINFO_CFG_FAILED, IO_USER_ITEM_LIST[3].reportTextId,
     FERROR_UPLOAD_DEALERINFO_CFG_FAILED, IO_USER_ITEM_LIST[3].reportTextId},
    {DS_DATA_BULLETIN_CONFIG, FERROR_DOWNLOAD_BULLETIN_CFG_FAILED, IO_USER_ITEM_LIST[4].reportTextId,
     FERROR_UPLOAD_BULLETIN_CFG_FAILED, IO_USER_ITEM_LIST[4].reportTextId},
    {DS_DATA_SMTP_CONFIG, FERROR_DOWNLOAD_FAILED, IO_USER_ITEM_LIST[5].reportTextId, FERROR_UPLOAD_FAILED,
     IO_USER_ITEM_LIST[5].reportTextId},
    {DS_DATA_NOTIFICATION_CONFIG, FERROR_DOWNLOAD_FAILED, CMN_IO_ITEM_NOTIFICATION, FERROR_UPLOAD_FAILED,
     CMN_IO_ITEM_NOTIFICATION},
}};
const DataErrorRow* FindDataError(std::string_view name);

// The order in which an upload sends its items.
inline constexpr std::array<std::string_view, 7> UPLOAD_ORDER{DS_DATA_METERPOST_CONFIG,   DS_DATA_DEALERINFO_CONFIG,
                                                              DS_DATA_BULLETIN_CONFIG,    DS_DATA_PRIORITY,
                                                              DS_DATA_SMTP_CONFIG,        DS_DATA_MASTER,
                                                              DS_DATA_NOTIFICATION_CONFIG};

}  // namespace Common

}  // namespace glx
