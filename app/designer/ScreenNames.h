// Names of the home-screen designer shared by its model, its layers and its windows.
#pragma once

#include "LauncherRows.h"  // the item types

namespace glx::designer {

// --- Canvas layers ------------------------------------------------------------------------------
// Per-page, per-cell and per-item layers append numbers to the names ending in "_".
inline constexpr const char* LAYER_BACKGROUND = "layer_background";
inline constexpr const char* LAYER_WALLPAPER = "layer_wallpaper";
inline constexpr const char* LAYER_OVERMASK = "layer_overmask";
inline constexpr const char* LAYER_ITEM_GRID = "layer_item_grid";
inline constexpr const char* LAYER_BALL_ = "layer_item_ball_";
inline constexpr const char* LAYER_MARK_NOW = "layer_mark_now";
inline constexpr const char* LAYER_FOCUS_TOP = "layer_focus_top";
inline constexpr const char* LAYER_FOCUS_BOTTOM = "layer_focus_bottom";
inline constexpr const char* LAYER_FOCUS_LEFT = "layer_focus_left";
inline constexpr const char* LAYER_FOCUS_RIGHT = "layer_focus_right";
inline constexpr const char* LAYER_GRID_ = "layer_grid_";
inline constexpr const char* LAYER_ICON_BG_ = "layer_item_icon_bg_";
inline constexpr const char* LAYER_ICON_ = "layer_item_icon_";
inline constexpr const char* LAYER_TEXT_ = "layer_item_text_";
// The layers that stay put while the pages slide (with the decorators, balls and current mark).
inline constexpr const char* FIXED_LAYER_LIST[] = {LAYER_BACKGROUND, LAYER_WALLPAPER, LAYER_ITEM_GRID, LAYER_OVERMASK};

// The two layers of an image preview box.
inline constexpr const char* LAYER_PREVIEW_BACKGROUND = LAYER_BACKGROUND;
inline constexpr const char* LAYER_PREVIEW = "layer_preview";

// Placeholder lines of widgets (the item title follows them).
inline constexpr const char* APP_NAME_HEADER = "--- App ---";
inline constexpr const char* WIDGET_NAME_HEADER = "--- Widget ---";

// Layer manager texts (log and caller texts, never shown to the user).
inline constexpr const char* ERR_LAYER_NOT_EXISTED = "Layer \"%s\" not existed";
inline constexpr const char* ERR_LAYER_EXISTED = "Layer \"%s\" already existed";
inline constexpr const char* ERR_LAYER_NO_BMP = "No bmp found and not using resource.";
inline constexpr const char* ERR_INVALID_SRC_OFFSET = "Invalid src offset (%d, %d), not in ([0~%d], [0~%d])";

// Picture operation texts.
inline constexpr const char* ERR_INVALID_ALPHA = "Invalid alpha value \"%d\"";
inline constexpr const char* ERR_ALPHA_RECT_OUTSIDE = "Rect (%d, %d, %d, %d) out of the bmp size (%d, %d)";
inline constexpr const char* ERR_MASK_SIZE = "bmp and mask bmp not in the same size";
inline constexpr const char* ERR_TEXT_TOO_LONG = "Too long text to put in the rect.";
inline constexpr const char* ERR_TEXT_SIZE = "Invalid text size (%d, %d)";
// --- End of canvas layers -----------------------------------------------------------------------

}  // namespace glx::designer

// ---- Screen model: item types, record keys, hit-test keys --------------------------------------
namespace glx::Common {

// Keys of an item configuration (layout in, screen configuration list out).
inline constexpr const char* IK_TYPE = "type";
inline constexpr const char* IK_SCR_ID = "screen_id";
inline constexpr const char* IK_TEXT = "text";
inline constexpr const char* IK_ICON = "icon";
inline constexpr const char* IK_INTENT = "intent";
inline constexpr const char* IK_SPAN = "span";
inline constexpr const char* IK_POS = "position";
inline constexpr const char* IK_VALUE = "value";
inline constexpr const char* IK_WIDGET_ID = "widget_id";
inline constexpr const char* IK_BROWSER = "browser";
inline constexpr const char* IK_ICON_TYPE = "iconType";
inline constexpr const char* IK_ICON_PACKAGE = "iconPackage";
inline constexpr const char* IK_ICON_RESOURCE = "iconResource";
// A page configuration holds its items under this key.
inline constexpr const char* SK_ITEM_LIST = "item_list";

// Keys of an app-info record (what editors and the app list hand to the model).
inline constexpr const char* AIK_NAME = "name";
inline constexpr const char* AIK_ICON = "icon";
inline constexpr const char* AIK_TYPE = "type";
inline constexpr const char* AIK_INTENT = "intent";
inline constexpr const char* AIK_HEIGHT = "height";
inline constexpr const char* AIK_WIDTH = "width";
inline constexpr const char* AIK_BROWSER = "browser";
inline constexpr const char* AIK_URL = "url";
inline constexpr const char* AIK_SRC_INDEX = "srcIndex";

// Hit-test map keys and screen states.
inline constexpr const char* HT_KEY_SCREEN_STATUS = "screen_status";
inline constexpr const char* HT_KEY_IN_GRID = "in_grid";
inline constexpr const char* HT_KEY_IN_ITEM = "in_item";
inline constexpr const char* HT_KEY_ITEM_EDITABLE = "item_editable";
inline constexpr const char* SCREEN_STATUS_LOADED = "loaded";
inline constexpr const char* SCREEN_STATUS_INVALID = "invalid";

// The request an item editor is opened with.
inline constexpr const char* EDIT_REQUEST_EDIT = "edit";

// Title used in questions and statuses for an item without one.
inline constexpr const char* UNNAMED_ITEM_TITLE = "the item";

}  // namespace glx::Common
// ---- end of screen model names -----------------------------------------------------------------

// ---- Dragging on the canvas: modes, long touch ----------------------------------------------------
namespace glx::designer {

// What a drag on the canvas does: slide all pages, or carry one lifted item.
inline constexpr const char* DRAG_MODE_SLIDE_SCREEN = "slide_screen";
inline constexpr const char* DRAG_MODE_MOVE_ITEM = "move_item";
// A press held this long (in whole steps of LONG_TOUCH_STEP_MS, so 300 ms) lifts the item.
inline constexpr int LONG_TOUCH_TIME = 350;
inline constexpr int LONG_TOUCH_STEP_MS = 100;

}  // namespace glx::designer
// ---- end of dragging names -------------------------------------------------------------------------
