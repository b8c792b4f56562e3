// The device launcher's SQLite database: generic statement access (`SQLiteManager`) and the
// reading and writing of home-screen rows in its `favorites` table (`LauncherDb`).
//
// The database is the device's own file. We interpret one table and only its desktop rows;
// everything else (other tables, other columns, folder contents, the dock, rows the designer
// left out) must come back exactly as the device made it, or the device's launcher loses it.
// Values therefore always travel as bound parameters, and the only names ever spliced into a
// statement are table and column names that the database itself listed, quoted.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "SqliteNames.h"

struct sqlite3;

namespace glx {

// One connection at a time to a database file. Every statement runs in its own transaction:
// committed on success, rolled back on failure. Errors are plain texts (logged here).
class SQLiteManager {
public:
    static constexpr const char* ERR_INVALID_FILENAME = "Invalid sqlite database filename.";
    static constexpr const char* ERR_NOT_LOADED = "No sqlite database loaded yet.";
    static constexpr const char* ERR_NO_TABLE = "No table found in the database.";
    static constexpr const char* ERR_INVALID_TABLE = "Invalid table name to get field name list.";
    static constexpr const char* ERR_NO_FIELD = "No field found.";
    static constexpr const char* ERR_KEY_TYPE = "Flag value data type not supported.";
    static constexpr const char* ERR_CONSTRAINT_FMT = "Database operations failed due to:\n%s.";

    SQLiteManager() = default;
    ~SQLiteManager();
    SQLiteManager(const SQLiteManager&) = delete;
    SQLiteManager& operator=(const SQLiteManager&) = delete;

    // Opens an existing file (closing any open connection first) and remembers its name. A file
    // that is not a sound SQLite database is refused here, not at the first read.
    SqlError LoadDatabase(const std::string& file);
    // Opens the remembered file again.
    SqlError ReloadDatabase();
    SqlError CloseDatabase();

    // Table names in ascending order.
    SqlTableListResult EnumTableList();
    SqlFieldListResult EnumFieldList(const std::string& table);
    // Every row in the order the database returns them; `columns` picks and orders the columns.
    // `maxCount` is accepted for callers of the operation and not used.
    SqlListResult GetAllAsList(const std::string& table, const SqlColumns& columns = std::nullopt, int maxCount = -1);
    SqlDictResult GetAllAsDict(const std::string& table, const SqlColumns& columns = std::nullopt, int maxCount = -1);

    // A column of `blobColumns` whose value is a non-empty text or blob is bound as a blob.
    SqlError InsertOneRow(const std::string& table, const SqlRow& row, const SqlBlobColumns& blobColumns = {});
    // Changes every row whose `keyColumn` equals `key` (an integer or a text).
    SqlError UpdateOneRow(const std::string& table, const std::string& keyColumn, const SqlValue& key,
                          const SqlRow& row, const SqlBlobColumns& blobColumns = {});
    SqlError DeleteOneRow(const std::string& table, const std::string& keyColumn, const SqlValue& key);

    bool IsOpen() const { return m_db != nullptr; }
    const std::string& GetFileName() const { return m_file; }

private:
    struct Selection;

    SqlError Open(const std::string& file);
    void CloseConnection();
    // The table's name as the database spells it, or the error for an unknown table.
    std::pair<std::string, SqlError> ResolveTable(const std::string& table, const char* unknownError = nullptr);
    // The column names as the database spells them; an unknown column is an error.
    std::pair<std::vector<std::string>, SqlError> ResolveColumns(const std::string& table,
                                                                 const std::vector<std::string>& columns);
    std::pair<Selection, SqlError> Select(const std::string& table, const SqlColumns& columns);
    // Runs one statement with `values` bound in order inside its own transaction.
    SqlError Execute(const std::string& sql, const std::vector<std::pair<SqlValue, bool>>& values);
    SqlError Fail(const std::string& text) const;

