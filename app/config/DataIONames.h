// Names and constants of the data I/O managers beside the network one: the local save file and
// the SD-card file, plus the release-done event all three data sources raise. Each name is
// declared once with its signature.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ChipTypes.h"
#include "WorkAreaNames.h"

namespace glx {

namespace Common {

// The local save file: one ZIP archive holding the save-file members of DS_DATA_FILE_LIST.
inline constexpr const char* SAVE_CFG_FILE_NAME = "MyConfig.DZN_CFG";
inline constexpr const char* SAVE_CFG_FILE_EXT = "DZN_CFG";

// Device preference CSV file names of G1 devices start with it; G2 names have no prefix.
inline constexpr const char* G1_CARD_PREFIX = "c_";

// Memory keys of the local-file and SD-card managers; both start as "." and a remembered folder
// is taken back only while it still exists.
inline constexpr const char* MEM_KEY_LATEST_OPEN_FOLDER = "latest_open_folder";
inline constexpr const char* MEM_KEY_LATEST_SAVE_FOLDER = "latest_save_folder";

// Log lines that frame one load in the log, with the source type.
inline constexpr const char* LOAD_BEGIN_FMT = "********** [[[LOAD BEGIN: %s]]] **********";
inline constexpr const char* LOAD_END_FMT = "********** [[[LOAD END  : %s]]] **********";

}  // namespace Common

inline constexpr const char* CHIP_ID_DATA_IO_LOCAL_MANAGER = "chip_data_io_local_manager";
inline constexpr const char* CHIP_ID_DATA_IO_CARD_MANAGER = "chip_data_io_card_manager";
// The window an SD-card source would report its errors over (no such window is assembled today).
inline constexpr const char* CHIP_ID_SDCARD_WINDOW = "chip_sdcard_window";

// Data name -> true when the item was released without error (filled by a load, read by the
// download result report).
using ReleaseResultDetail = std::map<std::string, bool>;

// (data source, user items): a load action has released all its raw data (the counterpart of
// EVT_RELEASE_DATA_BEGIN in ParserNames.h).
inline const Event<const DataSource&, const std::vector<std::string>&> EVT_RELEASE_DATA_DONE{"event_release_data_done"};

// SD-card source.
// The file the user picked to import from a card.
inline const Event<const std::string&> EVT_IMPORT_CARD_SELECTED{"event_import_card_selected"};
// Starting folder of a card file dialog: the folder the card source last saved to.
inline const Api<std::string()> API_GET_LATEST_CARD_FOLDER{"api_get_latest_card_folder"};
// A fresh card file name for the loaded configuration's machine type.
inline const Api<std::string()> API_GET_CARD_FILENAME{"api_get_card_filename"};
// (file name, machine type "G1" or "G2"): true when the device of that type would accept it.
inline const Api<bool(const std::string&, const std::string&)> API_VALIDATE_CARD_FILENAME{"api_validate_card_filename"};

}  // namespace glx
