// Builds device launcher databases for tests, and dumps them for comparison.
//
//   std::string db = LauncherDbWriter::Current()
//                        .Add(FavoriteRow::App(1, 0, 0, 0, "Copy", kCopyIntent).Icon(png))
//                        .Add(FavoriteRow::Folder(10, 1, 0, 0, "Tools"))
//                        .Add(FavoriteRow::App(11, 0, 0, 0, "Scan", kScanIntent).In(10))
//                        .Build();
//
// The `favorites` table has the launcher's schema: `Current()` with the icon name columns
// `iconType`, `iconPackage`, `iconResource`, `Older()` without them; `WithoutContainer()` drops
// `container` too. Every database also has the device's `android_metadata` table and columns
// the program never reads (`isShortcut`, `uri`, `displayMode`), so that tests see whether they
// survive. The bytes are a serialized SQLite image, as the device exports it.
//
// `DumpLauncherDb` writes schema and every row of every table with each value's storage class,
// independently of the code under test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glx::test {

inline constexpr std::int64_t kDesktop = -100;
inline constexpr std::int64_t kDock = -101;

struct FavoriteRow {
    std::int64_t id = 0;
    std::optional<std::string> title;
    std::optional<std::string> intent;
    std::optional<std::int64_t> container = kDesktop;  // nullopt: NULL
    std::int64_t screen = 0;
    std::int64_t cellX = 0;
    std::int64_t cellY = 0;
    std::int64_t spanX = 1;
    std::int64_t spanY = 1;
    std::int64_t itemType = 0;
    std::int64_t appWidgetId = -1;
    std::optional<std::int64_t> iconType;
    std::optional<std::string> iconPackage;
    std::optional<std::string> iconResource;
    std::optional<std::string> icon;  // bitmap bytes
    std::optional<std::string> uri;   // a column only the device reads

    static FavoriteRow App(std::int64_t id, std::int64_t screen, std::int64_t x, std::int64_t y, std::string title,
                           std::string intent) {
        FavoriteRow r;
        r.id = id;
        r.screen = screen;
        r.cellX = x;
        r.cellY = y;
        r.title = std::move(title);
        r.intent = std::move(intent);
        r.iconType = 0;
        return r;
    }
    // Widgets keep their provider text in `title` and have no intent.
    static FavoriteRow Widget(std::int64_t id, std::int64_t screen, std::int64_t x, std::int64_t y, std::int64_t spanX,
                              std::int64_t spanY, std::string provider, std::int64_t widgetId) {
        FavoriteRow r;
        r.id = id;
        r.screen = screen;
        r.cellX = x;
        r.cellY = y;
        r.spanX = spanX;
        r.spanY = spanY;
        r.title = std::move(provider);
        r.itemType = 4;
        r.appWidgetId = widgetId;
        r.iconType = 0;
        return r;
    }
    static FavoriteRow Folder(std::int64_t id, std::int64_t screen, std::int64_t x, std::int64_t y, std::string title) {
        FavoriteRow r;
        r.id = id;
        r.screen = screen;
        r.cellX = x;
        r.cellY = y;
        r.title = std::move(title);
        r.itemType = 2;
        return r;
    }
    // A shortcut row (URL shortcuts, custom apps, legacy apps).
    static FavoriteRow Shortcut(std::int64_t id, std::int64_t screen, std::int64_t x, std::int64_t y, std::string title,
                                std::string intent, std::int64_t iconType, std::string pkg, std::string res) {
        FavoriteRow r = App(id, screen, x, y, std::move(title), std::move(intent));
        r.itemType = 1;
        r.iconType = iconType;
        r.iconPackage = std::move(pkg);
        r.iconResource = std::move(res);
        return r;
    }

    FavoriteRow& Icon(std::string png) {
        icon = std::move(png);
        return *this;
    }
    // Inside a folder (`container` = the folder's id) or the dock.
    FavoriteRow& In(std::int64_t containerId) {
        container = containerId;
        return *this;
    }
    FavoriteRow& NullContainer() {
        container.reset();
        return *this;
    }
    FavoriteRow& Uri(std::string u) {
        uri = std::move(u);
        return *this;
    }
};

class LauncherDbWriter {
public:
    static LauncherDbWriter Current() { return LauncherDbWriter(true); }
    static LauncherDbWriter Older() { return LauncherDbWriter(false); }

    LauncherDbWriter& WithoutContainer() {
        m_container = false;
        return *this;
    }
    LauncherDbWriter& WithoutTable() {
        m_table = false;
        return *this;
    }
    LauncherDbWriter& Add(FavoriteRow r) {
        m_rows.push_back(std::move(r));
        return *this;
    }
    // A statement run after the rows (further tables, triggers, odd values).
    LauncherDbWriter& Exec(std::string sql) {
        m_sql.push_back(std::move(sql));
        return *this;
    }

    std::string Schema() const;
    std::string Build() const;

private:
    explicit LauncherDbWriter(bool iconNames) : m_iconNames(iconNames) {}

    bool m_iconNames;
    bool m_container = true;
    bool m_table = true;
    std::vector<FavoriteRow> m_rows;
    std::vector<std::string> m_sql;
};

// Rows below are dumped with each value's storage class: "i:5", "r:1.5", "t:'text'",
// "b:<hex>", "null".

// Runs a query and gives each row as its dumped values joined by " | ".
std::vector<std::string> QueryImage(const std::string& bytes, const std::string& sql);

// Schema and every row of every table, rows in rowid order.
std::string DumpLauncherDb(const std::string& bytes);

// One row of `favorites` by `_id`, dumped; "" when there is none.
std::string FavoriteById(const std::string& bytes, std::int64_t id);

// One column of one `favorites` row, dumped ("i:5", "t:'x'", "null", ...); "<none>" without the row.
std::string FavoriteValue(const std::string& bytes, std::int64_t id, const std::string& column);

// The `_id`s of `favorites` in rowid order.
std::vector<std::int64_t> FavoriteIds(const std::string& bytes);

}  // namespace glx::test
