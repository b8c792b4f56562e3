// Chip id, API names and event names of the screen model, each declared once with its signature
// (names it shares with the configuration core are declared there).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ChipTypes.h"
#include "ErrorInfo.h"
#include "PanelProfile.h"
#include "UserServices.h"

namespace glx {

inline constexpr const char* CHIP_ID_SCREEN_MANAGER = "chip_screen_manager";
// Windows whose errors from the screen model are shown over them, and the designer panel.
inline constexpr const char* CHIP_ID_SHORTCUT_WINDOW = "chip_shortcut_window";
inline constexpr const char* CHIP_ID_CLASSIC_MODE_WINDOW = "chip_classic_mode_window";

// ---- Provided ------------------------------------------------------------------------------------

// Whole grid rectangle of the loaded profile; empty before the first load.
inline const Api<ScreenRect()> API_SCREEN_GET_GRID_RECT{"api_screen_get_grid_rect"};
// (repaint) -> null or the error info.
inline const Api<ErrorInfo(bool)> API_SCREEN_SET_WALLPAPER{"api_screen_set_wallpaper"};
inline const Api<bool(const std::string&)> API_SCREEN_IS_NAME_RESERVED{"api_screen_is_name_reserved"};
// (app-info record, canvas point or null for the first free place, multi-page flag).
inline const Api<ErrorInfo(const nlohmann::json&, const std::optional<ScreenPoint>&, bool)> API_SCREEN_ADD_ITEM{
    "api_screen_add_item"};
// Opens the editor of the URL shortcut or custom app at (x, y).
inline const Api<ErrorInfo(int, int)> API_SCREEN_EDIT_ITEM{"api_screen_edit_item"};
// {"position": [x, y], "data": {"name", "url", "icon", "browser", "intent"}}.
inline const Api<ErrorInfo(const nlohmann::json&)> API_SCREEN_UPDATE_SHORTCUT{"api_screen_update_shortcut"};
// {"position": [x, y], "data": {"name", "icon", "intent"}}.
inline const Api<ErrorInfo(const nlohmann::json&)> API_SCREEN_UPDATE_CUSTOM_APP{"api_screen_update_custom_app"};
// Point or null for the focused item; reports by itself.
inline const Api<void(const std::optional<ScreenPoint>&)> API_SCREEN_REMOVE_ITEM{"api_screen_remove_item"};
// (row delta, column delta), each -1, 0 or 1.
inline const Api<void(int, int)> API_SCREEN_MOVE_FOCUS{"api_screen_move_focus"};
// (x, y) of the item to move.
inline const Api<ErrorInfo(int, int)> API_SCREEN_MOVE_TO_FIRST_SCREEN{"api_screen_move_to_first_screen"};
inline const Api<ErrorInfo(int, int)> API_SCREEN_MOVE_TO_LAST_SCREEN{"api_screen_move_to_last_screen"};
inline const Api<ErrorInfo(int, int)> API_SCREEN_MOVE_TO_PREV_SCREEN{"api_screen_move_to_prev_screen"};
inline const Api<ErrorInfo(int, int)> API_SCREEN_MOVE_TO_NEXT_SCREEN{"api_screen_move_to_next_screen"};
inline const Api<void()> API_SCREEN_CLEAR_SCREEN{"api_screen_clear_screen"};
// (interactive, keep reserved apps, report).
inline const Api<void(bool, bool, bool)> API_SCREEN_CLEAR_ALL{"api_screen_clear_all"};
// (x, y) -> hit-test map, null before any configuration is loaded.
inline const Api<nlohmann::json(int, int)> API_SCREEN_HIT_TEST{"api_screen_hit_test"};
// (page count, current page index); (0, -1) when there are no pages.
inline const Api<std::pair<int, int>()> API_SCREEN_GET_PAGE_INFO{"api_screen_get_page_info"};

// Dragging on the canvas: (layer name) -> whether a press there may start a drag.
inline const Api<bool(const std::string&)> API_SCREEN_IS_DRAG_OK{"api_screen_is_drag_ok"};
// (x, y) -> null while no item exists, otherwise [drag layer or null, pivot layer].
inline const Api<nlohmann::json(int, int)> API_SCREEN_GET_DRAG_ARGS{"api_screen_get_drag_args"};
// The layers that stay put while the pages slide.
inline const Api<std::vector<std::string>()> API_SCREEN_GET_FIXED_LAYERS{"api_screen_get_fixed_layers"};

// ---- Events --------------------------------------------------------------------------------------

// The designer panel's window, parent of the model's questions.
inline const Event<WindowRef> EVT_SCREEN_WINDOW_READY{"event_screen_window_ready"};
// Item-info text for the main window's status bar.
inline const Event<const std::string&> EVT_SCREEN_ITEM_NOTIFIED{"event_screen_item_notified"};
// Whole grid rectangle of a configuration whose canvas is built (dragging stays inside it).
inline const Event<const ScreenRect&> EVT_PACKAGE_RENDERED{"event_package_rendered"};

// From the canvas monitor: (layer name, x, y) of a press; (layer name or empty, x, y) of a click.
inline const Event<const std::string&, int, int> EVT_SCREEN_CLICKED_DOWN{"event_screen_clicked_down"};
inline const Event<const std::string&, int, int> EVT_SCREEN_CLICKED_UP{"event_screen_clicked_up"};
// (icon layer, group list the handler fills with the layers that move with the icon).
inline const Event<const std::string&, std::vector<std::string>&> EVT_MOVE_ITEM_BEGAN{"event_move_item_began"};
inline const Event<const std::string&> EVT_MOVE_ITEM_ENDED{"event_move_item_ended"};
// Horizontal distance the pages moved.
inline const Event<int> EVT_SCREEN_SLIDE_ENDED{"event_screen_slide_ended"};

}  // namespace glx