    sqlite3* m_db = nullptr;
    std::string m_file;
};

// One home-screen item to write, made by the configuration manager from the designer's pages.
struct LayoutItemRow {
    std::int64_t id = 0;
    std::int64_t screen = 0;
    std::int64_t cellX = 0;
    std::int64_t cellY = 0;
    std::int64_t spanX = 1;
    std::int64_t spanY = 1;
    std::string title;
    std::optional<std::string> icon;  // icon-store name
    std::string intent;
    std::int64_t itemType = Common::DB_ITEM_TYPE_APP;
    std::optional<std::int64_t> appWidgetId;
    std::optional<std::int64_t> iconType;
    std::optional<std::string> iconPackage;
    std::optional<std::string> iconResource;
    std::optional<std::string> browser;  // browser kind of a URL shortcut
};

// A built-in app table row, as far as launcher rows need it.
struct LauncherAppEntry {
    std::int64_t itemType = Common::DB_ITEM_TYPE_APP;
    std::optional<std::int64_t> iconType;
    std::optional<std::string> iconPackage;
    std::optional<std::string> iconResource;
    bool hasIcon = false;
    bool isClassic = false;  // one of the classic (legacy app manager) intents
};

// A browser table row, as far as launcher rows need it.
struct LauncherBrowserEntry {
    std::string package;
    std::string resource;
    std::string defaultIconName;  // icon-store name of the browser's default icon
};

// What a layout write looks up outside the database. An empty function finds nothing.
struct LayoutWriteServices {
    // PNG bytes of an icon of the work area's icon store.
    std::function<std::optional<std::string>(const std::string& iconName)> loadIconPng;
    // The built-in app table row of a complete launch intent.
    std::function<std::optional<LauncherAppEntry>(const std::string& intent)> findBuiltInApp;
    // The browser table row of a browser kind.
    std::function<std::optional<LauncherBrowserEntry>(const std::string& browser)> findBrowser;
};

struct LayoutReadResult {
    std::vector<SqlRow> rows;     // the layout rows, all columns, in database order
    std::int64_t firstNewId = 1;  // the lowest id a new item may take
    SqlError error;
};

struct LayoutWriteResult {
    std::optional<std::string> bytes;  // the new database file
    SqlError error;
};

// Reads and writes the home-screen rows through a work file "zandor.db" in `workFolder`.
//
// Layout rows are the rows whose `container` is the desktop or NULL (every row when the table
// has no `container` column). A write deletes the layout rows the items no longer hold (with a
// folder, its contents), updates the layout rows they hold, and inserts the rest; it sets only
// columns the table has and never touches a row outside the layout or listed as kept.
class LauncherDb {
public:
    static constexpr const char* ERR_SAVE_TEMP_FILE = "Failed in saving temp file.";
    static constexpr const char* ERR_READ_BACK = "Failed in reading back the launcher database.";
    static constexpr const char* ERR_INVALID_ID_FMT = "Invalid item id %d.";
    static constexpr const char* ERR_DUPLICATE_ID_FMT = "Duplicate item id %d.";
    static constexpr const char* ERR_FOREIGN_ID_FMT = "Item id %d belongs to a row outside the home screen.";
    static constexpr const char* ERR_NO_ICON_FMT = "Failed in loading icon \"%s\".";
    static constexpr const char* ERR_ROW_KEY_FMT = "Invalid value of \"%s\" in layout row.";
    static constexpr const char* ERR_ID_TOO_LARGE_FMT = "A launcher row has an id above %d; no new item would fit.";
    // Rows may carry ids up to here; above it a table leaves too few ids for new items.
    static constexpr std::int64_t MAX_ITEM_ID = std::int64_t{1} << 62;

    // Reads and writes through `db` (not owned), which holds one open file at a time.
    LauncherDb(SQLiteManager& db, std::string workFolder);

    // The work file's path.
    std::string FilePath() const;

    // The layout rows of `dbBytes`. A table without layout rows gives none; a missing table or a
    // damaged file gives an error.
    LayoutReadResult Read(const std::string& dbBytes);

    // Writes `items` into `heldBytes` and gives the new file. `keepIds` are layout rows the
    // designer left out at load: neither updated nor deleted. On failure `heldBytes` stay valid.
    LayoutWriteResult Write(const std::string& heldBytes, const std::vector<LayoutItemRow>& items,
                            const std::set<std::int64_t>& keepIds, const LayoutWriteServices& services);

    // Whether a `favorites` row belongs to the home screen.
    static bool IsLayoutRow(const SqlRow& row);
    // max(1, largest `_id` + 1) over all rows, inside the layout or not; nullopt when an `_id`
    // exceeds MAX_ITEM_ID. The rows must carry the layout code's column names.
    static std::optional<std::int64_t> FirstNewItemId(const std::vector<SqlRow>& allRows);

    // A read row as launcher rows travel in the configuration set (a blob becomes JSON binary).
    static nlohmann::json RowToJson(const SqlRow& row);
    // An item from a layout row keyed by the column names, with "itemType" the item's database
    // type and "browser" the browser kind of a URL shortcut.
    static std::pair<LayoutItemRow, SqlError> ItemFromJson(const nlohmann::json& row);

private:
    SqlError SaveWorkFile(const std::string& bytes) const;

    SQLiteManager& m_db;
    std::string m_workFolder;
};

}  // namespace glx
