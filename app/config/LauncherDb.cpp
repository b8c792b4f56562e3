/*
 * Copies launcher database bytes from a device into a work file, opens the file with SQLite
 * through SQLiteManager, and reads or rewrites the home-screen rows of its favorites table.
 * SQLiteManager holds one connection: LoadDatabase opens and checks a file, table and column names
 * are matched against the file's own spelling (exact first, then ignoring ASCII case), and each
 * write statement runs in its own transaction through Execute. LauncherDb::Read and
 * LauncherDb::Write each save the bytes, load the file, do their work and close the database
 * before returning; Write then reads the finished file back as the new bytes. LayoutWriter holds
 * the state of one write: the table's columns and what is known of each stored row, and it checks,
 * deletes, updates and inserts in that order.
 */
#include "LauncherDb.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <system_error>

#include "LaunchIntent.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilFileSystem.h"
#include "WorkAreaNames.h"

namespace glx {

namespace {

// The icon the designer shows when it has none of its own: never written as a bitmap.
constexpr const char* NO_ICON_NAME = Common::UNKNOWN_ICON_NAME;
// Prefix that CustomAppPackage strips from an intent's component part.
constexpr std::string_view COMPONENT_KEY = "component=";

// SQLite folds only the ASCII letters of a name; the locale must not fold any other byte.
std::string Lower(std::string_view s) {
    // Only 'A'..'Z' change, so bytes of multi-byte UTF-8 characters pass through as they are.
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// SQLite compares identifiers without regard to ASCII letter case.
bool SameName(std::string_view a, std::string_view b) {
    // The size test first spares the two lowered copies when the lengths already differ.
    return a.size() == b.size() && Lower(a) == Lower(b);
}

// SQL identifier quoting: each double quote is doubled and the whole is wrapped in double quotes,
// e.g. my"t becomes "my""t". This lets any table or column name read from the file be put into
// statement text.
std::string QuoteName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Owns one prepared statement and finalizes it on scope exit; copying is deleted so the statement
// is finalized exactly once.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        // On failure m_stmt stays null and m_rc keeps the code. A text with no statement in it
        // prepares with SQLITE_OK and a null statement, so Ok() is false while Rc() is SQLITE_OK;
        // Execute tells that case apart.
        m_rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return m_rc == SQLITE_OK && m_stmt != nullptr; }
    int Rc() const { return m_rc; }
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

// Maps a column's storage class onto SqlValue; NULL and any other class become monostate. Text and
// blobs are copied by byte count, so embedded zero bytes survive, and a null pointer (zero-length
// value) reads as empty.
SqlValue ColumnValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_column_int64(stmt, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt, i);
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            // The byte count is asked after the pointer, as SQLite's conversion rules require for
            // a correct length.
            return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
        }
        case SQLITE_BLOB: {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, i));
            return SqlBlob{std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, i)))};
        }
        default:
            return std::monostate{};
    }
}

