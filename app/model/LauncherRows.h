// The launcher database's home-screen rows as the device writes them: column names, item types
// and icon types. The database code, the launch intents and the page conversion all read rows by
// these names.
#pragma once

#include <cstdint>

namespace glx::Common {

// Item types as the layout configuration spells them (the screen item's "type").
inline constexpr const char* ITEM_TYPE_APP = "app";
inline constexpr const char* ITEM_TYPE_WIDGET = "widget";
inline constexpr const char* ITEM_TYPE_SHORTCUT = "shortcut";
inline constexpr const char* ITEM_TYPE_FOLDER = "folder";
inline constexpr const char* ITEM_TYPE_CUSTOMAPP = "customapp";

inline constexpr const char* DB_COL_ID = "_id";
inline constexpr const char* DB_COL_TITLE = "title";
inline constexpr const char* DB_COL_INTENT = "intent";
inline constexpr const char* DB_COL_CONTAINER = "container";
inline constexpr const char* DB_COL_SCREEN = "screen";
inline constexpr const char* DB_COL_CELL_X = "cellX";
inline constexpr const char* DB_COL_CELL_Y = "cellY";
inline constexpr const char* DB_COL_SPAN_X = "spanX";
inline constexpr const char* DB_COL_SPAN_Y = "spanY";
inline constexpr const char* DB_COL_ITEM_TYPE = "itemType";
inline constexpr const char* DB_COL_APP_WIDGET_ID = "appWidgetId";
inline constexpr const char* DB_COL_ICON_TYPE = "iconType";
inline constexpr const char* DB_COL_ICON_PACKAGE = "iconPackage";
inline constexpr const char* DB_COL_ICON_RESOURCE = "iconResource";
inline constexpr const char* DB_COL_ICON = "icon";

// `container` of a home-screen (desktop) row; other values name a folder's `_id` or the dock.
inline constexpr std::int64_t DB_CONTAINER_DESKTOP = -100;
// `appWidgetId` of a row that is not a widget.
inline constexpr std::int64_t DB_NO_APP_WIDGET_ID = -1;

inline constexpr std::int64_t DB_ITEM_TYPE_APP = 0;
inline constexpr std::int64_t DB_ITEM_TYPE_SHORTCUT = 1;
inline constexpr std::int64_t DB_ITEM_TYPE_FOLDER = 2;
inline constexpr std::int64_t DB_ITEM_TYPE_WIDGET = 4;

// `iconType`: 0 names the icon by `iconPackage`/`iconResource`; 1 takes the `icon` bitmap.
inline constexpr std::int64_t DB_ICON_TYPE_RESOURCE = 0;
inline constexpr std::int64_t DB_ICON_TYPE_BITMAP = 1;

}  // namespace glx::Common
