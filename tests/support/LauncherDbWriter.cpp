/*
 * Builds launcher database images as SQLite bytes in memory and reads such bytes back as text for
 * test assertions. LauncherDbWriter::Build creates an in-memory database with android_metadata,
 * optionally a favorites table in one of four column layouts chosen by the container and icon-name
 * flags, inserts the rows, runs any extra SQL and serializes the result. The free functions reopen
 * bytes read-only through sqlite3_deserialize and render rows as "column=typed value" lines, so
 * that comparisons see storage classes as well as values. Building reports errors by throwing
 * runtime_error; reading reports them as marker strings in place of rows.
 */
#include "LauncherDbWriter.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace glx::test {

namespace {

// Accepts several statements in one string; on failure the SQLite message is freed and thrown
// together with the SQL, with "?" when SQLite gave none.
void ExecSql(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error(msg + " in: " + sql);
    }
}

// Each column is kept with a binder closure, so the column list, the placeholders and the bind
// positions all follow one order; optional columns are added under the same flags Schema uses, so
// the insert matches the table. An empty optional binds NULL.
void Insert(sqlite3* db, const FavoriteRow& r, bool withContainer, bool withIconNames) {
    using Value = std::pair<std::string, std::function<int(sqlite3_stmt*, int)>>;
    std::vector<Value> values;
    auto integer = [&](const char* c, std::optional<std::int64_t> v) {
        values.push_back(
            {c, [v](sqlite3_stmt* s, int i) { return v ? sqlite3_bind_int64(s, i, *v) : sqlite3_bind_null(s, i); }});
    };
    auto text = [&](const char* c, const std::optional<std::string>& v) {
        values.push_back({c, [v](sqlite3_stmt* s, int i) {
                              // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes at
                              // bind time.
                              return v ? sqlite3_bind_text(s, i, v->data(), static_cast<int>(v->size()),
                                                           SQLITE_TRANSIENT)
                                       : sqlite3_bind_null(s, i);
                          }});
    };
    integer("_id", r.id);
    text("title", r.title);
    text("intent", r.intent);
    if (withContainer) integer("container", r.container);
    integer("screen", r.screen);
    integer("cellX", r.cellX);
    integer("cellY", r.cellY);
    integer("spanX", r.spanX);
    integer("spanY", r.spanY);
    integer("itemType", r.itemType);
    integer("appWidgetId", r.appWidgetId);
    // Derived from itemType rather than taken from the row: 1 only for itemType 1, otherwise 0,
    // including when itemType is empty.
    integer("isShortcut", r.itemType == 1 ? 1 : 0);
    if (withIconNames) {
        integer("iconType", r.iconType);
        text("iconPackage", r.iconPackage);
        text("iconResource", r.iconResource);
    }
    values.push_back({"icon", [v = r.icon](sqlite3_stmt* s, int i) {
                          return v ? sqlite3_bind_blob(s, i, v->data(), static_cast<int>(v->size()), SQLITE_TRANSIENT)
                                   : sqlite3_bind_null(s, i);
                      }});
    text("uri", r.uri);
    integer("displayMode", 0);

    std::string cols, marks;
    for (const Value& v : values) {
        cols += (cols.empty() ? "" : ",") + v.first;
        // Three columns, for example, give "_id,title,intent" and "?,?,?".
        marks += marks.empty() ? "?" : ",?";
    }
    std::string sql = "INSERT INTO favorites (" + cols + ") VALUES (" + marks + ")";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    // SQLite parameters are 1-based, hence i + 1; the statement is finalized before the step
    // result is checked, so the error text is read from the connection.
    for (size_t i = 0; i < values.size(); ++i) values[i].second(st, static_cast<int>(i + 1));
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

// A value with its storage class: "i:5", "r:1.5", "t:'text'", "b:<hex>", "null".
std::string DumpValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER:
            // Floats go through std::to_string with six decimals, so 1.5 prints as "r:1.500000".
            return "i:" + std::to_string(sqlite3_column_int64(st, i));
        case SQLITE_FLOAT:
            return "r:" + std::to_string(sqlite3_column_double(st, i));
        case SQLITE_TEXT: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            // The byte count is used rather than the terminator, so text with embedded zero bytes
            // is kept whole.
            return "t:'" + std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, i))) + "'";
        }
        case SQLITE_BLOB: {
            const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
            int n = sqlite3_column_bytes(st, i);
            static const char* hex = "0123456789abcdef";
            std::string out = "b:";
            for (int k = 0; k < n; ++k) {
                // Two lowercase hex digits per byte, high nibble first: byte 0xA5 gives "a5".
                out += hex[p[k] >> 4];
                out += hex[p[k] & 15];
            }
            return out;
        }
        default:
            return "null";
    }
}

