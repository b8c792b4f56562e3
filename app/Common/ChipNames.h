// Chip ids, API names and event names of the program, each declared once with its signature.
//
// Names that belong to the runtime (memory list, thread pool) are declared beside their types
// in lib/Softchip; everything the application's chips exchange is declared here.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ChipTypes.h"
#include "ErrorInfo.h"
#include "MemoryOwner.h"
#include "ThreadPool.h"
#include "UserServices.h"
#include <nlohmann/json.hpp>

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
inline const Event<WindowRef> EVT_TEMP_DEBUG_PANEL_READY{"event_temp_debug_panel_ready"};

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

// =====================================================================================
// Container windows, user feedback and error reporting.
// =====================================================================================

namespace glx {

inline constexpr const char* CHIP_ID_FRAME_MANAGER = "chip_frame_manager";
inline constexpr const char* CHIP_ID_ERROR_COLLECT_WINDOW = "chip_error_collect_window";
inline constexpr const char* CHIP_ID_ERROR_COLLECT_PANEL = "chip_error_collect_panel";
inline constexpr const char* CHIP_ID_ACTION_RESULT_WINDOW = "chip_action_result_window";
inline constexpr const char* CHIP_ID_APP_LIST_WINDOW = "chip_app_list_window";

// Windows shown without modality; the main window keeps them in its show list.
inline const std::vector<std::string> MODELESS_LIST = {CHIP_ID_APP_LIST_WINDOW, CHIP_ID_ERROR_COLLECT_WINDOW,
                                                       CHIP_ID_ACTION_RESULT_WINDOW};

// What a window hands its panels when it opens; each panel Part defines its own record and
// reads it with std::any_cast. Empty: no arguments.
using OpenArgs = std::any;

// Arguments of a window's show events: position (null: where it is), modal flag, open arguments.
struct ShowWindowArgs {
    std::optional<std::pair<int, int>> pos;
    bool modal = true;
    OpenArgs openArgs;
};

// What a container window tells its panels at boot: the frame and the status functions.
struct ContainerInfo {
    WindowRef cwWindow;
    std::function<void(const WordRef&)> cwReportStatus;            // status-bar wording id + arguments
    std::function<void(const std::string&, int)> cwReportStatusN;  // text, field from 1
};

// Per-window names: base + "_" + window chip id (events) or panel chip id (close confirm).
inline const Event<const ContainerInfo&> EVT_NOTIFY_CONTAINER_WINDOW{"event_notify_container_window"};
inline const Event<const OpenArgs&> EVT_NOTIFY_PANEL_OPEN{"event_notify_panel_open"};
// Null lets the window close, an empty id refuses silently, any other error info refuses
// with that warning shown.
inline const Api<ErrorInfo()> API_CONFIRM_WIN_CLOSE{"api_confirm_win_close"};
// The open API of a container window: (modal flag, open arguments).
using OpenWindowApi = Api<void(bool, const OpenArgs&)>;

inline const Event<WindowRef> EVT_SUB_WINDOW_OPENED{"event_sub_window_opened"};
inline const Event<WindowRef> EVT_SUB_WINDOW_CLOSED{"event_sub_window_closed"};
inline const Event<const std::string&, WindowRef> EVT_MODELESS_WINDOW_CREATED{"event_modeless_window_created"};
inline const Event<bool> EVT_MAIN_MINIMIZED{"event_main_minimized"};
// Fired by panels at boot done: (window chip id, window).
inline const Event<const std::string&, WindowRef> EVT_WINDOW_READY{"event_window_ready"};

// Main-window services for the windows.
// Status-bar wording id with its arguments, shown in field 1; callable from any thread.
inline const Api<void(const WordRef&)> API_REPORT_STATUS{"api_report_status"};
inline const Api<bool()> API_IS_MAIN_GUI_THREAD{"api_is_main_gui_thread"};
// (window chip id, flag): a window opened without modality locks the Change Language menu.
inline const Api<void(const std::string&, bool)> API_ENABLE_CHANGE_LANG{"api_enable_change_lang"};
// The application icon; null until the program has one.
inline const Api<IconRef()> API_GET_ICON{"api_get_icon"};
inline const Api<std::vector<std::string>()> API_GET_SHOW_LIST{"api_get_show_list"};
inline const Api<void(const std::vector<std::string>&)> API_SET_SHOW_LIST{"api_set_show_list"};

// User feedback; modal boxes, callable from any thread (a worker waits for the answer).
// (parent or null for the main window, error info).
inline const Api<void(WindowRef, const ErrorInfo&)> API_REPORT_ERROR{"api_report_error"};
inline const Api<void(WindowRef, const ErrorInfo&)> API_REPORT_WARNING{"api_report_warning"};
// (parent, error info, title id, box style: 0 for OK only) -> the button pressed.
inline const Api<int(WindowRef, const ErrorInfo&, const std::string&, long)> API_REPORT_MESSAGE{"api_report_message"};
// (parent, wording id with arguments) -> true for Yes; null when the texts cannot be read.
inline const Api<std::optional<bool>(WindowRef, const WordRef&)> API_DO_CONFIRM{"api_do_confirm"};
// (parent, title id, message id, initial value) -> the text, or null on Cancel.
inline const Api<std::optional<std::string>(WindowRef, const std::string&, const std::string&, const std::string&)>
    API_DO_CONSULT{"api_do_consult"};

// Failures of device work: (failure code "ferror_...", name arguments: none, one text, or
// item or app name and device address). May be fired on any thread.
inline const Event<const std::string&, const std::vector<std::string>&> EVT_ERROR_HAPPENED{"event_error_happened"};
// Shows the Error Details window (fired with a null position, modeless).
inline const Event<const ShowWindowArgs&> EVT_ERROR_MSG_READY{"event_error_msg_ready"};
inline const Event<> EVT_ERROR_VIEW_DONE{"event_error_view_done"};

// Action result window: (result text, action or null, window title or null, export text or
// null, silent flag). From any thread.
inline const Api<void(const std::string&, const std::optional<std::string>&, const std::optional<std::string>&,
                      const std::optional<std::string>&, bool)>
    API_REPORT_RESULT{"api_report_result"};

}  // namespace glx

