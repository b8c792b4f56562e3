// Launcher database: reading the home-screen rows, turning them into items and writing those
// items back, as a load followed by a save does.
//
// An input that starts like a SQLite file is the file itself. Any other input is SQL run on an
// empty database in memory, whose file is then used: mutating the schema and rows as text
// reaches far more of the reader than flipping bytes of pages. That SQL can neither attach
// files nor run without end.
#include <sqlite3.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "LauncherDb.h"

using namespace glx;

namespace {

constexpr std::string_view kMagic{"SQLite format 3\0", 16};

int AllowNoFiles(void*, int action, const char*, const char*, const char*, const char*) {
    return action == SQLITE_ATTACH || action == SQLITE_DETACH ? SQLITE_DENY : SQLITE_OK;
}

int StopLongRuns(void* steps) {
    return ++*static_cast<int*>(steps) > 2000;
}

std::string FileFromScript(std::string_view script) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close_v2(db);
        return {};
    }
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);  // VACUUM INTO attaches too
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 16);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_set_authorizer(db, AllowNoFiles, nullptr);
    int steps = 0;
    sqlite3_progress_handler(db, 1000, StopLongRuns, &steps);
    // Statement by statement, so one that fails does not drop those after it.
    std::string sql(script);
    const char* tail = sql.c_str();
    while (tail && *tail) {
        sqlite3_stmt* stmt = nullptr;
        const char* next = nullptr;
        if (sqlite3_prepare_v2(db, tail, -1, &stmt, &next) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            break;
        }
        if (stmt)
            while (sqlite3_step(stmt) == SQLITE_ROW) {
            }
        sqlite3_finalize(stmt);
        if (next == tail) break;
        tail = next;
    }
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
    std::string out;
    if (bytes) out.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    sqlite3_free(bytes);
    sqlite3_close_v2(db);
    return out;
}

LayoutWriteServices Services() {
    LayoutWriteServices s;
    s.loadIconPng = [](const std::string& name) -> std::optional<std::string> {
        if (name == "missing.png") return std::nullopt;
        return "icon:" + name;
    };
    s.findBuiltInApp = [](const std::string& intent) -> std::optional<LauncherAppEntry> {
        if (intent.find("builtin") == std::string::npos) return std::nullopt;
        LauncherAppEntry e;
        e.isClassic = intent.find("classic") != std::string::npos;
        e.hasIcon = intent.find("icon") != std::string::npos;
        e.iconPackage = "pkg";
        e.iconResource = "res";
        return e;
    };
    s.findBrowser = [](const std::string& browser) -> std::optional<LauncherBrowserEntry> {
        if (browser.empty()) return std::nullopt;
        return LauncherBrowserEntry{"browser.pkg", "browser.res", "default_browser.png"};
    };
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string file = input.starts_with(kMagic) ? std::string(input) : FileFromScript(input);
    if (file.empty()) return 0;

    fuzz::Scratch::Get().Clear();
    SQLiteManager manager;
    LauncherDb launcher(manager, fuzz::Scratch::Get().Path());
    LayoutReadResult read = launcher.Read(file);
    if (read.error) return 0;

    std::vector<LayoutItemRow> items;
    for (const SqlRow& row : read.rows) {
        GLX_FUZZ_CHECK(LauncherDb::IsLayoutRow(row), "only home-screen rows are read");
        nlohmann::json value = LauncherDb::RowToJson(row);
        // URL shortcuts carry their browser kind besides the row's columns.
        auto intent = value.find("intent");
        if (intent != value.end() && intent->is_string() && intent->get<std::string>().find("://") != std::string::npos)
            value["browser"] = "web";
        auto [item, err] = LauncherDb::ItemFromJson(value);
        if (!err) items.push_back(std::move(item));
    }
    // One new item, as the designer adds them.
    LayoutItemRow added;
    added.id = read.firstNewId;
    added.title = "Added";
    added.intent = "#Intent;component=com.example.added/.Main;end";
    added.icon = "added.png";
    items.push_back(added);

    LayoutWriteResult written = launcher.Write(file, items, {}, Services());
    if (written.bytes) {
        LayoutReadResult again = launcher.Read(*written.bytes);
        GLX_FUZZ_CHECK(!again.error, "a written database reads back");
    }
    return 0;
}
