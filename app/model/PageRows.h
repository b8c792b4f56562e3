// The home screen in its two forms: the launcher database's rows (one per item, placed by screen,
// cell and span) and the designer's page list (one list of item configurations per page, empty
// pages included). A load turns rows into pages; a save turns the designer's pages back into rows.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "LaunchIntent.h"
#include "LauncherRows.h"

namespace glx {

namespace Common {
inline constexpr const char* ERR_INVALID_DB_ITEM_TYPE_FMT = "Invalid DB item type %d.";
// Beyond this a screen index is damage, not a page.
inline constexpr long long MAX_PAGE_INDEX = 1024;
}  // namespace Common

struct PageListResult {
    nlohmann::json pages;              // null on failure
    std::optional<std::string> error;  // for the log and the release result
    bool invalidItem = false;          // a row's item type is none the designer knows
};

// The rows as a page list. `classicApps` tells a custom app from a plain app shortcut.
PageListResult LayoutRowsToPageList(const nlohmann::json& rows, const std::vector<ClassicAppIcon>& classicApps);

// The designer's pages (screen configuration list) as layout rows; (null, reason) when an item
// misses a fixed attribute.
std::pair<nlohmann::json, std::optional<std::string>> PageListToLayoutRows(const nlohmann::json& pages);

}  // namespace glx
