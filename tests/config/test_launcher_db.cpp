/*
 * Tests for LauncherDb, which reads the home-screen rows of a launcher's `favorites` table from
 * database bytes and writes an edited layout back into a copy of those bytes. Test databases are
 * built with LauncherDbWriter, mostly from the `Realistic` layout. `ItemsAsLoaded` turns the rows
 * that were read into the items the configuration manager would pass back, and `Lookups` supplies
 * the icon store and lookup tables a write needs. Most checks compare bytes by value or dump
 * through the test helpers. Every Read and Write must leave the SQLiteManager closed, which
 * `ReadOk` and `WriteOk` check. The last tests exercise SQLiteManager directly and through its
 * board chip.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Board.h"
#include "LaunchIntent.h"
#include "LauncherDb.h"
#include "LauncherDbWriter.h"
#include "SQLiteManagerChip.h"
#include "StrFormat.h"
#include "TestFiles.h"

using namespace glx;
using glx::test::FavoriteRow;
using glx::test::LauncherDbWriter;

namespace {

// `findBuiltInApp` below recognises this intent exactly, so inserts that use it take the built-in
// branch.
const std::string kQuickCopy = "#Intent;component=jp.co.velmo.quickcopy/.MainActivity;end";
// Also matched exactly by `findBuiltInApp`, and listed in `ItemsAsLoaded` as the one custom app
// entry, together with `kLegacyPkg` and `kLegacyRes`.
const std::string kLegacyCopy =
    "copy#Intent;action=android.intent.action.VIEW;launchFlags=0x800000;component=jp.co.velmo.hubix.legacyappmanager/"
    ".LegacyAppActivity;i.type=1;i.icon_code=1;i.info_0=0;end";
const std::string kLegacyPkg = "jp.co.velmo.hubix.legacyappmanager";
const std::string kLegacyRes = "jp.co.velmo.hubix.legacyappmanager:drawable/copy";
// Known to `findBuiltInApp` as well, but with fewer fields set. The insert test expects no icon
// for it even though its icon name is in the store.
const std::string kStockBrowserApp = "#Intent;component=com.android.browser/.BrowserActivity;end";
// Not known to any lookup, so it serves as the ordinary third-party app and as the intent of the
// dock and folder rows.
const std::string kOtherApp = "#Intent;component=com.example.notes/.Main;end";
const std::string kCustomApp = "#Intent;component=com.example.scan2me/.ScanActivity;end";
// Used as a widget's provider, and as a new widget's title in the insert tests.
const std::string kProvider = "jp.co.velmo.hubix.tonerstate,jp.co.velmo.hubix.tonerstate.TonerState";

// Builds a web-browser URL shortcut intent around the intent of `SHORTCUT_INFO_MAP[1]`. `PanelUrl`
// does the same with entry 0 and the panel browser type, so each type is paired with its own map
// entry.
std::string WebUrl(const std::string& url) {
    return Common::ConstructIntentURL(Common::BROWSER_TYPE_WEB, Common::SHORTCUT_INFO_MAP[1].intent, url);
}
std::string PanelUrl(const std::string& url) {
    return Common::ConstructIntentURL(Common::BROWSER_TYPE_PANEL, Common::SHORTCUT_INFO_MAP[0].intent, url);
}

// Bytes that look like a picture and carry quotes, NULs and SQL, a few kilobytes long so that
// the database spans several pages.
std::string Png(unsigned seed, size_t n = 3000) {
    // A fixed seed makes the output repeatable, so tests compare a stored icon with `Png(seed)`
    // regenerated with the same seed.
    std::mt19937 rng(seed);
    // The length is passed explicitly because the literal contains a NUL byte; a `const char*`
    // constructor alone would stop the string there.
    std::string s = std::string("\x89PNG\r\n\x1a\n\0'\"; DROP TABLE x; --", 29);
    while (s.size() < n) s += static_cast<char>(rng() & 0xFF);
    return s;
}

// The device's layout: desktop apps, a widget, a URL shortcut with the browser's default icon,
// one with its own icon, a custom app, a legacy app, a row with a NULL container, a folder with
// two apps inside, and a dock row.
LauncherDbWriter Realistic(LauncherDbWriter w) {
    // Desktop rows are ids 1 to 7 and folder 10, with 7 having a NULL container. Folder 10 holds
    // 11 and 12, and 20 is in the dock, so the largest id in the table is 20 and reads report 21
    // as the first new id.
    const auto& web = Common::SHORTCUT_INFO_MAP[1];
    w.Add(FavoriteRow::App(1, 0, 0, 0, "Quick Copy", kQuickCopy).Icon(Png(1)))
        .Add(FavoriteRow::Widget(2, 1, 0, 0, 2, 2, kProvider, 3))
        .Add(FavoriteRow::Shortcut(3, 2, 1, 0, "Portal", WebUrl("http://portal.example/x?a=1"), 0,
                                   std::string(web.package), std::string(web.resource))
                 .Icon(Png(3)))
        .Add(FavoriteRow::Shortcut(4, 2, 2, 0, "Intranet", PanelUrl("http://intra.example/"), 0, "", "").Icon(Png(4)))
        .Add(
            FavoriteRow::Shortcut(5, 2, 3, 0, "Scan to me", kCustomApp, 1, "com.example.scan2me", "com.example.scan2me")
                .Icon(Png(5)))
        .Add(FavoriteRow::Shortcut(6, 3, 0, 0, "Copier (Classic)", kLegacyCopy, 0, kLegacyPkg, kLegacyRes).Icon(Png(6)))
        .Add(FavoriteRow::App(7, 4, 0, 1, "Notes", kOtherApp).NullContainer().Uri("content://device/only"))
        .Add(FavoriteRow::Folder(10, 3, 1, 1, "Tools"))
        .Add(FavoriteRow::App(11, 0, 0, 0, "Notes", kOtherApp).In(10).Icon(Png(11)))
        .Add(FavoriteRow::App(12, 0, 1, 0, "Quick Copy", kQuickCopy).In(10))
        .Add(FavoriteRow::App(20, 0, 0, 0, "Dock app", kOtherApp).In(test::kDock).Icon(Png(20)));
    // The writer is taken and returned by value, so each caller gets its own builder with these
    // rows added to whatever schema it started from.
    return w;
}

// The rows Read returns for `Realistic`, in database order: folder children 11 and 12 and dock row
// 20 are absent.
const std::vector<std::int64_t> kRealisticLayoutIds{1, 2, 3, 4, 5, 6, 7, 10};

// Returns nullopt both when the column is missing and when its value is not an integer, such as
// NULL, text or a blob. `Text` follows the same rule for strings.
std::optional<std::int64_t> Int(const SqlRow& row, const char* col) {
    auto it = row.find(col);
    if (it == row.end()) return std::nullopt;
    if (const auto* n = std::get_if<std::int64_t>(&it->second)) return *n;
    return std::nullopt;
}
std::optional<std::string> Text(const SqlRow& row, const char* col) {
    auto it = row.find(col);
    if (it == row.end()) return std::nullopt;
    if (const auto* t = std::get_if<std::string>(&it->second)) return *t;
    return std::nullopt;
}

// The work area's icon store, and the tables a write consults.
struct Lookups {
    // Icon bytes keyed by file name. `ItemsAsLoaded` fills it with each loaded row's blob, and
    // tests add entries for new items.
    std::map<std::string, std::string> icons;

    // The returned lambdas capture `this`, so the services must not be used after this Lookups
    // object is gone; the fixture keeps it alive for the whole test.
    LayoutWriteServices Services() {
        LayoutWriteServices s;
        // An unknown name yields nullopt; the FailedWrite test shows Write then fails with a
        // message naming the icon.
        s.loadIconPng = [this](const std::string& name) -> std::optional<std::string> {
            auto it = icons.find(name);
            if (it == icons.end()) return std::nullopt;
            return it->second;
        };
        // Maps a browser kind through `Common::FindBrowserInfo` to its package, resource and
        // default icon name; an unknown kind gives nullopt.
        s.findBrowser = [](const std::string& kind) -> std::optional<LauncherBrowserEntry> {
            const BrowserInfo* b = Common::FindBrowserInfo(kind);
            if (!b) return std::nullopt;
            return LauncherBrowserEntry{std::string(b->package), std::string(b->resource), std::string(b->dftIconName)};
        };
        // Recognises exactly three intents by full string comparison; any other intent, including
        // `kOtherApp` and `kCustomApp`, gives nullopt.
        s.findBuiltInApp = [](const std::string& intent) -> std::optional<LauncherAppEntry> {
            if (intent == kQuickCopy) return LauncherAppEntry{0, 0, std::nullopt, std::nullopt, true, false};
            if (intent == kLegacyCopy) return LauncherAppEntry{1, 0, kLegacyPkg, kLegacyRes, true, true};
            if (intent == kStockBrowserApp) return LauncherAppEntry{0, std::nullopt, std::nullopt, std::nullopt, false};
            return std::nullopt;
        };
        return s;
    }
};

// What the configuration manager hands back for rows the designer did not change: icons stored
// under the row id, folders without icon, widgets with the provider as title and an empty intent,
// shortcut rows that are neither URL shortcuts nor custom apps as plain apps.
std::vector<LayoutItemRow> ItemsAsLoaded(const std::vector<SqlRow>& rows, Lookups& lookups) {
    // Missing columns take defaults: 0 for positions, ids and types, 1 for spans, and an empty
    // title and intent. The icon name columns stay nullopt when absent, which is how older schemas
    // look.
    std::vector<LayoutItemRow> items;
    for (const SqlRow& row : rows) {
        LayoutItemRow it;
        it.id = Int(row, "_id").value_or(0);
        it.screen = Int(row, "screen").value_or(0);
        it.cellX = Int(row, "cellX").value_or(0);
        it.cellY = Int(row, "cellY").value_or(0);
        it.spanX = Int(row, "spanX").value_or(1);
        it.spanY = Int(row, "spanY").value_or(1);
        it.title = Text(row, "title").value_or("");
        it.intent = Text(row, "intent").value_or("");
        it.itemType = Int(row, "itemType").value_or(0);
        it.iconType = Int(row, "iconType");
        it.iconPackage = Text(row, "iconPackage");
        it.iconResource = Text(row, "iconResource");
        auto icon = row.find("icon");
        if (icon != row.end() && std::holds_alternative<SqlBlob>(icon->second)) {
            // A blob icon is named after the row id, for example "7.png" for row 7, and its bytes
            // are put into the icon store. A write can then load exactly the bytes that were read,
            // so unchanged rows come out identical.
            it.icon = std::to_string(it.id) + ".png";
            lookups.icons[*it.icon] = std::get<SqlBlob>(icon->second).bytes;
        }
        // Folders (type 2) never carry an icon name, even when their row holds a blob.
        if (it.itemType == 2) it.icon.reset();
        // Widgets (type 4) keep their appWidgetId and get an empty intent, whatever the row
        // stored.
        if (it.itemType == 4) {
            it.appWidgetId = Int(row, "appWidgetId");
            it.intent = "";
        }
        // A shortcut (type 1) stays a shortcut only when its intent names a browser type or
        // `Common::IsCustomApp` accepts the row; otherwise it is handed back as an app (type 0).
        // Row 3's WebUrl intent, for example, sets `browser` and keeps type 1.
        if (it.itemType == 1) {
            it.browser = Common::GetBrowserTypeOfIntent(it.intent);
            bool custom = Common::IsCustomApp(LauncherDb::RowToJson(row), {{kLegacyCopy, kLegacyPkg, kLegacyRes}});
            if (!it.browser && !custom) it.itemType = 0;
        }
        items.push_back(it);
    }
    return items;
}

// Every new item lands at screen 4, cell (3, 2); the insert tests check screen 4 for each inserted
// row. Spans are left at LayoutItemRow's own defaults.
LayoutItemRow NewItem(std::int64_t id, std::int64_t type, std::string title, std::string intent,
                      std::optional<std::string> icon) {
    LayoutItemRow it;
    it.id = id;
    it.screen = 4;
    it.cellX = 3;
    it.cellY = 2;
    it.itemType = type;
    it.title = std::move(title);
    it.intent = std::move(intent);
    it.icon = std::move(icon);
    return it;
}

// A row without an integer `_id` shows up as -1, so a broken row makes the comparison fail instead
// of being dropped.
std::vector<std::int64_t> Ids(const std::vector<SqlRow>& rows) {
    std::vector<std::int64_t> ids;
    for (const SqlRow& r : rows) ids.push_back(Int(r, "_id").value_or(-1));
    return ids;
}

// Lower-case hex, two characters per byte, in the form the helpers print after "b:". For example,
// byte 0xAB gives 'a' from 0xAB >> 4 = 10 and 'b' from 0xAB & 15 = 11.
std::string Hex(const std::string& bytes) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// Members are constructed in declaration order, so `work` and `manager` exist before `db` is built
// from them; `db` must stay declared after both.
class LauncherDbTest : public ::testing::Test {
protected:
    LauncherDbTest() : db(manager, work.path().string()) {}

    // Reads and checks that there is no error and that the manager was closed afterwards. The `<<
    // *r.error` is evaluated only when the expectation fails, so it never dereferences an empty
    // optional.
    LayoutReadResult ReadOk(const std::string& bytes) {
        LayoutReadResult r = db.Read(bytes);
        EXPECT_FALSE(r.error) << *r.error;
        EXPECT_FALSE(manager.IsOpen());
        return r;
    }
    // `keep` lists ids of rows that are absent from `items` but must not be deleted. On failure
    // the function returns an empty string, after the expectations have already reported it.
    std::string WriteOk(const std::string& held, const std::vector<LayoutItemRow>& items,
                        const std::set<std::int64_t>& keep = {}) {
        LayoutWriteResult r = db.Write(held, items, keep, lookups.Services());
        EXPECT_FALSE(r.error) << *r.error;
        EXPECT_FALSE(manager.IsOpen());
        return r.bytes.value_or("");
    }
    // The designer's view of a database, written back with `change` applied.
    std::string Rewrite(const std::string& held, const std::function<void(std::vector<LayoutItemRow>&)>& change,
                        const std::set<std::int64_t>& keep = {}) {
        // Read, convert, change and write all start from the same `held` bytes, as a designer
        // session would.
        std::vector<LayoutItemRow> items = ItemsAsLoaded(ReadOk(held).rows, lookups);
        change(items);
        return WriteOk(held, items, keep);
    }

    test::TempDir work;
    SQLiteManager manager;
    LauncherDb db;
    Lookups lookups;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading

TEST_F(LauncherDbTest, ReadsDesktopRowsWithEveryColumnAndTheirStorageClass) {
    // `Current()` is the full schema with `container` and the icon name columns.
    std::string bytes = Realistic(LauncherDbWriter::Current()).Build();
    LayoutReadResult r = ReadOk(bytes);

    EXPECT_EQ(Ids(r.rows), kRealisticLayoutIds);  // folder contents and dock left out, database order
    // 21 is one above dock row 20, although row 20 is not among the rows returned.
    EXPECT_EQ(r.firstNewId, 21);
    const SqlRow& app = r.rows[0];
    EXPECT_EQ(Text(app, "title"), "Quick Copy");
    EXPECT_EQ(Int(app, "container"), -100);
    EXPECT_EQ(std::get<SqlBlob>(app.at("icon")).bytes, Png(1));
    EXPECT_TRUE(app.count("uri") && app.count("displayMode") && app.count("isShortcut"));  // columns we never use
    const SqlRow& widget = r.rows[1];
    EXPECT_EQ(Int(widget, "spanX"), 2);
    EXPECT_EQ(Int(widget, "appWidgetId"), 3);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(widget.at("intent")));
    // `rows[6]` is row 7: a NULL container still counts as the home screen, and the NULL stays
    // `std::monostate` rather than becoming 0.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(r.rows[6].at("container")));
    EXPECT_EQ(Text(r.rows[6], "uri"), "content://device/only");

    // RowToJson turns a blob into JSON binary, a NULL into JSON null, and integers into numbers.
    nlohmann::json j = LauncherDb::RowToJson(app);
    EXPECT_EQ(j["_id"], 1);
    EXPECT_TRUE(j["icon"].is_binary());
    EXPECT_TRUE(j["iconPackage"].is_null());
}

TEST_F(LauncherDbTest, OlderSchemasRead) {
    {
        SCOPED_TRACE("without the icon name columns");
        LayoutReadResult r = ReadOk(Realistic(LauncherDbWriter::Older()).Build());
        EXPECT_EQ(Ids(r.rows), kRealisticLayoutIds);
        // On the older schema the icon name columns are absent from each row map, not present with
        // NULL values.
        EXPECT_FALSE(r.rows[0].count("iconType") || r.rows[0].count("iconPackage") || r.rows[0].count("iconResource"));
    }
    {
        SCOPED_TRACE("without container: every row is on the home screen");
        LayoutReadResult r = ReadOk(Realistic(LauncherDbWriter::Current().WithoutContainer()).Build());
        // With no container column there is nothing to tell the dock and folder rows apart, so all
        // eleven rows are returned.
        EXPECT_EQ(Ids(r.rows), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 20}));
    }
}

// The first new id is one above the largest id in the whole table, or 1 when that would be lower.
// For example, folder child 40 gives 41, dock row 9 gives 10, and a table holding only -7 gives 1.
TEST_F(LauncherDbTest, NewIdsStartAboveEveryRowOfTheTable) {
    struct Case {
        const char* name;
        LauncherDbWriter writer;
        std::int64_t firstNewId;
        size_t layoutRows;
    };
    std::vector<Case> cases{
        {"empty table", LauncherDbWriter::Current(), 1, 0},
        {"largest id on a folder child",
         LauncherDbWriter::Current()
             .Add(FavoriteRow::Folder(3, 0, 0, 0, "F"))
             .Add(FavoriteRow::App(40, 0, 0, 0, "In folder", kOtherApp).In(3)),
         41, 1},
        {"largest id in the dock",
         LauncherDbWriter::Current()
             .Add(FavoriteRow::App(2, 0, 0, 0, "A", kOtherApp))
             .Add(FavoriteRow::App(9, 0, 0, 0, "Dock", kOtherApp).In(test::kDock)),
         10, 1},
        {"only rows outside the home screen",
         LauncherDbWriter::Current().Add(FavoriteRow::App(5, 0, 0, 0, "Dock", kOtherApp).In(test::kDock)), 6, 0},
        {"ids below 1 only", LauncherDbWriter::Current().Add(FavoriteRow::App(-7, 0, 0, 0, "A", kOtherApp)), 1, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.writer.Build();
        LayoutReadResult r = ReadOk(bytes);
        EXPECT_EQ(r.firstNewId, c.firstNewId);
        EXPECT_EQ(r.rows.size(), c.layoutRows);

        // The first new item takes that id and lands next to the rows left out.
        std::string out = WriteOk(bytes, [&] {
            std::vector<LayoutItemRow> items = ItemsAsLoaded(r.rows, lookups);
            items.push_back(NewItem(r.firstNewId, 0, "New", kOtherApp, std::nullopt));
            return items;
        }());
        // FavoriteValue prints text as t:'...', so this checks that the new row was inserted under
        // exactly `firstNewId` without clashing with hidden rows.
        EXPECT_EQ(test::FavoriteValue(out, r.firstNewId, "title"), "t:'New'");
    }
}

// New ids count up from the largest row id; a table whose ids leave no room above them is
// refused instead of counting past the largest integer.
TEST_F(LauncherDbTest, IdsTooCloseToTheLargestIntegerFailTheRead) {
    // Both ids sit on a dock row, so the limit applies to every row in the table, not just the
    // returned ones. The read fails with the limit in its message and returns no rows.
    const std::int64_t limit = LauncherDb::MAX_ITEM_ID;
    for (std::int64_t id : {std::numeric_limits<std::int64_t>::max(), limit + 1}) {
        SCOPED_TRACE(id);
        std::string bytes = LauncherDbWriter::Current()
                                .Add(FavoriteRow::App(1, 0, 0, 0, "A", kOtherApp))
                                .Add(FavoriteRow::App(id, 0, 0, 0, "Dock", kOtherApp).In(test::kDock))
                                .Build();
        LayoutReadResult r = db.Read(bytes);
        EXPECT_EQ(r.error, Format(LauncherDb::ERR_ID_TOO_LARGE_FMT, limit));
        EXPECT_TRUE(r.rows.empty());
        EXPECT_FALSE(manager.IsOpen());
    }
    LayoutReadResult r =
        ReadOk(LauncherDbWriter::Current().Add(FavoriteRow::App(limit, 0, 0, 0, "A", kOtherApp)).Build());
    EXPECT_EQ(r.firstNewId, limit + 1);
}

// SQLite takes `_ID` and `Container` for `_id` and `container`; so does the layout code, or a
// dock row passes for a home-screen row and new items collide with existing ids.
TEST_F(LauncherDbTest, ColumnNamesMatchInAnyLetterCase) {
    // Only the names change, so the expected ids and first new id are the same as for the current
    // schema.
    const std::string bytes = Realistic(LauncherDbWriter::Current())
                                  .Exec("ALTER TABLE favorites RENAME COLUMN _id TO _ID")
                                  .Exec("ALTER TABLE favorites RENAME COLUMN container TO Container")
                                  .Exec("ALTER TABLE favorites RENAME COLUMN cellX TO CELLX")
                                  .Build();
    LayoutReadResult r = ReadOk(bytes);
    EXPECT_EQ(Ids(r.rows), kRealisticLayoutIds);
    EXPECT_EQ(r.firstNewId, 21);
    EXPECT_EQ(Int(r.rows[0], "cellX"), 0);

    std::vector<LayoutItemRow> items = ItemsAsLoaded(r.rows, lookups);
    items[0].cellX = 2;
    items.push_back(NewItem(r.firstNewId, 0, "New", kOtherApp, std::nullopt));
    const std::string out = WriteOk(bytes, items);
    EXPECT_EQ(test::FavoriteValue(out, 21, "title"), "t:'New'");
    // The write addresses the column by its renamed spelling, which is why the check reads
    // "CELLX".
    EXPECT_EQ(test::FavoriteValue(out, 1, "CELLX"), "i:2");
    // Had `Container` not been recognised, row 20 would have been treated as a desktop row and
    // deleted or changed here.
    EXPECT_EQ(test::FavoriteById(out, 20), test::FavoriteById(bytes, 20));  // the dock row as it was
}

// A device file cut short or not a database at all fails both ways, and the connection is
// closed afterwards.
TEST_F(LauncherDbTest, DamagedOrForeignFilesFail) {
    std::string good = Realistic(LauncherDbWriter::Current()).Build();
    // More than four 4096-byte pages are needed for the cuts below to differ: half, inside the
    // last page, first page only and header only.
    ASSERT_GT(good.size(), 4u * 4096);
    std::string png = Png(9, 5000);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // "cut to half" rounds down to a page boundary; for example 20480 bytes gives 20480 / 2 / 4096
    // * 4096 = 8192.
    std::vector<Case> cases{
        {"cut to half, on a page boundary", good.substr(0, good.size() / 2 / 4096 * 4096)},
        {"cut inside the last page", good.substr(0, good.size() - 100)},
        {"first page only", good.substr(0, 4096)},
        {"header only", good.substr(0, 100)},
        {"a picture", png},
        {"text", "_id,title\n1,Copy\n"},
        {"no bytes", ""},
        {"no favorites table", LauncherDbWriter::Current().WithoutTable().Build()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutReadResult r = db.Read(c.bytes);
        EXPECT_TRUE(r.error);
        EXPECT_TRUE(r.rows.empty());
        LayoutWriteResult w = db.Write(c.bytes, {NewItem(50, 0, "A", kOtherApp, std::nullopt)}, {}, lookups.Services());
        EXPECT_TRUE(w.error);
        EXPECT_FALSE(w.bytes);
        EXPECT_FALSE(manager.IsOpen());
    }
    // These two messages are SQLite's own error texts, passed through unchanged.
    EXPECT_EQ(db.Read(png).error.value_or(""), "file is not a database");
    EXPECT_EQ(db.Read(LauncherDbWriter::Current().WithoutTable().Build()).error.value_or(""),
              "no such table: favorites");
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST_F(LauncherDbTest, UnchangedLayoutLeavesEveryRowAsItWas) {
    struct Case {
        const char* name;
        LauncherDbWriter writer;
    };
    // One case per schema variant. Each must come back with a dump equal to the original.
    std::vector<Case> cases{
        {"current schema", Realistic(LauncherDbWriter::Current())},
        {"without icon name columns", Realistic(LauncherDbWriter::Older())},
        {"without container", Realistic(LauncherDbWriter::Current().WithoutContainer())},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string before = c.writer.Build();
        std::string after = Rewrite(before, [](auto&) {});
        // DumpLauncherDb compares the whole database, so any column rewritten with a different
        // value or storage class would show here.
        EXPECT_EQ(test::DumpLauncherDb(after), test::DumpLauncherDb(before));
        // And the result reads again, as the device will.
        EXPECT_EQ(ReadOk(after).rows.size(), ReadOk(before).rows.size());
    }
}

TEST_F(LauncherDbTest, MovesChangeOnlyPositionsOfDesktopRows) {
    std::string before = Realistic(LauncherDbWriter::Current()).Build();
    std::string after = Rewrite(before, [](std::vector<LayoutItemRow>& items) {
        for (LayoutItemRow& it : items) {
            // Mirrors positions, for example row 1 at screen 0, cellX 0 becomes screen 4, cellX 3,
            // and row 7 at screen 4 becomes screen 0.
            it.screen = 4 - it.screen;
            it.cellX = 3 - it.cellX;
        }
    });
    EXPECT_EQ(test::FavoriteValue(after, 1, "screen"), "i:4");
    EXPECT_EQ(test::FavoriteValue(after, 1, "cellX"), "i:3");
    // Moving row 7 changes its screen but leaves its container NULL rather than writing -100.
    EXPECT_EQ(test::FavoriteValue(after, 7, "container"), "null");  // NULL already means the desktop
    EXPECT_EQ(test::FavoriteValue(after, 7, "screen"), "i:0");
    // The folder children and the dock row were not among the items handed to Write, so they must
    // stay byte-for-byte the same.
    for (std::int64_t id : {11, 12, 20}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(test::FavoriteById(after, id), test::FavoriteById(before, id));
    }
    EXPECT_EQ(test::QueryImage(after, "SELECT * FROM android_metadata"),
              test::QueryImage(before, "SELECT * FROM android_metadata"));
}

TEST_F(LauncherDbTest, RemovalsDeleteTheirRowsAndAFolderTakesItsContents) {
    std::string before = Realistic(LauncherDbWriter::Current()).Build();
    std::string after = Rewrite(before, [](std::vector<LayoutItemRow>& items) {
        std::erase_if(items, [](const LayoutItemRow& it) { return it.id == 10 || it.id == 4; });
    });
    // Removing folder 10 also deletes its children 11 and 12, while dock row 20 is kept.
    EXPECT_EQ(test::FavoriteIds(after), (std::vector<std::int64_t>{1, 2, 3, 5, 6, 7, 20}));
    EXPECT_EQ(test::FavoriteById(after, 20), test::FavoriteById(before, 20));

    // Rows the designer left out at load are neither deleted nor changed.
    auto dropSix = [](std::vector<LayoutItemRow>& items) {
        std::erase_if(items, [](const LayoutItemRow& it) { return it.id == 6; });
    };
    // Row 6 is missing from the items but listed in `keep`, so the database dumps exactly as
    // before.
    std::string kept = Rewrite(before, dropSix, {6});
    EXPECT_EQ(test::DumpLauncherDb(kept), test::DumpLauncherDb(before));
}

// Inserted rows get the columns of their type; `favorites` on the current schema.
TEST_F(LauncherDbTest, InsertedRowsCarryTheColumnsOfTheirType) {
    const auto& panel = Common::SHORTCUT_INFO_MAP[0];
    // Icon names for the new items below. "unknown.png" is present in the store, yet some cases
    // expect a NULL icon for it.
    lookups.icons = {{"Quick_Copy.png", Png(30)}, {"a.png", Png(31)},
                     {"__url_1.png", Png(32)},    {std::string(panel.dftIconName), Png(33)},
                     {"__cus_1.png", Png(34)},    {"copy.png", Png(35)},
                     {"unknown.png", Png(36)}};
    auto url = [](std::int64_t id, std::string icon) {
        LayoutItemRow it = NewItem(id, 1, "Site", PanelUrl("http://a.example/ b"), std::move(icon));
        it.browser = Common::BROWSER_TYPE_PANEL;
        return it;
    };
    LayoutItemRow otherWithIcons = NewItem(23, 0, "Notes", kOtherApp, "a.png");
    otherWithIcons.iconType = 1;
    otherWithIcons.iconPackage = "com.example.notes";
    LayoutItemRow widget = NewItem(28, 4, kProvider, "", std::nullopt);
    widget.appWidgetId = 12;
    widget.spanX = 2;
    widget.spanY = 1;

    struct Case {
        LayoutItemRow item;
        // itemType, iconType, iconPackage, iconResource, icon, intent, appWidgetId
        std::vector<std::string> expected;
    };
    // Each case lists the expected stored values in the column order noted in the struct. Legacy
    // copy comes out as type 1 with its package and resource even when added as type 0. The panel
    // default icon gets the browser's names, while a custom URL icon gets empty strings.
    // Non-widgets store appWidgetId -1.
    std::vector<Case> cases{
        {NewItem(21, 0, "Quick Copy", kQuickCopy, "Quick_Copy.png"),
         {"i:0", "i:0", "null", "null", "b:" + Hex(Png(30)), "t:'" + kQuickCopy + "'", "i:-1"}},
        {NewItem(22, 0, "Copier (Classic)", kLegacyCopy, "copy.png"),
         {"i:1", "i:0", "t:'" + kLegacyPkg + "'", "t:'" + kLegacyRes + "'", "b:" + Hex(Png(35)),
          "t:'" + kLegacyCopy + "'", "i:-1"}},
        {NewItem(29, 0, "Browser", kStockBrowserApp, "unknown.png"),
         {"i:0", "null", "null", "null", "null", "t:'" + kStockBrowserApp + "'", "i:-1"}},
        {otherWithIcons,
         {"i:0", "i:1", "t:'com.example.notes'", "null", "b:" + Hex(Png(31)), "t:'" + kOtherApp + "'", "i:-1"}},
        {NewItem(24, 0, "Notes", kOtherApp, "unknown.png"),
         {"i:0", "i:0", "null", "null", "null", "t:'" + kOtherApp + "'", "i:-1"}},
        {url(25, std::string(panel.dftIconName)),
         {"i:1", "i:0", "t:'" + std::string(panel.package) + "'", "t:'" + std::string(panel.resource) + "'",
          "b:" + Hex(Png(33)), "t:'" + PanelUrl("http://a.example/ b") + "'", "i:-1"}},
        {url(26, "__url_1.png"),
         {"i:1", "i:0", "t:''", "t:''", "b:" + Hex(Png(32)), "t:'" + PanelUrl("http://a.example/ b") + "'", "i:-1"}},
        {NewItem(27, 1, "My scan", kCustomApp, "__cus_1.png"),
         {"i:1", "i:1", "t:'com.example.scan2me'", "t:'com.example.scan2me'", "b:" + Hex(Png(34)),
          "t:'" + kCustomApp + "'", "i:-1"}},
        {NewItem(30, 1, "Copier", kLegacyCopy, "__cus_1.png"),
         {"i:1", "i:1", "t:'" + kLegacyPkg + "'", "t:'" + kLegacyRes + "'", "b:" + Hex(Png(34)),
          "t:'" + kLegacyCopy + "'", "i:-1"}},
        {widget, {"i:4", "i:0", "null", "null", "null", "t:''", "i:12"}},
    };
    // A one-row database on the current schema, so every case below is a plain insert next to row
    // 1.
    std::string before = LauncherDbWriter::Current().Add(FavoriteRow::App(1, 0, 0, 0, "A", kOtherApp)).Build();
    std::vector<LayoutItemRow> items = ItemsAsLoaded(ReadOk(before).rows, lookups);
    for (const Case& c : cases) items.push_back(c.item);
    std::string after = WriteOk(before, items);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.title + " " + std::to_string(c.item.id));
        std::vector<std::string> got;
        for (const char* col : {"itemType", "iconType", "iconPackage", "iconResource", "icon", "intent", "appWidgetId"})
            got.push_back(test::FavoriteValue(after, c.item.id, col));
        EXPECT_EQ(got, c.expected);
        // Each inserted row is placed on the home screen with container -100, whatever its type.
        EXPECT_EQ(test::FavoriteValue(after, c.item.id, "container"), "i:-100");
        EXPECT_EQ(test::FavoriteValue(after, c.item.id, "screen"), "i:4");
        EXPECT_EQ(test::FavoriteValue(after, c.item.id, "title"), "t:'" + c.item.title + "'");
        EXPECT_EQ(test::FavoriteValue(after, c.item.id, "uri"), "null");  // left at the table's default
    }
    EXPECT_EQ(test::FavoriteValue(after, 28, "spanX"), "i:2");
}

// Older devices lack iconType, iconPackage and iconResource: writes set only what exists, and
// items added before one write are updated by the next.
TEST_F(LauncherDbTest, OlderDatabaseTakesNewAppWidgetAndUrlShortcut) {
    const auto& web = Common::SHORTCUT_INFO_MAP[1];
    // The older schema has no icon name columns, so the app's `iconPackage` has nowhere to go and
    // the full row dump below has no such column.
    lookups.icons = {{"a.png", Png(40)}, {std::string(web.dftIconName), Png(41)}};
    std::string before = Realistic(LauncherDbWriter::Older()).Build();

    LayoutItemRow app = NewItem(21, 0, "Notes", kOtherApp, "a.png");
    app.iconPackage = "com.example.notes";
    LayoutItemRow widget = NewItem(22, 4, kProvider, "", std::nullopt);
    widget.appWidgetId = 4;
    LayoutItemRow url = NewItem(23, 1, "Portal", WebUrl("https://portal.example/"), std::string(web.dftIconName));
    url.browser = Common::BROWSER_TYPE_WEB;

    std::string first = Rewrite(before, [&](std::vector<LayoutItemRow>& items) {
        // The three new items use ids 21 to 23, above `Realistic`'s largest id 20.
        items.insert(items.end(), {app, widget, url});
    });
    // The whole row is compared, including columns Write never sets, which stay NULL.
    EXPECT_EQ(test::FavoriteById(first, 21),
              "_id=i:21 | title=t:'Notes' | intent=t:'" + kOtherApp +
                  "' | container=i:-100 | screen=i:4 | cellX=i:3 | cellY=i:2 | spanX=i:1 | spanY=i:1 | itemType=i:0 | "
                  "appWidgetId=i:-1 | isShortcut=null | icon=b:" +
                  Hex(Png(40)) + " | uri=null | displayMode=null");
    EXPECT_EQ(test::FavoriteValue(first, 22, "itemType"), "i:4");
    EXPECT_EQ(test::FavoriteValue(first, 22, "appWidgetId"), "i:4");
    EXPECT_EQ(test::FavoriteValue(first, 22, "intent"), "t:''");
    EXPECT_EQ(test::FavoriteValue(first, 22, "icon"), "null");
    EXPECT_EQ(test::FavoriteValue(first, 23, "itemType"), "i:1");
    EXPECT_EQ(test::FavoriteValue(first, 23, "icon"), "b:" + Hex(Png(41)));

    // The next save finds the three as existing rows.
    std::string second = Rewrite(first, [](std::vector<LayoutItemRow>& items) {
        for (LayoutItemRow& it : items)
            if (it.id > 20) it.cellX = 0;
    });
    for (std::int64_t id : {21, 22, 23}) {
        EXPECT_EQ(test::FavoriteValue(second, id, "cellX"), "i:0");
    }
    // An unchanged row count shows that rows 21 to 23 were updated in place on the second save
    // rather than inserted again.
    EXPECT_EQ(test::FavoriteIds(second).size(), test::FavoriteIds(first).size());
}

// An edited shortcut is rewritten with its new name, address and icon; a custom icon drops the
// browser's icon names.
TEST_F(LauncherDbTest, EditedShortcutTakesItsNewColumns) {
    std::string before = Realistic(LauncherDbWriter::Current()).Build();
    lookups.icons["__url_1.png"] = Png(50);
    std::string after = Rewrite(before, [](std::vector<LayoutItemRow>& items) {
        for (LayoutItemRow& it : items)
            if (it.id == 3) {
                it.title = "Portal 2";
                it.intent = WebUrl("http://portal2.example/");
                it.icon = "__url_1.png";
            }
    });
    EXPECT_EQ(test::FavoriteValue(after, 3, "title"), "t:'Portal 2'");
    EXPECT_EQ(test::FavoriteValue(after, 3, "intent"), "t:'" + WebUrl("http://portal2.example/") + "'");
    // Switching to a custom icon name replaces the browser's icon package and resource with empty
    // text, not NULL.
    EXPECT_EQ(test::FavoriteValue(after, 3, "iconPackage"), "t:''");
    EXPECT_EQ(test::FavoriteValue(after, 3, "iconResource"), "t:''");
    EXPECT_EQ(test::FavoriteValue(after, 3, "icon"), "b:" + Hex(Png(50)));
    EXPECT_EQ(test::FavoriteValue(after, 3, "spanX"), test::FavoriteValue(before, 3, "spanX"));
}

// Refused writes give no bytes, and the held bytes still serve the next write unchanged,
// including deletions made before the failing statement.
TEST_F(LauncherDbTest, FailedWriteLeavesHeldBytesUsable) {
    std::string held = Realistic(LauncherDbWriter::Current()).Build();
    std::vector<LayoutItemRow> items = ItemsAsLoaded(ReadOk(held).rows, lookups);

    struct Case {
        const char* name;
        std::function<void(std::vector<LayoutItemRow>&)> change;
        std::string error;
    };
    std::vector<Case> cases{
        {"icon missing from the store",
         [](auto& v) {
             // Row 1's deletion happens before the failing icon load; the final check shows it did
             // not reach the held bytes.
             v.erase(v.begin());  // deletes row 1 first
             v.push_back(NewItem(30, 0, "A", kOtherApp, "gone.png"));
         },
         "Failed in loading icon \"gone.png\"."},
        {"id of a folder child", [](auto& v) { v.push_back(NewItem(11, 0, "A", kOtherApp, std::nullopt)); },
         "Item id 11 belongs to a row outside the home screen."},
        {"id twice", [](auto& v) { v.push_back(NewItem(1, 0, "A", kOtherApp, std::nullopt)); }, "Duplicate item id 1."},
        {"id below 1", [](auto& v) { v.push_back(NewItem(0, 0, "A", kOtherApp, std::nullopt)); }, "Invalid item id 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LayoutItemRow> changed = items;
        c.change(changed);
        LayoutWriteResult r = db.Write(held, changed, {}, lookups.Services());
        EXPECT_EQ(r.error.value_or(""), c.error);
        EXPECT_FALSE(r.bytes);
        EXPECT_FALSE(manager.IsOpen());
    }
    // Writing the original items against the same `held` after all four failures gives an
    // unchanged database.
    EXPECT_EQ(test::DumpLauncherDb(WriteOk(held, items)), test::DumpLauncherDb(held));
}

// Titles and intents are data, whatever they contain.
TEST_F(LauncherDbTest, QuotesAndSqlInValuesStayData) {
    const std::string title = "Robert'); DROP TABLE favorites; --";
    const std::string intent = "x\"y\" 'z' ?1 :a @b $c %s;end";
    std::string before =
        LauncherDbWriter::Current().Add(FavoriteRow::App(1, 0, 0, 0, "O'Brien \"Copy\"", kOtherApp + "';--")).Build();
    std::string after = Rewrite(before, [&](std::vector<LayoutItemRow>& items) {
        items.push_back(NewItem(2, 0, title, intent, std::nullopt));
    });
    LayoutReadResult r = ReadOk(after);
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(Text(r.rows[0], "title"), "O'Brien \"Copy\"");
    EXPECT_EQ(Text(r.rows[0], "intent"), kOtherApp + "';--");
    EXPECT_EQ(Text(r.rows[1], "title"), title);
    EXPECT_EQ(Text(r.rows[1], "intent"), intent);
    // The metadata row is untouched by the write.
    EXPECT_EQ(test::QueryImage(after, "SELECT locale FROM android_metadata"),
              std::vector<std::string>{"locale=t:'en_US'"});
}

TEST(LauncherDbItems, FromLayoutRowJson) {
    // A JSON null icon or browser becomes an empty optional, and an absent `iconType` stays empty.
    auto [it, err] = LauncherDb::ItemFromJson({{"_id", 21},
                                               {"screen", 1},
                                               {"cellX", 2},
                                               {"cellY", 0},
                                               {"spanX", 2},
                                               {"spanY", 1},
                                               {"title", "T"},
                                               {"icon", nullptr},
                                               {"intent", ""},
                                               {"itemType", 4},
                                               {"appWidgetId", 9},
                                               {"browser", nullptr}});
    EXPECT_FALSE(err);
    EXPECT_EQ(it.id, 21);
    EXPECT_EQ(it.spanX, 2);
    EXPECT_EQ(it.appWidgetId, 9);
    EXPECT_FALSE(it.icon);
    EXPECT_FALSE(it.browser);
    EXPECT_FALSE(it.iconType);

    // `_id` given as a string is rejected rather than converted, and a missing `screen` is
    // reported by name.
    EXPECT_EQ(LauncherDb::ItemFromJson({{"_id", "21"}, {"screen", 1}, {"cellX", 2}, {"cellY", 0}, {"itemType", 0}})
                  .second.value_or(""),
              "Invalid value of \"_id\" in layout row.");
    EXPECT_EQ(LauncherDb::ItemFromJson({{"_id", 1}, {"cellX", 2}, {"cellY", 0}, {"itemType", 0}}).second.value_or(""),
              "Invalid value of \"screen\" in layout row.");
}

// ---------------------------------------------------------------------------------------------
// The statement layer and the chip

TEST(SQLiteManager, OperationErrors) {
    test::TempDir dir;
    const std::string file = dir / "zandor.db";
    test::WriteAll(file, Realistic(LauncherDbWriter::Current()).Build());
    SQLiteManager m;

    // Calls before any load report the same message.
    EXPECT_EQ(m.ReloadDatabase().value_or(""), "No sqlite database loaded yet.");
    EXPECT_EQ(m.CloseDatabase().value_or(""), "No sqlite database loaded yet.");
    EXPECT_EQ(m.GetAllAsDict("favorites").second.value_or(""), "No sqlite database loaded yet.");
    // Both a missing file and a directory are refused as file names.
    EXPECT_EQ(m.LoadDatabase(dir / "missing.db").value_or(""), "Invalid sqlite database filename.");
    EXPECT_EQ(m.LoadDatabase(dir.path().string()).value_or(""), "Invalid sqlite database filename.");
    ASSERT_FALSE(m.LoadDatabase(file));
    EXPECT_EQ(m.GetFileName(), file);

    EXPECT_EQ(m.EnumTableList().first, (std::vector<std::string>{"android_metadata", "favorites"}));
    auto [fields, ferr] = m.EnumFieldList("favorites");
    ASSERT_FALSE(ferr);
    EXPECT_EQ(fields.front(), (std::pair<std::string, std::string>{"_id", "INTEGER"}));
    EXPECT_EQ(m.EnumFieldList("nope").second.value_or(""), "Invalid table name to get field name list.");

    // The key value must be an integer or text here; a double or a blob is refused before any
    // statement runs.
    EXPECT_EQ(m.UpdateOneRow("favorites", "_id", 1.5, {{"cellX", std::int64_t{1}}}).value_or(""),
              "Flag value data type not supported.");
    EXPECT_EQ(m.DeleteOneRow("favorites", "_id", SqlBlob{"1"}).value_or(""), "Flag value data type not supported.");
    // Constraint failures come back with the SQLite message behind a fixed prefix.
    EXPECT_EQ(m.InsertOneRow("favorites", {{"_id", std::int64_t{1}}}).value_or(""),
              "Database operations failed due to:\nUNIQUE constraint failed: favorites._id.");
    EXPECT_EQ(m.InsertOneRow("favorites", {{"_id", std::int64_t{99}}, {"appWidgetId", std::monostate{}}}).value_or(""),
              "Database operations failed due to:\nNOT NULL constraint failed: favorites.appWidgetId.");
    // Still 11 rows, so neither failed insert left a row behind.
    EXPECT_TRUE(m.GetAllAsDict("favorites", std::vector<std::string>{"_id"}).first.size() == 11);  // rolled back

    // Names outside the database's own lists never reach a statement.
    EXPECT_EQ(m.GetAllAsList("favorites; DROP TABLE android_metadata").second.value_or(""),
              "no such table: favorites; DROP TABLE android_metadata");
    // A column name that is not in the table is refused even though it contains a quote and a
    // second statement.
    EXPECT_EQ(
        m.GetAllAsDict("favorites", std::vector<std::string>{"_id\" FROM android_metadata; --"}).second.value_or(""),
        "table favorites has no column named _id\" FROM android_metadata; --");
    // Inserting into a column name that does not exist returns an error, and the table list still
    // shows both tables.
    EXPECT_TRUE(m.InsertOneRow("favorites", {{"title\", \"intent", std::string("x")}}));
    EXPECT_EQ(m.EnumTableList().first.size(), 2u);

    // Key column updates every matching row; names are matched without regard to case.
    ASSERT_FALSE(m.UpdateOneRow("FAVORITES", "CONTAINER", std::int64_t{10}, {{"cellY", std::int64_t{7}}}));
    // The key column `CONTAINER` matched every row whose container is 10, so both folder children
    // got cellY 7.
    auto [rows, rerr] = m.GetAllAsList("favorites", std::vector<std::string>{"_id", "cellY"});
    ASSERT_FALSE(rerr);
    for (const auto& row : rows) {
        std::int64_t id = std::get<std::int64_t>(row[0]);
        if (id == 11 || id == 12) {
            EXPECT_EQ(std::get<std::int64_t>(row[1]), 7);
        }
    }

    // A text in a blob column is stored as a blob when it has bytes, as a text when empty.
    ASSERT_FALSE(m.InsertOneRow("favorites", {{"_id", std::int64_t{100}}, {"icon", std::string("\x89PNG")}}, {"icon"}));
    // Columns listed in the last argument take a non-empty string as a blob; an empty string stays
    // text, while an empty SqlBlob is stored as an empty blob.
    ASSERT_FALSE(m.InsertOneRow("favorites", {{"_id", std::int64_t{101}}, {"icon", std::string()}}, {"icon"}));
    ASSERT_FALSE(m.InsertOneRow("favorites", {{"_id", std::int64_t{102}}, {"icon", SqlBlob{}}}));
    ASSERT_FALSE(m.CloseDatabase());
    std::string bytes = test::ReadAll(file);
    // The values are read from the file on disk after closing, so they show what was actually
    // stored.
    EXPECT_EQ(test::FavoriteValue(bytes, 100, "icon"), "b:89504e47");
    EXPECT_EQ(test::FavoriteValue(bytes, 101, "icon"), "t:''");
    EXPECT_EQ(test::FavoriteValue(bytes, 102, "icon"), "b:");

    // Reload reopens the file given to the last successful LoadDatabase.
    EXPECT_FALSE(m.ReloadDatabase());  // the remembered file
    EXPECT_FALSE(m.DeleteOneRow("favorites", "_id", std::int64_t{100}));
    EXPECT_FALSE(m.CloseDatabase());
}

TEST(SQLiteManagerChip, ProvidesItsApisOverTheManagerTheLayoutCodeUses) {
    test::TempDir dir;
    SQLiteManagerChip chip;
    Board board;
    // Both calls return an error optional, so ASSERT_FALSE means success.
    ASSERT_FALSE(board.PlugInChip(&chip));
    ASSERT_FALSE(board.Start());

    std::set<std::string> names;
    // The chip publishes exactly ten APIs under these default names.
    for (const ProvidedApi& api : chip.GetInterface()->inApi) names.insert(api.name);
    EXPECT_EQ(names,
              (std::set<std::string>{"api_sqlm_load_database", "api_sqlm_reload_database", "api_sqlm_close_database",
                                     "api_sqlm_enum_table_list", "api_sqlm_enum_field_list", "api_sqlm_get_all_as_list",
                                     "api_sqlm_get_all_as_dict", "api_sqlm_insert_one_row", "api_sqlm_update_one_row",
                                     "api_sqlm_delete_one_row"}));

    LauncherDb db(chip.Manager(), dir.path().string());
    std::string bytes = Realistic(LauncherDbWriter::Current()).Build();
    LayoutReadResult r = db.Read(bytes);
    ASSERT_FALSE(r.error);
    EXPECT_EQ(Ids(r.rows), kRealisticLayoutIds);
    // With no items, no keep set and empty services, every home-screen row is deleted, and folder
    // 10 takes 11 and 12 with it, leaving only dock row 20.
    LayoutWriteResult w = db.Write(bytes, {}, {}, {});
    ASSERT_FALSE(w.error);
    EXPECT_TRUE(test::FavoriteIds(*w.bytes) == (std::vector<std::int64_t>{20}));  // the dock row stays
    // Write closed the database it opened, so closing again through the board API reports that
    // nothing is loaded.
    EXPECT_EQ(board.GetApi(API_SQLM_CLOSE_DATABASE)().value_or(""), "No sqlite database loaded yet.");

    // The construction map renames what the chip publishes.
    SqlmApiMap renamed;
    // Only `loadDatabase` is renamed; the board then offers the new name and not the default one.
    renamed.loadDatabase = SqlmLoadApi("api_sqlm_load_database_2");
    SQLiteManagerChip second("chip_sqlite_manager_2", renamed);
    Board board2;
    ASSERT_FALSE(board2.PlugInChip(&second));
    ASSERT_FALSE(board2.Start());
    EXPECT_TRUE(board2.GetApi(SqlmLoadApi("api_sqlm_load_database_2")) != nullptr);
    EXPECT_TRUE(board2.GetApi(API_SQLM_LOAD_DATABASE) == nullptr);
}