// Binds parameter i (1-based). With asBlob, a text or blob value with bytes is bound as a blob; an
// empty one falls through to the ordinary binding of its type. SQLITE_TRANSIENT makes SQLite copy
// the bytes, so the value need not outlive the call.
int BindValue(sqlite3_stmt* stmt, int i, const SqlValue& v, bool asBlob) {
    if (asBlob) {
        const std::string* bytes = nullptr;
        if (const auto* t = std::get_if<std::string>(&v)) bytes = t;
        if (const auto* b = std::get_if<SqlBlob>(&v)) bytes = &b->bytes;
        if (bytes && !bytes->empty())
            return sqlite3_bind_blob64(stmt, i, bytes->data(), bytes->size(), SQLITE_TRANSIENT);
    }
    if (const auto* n = std::get_if<std::int64_t>(&v)) return sqlite3_bind_int64(stmt, i, *n);
    if (const auto* d = std::get_if<double>(&v)) return sqlite3_bind_double(stmt, i, *d);
    if (const auto* t = std::get_if<std::string>(&v))
        return sqlite3_bind_text64(stmt, i, t->data(), t->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (const auto* b = std::get_if<SqlBlob>(&v)) {
        // A null pointer would bind NULL: an empty blob stays an empty blob.
        if (b->bytes.empty()) return sqlite3_bind_zeroblob(stmt, i, 0);
        return sqlite3_bind_blob64(stmt, i, b->bytes.data(), b->bytes.size(), SQLITE_TRANSIENT);
    }
    // monostate, and anything else, binds as SQL NULL.
    return sqlite3_bind_null(stmt, i);
}

// Only integers and text may serve as the value of a "column = ?" key; doubles, blobs and NULL are
// refused before any SQL runs.
bool IsKeyTypeSupported(const SqlValue& key) {
    return std::holds_alternative<std::int64_t>(key) || std::holds_alternative<std::string>(key);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SQLiteManager

struct SQLiteManager::Selection {
    // Column names in the order of the values in each row.
    std::vector<std::string> columns;
    std::vector<std::vector<SqlValue>> rows;
};

SQLiteManager::~SQLiteManager() {
    // Closing on destruction means a manager that goes out of scope never leaves the file open.
    CloseConnection();
}

// Logs the text together with the file name and returns it as the error, so callers can write
// return Fail(...).
SqlError SQLiteManager::Fail(const std::string& text) const {
    UtilDebug::ERR(Format("SQLite database \"%s\": %s", m_file, text));
    return text;
}

void SQLiteManager::CloseConnection() {
    // m_db is cleared afterwards, so calling this again, or calling it with nothing open, is
    // harmless.
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// A failed name check returns before Open, so the previous connection and m_file stay as they
// were. The error_code keeps the filesystem test from throwing; an error reads as "not a regular
// file".
SqlError SQLiteManager::LoadDatabase(const std::string& file) {
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(UtilFileSystem::ToPath(file), ec)) {
        UtilDebug::ERR(Format("%s (\"%s\")", ERR_INVALID_FILENAME, file));
        return ERR_INVALID_FILENAME;
    }
    // Set before Open, so ReloadDatabase can retry the same file even when this Open fails.
    m_file = file;
    return Open(file);
}

SqlError SQLiteManager::ReloadDatabase() {
    std::error_code ec;
    if (m_file.empty() || !std::filesystem::is_regular_file(UtilFileSystem::ToPath(m_file), ec)) {
        UtilDebug::ERR(ERR_NOT_LOADED);
        return ERR_NOT_LOADED;
    }
    return Open(m_file);
}

// Reports ERR_NOT_LOADED only when no connection is open; the LauncherDb callers ignore the
// result.
SqlError SQLiteManager::CloseDatabase() {
    if (!m_db) return ERR_NOT_LOADED;
    CloseConnection();
    return std::nullopt;
}

// Closes any previous connection first, so after a failure here no database is loaded at all.
SqlError SQLiteManager::Open(const std::string& file) {
    CloseConnection();
    sqlite3* db = nullptr;
    // Opened read-write without the create flag: a missing file fails here instead of becoming an
    // empty database.
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // db is null only when SQLite could not allocate a handle, so the message then comes from
        // the result code. A non-null handle must be closed even when the open failed.
        std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return Fail(msg);
    }
    m_db = db;
    // The file comes from a device: its schema may carry triggers and views, which must not
    // reach functions with side effects, and nothing may write the file behind SQL's back.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // The file is a scratch copy that is read back whole after the last statement, so each
    // statement's commit need not wait for the disk.
    sqlite3_exec(m_db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);

    // SQLite opens any file lazily; check it now so that a cut or foreign file fails the load.
    std::string problem;
    {
        // quick_check(1) returns at most one row: the text "ok" when no problem is found,
        // otherwise the first problem found.
        Statement check(m_db, "PRAGMA quick_check(1)");
        if (!check.Ok()) {
            problem = sqlite3_errmsg(m_db);
        } else {
            rc = sqlite3_step(check.get());
            if (rc == SQLITE_ROW) {
                SqlValue v = ColumnValue(check.get(), 0);
                const auto* text = std::get_if<std::string>(&v);
                // Any answer other than the text "ok" is reported with SQLite's generic corruption
                // message.
                if (!text || *text != "ok") problem = sqlite3_errstr(SQLITE_CORRUPT);
            } else {
                // No row at all means the step itself failed, e.g. on a file that is not a
                // database; SQLite's own message is kept.
                problem = sqlite3_errmsg(m_db);
            }
        }
    }
    if (problem.empty()) {
        // A file cut inside a page still passes the check when the lost bytes were unused.
        std::int64_t pageSize = 0;
        Statement ps(m_db, "PRAGMA page_size");
        if (ps.Ok() && sqlite3_step(ps.get()) == SQLITE_ROW) pageSize = sqlite3_column_int64(ps.get(), 0);
        auto [size, err] = UtilFileSystem::GetFileSize(file);
        if (err || pageSize <= 0 || size % static_cast<std::uint64_t>(pageSize) != 0)
            problem = sqlite3_errstr(SQLITE_CORRUPT);
    }
    if (!problem.empty()) {
        // The connection is closed so that a rejected file leaves m_db null, as a failed open
        // does.
        CloseConnection();
        return Fail(problem);
    }
    return std::nullopt;
}

// Table names sorted by name. Values that are not text are skipped. Fails when nothing is loaded,
// on any SQL error, and with ERR_NO_TABLE when the file has no table.
SqlTableListResult SQLiteManager::EnumTableList() {
    if (!m_db) return {{}, Fail(ERR_NOT_LOADED)};
    Statement st(m_db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    if (!st.Ok()) return {{}, Fail(sqlite3_errmsg(m_db))};
    std::vector<std::string> names;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        SqlValue v = ColumnValue(st.get(), 0);
        if (const auto* t = std::get_if<std::string>(&v)) names.push_back(*t);
    }
    if (rc != SQLITE_DONE) return {{}, Fail(sqlite3_errmsg(m_db))};
    if (names.empty()) return {{}, Fail(ERR_NO_TABLE)};
    return {names, std::nullopt};
}

// Returns the table's name as the file spells it. An exact match wins over a case-folded one, so
// of "Items" and "items" the exact one is taken. ERR_NO_TABLE does not stop the search: it falls
// through to the unknown-table message, or to unknownError when one is given.
std::pair<std::string, SqlError> SQLiteManager::ResolveTable(const std::string& table, const char* unknownError) {
    auto [names, err] = EnumTableList();
    // Any other listing error is passed on unchanged.
    if (err && names.empty() && *err != ERR_NO_TABLE) return {"", err};
    for (const std::string& n : names)
        if (n == table) return {n, std::nullopt};
    for (const std::string& n : names)
        if (SameName(n, table)) return {n, std::nullopt};
    // The database's own wording, as a statement on the unknown table would report it.
    return {"", Fail(unknownError ? unknownError : "no such table: " + table)};
}

// Pairs of column name and declared type in table order; a column declared without a type gets "".
// An unknown table is reported as ERR_INVALID_TABLE.
SqlFieldListResult SQLiteManager::EnumFieldList(const std::string& table) {
    if (!m_db) return {{}, Fail(ERR_NOT_LOADED)};
    auto [name, err] = ResolveTable(table, ERR_INVALID_TABLE);
    if (err) return {{}, err};
    // The table-valued form takes the name as a parameter: nothing is spliced.
    Statement st(m_db, "SELECT name, type FROM pragma_table_info(?1)");
    if (!st.Ok()) return {{}, Fail(sqlite3_errmsg(m_db))};
    sqlite3_bind_text64(st.get(), 1, name.data(), name.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    SqlFieldList fields;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        SqlValue n = ColumnValue(st.get(), 0);
        SqlValue t = ColumnValue(st.get(), 1);
        const auto* ns = std::get_if<std::string>(&n);
        const auto* ts = std::get_if<std::string>(&t);
        fields.emplace_back(ns ? *ns : "", ts ? *ts : "");
    }
    if (rc != SQLITE_DONE) return {{}, Fail(sqlite3_errmsg(m_db))};
    // A table without a single column reported is an error, not an empty list.
    if (fields.empty()) return {{}, Fail(ERR_NO_FIELD)};
    return {fields, std::nullopt};
}

// Maps each requested column to the table's spelling, keeping the caller's order and count (a name
// asked twice comes back twice). The first unknown name fails the whole call with a message naming
// it.
std::pair<std::vector<std::string>, SqlError> SQLiteManager::ResolveColumns(const std::string& table,
                                                                            const std::vector<std::string>& columns) {
    auto [fields, err] = EnumFieldList(table);
    if (err) return {{}, err};
    std::vector<std::string> out;
    for (const std::string& c : columns) {
        auto it = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == c; });
        if (it == fields.end())
            it = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return SameName(f.first, c); });
        if (it == fields.end()) return {{}, Fail(Format("table %s has no column named %s", table, c))};
        out.push_back(it->first);
    }
    return {out, std::nullopt};
}

