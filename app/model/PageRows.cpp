/*
 * Converts between launcher-database rows and the designer's page list, in both directions.
 * LayoutRowsToPageList checks each row's position, builds an item from its columns and picks the
 * item's type: the widget id first, then itemType, with shortcuts split by the LaunchIntent
 * checks. It then groups the items into pages 0 through the highest screen. PageListToLayoutRows
 * turns each page's index into the rows' screen and maps item types back to database types. Both
 * stop at the first bad row or item and return only an error.
 */
#include "PageRows.h"

#include <algorithm>

#include "StrFormat.h"

namespace glx {

using namespace Common;
using json = nlohmann::json;

namespace {

// A float such as 1.0 or a string such as "1" counts as missing here.
std::optional<long long> IntOf(const json& obj, const char* key) {
    if (!obj.is_object()) return std::nullopt;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<long long>();
}

// Missing keys and non-objects give JSON null, so callers can put the result into a new object
// without checking it first.
json FieldOf(const json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? json() : *it;
}

// A pair [a, b] of integers.
std::optional<std::pair<int, int>> PairOf(const json& v) {
    // Anything but exactly two integers is rejected, for example [1] or [1, "2"].
    if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer()) return std::nullopt;
    return std::make_pair(v[0].get<int>(), v[1].get<int>());
}

// Database item type of a designer item type; -1 for an unknown one.
long long DbTypeOf(const std::string& type) {
    if (type == ITEM_TYPE_APP) return DB_ITEM_TYPE_APP;
    // Both map to 1; reading the rows back tells them apart again only through the intent and icon
    // columns.
    if (type == ITEM_TYPE_SHORTCUT || type == ITEM_TYPE_CUSTOMAPP) return DB_ITEM_TYPE_SHORTCUT;
    if (type == ITEM_TYPE_FOLDER) return DB_ITEM_TYPE_FOLDER;
    if (type == ITEM_TYPE_WIDGET) return DB_ITEM_TYPE_WIDGET;
    return -1;
}

constexpr const char* ICON_KEYS[] = {DB_COL_ICON_TYPE, DB_COL_ICON_PACKAGE, DB_COL_ICON_RESOURCE};

}  // namespace

PageListResult LayoutRowsToPageList(const json& rows, const std::vector<ClassicAppIcon>& classicApps) {
    PageListResult out;
    if (!rows.is_array()) {
        out.error = "The layout is not a list of rows.";
        return out;
    }
    // Items are held with their screen because pages can be created only once the highest screen
    // is known.
    std::vector<std::pair<long long, json>> placed;
    long long lastPage = -1;
    for (const json& row : rows) {
        const auto screen = IntOf(row, DB_COL_SCREEN);
        const auto cellX = IntOf(row, DB_COL_CELL_X);
        const auto cellY = IntOf(row, DB_COL_CELL_Y);
        // One bad row aborts the whole conversion and leaves pages unset. A screen of 3 is
        // accepted only if MAX_PAGE_INDEX is at least 3.
        if (!screen || *screen < 0 || *screen > MAX_PAGE_INDEX || !cellX || !cellY) {
            out.error = Format("Invalid position of layout row %s.", FieldOf(row, DB_COL_ID).dump());
            return out;
        }
        // Position is [cellY, cellX], and span is [spanY, spanX] with each part defaulting to 1.
        json item = {
            {"text", FieldOf(row, DB_COL_TITLE)},
            {"intent", FieldOf(row, DB_COL_INTENT)},
            {"position", json::array({*cellY, *cellX})},
            {"screen_id", FieldOf(row, DB_COL_ID)},
            {"span", json::array({IntOf(row, DB_COL_SPAN_Y).value_or(1), IntOf(row, DB_COL_SPAN_X).value_or(1)})},
            {"icon", FieldOf(row, DB_COL_ICON)}};
        for (const char* key : ICON_KEYS)
            if (json v = FieldOf(row, key); !v.is_null()) item[key] = v;

        const auto widgetId = IntOf(row, DB_COL_APP_WIDGET_ID);
        // A widget id other than -1 wins over itemType: a row with itemType 0 and appWidgetId 7
        // becomes a widget with widget_id 7.
        if (widgetId && *widgetId != -1) {
            item["type"] = ITEM_TYPE_WIDGET;
            item["widget_id"] = *widgetId;
        } else {
            const long long type = IntOf(row, DB_COL_ITEM_TYPE).value_or(-1);
            if (type == DB_ITEM_TYPE_APP) {
                item["type"] = ITEM_TYPE_APP;
            } else if (type == DB_ITEM_TYPE_SHORTCUT) {
                // A browser found in the intent makes the row a URL shortcut; otherwise it is a
                // custom app or a plain app.
                if (auto browser = GetBrowserType(row)) {
                    item["type"] = ITEM_TYPE_SHORTCUT;
                    item["browser"] = *browser;
                } else {
                    item["type"] = IsCustomApp(row, classicApps) ? ITEM_TYPE_CUSTOMAPP : ITEM_TYPE_APP;
                }
            } else if (type == DB_ITEM_TYPE_FOLDER) {
                item["type"] = ITEM_TYPE_FOLDER;
            } else if (type == DB_ITEM_TYPE_WIDGET) {
                item["type"] = ITEM_TYPE_WIDGET;
            } else {
                // invalidItem marks an unknown item type, as opposed to a bad position.
                out.invalidItem = true;
                out.error = Format(ERR_INVALID_DB_ITEM_TYPE_FMT, type);
                return out;
            }
        }
        lastPage = std::max(lastPage, *screen);
        placed.emplace_back(*screen, std::move(item));
    }
    out.pages = json::array();
    // Every page from 0 to lastPage exists, even when empty: rows on screens 0 and 2 give three
    // pages. With no rows, lastPage stays -1 and the list is empty.
    for (long long i = 0; i <= lastPage; ++i) out.pages.push_back({{"item_list", json::array()}});
    // Within a page, items keep the order of the rows.
    for (auto& [page, item] : placed) out.pages[static_cast<size_t>(page)]["item_list"].push_back(std::move(item));
    return out;
}

