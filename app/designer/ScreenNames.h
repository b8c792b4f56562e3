// Names of the home-screen designer shared by its model, its layers and its windows.
#pragma once

namespace glx::designer {}  // namespace glx::designer

// ---- Screen model: item types, record keys, hit-test keys --------------------------------------
namespace glx::Common {

// Item types as the layout configuration spells them.
inline constexpr const char* ITEM_TYPE_APP = "app";
inline constexpr const char* ITEM_TYPE_WIDGET = "widget";
inline constexpr const char* ITEM_TYPE_SHORTCUT = "shortcut";
inline constexpr const char* ITEM_TYPE_FOLDER = "folder";
inline constexpr const char* ITEM_TYPE_CUSTOMAPP = "customapp";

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