// Runs SELECT over the whole table. No column list, or an empty one, selects "*": every column in
// table order under SQLite's names.
std::pair<SQLiteManager::Selection, SqlError> SQLiteManager::Select(const std::string& table,
                                                                    const SqlColumns& columns) {
    if (!m_db) return {{}, Fail(ERR_NOT_LOADED)};
    auto [name, err] = ResolveTable(table);
    if (err) return {{}, err};
    std::string list = "*";
    if (columns && !columns->empty()) {
        auto [cols, cerr] = ResolveColumns(name, *columns);
        if (cerr) return {{}, cerr};
        list.clear();
        for (const std::string& c : cols) list += (list.empty() ? "" : ", ") + QuoteName(c);
    }
    // Every name is quoted, so names with spaces or quotes still form valid SQL.
    Statement st(m_db, "SELECT " + list + " FROM " + QuoteName(name));
    if (!st.Ok()) return {{}, Fail(sqlite3_errmsg(m_db))};
    Selection sel;
    // Every row gets exactly n values, matching sel.columns.
    int n = sqlite3_column_count(st.get());
    for (int i = 0; i < n; ++i) {
        const char* cn = sqlite3_column_name(st.get(), i);
        sel.columns.emplace_back(cn ? cn : "");
    }
    // Picked columns come back under the names the caller asked for, which may differ from the
    // table's spelling in letter case.
    if (columns && !columns->empty() && columns->size() == sel.columns.size()) sel.columns = *columns;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        std::vector<SqlValue> row;
        row.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) row.push_back(ColumnValue(st.get(), i));
        sel.rows.push_back(std::move(row));
    }
    // A step error drops the rows read so far; the caller gets either all rows or none.
    if (rc != SQLITE_DONE) return {{}, Fail(sqlite3_errmsg(m_db))};
    return {std::move(sel), std::nullopt};
}

// The values of each row in select order, without column names.
SqlListResult SQLiteManager::GetAllAsList(const std::string& table, const SqlColumns& columns, int /*maxCount*/) {
    auto [sel, err] = Select(table, columns);
    if (err) return {{}, err};
    return {std::move(sel.rows), std::nullopt};
}

// Each row keyed by column name; for picked columns these are the caller's spellings, which lets
// LayoutWriter look up its own constants.
SqlDictResult SQLiteManager::GetAllAsDict(const std::string& table, const SqlColumns& columns, int /*maxCount*/) {
    auto [sel, err] = Select(table, columns);
    if (err) return {{}, err};
    std::vector<SqlRow> rows;
    rows.reserve(sel.rows.size());
    for (auto& values : sel.rows) {
        SqlRow row;
        // values and sel.columns have the same length: both come from the statement's column
        // count, and the caller's list replaces the names only when the counts match.
        for (size_t i = 0; i < values.size(); ++i) row[sel.columns[i]] = std::move(values[i]);
        rows.push_back(std::move(row));
    }
    return {std::move(rows), std::nullopt};
}

// Runs one statement in a transaction of its own, binding values to ?1..?n in order; each pair's
// flag asks for a blob binding. Any failure rolls back, so a statement leaves either its full
// effect or none. Callers check that a database is loaded.
SqlError SQLiteManager::Execute(const std::string& sql, const std::vector<std::pair<SqlValue, bool>>& values) {
    // BEGIN fails, for instance, while another transaction is still open.
    if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return Fail(sqlite3_errmsg(m_db));
    int rc;
    {
        Statement st(m_db, sql);
        // The statement lives in this scope so it is finalized before COMMIT; SQLite refuses to
        // commit while a writing statement is still active.
        rc = st.Rc();
        if (st.Ok()) {
            for (size_t i = 0; i < values.size() && rc == SQLITE_OK; ++i)
                rc = BindValue(st.get(), static_cast<int>(i + 1), values[i].first, values[i].second);
            if (rc == SQLITE_OK) {
                rc = sqlite3_step(st.get());
                // Only the first step runs; a statement that yields a row still counts as success.
                if (rc == SQLITE_DONE || rc == SQLITE_ROW) rc = SQLITE_OK;
            }
        } else if (rc == SQLITE_OK) {
            // Prepared without error but with no statement: the text held only whitespace or
            // comments.
            rc = SQLITE_ERROR;  // an empty statement
        }
        if (rc != SQLITE_OK) {
            std::string msg = sqlite3_errmsg(m_db);
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            UtilDebug::ERR(Format("Statement failed: %s", sql));
            // Masking keeps the primary code whether or not the code is extended, e.g. 2067
            // (unique constraint) & 0xFF = 19, SQLITE_CONSTRAINT.
            if ((rc & 0xFF) == SQLITE_CONSTRAINT) return Fail(Format(ERR_CONSTRAINT_FMT, msg));
            return Fail(msg);
        }
    }
    // A failed COMMIT is rolled back so that no transaction stays open for the next call.
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string msg = sqlite3_errmsg(m_db);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return Fail(msg);
    }
    return std::nullopt;
}