// =====================================================================================
// Main window, first start, common menu commands, keyboard and mouse monitors.
// =====================================================================================

namespace glx {

inline constexpr const char* CHIP_ID_AGREEMENT_WINDOW = "chip_agreement_window";
inline constexpr const char* CHIP_ID_AGREEMENT_PANEL = "chip_agreement_panel";
inline constexpr const char* CHIP_ID_SELLER_WINDOW = "chip_seller_window";
inline constexpr const char* CHIP_ID_SELLER_PANEL = "chip_seller_panel";
inline constexpr const char* CHIP_ID_COMMON_MENU_HANDLER = "chip_common_menu_handler";
inline constexpr const char* CHIP_ID_KEYBOARD_MONITOR = "chip_keyboard_monitor";
inline constexpr const char* CHIP_ID_MOUSE_POS_MONITOR = "chip_mouse_pos_monitor";

// Status-bar fields 2 and 3.
inline const Api<void(const std::string&)> API_REPORT_ITEM_INFO{"api_report_item_info"};
inline const Api<void(const std::string&)> API_REPORT_MOUSE_POS{"api_report_mouse_pos"};
// For worker threads: (message, initial value, password flag, title, parent or null) -> the
// text, or null on Cancel. Never called on the GUI thread.
inline const Api<std::optional<std::string>(const std::string&, const std::string&, bool, const std::string&,
                                            WindowRef)>
    API_ASYNC_INPUT{"api_async_input"};
// (setting name "MeterPost", "DealerInfo" or "Bulletin", parent) -> null or an error info.
inline const Api<ErrorInfo(const std::string&, WindowRef)> API_SAVE_DEALER_CONFIG{"api_save_dealer_config"};
// The PC ID.
inline const Api<std::string()> API_GET_DEALER_CLIENT_INFO{"api_get_dealer_client_info"};
// True when the wording follows the system language.
inline const Event<bool> EVT_SYSTEM_LANG_SELECTED{"event_system_lang_selected"};

// Configuration set announcements (the main window enables its commands on them).
inline const Event<> EVT_CONFIG_DATA_READY{"event_config_data_ready"};
inline const Event<> EVT_ALL_CONFIG_LOADED{"event_all_config_loaded"};
inline const Event<> EVT_PRIORITY_CONFIG_LOADED{"event_priority_config_loaded"};
// User item ("Wallpaper and Layout", ...) -> true when every value it needs is loaded.
inline const Api<bool(const std::string&)> API_IS_CONFIG_VALID{"api_is_config_valid"};
inline const Api<nlohmann::json(const std::string&)> API_GET_CONFIG_DATA{"api_get_config_data"};
inline const Api<ErrorInfo()> API_SAVE_CONFIG_LOCAL{"api_save_config_local"};
inline const Api<void()> API_SAVE_CONFIG_CARD{"api_save_config_card"};
inline const Api<void()> API_OPEN_RAW_DATA_LOCAL{"api_open_raw_data_local"};
// Starting folder of the save dialog (the local file manager's latest save folder).
inline const Api<std::string()> API_GET_LATEST_SAVE_FOLDER{"api_get_latest_save_folder"};

// First start.
inline const Event<> EVT_AGREEMENT_READY{"event_agreement_ready"};
// True for Agree, false for Cancel.
inline const Event<bool> EVT_AGREEMENT_DONE{"event_agreement_done"};
inline const Event<> EVT_AGREEMENT_AGREED{"event_agreement_agreed"};
inline const Event<> EVT_AGREEMENT_CANCEL{"event_agreement_cancel"};
// The stored seller text ("Indirect", "Direct", "Others" or "None").
inline const Event<const std::string&> EVT_SELLER_DONE{"event_seller_done"};

// Common menu commands.
inline const Api<void()> API_COMMON_MENU_ABOUT{"api_common_menu_about"};
inline const Api<void()> API_COMMON_MENU_VIEW_ERROR{"api_common_menu_view_error"};
// App name keys: "MeterPost", "DealerDesk".
inline const Api<void(const std::vector<std::string>&)> API_COMMON_MENU_GET_APP_LOG{"api_common_menu_get_app_log"};
inline const Api<void()> API_COMMON_MENU_GET_SEND_HISTORY{"api_common_menu_get_send_history"};
// Language name -> null or internal_error.
inline const Api<ErrorInfo(const std::string&)> API_COMMON_MENU_CHANGE_LANGUAGE{"api_common_menu_change_language"};

// Keyboard and mouse monitors.
enum class ModifierKey { Ctrl, Alt, Shift };
// (listener name, window, key code -> pass-on flag).
inline const Api<void(const std::string&, WindowRef, const std::map<int, bool>&)> API_REGISTER_KEYBOARD_MONITOR{
    "api_register_keyboard_monitor"};
inline const Event<int> EVT_KEY_DOWN{"event_key_down"};
inline const Event<int> EVT_KEY_UP{"event_key_up"};
// (window, reporter of client x and y, required modifier or none).
using MousePosReporter = std::function<void(int, int)>;
inline const Api<void(WindowRef, const MousePosReporter&, const std::optional<ModifierKey>&)>
    API_REGISTER_MOUSE_POS_MONITOR{"api_register_mouse_pos_monitor"};

}  // namespace glx
