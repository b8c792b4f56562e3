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

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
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

    std::string Schema() const {
        std::string s = "CREATE TABLE favorites (_id INTEGER PRIMARY KEY,title TEXT,intent TEXT,";
        if (m_container) s += "container INTEGER,";
        s += "screen INTEGER,cellX INTEGER,cellY INTEGER,spanX INTEGER,spanY INTEGER,itemType INTEGER,"
             "appWidgetId INTEGER NOT NULL DEFAULT -1,isShortcut INTEGER,";
        if (m_iconNames) s += "iconType INTEGER,iconPackage TEXT,iconResource TEXT,";
        s += "icon BLOB,uri TEXT,displayMode INTEGER)";
        return s;
    }

    std::string Build() const {
        sqlite3* db = nullptr;
        if (sqlite3_open(":memory:", &db) != SQLITE_OK) throw std::runtime_error("cannot open a memory database");
        Exec(db, "CREATE TABLE android_metadata (locale TEXT)");
        Exec(db, "INSERT INTO android_metadata VALUES ('en_US')");
        if (m_table) {
            Exec(db, Schema());
            for (const FavoriteRow& r : m_rows) Insert(db, r);
        }
        for (const std::string& sql : m_sql) Exec(db, sql);
        sqlite3_int64 size = 0;
        unsigned char* data = sqlite3_serialize(db, "main", &size, 0);
        std::string bytes(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
        sqlite3_free(data);
        sqlite3_close(db);
        return bytes;
    }

private:
    explicit LauncherDbWriter(bool iconNames) : m_iconNames(iconNames) {}

    static void Exec(sqlite3* db, const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(msg + " in: " + sql);
        }
    }

    void Insert(sqlite3* db, const FavoriteRow& r) const {
        using Value = std::pair<std::string, std::function<int(sqlite3_stmt*, int)>>;
        std::vector<Value> values;
        auto integer = [&](const char* c, std::optional<std::int64_t> v) {
            values.push_back({c, [v](sqlite3_stmt* s, int i) {
                                  return v ? sqlite3_bind_int64(s, i, *v) : sqlite3_bind_null(s, i);
                              }});
        };
        auto text = [&](const char* c, const std::optional<std::string>& v) {
            values.push_back({c, [v](sqlite3_stmt* s, int i) {
                                  return v ? sqlite3_bind_text(s, i, v->data(), static_cast<int>(v->size()),
                                                               SQLITE_TRANSIENT)
                                           : sqlite3_bind_null(s, i);
                              }});
        };
        integer("_id", r.id);
        text("title", r.title);
        text("intent", r.intent);
        if (m_container) integer("container", r.container);
        integer("screen", r.screen);
        integer("cellX", r.cellX);
        integer("cellY", r.cellY);
        integer("spanX", r.spanX);
        integer("spanY", r.spanY);
        integer("itemType", r.itemType);
        integer("appWidgetId", r.appWidgetId);
        integer("isShortcut", r.itemType == 1 ? 1 : 0);
        if (m_iconNames) {
            integer("iconType", r.iconType);
            text("iconPackage", r.iconPackage);
            text("iconResource", r.iconResource);
        }
        values.push_back({"icon", [v = r.icon](sqlite3_stmt* s, int i) {
                              return v ? sqlite3_bind_blob(s, i, v->data(), static_cast<int>(v->size()),
                                                           SQLITE_TRANSIENT)
                                       : sqlite3_bind_null(s, i);
                          }});
        text("uri", r.uri);
        integer("displayMode", 0);

        std::string cols, marks;
        for (const Value& v : values) {
            cols += (cols.empty() ? "" : ",") + v.first;
            marks += marks.empty() ? "?" : ",?";
        }
        std::string sql = "INSERT INTO favorites (" + cols + ") VALUES (" + marks + ")";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        for (size_t i = 0; i < values.size(); ++i) values[i].second(st, static_cast<int>(i + 1));
        int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    }

    bool m_iconNames;
    bool m_container = true;
    bool m_table = true;
    std::vector<FavoriteRow> m_rows;
    std::vector<std::string> m_sql;
};

// A value with its storage class: "i:5", "r:1.5", "t:'text'", "b:<hex>", "null".
inline std::string DumpValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER:
            return "i:" + std::to_string(sqlite3_column_int64(st, i));
        case SQLITE_FLOAT:
            return "r:" + std::to_string(sqlite3_column_double(st, i));
        case SQLITE_TEXT: {
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            return "t:'" + std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, i))) + "'";
        }
        case SQLITE_BLOB: {
            const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
            int n = sqlite3_column_bytes(st, i);
            static const char* hex = "0123456789abcdef";
            std::string out = "b:";
            for (int k = 0; k < n; ++k) {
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
inline sqlite3* OpenImage(const std::string& bytes) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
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

// Runs a query and gives each row as its dumped values joined by " | ".
inline std::vector<std::string> QueryImage(const std::string& bytes, const std::string& sql) {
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

// Schema and every row of every table, rows in rowid order.
inline std::string DumpLauncherDb(const std::string& bytes) {
    std::string out;
    std::vector<std::string> tables;
    for (const std::string& line : QueryImage(bytes, "SELECT type, name, sql FROM sqlite_master ORDER BY type, name")) {
        out += line + "\n";
    }
    sqlite3* db = OpenImage(bytes);
    if (!db) return "<not a database>";
    sqlite3_stmt* st = nullptr;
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

// One row of `favorites` by `_id`, dumped; "" when there is none.
inline std::string FavoriteById(const std::string& bytes, std::int64_t id) {
    std::vector<std::string> rows =
        QueryImage(bytes, "SELECT * FROM favorites WHERE _id = " + std::to_string(id));
    return rows.empty() ? "" : rows.front();
}

// One column of one `favorites` row, dumped ("i:5", "t:'x'", "null", ...); "<none>" without the row.
inline std::string FavoriteValue(const std::string& bytes, std::int64_t id, const std::string& column) {
    std::vector<std::string> rows =
        QueryImage(bytes, "SELECT \"" + column + "\" FROM favorites WHERE _id = " + std::to_string(id));
    if (rows.empty()) return "<none>";
    size_t eq = rows.front().find('=');
    return eq == std::string::npos ? rows.front() : rows.front().substr(eq + 1);
}

// The `_id`s of `favorites` in rowid order.
inline std::vector<std::int64_t> FavoriteIds(const std::string& bytes) {
    std::vector<std::int64_t> ids;
    for (const std::string& line : QueryImage(bytes, "SELECT _id FROM favorites ORDER BY rowid"))
        ids.push_back(std::stoll(line.substr(line.find("i:") + 2)));
    return ids;
}

}  // namespace glx::test