// Column names are resolved to the table's spelling; the loop below walks row in the same order as
// the key list, so cols[i] belongs to the i-th entry.
SqlError SQLiteManager::InsertOneRow(const std::string& table, const SqlRow& row, const SqlBlobColumns& blobColumns) {
    if (!m_db) return Fail(ERR_NOT_LOADED);
    auto [name, err] = ResolveTable(table);
    if (err) return err;
    std::vector<std::string> keys;
    for (const auto& [k, v] : row) keys.push_back(k);
    auto [cols, cerr] = ResolveColumns(name, keys);
    if (cerr) return cerr;
    // An empty row inserts a row of the table's defaults.
    if (cols.empty()) return Execute("INSERT INTO " + QuoteName(name) + " DEFAULT VALUES", {});

    std::string names, marks;
    std::vector<std::pair<SqlValue, bool>> values;
    size_t i = 0;
    for (const auto& [k, v] : row) {
        names += (i ? ", " : "") + QuoteName(cols[i]);
        marks += i ? ", ?" : "?";
        // The blob set is looked up by the caller's key, not by the resolved column name.
        values.emplace_back(v, blobColumns.count(k) > 0);
        ++i;
    }
    return Execute("INSERT INTO " + QuoteName(name) + " (" + names + ") VALUES (" + marks + ")", values);
}

// cols[0] is the key column and cols[1..] follow the row's entries. All names are checked before
// anything is written; an empty row then succeeds without writing anything.
SqlError SQLiteManager::UpdateOneRow(const std::string& table, const std::string& keyColumn, const SqlValue& key,
                                     const SqlRow& row, const SqlBlobColumns& blobColumns) {
    if (!m_db) return Fail(ERR_NOT_LOADED);
    if (!IsKeyTypeSupported(key)) return Fail(ERR_KEY_TYPE);
    auto [name, err] = ResolveTable(table);
    if (err) return err;
    std::vector<std::string> keys{keyColumn};
    for (const auto& [k, v] : row) keys.push_back(k);
    auto [cols, cerr] = ResolveColumns(name, keys);
    if (cerr) return cerr;
    if (row.empty()) return std::nullopt;

    std::string sets;
    std::vector<std::pair<SqlValue, bool>> values;
    size_t i = 1;
    for (const auto& [k, v] : row) {
        sets += (i > 1 ? ", " : "") + QuoteName(cols[i]) + " = ?";
        values.emplace_back(v, blobColumns.count(k) > 0);
        ++i;
    }
    // The key is bound last, to the "?" of the WHERE clause; it is never bound as a blob.
    values.emplace_back(key, false);
    // Updates every row whose key column equals the key, not just the first.
    return Execute("UPDATE " + QuoteName(name) + " SET " + sets + " WHERE " + QuoteName(cols[0]) + " = ?", values);
}

// Deletes every row whose key column equals the key; LayoutWriter relies on this to remove all of
// a folder's contents by their container.
SqlError SQLiteManager::DeleteOneRow(const std::string& table, const std::string& keyColumn, const SqlValue& key) {
    if (!m_db) return Fail(ERR_NOT_LOADED);
    if (!IsKeyTypeSupported(key)) return Fail(ERR_KEY_TYPE);
    auto [name, err] = ResolveTable(table);
    if (err) return err;
    auto [cols, cerr] = ResolveColumns(name, {keyColumn});
    if (cerr) return cerr;
    return Execute("DELETE FROM " + QuoteName(name) + " WHERE " + QuoteName(cols[0]) + " = ?", {{key, false}});
}

// ---------------------------------------------------------------------------------------------
// LauncherDb

namespace {

using namespace Common;

// The columns the layout code reads, in its spelling.
constexpr std::array<const char*, 15> LAYOUT_COLUMNS{
    DB_COL_ID,           DB_COL_TITLE,         DB_COL_INTENT, DB_COL_CONTAINER, DB_COL_SCREEN,        DB_COL_CELL_X,
    DB_COL_CELL_Y,       DB_COL_SPAN_X,        DB_COL_SPAN_Y, DB_COL_ITEM_TYPE, DB_COL_APP_WIDGET_ID, DB_COL_ICON_TYPE,
    DB_COL_ICON_PACKAGE, DB_COL_ICON_RESOURCE, DB_COL_ICON,
};

// A row keyed by the table's own column names, re-keyed so that the layout columns carry the
// layout code's spelling: SQLite takes `_ID` or `Container` for `_id` and `container`, and so
// must every lookup in the row, or a dock row passes for a home-screen row.
void UseLayoutNames(SqlRow& row) {
    // For each layout column not already present under its exact name, the first key equal to it
    // ignoring ASCII case is moved to the layout spelling, e.g. "_ID" = 5 becomes "_id" = 5.
    for (const char* name : LAYOUT_COLUMNS) {
        // An exact key already present wins; another case variant of it keeps its own name.
        if (row.count(name)) continue;
        for (auto it = row.begin(); it != row.end(); ++it) {
            if (!SameName(it->first, name)) continue;
            SqlValue v = std::move(it->second);
            row.erase(it);
            row.emplace(name, std::move(v));
            // The iterator is invalid after erase, so the inner loop must stop here.
            break;
        }
    }
}

// Only stored integers count: text "5" or the real 5.0 give nullopt.
std::optional<std::int64_t> AsInt(const SqlRow& row, const char* column) {
    auto it = row.find(column);
    if (it == row.end()) return std::nullopt;
    if (const auto* n = std::get_if<std::int64_t>(&it->second)) return *n;
    return std::nullopt;
}

// The package a custom app's launcher row names as its icon package and resource, so that the
// row is recognised as a custom app again when it is read back.
std::string CustomAppPackage(const std::string& intent) {
    std::string part = ExtractIntentPartComponent(intent);
    if (part.starts_with(COMPONENT_KEY)) part.erase(0, COMPONENT_KEY.size());
    return part;
}

// What the write knows of a row already in the table.
struct StoredRow {
    bool inLayout = false;
    bool containerNull = false;
    std::optional<std::int64_t> itemType;
    std::optional<std::string> icon;  // the stored bitmap, when there is one
};

// One write into the favorites table. ReadTable must run first because Has and every later step
// read m_columns and m_stored; Run keeps that order.
class LayoutWriter {
public:
    LayoutWriter(SQLiteManager& db, const LayoutWriteServices& svc) : m_db(db), m_svc(svc) {}