std::pair<json, std::optional<std::string>> PageListToLayoutRows(const json& pages) {
    if (!pages.is_array()) return {nullptr, "The screen configuration list is not a list."};
    json rows = json::array();
    for (size_t i = 0; i < pages.size(); ++i) {
        // A page may be an object holding "item_list" or a bare list of items.
        const json& page = pages[i].is_object() ? FieldOf(pages[i], "item_list") : pages[i];
        if (!page.is_array()) return {nullptr, Format("Page %d is not a list of items.", i)};
        for (const json& item : page) {
            const json type = FieldOf(item, "type");
            const long long dbType = type.is_string() ? DbTypeOf(type.get<std::string>()) : -1;
            const auto pos = PairOf(FieldOf(item, "position"));
            const json spanJson = FieldOf(item, "span");
            // A missing span defaults to [1, 1], but a span that is present and malformed fails.
            const auto span = spanJson.is_null() ? std::optional<std::pair<int, int>>({1, 1}) : PairOf(spanJson);
            if (dbType < 0 || !pos || !span)
                return {nullptr, Format("Item %s of page %d cannot be written.", FieldOf(item, "screen_id").dump(), i)};
            // Each row's screen is its page's index in the list, not any value stored on the item.
            json row = {{DB_COL_SCREEN, i},
                        {DB_COL_CELL_X, pos->second},
                        {DB_COL_CELL_Y, pos->first},
                        {DB_COL_SPAN_X, span->second},
                        {DB_COL_SPAN_Y, span->first},
                        {DB_COL_TITLE, FieldOf(item, "text")},
                        {DB_COL_ICON, FieldOf(item, "icon")},
                        {DB_COL_ID, FieldOf(item, "screen_id")},
                        {DB_COL_INTENT, FieldOf(item, "intent")},
                        {DB_COL_ITEM_TYPE, dbType}};
            for (const char* key : {DB_COL_ICON_TYPE, DB_COL_ICON_PACKAGE, DB_COL_ICON_RESOURCE, "browser"})
                if (json v = FieldOf(item, key); !v.is_null()) row[key] = v;
            // Folders are written with a null icon, whatever the item holds.
            if (dbType == DB_ITEM_TYPE_FOLDER) row[DB_COL_ICON] = nullptr;
            if (dbType == DB_ITEM_TYPE_WIDGET) {
                // Widgets keep their provider in the title column and have no intent.
                row[DB_COL_APP_WIDGET_ID] = FieldOf(item, "widget_id");
                row[DB_COL_TITLE] = FieldOf(item, "intent");
                row[DB_COL_INTENT] = "";
            }
            rows.push_back(std::move(row));
        }
    }
    return {std::move(rows), std::nullopt};
}

}  // namespace glx
