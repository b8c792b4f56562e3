// Chip ids, API names and event names of the configuration subsystem, each declared once with
// its signature (the program-wide names are in ChipNames.h).
#pragma once

#include <string>

#include "ChipTypes.h"
#include "ErrorInfo.h"
#include "PrefCsvTypes.h"

namespace glx {

// Preference CSV codecs, one per file generation.
inline constexpr const char* CHIP_ID_CSV_PACKER_G1 = "chip_csv_packer_g1";
inline constexpr const char* CHIP_ID_CSV_PACKER_G2 = "chip_csv_packer_g2";

// Generation detection (provided by the G1 codec): reads the header off the stream.
inline const Api<CsvVersionResult(CsvTextStream&)> API_CSV_GET_VERSION{"api_csv_get_version"};

// Loads the rest of the stream as the section of the data type ("Wallpaper and Layout" or
// "Auto Email Notification"), with the header from the detection.
using CsvLoadApi = Api<ErrorInfo(CsvTextStream&, const CsvSectionMap&, const std::string&)>;
inline const CsvLoadApi API_CSV_LOAD_DATA_G1{"api_csv_load_data_g1"};
inline const CsvLoadApi API_CSV_LOAD_DATA_G2{"api_csv_load_data_g2"};

// Renders the file of an item: "wallpaper" (master) or "Notification".
using CsvFlushApi = Api<CsvDataResult(const std::string&)>;
inline const CsvFlushApi API_CSV_FLUSH_DATA_G1{"api_csv_flush_data_g1"};
inline const CsvFlushApi API_CSV_FLUSH_DATA_G2{"api_csv_flush_data_g2"};

// Wallpaper PNG bytes and launcher database bytes of the loaded master section.
using CsvUnpackApi = Api<CsvDataResult()>;
inline const CsvUnpackApi API_CSV_UNPACK_WP_G1{"api_csv_unpack_wp_g1"};
inline const CsvUnpackApi API_CSV_UNPACK_WP_G2{"api_csv_unpack_wp_g2"};
inline const CsvUnpackApi API_CSV_UNPACK_LAYOUT_G1{"api_csv_unpack_layout_g1"};
inline const CsvUnpackApi API_CSV_UNPACK_LAYOUT_G2{"api_csv_unpack_layout_g2"};
// (null, null) when the section holds none of the notification pref ids.
inline const Api<CsvNotifyResult()> API_CSV_UNPACK_NOTIFICATION_CFG_G2{"api_csv_unpack_notification_cfg_g2"};

using CsvPackApi = Api<ErrorInfo(const std::string&)>;
inline const CsvPackApi API_CSV_PACK_WP_G1{"api_csv_pack_wp_g1"};
inline const CsvPackApi API_CSV_PACK_WP_G2{"api_csv_pack_wp_g2"};
inline const CsvPackApi API_CSV_PACK_LAYOUT_G1{"api_csv_pack_layout_g1"};
inline const CsvPackApi API_CSV_PACK_LAYOUT_G2{"api_csv_pack_layout_g2"};
inline const Api<ErrorInfo(const NotifyConfig&)> API_CSV_PACK_NOTIFICATION_CFG_G2{"api_csv_pack_notification_cfg_g2"};

// Provided by the main window: asks the user for the key of an encrypted preference file in a
// masked text dialog; blocks a worker thread until the user answers. Cancel gives no key.
inline const Api<DecryptKeyResult()> API_CONSULT_DECRYPT_KEY{"api_consult_decrypt_key"};

}  // namespace glx