    // All items are checked before the first change. Each statement commits on its own, so a
    // failure midway leaves earlier changes in the work file; Write then returns the error without
    // reading the file back, so the caller's bytes stay untouched.
    SqlError Run(const std::vector<LayoutItemRow>& items, const std::set<std::int64_t>& keepIds) {
        if (SqlError e = ReadTable()) return e;
        if (SqlError e = CheckItems(items)) return e;

        std::set<std::int64_t> held;
        for (const LayoutItemRow& it : items) held.insert(it.id);
        for (const auto& [id, stored] : m_stored) {
            // Only stored layout rows are candidates for deletion; rows the items still hold and
            // ids in keepIds stay.
            if (!stored.inLayout || held.count(id) || keepIds.count(id)) continue;
            if (SqlError e = m_db.DeleteOneRow(DB_TABLE_FAVORITES, DB_COL_ID, SqlValue(id))) return e;
            // A folder's contents go with it; they would otherwise hang off a missing container.
            if (stored.itemType == DB_ITEM_TYPE_FOLDER && Has(DB_COL_CONTAINER))
                if (SqlError e = m_db.DeleteOneRow(DB_TABLE_FAVORITES, DB_COL_CONTAINER, SqlValue(id))) return e;
        }
        // Deletions run first, then each item either updates its stored row or is inserted.
        for (const LayoutItemRow& it : items) {
            auto found = m_stored.find(it.id);
            SqlError e = found != m_stored.end() ? Update(it, found->second) : Insert(it);
            if (e) return e;
        }
        return std::nullopt;
    }

private:
    // m_columns holds lower-case names, so a table spelling such as "_ID" satisfies a lookup for
    // "_id".
    bool Has(const char* column) const { return m_columns.count(Lower(column)) > 0; }

    // Reads the id and, when the table has them, the container, item type and icon of each row.
    // Rows whose id is not an integer are skipped and so can be neither deleted, updated nor
    // matched by an item.
    SqlError ReadTable() {
        auto [fields, err] = m_db.EnumFieldList(DB_TABLE_FAVORITES);
        if (err) return err;
        for (const auto& f : fields) m_columns.insert(Lower(f.first));

        std::vector<std::string> wanted{DB_COL_ID};
        for (const char* c : {DB_COL_CONTAINER, DB_COL_ITEM_TYPE, DB_COL_ICON})
            if (Has(c)) wanted.emplace_back(c);
        auto [rows, rerr] = m_db.GetAllAsDict(DB_TABLE_FAVORITES, wanted, -1);
        if (rerr) return rerr;
        for (const SqlRow& row : rows) {
            std::optional<std::int64_t> id = AsInt(row, DB_COL_ID);
            if (!id) continue;
            StoredRow s;
            // A table without a container column makes every row a layout row.
            s.inLayout = LauncherDb::IsLayoutRow(row);
            auto c = row.find(DB_COL_CONTAINER);
            s.containerNull = c != row.end() && std::holds_alternative<std::monostate>(c->second);
            s.itemType = AsInt(row, DB_COL_ITEM_TYPE);
            auto ic = row.find(DB_COL_ICON);
            if (ic != row.end())
                if (const auto* b = std::get_if<SqlBlob>(&ic->second)) s.icon = b->bytes;
            m_stored[*id] = std::move(s);
        }
        return std::nullopt;
    }

    // Refuses a duplicate id (e.g. items 3, 3 fail at the second), a new id below 1, and the id of
    // a stored row outside the layout, so a write cannot overwrite a folder's content or other
    // non-desktop row.
    SqlError CheckItems(const std::vector<LayoutItemRow>& items) const {
        std::set<std::int64_t> seen;
        for (const LayoutItemRow& it : items) {
            if (!seen.insert(it.id).second) return Complain(Format(LauncherDb::ERR_DUPLICATE_ID_FMT, it.id));
            auto s = m_stored.find(it.id);
            if (s == m_stored.end()) {
                // Only a device row may have an id below 1; a new row must not.
                if (it.id <= 0) return Complain(Format(LauncherDb::ERR_INVALID_ID_FMT, it.id));
            } else if (!s->second.inLayout) {
                return Complain(Format(LauncherDb::ERR_FOREIGN_ID_FMT, it.id));
            }
        }
        return std::nullopt;
    }

    // Logs and returns the text, like SQLiteManager::Fail but without the file name.
    static SqlError Complain(const std::string& text) {
        UtilDebug::ERR(text);
        return text;
    }

    // The PNG of the item's icon when one is to be written; "" when the item has none.
    std::pair<std::string, SqlError> IconPng(const LayoutItemRow& it) const {
        // An item with no icon, an empty name or the designer's no-icon name gets no bitmap, and
        // that is not an error.
        if (!it.icon || it.icon->empty() || *it.icon == NO_ICON_NAME) return {"", std::nullopt};
        std::optional<std::string> png;
        // A missing loader counts like a failed load: the whole write fails with ERR_NO_ICON_FMT.
        if (m_svc.loadIconPng) png = m_svc.loadIconPng(*it.icon);
        if (!png) return {"", Complain(Format(LauncherDb::ERR_NO_ICON_FMT, *it.icon))};
        return {*png, std::nullopt};
    }

