// Chip ids, API names and event names of the program, each declared once with its signature.
//
// Names that belong to the runtime (memory list, thread pool) are declared beside their types
// in lib/Softchip; everything the application's chips exchange is declared here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "ChipTypes.h"
#include "ErrorInfo.h"
#include "MemoryOwner.h"
#include "ThreadPool.h"
#include <nlohmann/json.hpp>

class wxWindow;

namespace glx {

// Chip ids.
inline constexpr const char* CHIP_ID_APP = "chip_app";
inline constexpr const char* CHIP_ID_THREAD_POOLER = "chip_thread_pooler";
inline constexpr const char* CHIP_ID_SIMPLE_UTILITY = "chip_simple_utility";
inline constexpr const char* CHIP_ID_PROGRESS_MONITOR = "chip_progress_monitor";
inline constexpr const char* CHIP_ID_TEMP_DEBUGGER = "chip_temp_debugger";
inline constexpr const char* CHIP_ID_MAIN_WINDOW = "chip_main_window";

// Application and shutdown.
inline const Api<void()> API_ON_APP_CLOSING{"api_on_app_closing"};
inline const Event<> EVT_BOOT_DONE{"event_boot_done"};
inline const Event<> EVT_EVERYTHING_DONE{"event_everything_done"};
inline const Event<> EVT_START_WORKING{"event_start_working"};

// Main window services.
// Runs the function; an exception is logged and reported. True when it ran without one.
inline const Api<bool(const std::function<void()>&)> API_SAFE_RUN{"api_safe_run"};
// Shows a text in one status-bar field (1-based); callable from any thread.
inline const Api<void(const std::string&, int)> API_REPORT_STATUS_N{"api_report_status_n"};
inline const Event<const std::string&> EVT_SWITCH_EXTENDED_FEATURES{"event_switch_extended_features"};
inline const Event<const std::string&> EVT_SELLER_RESUMED{"event_seller_resumed"};
inline const Event<wxWindow*> EVT_TEMP_DEBUG_PANEL_READY{"event_temp_debug_panel_ready"};

// Wording.
inline constexpr const char* CHIP_ID_WORDING_MANAGER = "chip_wording_manager";
// Receives the text of the item's id in the new language, or the language name when the item
// has no id (the object then relabels itself).
using WordingSetter = std::function<void(const std::string& text)>;
struct WordingItem {
    void* object = nullptr;  // the window or control, for tracing only
    WordingSetter setter;
    std::optional<std::string> id;
};
using WordingItemList = std::vector<WordingItem>;
// One set's table in one language: wording id -> text.
using WordingTable = std::map<std::string, std::string>;
using WordSetResult = std::pair<std::shared_ptr<const WordingTable>, ErrorInfo>;
using WordResult = std::pair<std::optional<std::string>, ErrorInfo>;
// (set name, items): appends the items to the set's registration list.
inline const Api<void(const std::string&, const WordingItemList&)> API_WORD_REGISTER_ITEM{"api_word_register_item"};
// Language name (null: English) -> null or internal_error.
inline const Api<ErrorInfo(const std::optional<std::string>&)> API_WORD_SWITCH_LANGUAGE{"api_word_switch_language"};
// (set name, language or null for the current one).
inline const Api<WordSetResult(const std::string&, const std::optional<std::string>&)> API_WORD_GET_SET_RES{
    "api_word_get_set_res"};
inline const Api<WordSetResult(const std::optional<std::string>&)> API_WORD_GET_COMMON_RES{"api_word_get_common_res"};
// (set name, id, language or null for the current one).
inline const Api<WordResult(const std::string&, const std::string&, const std::optional<std::string>&)>
    API_WORD_GET_SINGLE_RES{"api_word_get_single_res"};
inline const Api<std::string()> API_WORD_GET_GUI_LANGUAGE{"api_word_get_gui_language"};
// The new language name.
inline const Event<const std::string&> EVT_LANG_SWITCHED{"event_lang_switched"};

// Progress monitor.
using StatusReporter = std::function<void(const std::string&)>;
inline const Api<void(const StatusReporter&)> API_PROGRESS_START{"api_progress_start"};
inline const Api<void()> API_PROGRESS_STOP{"api_progress_stop"};

// Operation-log switch.
inline const Api<bool()> API_IS_TELVO_LOG_ON{"api_is_telvo_log_on"};
inline const Event<bool> EVT_TELVO_LOG_SWITCHED{"event_telvo_log_switched"};

// XML text parser: (xml, encoding, force-array names, need attributes) -> (map, error text).
using XmlParseResult = std::pair<nlohmann::json, std::optional<std::string>>;
inline const Api<XmlParseResult(const std::string&, const std::string&, const std::vector<std::string>&, bool)>
    API_PARSE_XML_STRING{"api_parse_xml_string"};

}  // namespace glx