// Opens database bytes read-only in memory; null when SQLite refuses them.
sqlite3* OpenImage(const std::string& bytes) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    // The buffer comes from sqlite3_malloc64 because FREEONCLOSE hands it to SQLite to free; at
    // least one byte is allocated so empty input still gets a buffer, and READONLY keeps queries
    // from changing it.
    auto* buf = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size() ? bytes.size() : 1));
    std::copy(bytes.begin(), bytes.end(), buf);
    if (sqlite3_deserialize(db, "main", buf, static_cast<sqlite3_int64>(bytes.size()),
                            static_cast<sqlite3_int64>(bytes.size()),
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

}  // namespace

std::string LauncherDbWriter::Schema() const {
    // The column order here matches the order Insert adds its values; appWidgetId is NOT NULL with
    // default -1.
    std::string s = "CREATE TABLE favorites (_id INTEGER PRIMARY KEY,title TEXT,intent TEXT,";
    if (m_container) s += "container INTEGER,";
    s += "screen INTEGER,cellX INTEGER,cellY INTEGER,spanX INTEGER,spanY INTEGER,itemType INTEGER,"
         "appWidgetId INTEGER NOT NULL DEFAULT -1,isShortcut INTEGER,";
    if (m_iconNames) s += "iconType INTEGER,iconPackage TEXT,iconResource TEXT,";
    s += "icon BLOB,uri TEXT,displayMode INTEGER)";
    return s;
}

std::string LauncherDbWriter::Build() const {
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) throw std::runtime_error("cannot open a memory database");
    // android_metadata is always created with one row; the favorites table and its rows only when
    // m_table is set.
    ExecSql(db, "CREATE TABLE android_metadata (locale TEXT)");
    ExecSql(db, "INSERT INTO android_metadata VALUES ('en_US')");
    if (m_table) {
        ExecSql(db, Schema());
        for (const FavoriteRow& r : m_rows) Insert(db, r, m_container, m_iconNames);
    }
    // Extra SQL runs after the rows, so it can change, remove or add to them.
    for (const std::string& sql : m_sql) ExecSql(db, sql);
    sqlite3_int64 size = 0;
    // Flags 0 make SQLite return a copy owned by the caller, which is copied into the string and
    // then freed.
    unsigned char* data = sqlite3_serialize(db, "main", &size, 0);
    std::string bytes(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    sqlite3_free(data);
    sqlite3_close(db);
    return bytes;
}

// Each result row becomes one line "name=value | name=value"; bytes SQLite refuses give the single
// line "<not a database>", a statement that fails to prepare gives one error line, and no rows
// give an empty list.
std::vector<std::string> QueryImage(const std::string& bytes, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3* db = OpenImage(bytes);
    if (!db) return {"<not a database>"};
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        out.push_back(std::string("<error: ") + sqlite3_errmsg(db) + ">");
    } else {
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string line;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                line += (i ? " | " : "") + std::string(sqlite3_column_name(st, i)) + "=" + DumpValue(st, i);
            out.push_back(line);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

std::string DumpLauncherDb(const std::string& bytes) {
    std::string out;
    std::vector<std::string> tables;
    // The schema listing comes first, then each table's rows in rowid order under a "[name]"
    // header.
    for (const std::string& line : QueryImage(bytes, "SELECT type, name, sql FROM sqlite_master ORDER BY type, name")) {
        out += line + "\n";
    }
    sqlite3* db = OpenImage(bytes);
    if (!db) return "<not a database>";
    sqlite3_stmt* st = nullptr;
    // Table names are read separately to get them as plain text for quoting into the per-table
    // queries.
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    for (const std::string& t : tables) {
        out += "[" + t + "]\n";
        for (const std::string& line : QueryImage(bytes, "SELECT * FROM \"" + t + "\" ORDER BY rowid"))
            out += line + "\n";
    }
    return out;
}

std::string FavoriteById(const std::string& bytes, std::int64_t id) {
    std::vector<std::string> rows = QueryImage(bytes, "SELECT * FROM favorites WHERE _id = " + std::to_string(id));
    // An empty string when no row has that id; unreadable bytes give the marker line instead.
    return rows.empty() ? "" : rows.front();
}

std::string FavoriteValue(const std::string& bytes, std::int64_t id, const std::string& column) {
    std::vector<std::string> rows =
        QueryImage(bytes, "SELECT \"" + column + "\" FROM favorites WHERE _id = " + std::to_string(id));
    if (rows.empty()) return "<none>";
    size_t eq = rows.front().find('=');
    return eq == std::string::npos ? rows.front() : rows.front().substr(eq + 1);
}

std::vector<std::int64_t> FavoriteIds(const std::string& bytes) {
    std::vector<std::int64_t> ids;
    for (const std::string& line : QueryImage(bytes, "SELECT _id FROM favorites ORDER BY rowid"))
        ids.push_back(std::stoll(line.substr(line.find("i:") + 2)));
    return ids;
}

}  // namespace glx::test