    // The columns of the item's type. `stored` is the row being updated, if any.
    std::pair<SqlRow, SqlError> TypeColumns(const LayoutItemRow& it, const StoredRow* stored) const {
        SqlRow row;
        bool withIcon = true;
        // An absent value leaves the column out, so the table's default or the stored value
        // stands.
        auto setText = [&row](const char* col, const std::optional<std::string>& v) {
            if (v) row[col] = *v;
        };
        // Widgets: the widget id (or DB_NO_APP_WIDGET_ID), title, empty intent and resource icon
        // type; no bitmap is written.
        if (it.itemType == DB_ITEM_TYPE_WIDGET) {
            row[DB_COL_APP_WIDGET_ID] = it.appWidgetId.value_or(DB_NO_APP_WIDGET_ID);
            row[DB_COL_TITLE] = it.title;
            row[DB_COL_INTENT] = std::string();
            row[DB_COL_ITEM_TYPE] = DB_ITEM_TYPE_WIDGET;
            row[DB_COL_ICON_TYPE] = DB_ICON_TYPE_RESOURCE;
            withIcon = false;
        } else if (it.itemType == DB_ITEM_TYPE_FOLDER) {
            // A folder row without its type and title could not be read back.
            row[DB_COL_TITLE] = it.title;
            row[DB_COL_ITEM_TYPE] = DB_ITEM_TYPE_FOLDER;
            withIcon = false;
        } else if (it.itemType == DB_ITEM_TYPE_SHORTCUT) {
            row[DB_COL_TITLE] = it.title;
            row[DB_COL_INTENT] = it.intent;
            row[DB_COL_ITEM_TYPE] = DB_ITEM_TYPE_SHORTCUT;
            // Browser shortcuts name the browser's package and resource only when ShowsBrowserIcon
            // holds; otherwise both are empty, and the item's bitmap, if any, is written below.
            if (it.browser) {
                std::optional<LauncherBrowserEntry> b;
                if (m_svc.findBrowser) b = m_svc.findBrowser(*it.browser);
                // An unknown browser, or no lookup at all, gives empty names.
                bool useDefault = b && ShowsBrowserIcon(it, *b, stored);
                row[DB_COL_ICON_TYPE] = DB_ICON_TYPE_RESOURCE;
                row[DB_COL_ICON_PACKAGE] = useDefault ? b->package : std::string();
                row[DB_COL_ICON_RESOURCE] = useDefault ? b->resource : std::string();
            } else {
                // Other shortcuts use a bitmap icon. A classic built-in app supplies its icon
                // names; anything else names the intent's component as both package and resource.
                row[DB_COL_ICON_TYPE] = DB_ICON_TYPE_BITMAP;
                std::optional<LauncherAppEntry> e;
                if (m_svc.findBuiltInApp) e = m_svc.findBuiltInApp(it.intent);
                if (e && e->isClassic) {
                    setText(DB_COL_ICON_PACKAGE, e->iconPackage);
                    setText(DB_COL_ICON_RESOURCE, e->iconResource);
                } else {
                    std::string pkg = CustomAppPackage(it.intent);
                    row[DB_COL_ICON_PACKAGE] = pkg;
                    row[DB_COL_ICON_RESOURCE] = pkg;
                }
            }
        } else {
            // Apps: a known built-in app supplies item type, icon type, icon names and whether a
            // bitmap is written; an unknown intent becomes a plain app with the item's own icon
            // type, resource when it has none.
            row[DB_COL_TITLE] = it.title;
            row[DB_COL_INTENT] = it.intent;
            std::optional<LauncherAppEntry> e;
            if (m_svc.findBuiltInApp) e = m_svc.findBuiltInApp(it.intent);
            if (e) {
                row[DB_COL_ITEM_TYPE] = e->itemType;
                if (e->iconType) row[DB_COL_ICON_TYPE] = *e->iconType;
                setText(DB_COL_ICON_PACKAGE, e->iconPackage);
                setText(DB_COL_ICON_RESOURCE, e->iconResource);
                withIcon = e->hasIcon;
            } else {
                row[DB_COL_ITEM_TYPE] = DB_ITEM_TYPE_APP;
                row[DB_COL_ICON_TYPE] = it.iconType.value_or(DB_ICON_TYPE_RESOURCE);
                setText(DB_COL_ICON_PACKAGE, it.iconPackage);
                setText(DB_COL_ICON_RESOURCE, it.iconResource);
            }
        }
        // Skipped for widgets, folders and built-in apps without an icon; a failed icon load fails
        // the whole write.
        if (withIcon) {
            auto [png, err] = IconPng(it);
            if (err) return {{}, err};
            // Without a PNG no icon column is set, so an update keeps the stored bitmap.
            if (!png.empty()) row[DB_COL_ICON] = SqlBlob{png};
        }
        return {row, std::nullopt};
    }

    // The default browser icon is named by the browser's package and resource. A shortcut shows
    // it when the designer gave it the default icon file, or when it was loaded with the
    // browser's names and still has the bitmap it was loaded with (a loaded icon is stored under
    // the row's id, so its name alone does not tell).
    bool ShowsBrowserIcon(const LayoutItemRow& it, const LauncherBrowserEntry& b, const StoredRow* stored) const {
        // The designer picked the browser's default icon file: always the default icon.
        if (it.icon && *it.icon == b.defaultIconName) return true;
        // A new row (no stored row) or one whose names differ from the browser's never reaches the
        // bitmap comparison.
        if (!stored || it.iconPackage != b.package || it.iconResource != b.resource) return false;
        if (!it.icon || it.icon->empty() || *it.icon == NO_ICON_NAME) return true;
        std::optional<std::string> png;
        if (m_svc.loadIconPng) png = m_svc.loadIconPng(*it.icon);
        // Same PNG bytes as the stored blob: the loaded icon is unchanged. Different bytes, or no
        // stored blob, mean a new bitmap, so the names are cleared.
        return png && stored->icon && *png == *stored->icon;
    }

    // Leaves out NULL values (the table's default stands) and columns the table lacks.
    SqlRow Existing(const SqlRow& row) const {
        SqlRow out;
        // Has ignores ASCII case, so a key in the layout spelling matches the table's own
        // spelling.
        for (const auto& [k, v] : row)
            if (!std::holds_alternative<std::monostate>(v) && Has(k.c_str())) out[k] = v;
        return out;
    }

    // Only shortcuts get their type columns rewritten; every stored item gets its cells, screen
    // and container, while spans, titles and intents of other types stay as stored.
    SqlError Update(const LayoutItemRow& it, const StoredRow& stored) {
        SqlRow row;
        if (it.itemType == DB_ITEM_TYPE_SHORTCUT) {
            auto [cols, err] = TypeColumns(it, &stored);
            if (err) return err;
            row = std::move(cols);
        }
        row[DB_COL_CELL_X] = it.cellX;
        row[DB_COL_CELL_Y] = it.cellY;
        row[DB_COL_SCREEN] = it.screen;
        // NULL already counts as the desktop; a row the user never moved stays as it was.
        if (!stored.containerNull) row[DB_COL_CONTAINER] = DB_CONTAINER_DESKTOP;
        // The icon column is bound as a blob; NULL values and columns the table lacks are dropped
        // first by Existing.
        return m_db.UpdateOneRow(DB_TABLE_FAVORITES, DB_COL_ID, SqlValue(it.id), Existing(row), {DB_COL_ICON});
    }

    // A new row gets its type columns, the item's id, position and spans, and the desktop
    // container.
    SqlError Insert(const LayoutItemRow& it) {
        auto [row, err] = TypeColumns(it, nullptr);
        if (err) return err;
        row[DB_COL_ID] = it.id;
        row[DB_COL_CELL_X] = it.cellX;
        row[DB_COL_CELL_Y] = it.cellY;
        row[DB_COL_SCREEN] = it.screen;
        row[DB_COL_SPAN_X] = it.spanX;
        row[DB_COL_SPAN_Y] = it.spanY;
        row[DB_COL_CONTAINER] = DB_CONTAINER_DESKTOP;
        // Readers tell widgets by this id, so other rows never rely on the table's default.
        if (!row.count(DB_COL_APP_WIDGET_ID)) row[DB_COL_APP_WIDGET_ID] = DB_NO_APP_WIDGET_ID;
        // The explicit id is inserted too, so new rows keep the ids the caller gave them.
        return m_db.InsertOneRow(DB_TABLE_FAVORITES, Existing(row), {DB_COL_ICON});
    }

    // References only: the manager and the services must outlive the writer, which Write's
    // temporary guarantees.
    SQLiteManager& m_db;
    const LayoutWriteServices& m_svc;
    std::set<std::string> m_columns;  // lower case
    // Keyed by id; only rows with integer ids appear.
    std::map<std::int64_t, StoredRow> m_stored;
};

}  // namespace

// Keeps a reference: the SQLiteManager must outlive this object.
LauncherDb::LauncherDb(SQLiteManager& db, std::string workFolder) : m_db(db), m_workFolder(std::move(workFolder)) {}

std::string LauncherDb::FilePath() const {
    return UtilFileSystem::FromPath(UtilFileSystem::ToPath(m_workFolder) / DB_FILE_NAME);
}

// Stale SQLite side files are removed before the new bytes are written; removal errors are ignored
// through the error_code.
SqlError LauncherDb::SaveWorkFile(const std::string& bytes) const {
    // A journal left by an interrupted write would be rolled back into the fresh copy.
    std::error_code ec;
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        std::filesystem::remove(UtilFileSystem::ToPath(FilePath() + suffix), ec);
    // A write failure is logged with its detail and reported as ERR_SAVE_TEMP_FILE.
    if (ErrorText e = UtilFileSystem::WriteFile(FilePath(), bytes, true)) {
        UtilDebug::ERR(Format("%s %s", ERR_SAVE_TEMP_FILE, *e));
        return ERR_SAVE_TEMP_FILE;
    }
    return std::nullopt;
}

// A missing or NULL container counts as the desktop; an integer or real equal to
// DB_CONTAINER_DESKTOP does too; text, blobs and other numbers do not. Expects the layout spelling
// of the container key.
bool LauncherDb::IsLayoutRow(const SqlRow& row) {
    auto it = row.find(DB_COL_CONTAINER);
    if (it == row.end() || std::holds_alternative<std::monostate>(it->second)) return true;
    if (const auto* n = std::get_if<std::int64_t>(&it->second)) return *n == DB_CONTAINER_DESKTOP;
    if (const auto* d = std::get_if<double>(&it->second)) return *d == static_cast<double>(DB_CONTAINER_DESKTOP);
    return false;
}

// One past the largest integer id, at least 1: ids 4, 9 and -2 give 10, and no rows give 1. Ids
// that are not integers are ignored; any id above MAX_ITEM_ID gives nullopt.
std::optional<std::int64_t> LauncherDb::FirstNewItemId(const std::vector<SqlRow>& allRows) {
    std::int64_t next = 1;
    for (const SqlRow& row : allRows) {
        std::optional<std::int64_t> id = AsInt(row, DB_COL_ID);
        if (!id) continue;
        if (*id > MAX_ITEM_ID) return std::nullopt;
        // The id was just checked against MAX_ITEM_ID, so the increment stays within that bound
        // plus one.
        if (*id >= next) next = *id + 1;
    }
    return next;
}

// Integers, reals and text map to their JSON kinds, blobs to JSON binary, and NULL to null.
nlohmann::json LauncherDb::RowToJson(const SqlRow& row) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [k, v] : row) {
        if (const auto* n = std::get_if<std::int64_t>(&v))
            out[k] = *n;
        else if (const auto* d = std::get_if<double>(&v))
            out[k] = *d;
        else if (const auto* t = std::get_if<std::string>(&v))
            out[k] = *t;
        else if (const auto* b = std::get_if<SqlBlob>(&v))
            out[k] = nlohmann::json::binary(std::vector<std::uint8_t>(b->bytes.begin(), b->bytes.end()));
        else
            out[k] = nullptr;
    }
    return out;
}

// Required integer keys are id, screen, cellX, cellY and itemType; spans keep the item's defaults
// when missing; null counts as missing. All keys are read, but only the first bad one is reported,
// and the item is returned with what was read.
std::pair<LayoutItemRow, SqlError> LauncherDb::ItemFromJson(const nlohmann::json& row) {
    LayoutItemRow it;
    std::string bad;
    auto getInt = [&](const char* key, std::int64_t& dst, bool required) {
        auto f = row.find(key);
        if (f == row.end() || f->is_null()) {
            if (required && bad.empty()) bad = key;
        } else if (f->is_number_integer()) {
            dst = f->get<std::int64_t>();
        } else if (bad.empty()) {
            bad = key;
        }
    };
    auto getOptInt = [&](const char* key, std::optional<std::int64_t>& dst) {
        auto f = row.find(key);
        if (f == row.end() || f->is_null()) return;
        if (f->is_number_integer())
            dst = f->get<std::int64_t>();
        else if (bad.empty())
            bad = key;
    };
    auto getOptText = [&](const char* key, std::optional<std::string>& dst) {
        auto f = row.find(key);
        if (f == row.end() || f->is_null()) return;
        if (f->is_string())
            dst = f->get<std::string>();
        else if (bad.empty())
            bad = key;
    };
    // A row that is not an object is reported with an empty key name.
    if (!row.is_object()) return {it, Format(ERR_ROW_KEY_FMT, "")};
    getInt(DB_COL_ID, it.id, true);
    getInt(DB_COL_SCREEN, it.screen, true);
    getInt(DB_COL_CELL_X, it.cellX, true);
    getInt(DB_COL_CELL_Y, it.cellY, true);
    getInt(DB_COL_SPAN_X, it.spanX, false);
    getInt(DB_COL_SPAN_Y, it.spanY, false);
    getInt(DB_COL_ITEM_TYPE, it.itemType, true);
    std::optional<std::string> title, intent;
    getOptText(DB_COL_TITLE, title);
    getOptText(DB_COL_INTENT, intent);
    // A missing or null title or intent becomes "".
    it.title = title.value_or("");
    it.intent = intent.value_or("");
    getOptText(DB_COL_ICON, it.icon);
    getOptInt(DB_COL_APP_WIDGET_ID, it.appWidgetId);
    getOptInt(DB_COL_ICON_TYPE, it.iconType);
    getOptText(DB_COL_ICON_PACKAGE, it.iconPackage);
    getOptText(DB_COL_ICON_RESOURCE, it.iconResource);
    getOptText("browser", it.browser);
    if (!bad.empty()) {
        UtilDebug::ERR(Format(ERR_ROW_KEY_FMT, bad));
        return {it, Format(ERR_ROW_KEY_FMT, bad)};
    }
    return {it, std::nullopt};
}

// Only on success are rows and firstNewId filled; the database is closed on every path after the
// file was saved.
LayoutReadResult LauncherDb::Read(const std::string& dbBytes) {
    LayoutReadResult result;
    // A failed save returns before anything is opened.
    if ((result.error = SaveWorkFile(dbBytes))) return result;
    result.error = m_db.LoadDatabase(FilePath());
    if (!result.error) {
        auto [rows, err] = m_db.GetAllAsDict(DB_TABLE_FAVORITES, std::nullopt, -1);
        result.error = err;
        // Keys are re-spelled before ids and containers are read, so a table spelling "_ID" or
        // "Container" still counts.
        for (SqlRow& row : rows) UseLayoutNames(row);
        // The first new id is taken over all rows, non-layout ones included, so new items cannot
        // reuse the id of a row outside the layout.
        std::optional<std::int64_t> firstNew = err ? std::nullopt : FirstNewItemId(rows);
        if (!err && !firstNew) {
            // New items take ids above every row; an id this close to the largest integer
            // would leave them none, so the rows are refused rather than counted past the end.
            result.error = Format(ERR_ID_TOO_LARGE_FMT, MAX_ITEM_ID);
            UtilDebug::ERR(*result.error);
        } else if (!err) {
            // Only rows on the desktop are kept for the caller.
            result.firstNewId = *firstNew;
            for (SqlRow& row : rows)
                if (IsLayoutRow(row)) result.rows.push_back(std::move(row));
            if (result.rows.size() != rows.size())
                UtilDebug::DBG(Format("Launcher database: %d of %d rows are on the home screen.", result.rows.size(),
                                      rows.size()));
        }
    }
    // Always closed, so the next Read or Write starts from a fresh connection.
    m_db.CloseDatabase();
    return result;
}

// heldBytes is the database the caller holds, items the layout to write and keepIds stored rows to
// keep even when no item holds them. On any error the result has no bytes.
LayoutWriteResult LauncherDb::Write(const std::string& heldBytes, const std::vector<LayoutItemRow>& items,
                                    const std::set<std::int64_t>& keepIds, const LayoutWriteServices& services) {
    LayoutWriteResult result;
    if ((result.error = SaveWorkFile(heldBytes))) return result;
    result.error = m_db.LoadDatabase(FilePath());
    // A fresh writer per call, so no state carries over from an earlier write.
    if (!result.error) result.error = LayoutWriter(m_db, services).Run(items, keepIds);
    m_db.CloseDatabase();
    // The error is returned without reading the work file back.
    if (result.error) return result;

    // Only now, with every statement done and the connection closed, is the file complete.
    auto [bytes, err] = UtilFileSystem::ReadFile(FilePath(), true);
    if (err) {
        // A failed read-back is logged with its detail and reported as ERR_READ_BACK.
        UtilDebug::ERR(Format("%s %s", ERR_READ_BACK, *err));
        result.error = ERR_READ_BACK;
        return result;
    }
    result.bytes = std::move(bytes);
    return result;
}

}  // namespace glx
