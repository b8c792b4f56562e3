// The command-line tool: loads and saves through the program's own paths, and the process
// contract (JSON on stdout only, English failures on stderr, exit status 0/1/2, key on stdin).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <cstdio>
#include <sstream>

#include "BuiltinApps.h"
#include "CliSession.h"
#include "ConsoleServices.h"
#include "LauncherDbWriter.h"
#include "PictureFixtures.h"
#include "PlainImage.h"
#include "PrefCsvWriter.h"
#include "TestFiles.h"
#include "UtilEncryption.h"
#include "UtilFileSystem.h"
#include "UtilJson.h"

using namespace glx;
using namespace glx::test;
using glx::cli::CliSession;
using glx::cli::StepErrors;

namespace {

// Key the encrypted fixture is written with and that the encrypted tests send on stdin; the
// process test also checks that it never shows up on stdout.
const std::string kKey = "Dealer#Key-2024";
// Shared by "Notes" and by "Inside" in the folder, so two rows of the database carry the same
// intent.
const std::string kNotesIntent = "#Intent;component=com.example.notes/.Main;end";

// Every picture in this file goes through here, so only width, height and shade vary; SolidPng's
// fourth argument is always true.
std::string Png(int w, int h, unsigned char shade) {
    return SolidPng(w, h, shade, true);
}

// Four rows: two apps on page 0 (cells 0 and 1), folder 10 on page 1, and app 11 inside that
// folder. The layout checks rely on this: page 0 lists two items, page 1 lists only the folder.
std::string Database() {
    return LauncherDbWriter::Current()
        .Add(FavoriteRow::App(17, 0, 0, 0, "Quick Copy", std::string(Common::QUICK_COPY_INTENT)).Icon(Png(74, 74, 17)))
        .Add(FavoriteRow::App(5, 0, 1, 0, "Notes", kNotesIntent))
        .Add(FavoriteRow::Folder(10, 1, 0, 0, "Tools"))
        .Add(FavoriteRow::App(11, 0, 0, 0, "Inside", kNotesIntent).In(10))
        .Build();
}

// Three rows of the #notify section; the inspection expects exactly this many notification
// entries, and the first value is the one later read back under "notification_message_pref_id".
const std::vector<PrefRow> kNotifyRows{
    {"7", "877416243", "Toner low, order now"},
    {"7", "877425233", "Sales"},
    {"7", "877426332", "sales@dealer.example"},
};

// The device CSV that most tests start from. An empty key, the default, writes it unencrypted.
PrefCsvWriter G2Device(const std::string& db, const std::string& png, const std::string& key = "") {
    PrefCsvWriter w = PrefCsvWriter::G2();
    if (!key.empty()) w.Encrypted(key);  // before the sections: their lines are encrypted as added
    w.Section("#general", {{"2", "100141", "1"}});
    w.Section("#notify", kNotifyRows);
    // The row whose value is "keep" is never edited, so after a conversion it must still match
    // line for line.
    w.Section("# home screen 10200000",
              {{"11", "10200000", B64(db)}, {"11", "10200005", B64(png)}, {"11", "10200009", "keep"}});
    return w;
}

// Splits on '\n' and strips one trailing '\r' per line, so CRLF and LF text compare equal. Empty
// lines in the middle are kept, but a final newline adds no empty entry: "a\r\n\nb" gives {"a",
// "", "b"} and "a\n" gives {"a"}.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // Keeps a last line that has no newline after it.
    if (!line.empty()) out.push_back(line);
    return out;
}

// Lines of `after` that differ from `before` (same count expected).
std::vector<size_t> ChangedLines(const std::string& before, const std::string& after) {
    auto a = Lines(before), b = Lines(after);
    // The count check does not stop the test: only the shared prefix is compared, so a missing or
    // extra line at the end is reported here and not by index.
    EXPECT_EQ(a.size(), b.size()) << "before:\n" << before.substr(0, 3000) << "\nafter:\n" << after.substr(0, 3000);
    std::vector<size_t> out;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) out.push_back(i);
    return out;
}

// On a read error the expectation fails and whatever data came back is returned, so callers go on
// and fail at their own checks.
std::string ZipMember(const std::string& zip, const std::string& name) {
    auto [data, err] = UtilFileSystem::ReadFileInZipFile(zip, name);
    EXPECT_FALSE(err) << name;
    return data;
}

// Each test owns a temporary folder. Boot may be called again within a test to start a fresh
// session with new key input.
class CliTest : public ::testing::Test {
protected:
    void Boot(const std::string& keyLine = "") {
        // Replaces what the session reads as the key, so a key given to one Boot does not carry
        // over to the next.
        keys.str(keyLine);
        // Assigning the pointer drops the previous session, so nothing loaded earlier is visible
        // to the new one.
        session = std::make_unique<CliSession>(keys, stderr);
        // A failing ASSERT here ends only Boot, not the calling test.
        ASSERT_FALSE(session->Boot());
    }
    TempDir dir;
    std::istringstream keys;
    std::unique_ptr<CliSession> session;
};

TEST_F(CliTest, PreferenceCsvIsInspectedAsTheProgramLoadsIt) {
    WriteAll(dir / "device.csv", G2Device(Database(), Png(1024, 560, 90)).Build());
    Boot();
    ASSERT_EQ(session->Load((dir / "device.csv")), StepErrors{});
    nlohmann::json set = session->ConfigurationSet();

    // Each of these top-level items must be present after a plain load, even those the fixture has
    // no rows for.
    for (std::string_view name : {"profile", "layout", "wallpaper", "priority", "program_list", "meter_post",
                                  "dealer_info", "bulletin", "smtp", "notification", "config_info", "app_list"})
        EXPECT_TRUE(set.contains(std::string(name))) << name;
    const nlohmann::json& pages = set["layout"];
    ASSERT_TRUE(pages.is_array());
    ASSERT_GE(pages.size(), 2u);
    ASSERT_EQ(pages[0]["item_list"].size(), 2u);
    std::set<std::string> titles;
    for (const auto& item : pages[0]["item_list"]) titles.insert(item["text"].get<std::string>());
    EXPECT_EQ(titles, (std::set<std::string>{"Quick Copy", "Notes"}));
    ASSERT_EQ(pages[1]["item_list"].size(), 1u);  // the folder; its child stays inside it
    EXPECT_EQ(pages[1]["item_list"][0]["type"], "folder");
    // The scope covers the full 1024 x 560 picture the fixture wrote.
    EXPECT_EQ(set["wallpaper"]["scope"], nlohmann::json::array({0, 0, 1024, 560}));
    EXPECT_EQ(set["notification"].size(), kNotifyRows.size());
    // The wallpaper as PNG bytes under the given name; decoding it must give back the original
    // width.
    auto png = session->WallpaperPng("wallpaper.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(UtilPng::Decode(*png).first->width, 1024);
}

TEST_F(CliTest, ConvertChangesOnlyTheLinesConcerned) {
    const std::string original = G2Device(Database(), Png(1024, 560, 90)).Build();
    WriteAll(dir / "device.csv", original);
    WriteAll(dir / "new.png", Png(1024, 560, 200));

    // Wallpaper replaced, written as an SD-card file: only the wallpaper line differs.
    Boot();
    // The second argument true is passed only on this load, the one later written with SaveCard.
    ASSERT_EQ(session->Load((dir / "device.csv"), true), StepErrors{});
    ASSERT_EQ(session->ReplaceWallpaper(ReadAll(dir / "new.png"), "center"), StepErrors{});
    ASSERT_EQ(session->SaveCard((dir / "out.csv")), StepErrors{});
    std::string written = ReadAll(dir / "out.csv");
    auto changed = ChangedLines(original, written);
    // Only the wallpaper row may change; the database row, the "keep" row and the notify rows must
    // come out byte for byte as read.
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_NE(Lines(written)[changed[0]].find("10200005"), std::string::npos);
    // The header lines at the top (as many as the G2 writer emits) are compared one by one as
    // well.
    for (size_t i = 0; i < PrefCsvWriter::G2().Header().size(); ++i) EXPECT_EQ(Lines(original)[i], Lines(written)[i]);

    // A notification value changed, written as a save file: the save file's CSV differs from
    // the device's in that one line.
    Boot();
    ASSERT_EQ(session->Load((dir / "device.csv")), StepErrors{});
    nlohmann::json notify = session->ConfigurationSet()["notification"];
    ASSERT_TRUE(notify.is_object()) << notify.dump();
    // nlohmann::json keeps object keys in sorted order by default, so begin() is the
    // alphabetically first notification key.
    const std::string key = notify.begin().key();
    // The comma and the quotes force CSV quoting, yet the save must still differ from the device
    // file in one line only.
    ASSERT_EQ(session->ChangeNotification({{key, "New text, \"quoted\""}}), StepErrors{});
    // An unknown key yields exactly one error; the earlier change stays, as the single changed
    // line below shows.
    EXPECT_EQ(session->ChangeNotification({{"no_such_key", "x"}}).size(), 1u);
    // The name is given without extension; the file appears as "saved.DZN_CFG".
    ASSERT_EQ(session->SaveLocal((dir / "saved"), false), StepErrors{});
    const std::string csv = ZipMember((dir / "saved.DZN_CFG"), "layout.csv");
    changed = ChangedLines(original, csv);
    ASSERT_EQ(changed.size(), 1u) << csv.substr(0, 1200);

    // And the save file reads back with the change.
    Boot();
    ASSERT_EQ(session->Load((dir / "saved.DZN_CFG")), StepErrors{});
    // The quoted text survives the CSV round trip unchanged.
    EXPECT_EQ(session->ConfigurationSet()["notification"][key], "New text, \"quoted\"");
}

// "backup.zip" becomes "backup.zip.DZN_CFG", a name that already exists: without the overwrite
// flag the save fails and the file is untouched, with it the file is replaced.
TEST_F(CliTest, SaveNeverReplacesAChangedNameSilently) {
    WriteAll(dir / "device.csv", G2Device(Database(), Png(1024, 560, 90)).Build());
    WriteAll(dir / "backup.zip.DZN_CFG", "keep me");
    Boot();
    ASSERT_EQ(session->Load((dir / "device.csv")), StepErrors{});
    EXPECT_FALSE(session->SaveLocal((dir / "backup.zip"), false).empty());
    EXPECT_EQ(ReadAll(dir / "backup.zip.DZN_CFG"), "keep me");
    EXPECT_EQ(session->SaveLocal((dir / "backup.zip"), true), StepErrors{});
    EXPECT_NE(ReadAll(dir / "backup.zip.DZN_CFG"), "keep me");
}

TEST_F(CliTest, EncryptedFileTakesTheKeyFromInput) {
    WriteAll(dir / "enc.csv", G2Device(Database(), Png(1024, 560, 90), kKey).Build());
    // The key is one line on the session's input, ended by a newline.
    Boot(kKey + "\n");
    EXPECT_EQ(session->Load((dir / "enc.csv")), StepErrors{});
    EXPECT_EQ(session->ConfigurationSet()["layout"][0]["item_list"].size(), 2u);

    EXPECT_FALSE(session->Console().HoldsKey());  // wiped once the load has derived the AES key

    // A wrong key is told as the parse failure of the home screen's data, with the program's
    // failure code, not as an unpacking step.
    Boot("Wrong-Key\n");
    // Same file with a wrong key line.
    const StepErrors wrong = session->Load((dir / "enc.csv"));
    const std::string parseFailed =
        "Parsing of \"Wallpaper, Layout and App List\" data failed. Invalid data used or "
        "invalid password used in decryption of the encrypted data.";
    // The step error is the item name, a colon and the failure's text.
    EXPECT_EQ(wrong, StepErrors{"Wallpaper and Layout: " + parseFailed});
    // Each item failure holds the item, a failure id and the readable text; here the id differs
    // from the text.
    EXPECT_EQ(session->ItemFailures(),
              (std::vector<glx::cli::ItemFailure>{{"Wallpaper and Layout", "ferror_parse_data_failed", parseFailed}}));
    // A failed home-screen item means nothing counts as loaded, and the key is wiped on this path
    // too.
    EXPECT_FALSE(session->LoadedAnyItem());
    EXPECT_FALSE(session->Console().HoldsKey());

    // With no key line at all the failure is a different one: no key was found.
    Boot("");
    EXPECT_EQ(session->Load((dir / "enc.csv")), StepErrors{"Wallpaper and Layout: No decryption key found."});
}

// Each bad input fails the home-screen item with its own failure, not just any failure.
TEST_F(CliTest, BadInputsFailAndSayWhy) {
    // The database is cut in half, and the picture has bytes 40 to 79 overwritten with 'x'. That
    // lies past the PNG signature and header chunk, so the file still looks like a PNG but does
    // not decode.
    const std::string db = Database(), png = Png(1024, 560, 90);
    std::string truncated = db.substr(0, db.size() / 2);
    std::string badPng = png;
    badPng.replace(40, 40, std::string(40, 'x'));
    struct Case {
        const char* what;
        std::string content;
        const char* failure;  // the failure id of the "Wallpaper and Layout" item
    };
    // An empty file and a file without the layout row fail the same way, with "No config data.".
    const std::vector<Case> cases = {
        {"header of a wrong length",
         PrefCsvWriter::WithHeaderLines(9).Section("#home", {{"11", "10200000", B64(db)}}).Build(),
         "Invalid panel type."},
        {"no layout line", PrefCsvWriter::G2().Section("#home", {{"11", "10200005", B64(png)}}).Build(),
         "No config data."},
        {"no wallpaper line", PrefCsvWriter::G2().Section("#home", {{"11", "10200000", B64(db)}}).Build(),
         "Failed in unpacking wallpaper."},
        {"corrupt Base64",
         PrefCsvWriter::G2()
             .Section("#home", {{"11", "10200000", "@@@not base64@@@"}, {"11", "10200005", B64(png)}})
             .Build(),
         "Failed in unpacking layout."},
        {"truncated database", G2Device(truncated, png).Build(), "database disk image is malformed"},
        {"not a database", G2Device("plain text, not SQLite", png).Build(), "file is not a database"},
        {"PNG that does not decode", G2Device(db, badPng).Build(), "Failed in loading wallpaper image."},
        {"empty file", "", "No config data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(dir / "bad.csv", c.content);
        Boot();
        // Each case is checked on its exact failure, not merely on failing.
        EXPECT_EQ(session->Load((dir / "bad.csv")), StepErrors{std::string("Wallpaper and Layout: ") + c.failure});
        // Only the home-screen item fails; no other item adds a failure for these inputs.
        ASSERT_EQ(session->ItemFailures().size(), 1u);
        EXPECT_EQ(session->ItemFailures()[0].item, "Wallpaper and Layout");
        EXPECT_EQ(session->ItemFailures()[0].id, c.failure);
    }

    Boot();
    // A missing file fails before any item is read, so the error names the path and there are no
    // item failures.
    const std::string missing = dir / "missing.csv";
    EXPECT_EQ(session->Load(missing), StepErrors{"Cannot read \"" + missing + "\": no such file."});
    EXPECT_TRUE(session->ItemFailures().empty());
}

// A good file goes through the tool's whole session (boot, load, the inspection's reads,
// closing) without an error line: the tool has no windows, and events only windows listen to
// must not show up as faults in its log.
TEST_F(CliTest, InspectingGoodFilesLogsNoError) {
    WriteAll(dir / "device.csv", G2Device(Database(), Png(1024, 560, 90)).Build());
    std::vector<std::string> errors;
    // Collects every error line logged across both sessions until UnHookAll below.
    UtilDebug::HookErrLog([&](const std::string& line) { errors.push_back(line); });
    // Order matters: "good.DZN_CFG" is written by the save in the first pass and opened in the
    // second.
    for (const char* file : {"device.csv", "good.DZN_CFG"}) {
        SCOPED_TRACE(file);
        Boot();
        ASSERT_EQ(session->Load(dir / file), StepErrors{});
        nlohmann::json set = session->ConfigurationSet();
        ASSERT_TRUE(set["wallpaper"].is_object());
        const nlohmann::json& name = set["wallpaper"]["filename"];
        // Uses the listed file name when the configuration gives one, otherwise "wallpaper.png".
        EXPECT_TRUE(session->WallpaperImage(name.is_string() ? name.get<std::string>() : "wallpaper.png"));
        if (std::string(file) == "device.csv") {
            ASSERT_EQ(session->SaveLocal(dir / "good", false), StepErrors{});
        }
        // Destroying the session inside the hook puts the closing steps under the error check as
        // well.
        session.reset();
    }
    UtilDebug::UnHookAll();
    // The streamed message is evaluated only when the expectation fails, that is when errors holds
    // at least one line, so front() has an element.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// ---- The process ----------------------------------------------------------------------------

// A save file made by the tool from the device file, with `extra` members added or replaced.
std::string SaveFileWith(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& extra) {
    // Builds a real save file with the tool ("made.DZN_CFG", left in place for callers), then
    // writes "partial.DZN_CFG": every member not named in `extra`, followed by the `extra`
    // members.
    WriteAll(dir / "source.csv", G2Device(Database(), Png(1024, 560, 90)).Build());
    std::istringstream none;
    CliSession s(none, stderr);
    EXPECT_FALSE(s.Boot());
    EXPECT_EQ(s.Load(dir / "source.csv"), StepErrors{});
    EXPECT_EQ(s.SaveLocal(dir / "made", false), StepErrors{});
    std::vector<std::pair<std::string, std::string>> members;
    const auto names = UtilFileSystem::ReadNameListInZipFile(dir / "made.DZN_CFG");
    EXPECT_TRUE(names);
    for (const std::string& name : names.value_or(std::vector<std::string>{})) {
        bool replaced = false;
        // A member is dropped when any entry of `extra` has its name, so `extra` replaces it
        // rather than adding a duplicate.
        for (const auto& e : extra) replaced = replaced || e.first == name;
        if (!replaced) members.emplace_back(name, ZipMember(dir / "made.DZN_CFG", name));
    }
    members.insert(members.end(), extra.begin(), extra.end());
    // The writer returns an error value, so false means the archive was written.
    EXPECT_FALSE(UtilFileSystem::WriteZipFromMemory(dir / "partial.DZN_CFG", members));
    return dir / "partial.DZN_CFG";
}

// A MeterPost document of version 0.0.0.1: complete, but older than the program accepts.
const std::string kOldMeterPost =
    R"({"meterPost": {"version": "0.0.0.1", "address_list": {"to_list": [], "cc_list": []},
    "sender_mail": "", "dealer_id": "D-1", "send_time": {"type": "off", "value": {}}, "setting_option": "cc_enabled",
    "counter_mode": "same_as_panel", "dealer_server": {"url": "", "interval": "1h"}}})";

// status stays -1 when popen fails or the process did not exit normally.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// `env`: variable assignments put before the command ("NAME='value' ...").
CliRun RunCli(const std::string& args, const std::string& input, const TempDir& dir, const std::string& env = "") {
    // stdin comes from a file and stderr goes to a file, while stdout is read through the pipe.
    // Both files are overwritten on every run.
    const std::string inFile = (dir / "stdin.txt"), errFile = (dir / "stderr.txt");
    WriteAll(dir / "stdin.txt", input);
    // Shell assignments written before a command apply to that command only, so `env` never
    // touches the test process.
    std::string cmd = env + " " + std::string(GLX_CLI_BIN) + " " + args + " < '" + inFile + "' 2> '" + errFile + "'";
    CliRun r;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        std::array<char, 4096> buf{};
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
        int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    r.err = ReadAll(dir / "stderr.txt");
    return r;
}

TEST(CliProcess, ExitStatusOutputAndKeyInput) {
    TempDir dir;
    WriteAll(dir / "enc.csv", G2Device(Database(), Png(1024, 560, 90), kKey).Build());
    const std::string enc = "'" + (dir / "enc.csv") + "'";

    CliRun ok = RunCli("inspect " + enc + " --export-dir '" + (dir / "pics") + "'", kKey + "\n", dir);
    ASSERT_EQ(ok.status, 0) << ok.err;
    // The check is that stdout parses as a single JSON document.
    auto [json, jerr] = UtilJson::LoadFromString(ok.out);  // stdout holds the JSON and nothing else
    ASSERT_FALSE(jerr) << ok.out.substr(0, 500);
    EXPECT_EQ(json["wallpaper"]["image"]["width"], 1024);
    // 64 characters, the length of a SHA-256 digest in hex.
    EXPECT_EQ(json["wallpaper"]["image"]["sha256"].get<std::string>().size(), 64u);
    EXPECT_TRUE(std::filesystem::exists(dir / "pics/wallpaper.png"));
    EXPECT_EQ(ok.out.find(kKey), std::string::npos);

    // With a wrong key no item loads, so the tool exits 1, writes to stderr and prints nothing on
    // stdout.
    CliRun wrong = RunCli("inspect " + enc, "nope\n", dir);
    EXPECT_EQ(wrong.status, 1);
    EXPECT_FALSE(wrong.err.empty());
    EXPECT_TRUE(wrong.out.empty());

    // Each of these is a usage error: no command, a missing operand, an unknown command, an extra
    // operand, an unknown option, or an option without its value. All exit with 2.
    for (const char* usage : {"", "inspect", "frobnicate x", "inspect a b", "convert onlyone", "inspect --bogus x",
                              "convert a b --notification novalue"}) {
        SCOPED_TRACE(usage);
        EXPECT_EQ(RunCli(usage, "", dir).status, 2);
    }
    // Help exits 0 and prints the usage text on stdout.
    for (const char* help : {"--help", "inspect --help", "convert --help"}) {
        CliRun h = RunCli(help, "", dir);
        EXPECT_EQ(h.status, 0);
        EXPECT_NE(h.out.find("Usage: glx-cli"), std::string::npos);
    }
}

// Outside data past the readers' limits fails the command with status 1: it neither crashes the
// tool nor writes anything.
TEST_F(CliTest, NestedJsonInASaveFileFailsTheOpen) {
    WriteAll(dir / "device.csv", G2Device(Database(), Png(1024, 560, 90)).Build());
    Boot();
    ASSERT_EQ(session->Load((dir / "device.csv")), StepErrors{});
    ASSERT_EQ(session->SaveLocal((dir / "good"), false), StepErrors{});
    const std::string good = dir / "good.DZN_CFG";
    // The unaltered file inspects cleanly, so any failure below comes from the one replaced
    // member.
    ASSERT_EQ(RunCli("inspect '" + good + "'", "", dir).status, 0);

    // A few kilobytes of archive unpack to a million levels of brackets.
    const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
    for (const char* member : {"DZN_CFG.json", "prioapp.json", "BulletinCfg.json"}) {
        SCOPED_TRACE(member);
        std::map<std::string, std::string> members;
        const auto names = UtilFileSystem::ReadNameListInZipFile(good);
        ASSERT_TRUE(names);
        // A map keyed by name, so the rebuilt archive holds its members in name order and the
        // replaced member takes its old slot.
        for (const std::string& name : *names) members[name] = ZipMember(good, name);
        // An object whose only key holds the deep array; the bulletin member uses the key
        // "bulletin", the others "x".
        members[member] =
            std::string("{\"") + (std::string(member) == "BulletinCfg.json" ? "bulletin" : "x") + "\": " + deep + "}";
        const std::vector<std::pair<std::string, std::string>> entries(members.begin(), members.end());
        const std::string bad = dir / "nested.DZN_CFG";
        ASSERT_FALSE(UtilFileSystem::WriteZipFromMemory(bad, entries));
        CliRun r = RunCli("inspect '" + bad + "'", "", dir);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_FALSE(r.err.empty());
        // The configuration information decides how the rest is read, so without it nothing
        // loads; a refused dealer or priority member leaves the other items, printed with the
        // failed one under "errors".
        if (std::string(member) == "DZN_CFG.json") {
            EXPECT_TRUE(r.out.empty());
        } else {
            auto [json, jerr] = UtilJson::LoadFromString(r.out);
            ASSERT_FALSE(jerr) << r.out.substr(0, 300);
            ASSERT_TRUE(json.contains("errors"));
            ASSERT_FALSE(json["errors"].empty());
            // Names the limit of 64 nesting levels that the reader enforces.
            EXPECT_EQ(json["errors"][0]["text"], "JSON text nests arrays and objects deeper than 64 levels.")
                << json["errors"].dump();
        }
    }
}

TEST_F(CliTest, ValueWithALineBreakIsRefusedAndNothingIsWritten) {
    WriteAll(dir / "device.csv", G2Device(Database(), Png(1024, 560, 90)).Build());
    const std::string out = dir / "out.DZN_CFG";
    // The C++ escapes put a real carriage return and line feed inside the single quotes, so the
    // tool receives them in its argument.
    CliRun r = RunCli(
        "convert '" + (dir / "device.csv") + "' '" + out + "' --notification 'notification_message_pref_id=a\r\nb'", "",
        dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The value of \"notification_message_pref_id\" contains a line break or control character."),
              std::string::npos)
        << r.err;
    // The refusal comes before any writing, so the output file is not even created.
    EXPECT_FALSE(std::filesystem::exists(out));

    // Through the session as through the editor: the value is not taken, so a save keeps the old one.
    Boot();
    ASSERT_EQ(session->Load((dir / "device.csv")), StepErrors{});
    // A lone control character (0x01) is refused with the same message as a line break.
    EXPECT_EQ(session->ChangeNotification({{"notification_message_pref_id", "x\x01"}}),
              StepErrors{"The value of \"notification_message_pref_id\" contains a line break or control character."});
    // The value from the device file is still in place.
    EXPECT_EQ(session->ConfigurationSet()["notification"]["notification_message_pref_id"], "Toner low, order now");
}

TEST(CliProcess, PartialLoadPrintsWhatLoadedAndTheFailedItems) {
    TempDir dir;
    // Every member comes from a good save except the MeterPost one, which is replaced by the
    // too-old document.
    const std::string file = SaveFileWith(dir, {{"MeterpostCfg.json", kOldMeterPost}});

    CliRun r = RunCli("inspect '" + file + "'", "", dir);
    EXPECT_EQ(r.status, 1);
    auto [json, jerr] = UtilJson::LoadFromString(r.out);
    ASSERT_FALSE(jerr) << r.out.substr(0, 500) << r.err;
    // The home screen's two page-0 items loaded, although another item failed.
    EXPECT_EQ(json["layout"][0]["item_list"].size(), 2u);  // the home screen did load
    EXPECT_EQ(json["wallpaper"]["image"]["width"], 1024);
    // The refused document says "D-1", but the loaded set keeps an empty dealer id.
    EXPECT_EQ(json["meter_post"]["dealer_id"], "");  // the refused document is not taken
    ASSERT_EQ(json["errors"].size(), 1u) << json["errors"].dump();
    EXPECT_EQ(json["errors"][0]["item"], "MeterPost Config");
    EXPECT_EQ(json["errors"][0]["id"], "Config data validating failed.");
    EXPECT_EQ(json["errors"][0]["text"], "Config data validating failed.");
    // stderr names the failed item too, next to the JSON on stdout.
    EXPECT_NE(r.err.find("MeterPost Config"), std::string::npos);

    // A complete file has no "errors" key at all.
    CliRun ok = RunCli("inspect '" + (dir / "made.DZN_CFG") + "'", "", dir);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_FALSE(UtilJson::LoadFromString(ok.out).first.contains("errors"));
}

TEST(CliProcess, PanelProfileOfABareDeviceFile) {
    TempDir dir;
    WriteAll(dir / "device.csv", G2Device(Database(), Png(1024, 560, 90)).Build());
    const std::string csv = "'" + (dir / "device.csv") + "'";
    // Each inspection must exit 0; the parse error is discarded and only the JSON is returned.
    auto inspect = [&](const std::string& file, const std::string& options) {
        CliRun r = RunCli("inspect " + file + " " + options, "", dir);
        EXPECT_EQ(r.status, 0) << options << ": " << r.err;
        return UtilJson::LoadFromString(r.out).first;
    };
    struct Case {
        const char* option;
        const char* profile;
        // top is the wallpaper scope's y, which the G2.5 profiles put at 40 and the others at 0.
        int rows, cols, top;
    };
    const std::vector<Case> cases = {
        {"", "G2", 3, 4, 0},  // a bare file without the option is read as the SD-card import reads it
        {"--panel G2", "G2", 3, 4, 0},
        {"--panel G2_7inch", "G2_7inch", 2, 3, 0},
        {"--panel G2.5", "G2.5", 3, 4, 40},
        {"--panel G25_7inch", "G25_7inch", 2, 3, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        nlohmann::json set = inspect(csv, c.option);
        EXPECT_EQ(set["profile"]["version"], c.profile);
        EXPECT_EQ(set["profile"]["item_grid"]["rows"], c.rows);
        EXPECT_EQ(set["profile"]["item_grid"]["cols"], c.cols);
        EXPECT_EQ(set["wallpaper"]["scope"][1], c.top);
    }

    // Converted to a save file, the 7-inch grid stays with the configuration.
    CliRun conv = RunCli("convert " + csv + " '" + (dir / "seven") + "' --panel G2_7inch", "", dir);
    ASSERT_EQ(conv.status, 0) << conv.err;
    // The save file records its profile, so inspecting it without --panel reports "G2_7inch".
    EXPECT_EQ(inspect("'" + (dir / "seven.DZN_CFG") + "'", "")["profile"]["version"], "G2_7inch");

    // A G2 file cannot be a G1 panel; unknown names and a save file as input are usage errors.
    CliRun g1 = RunCli("inspect " + csv + " --panel G1", "", dir);
    // A G1 panel for a G2 file fails the command (status 1, empty stdout); it is not a usage
    // error.
    EXPECT_EQ(g1.status, 1);
    EXPECT_TRUE(g1.out.empty());
    // Usage errors with status 2: an unknown panel name, --panel without a value, a name not on
    // the list, and --panel given with a save file.
    for (const std::string& usage :
         {"inspect " + csv + " --panel G3", "inspect " + csv + " --panel", "convert " + csv + " out.csv --panel 7inch",
          "inspect '" + (dir / "seven.DZN_CFG") + "' --panel G2"}) {
        SCOPED_TRACE(usage);
        EXPECT_EQ(RunCli(usage, "", dir).status, 2);
    }
}

TEST(CliProcess, LogStaysInAPrivateFolderOfTheUser) {
    TempDir dir;
    WriteAll(dir / "device.csv", G2Device(Database(), Png(1024, 560, 90)).Build());
    std::filesystem::create_directories(dir / "tmp");
    const std::string inspect = "inspect '" + (dir / "device.csv") + "'";
    // Private temp, state and cache folders inside the test folder, so nothing outside it is
    // written.
    const std::string env = "TMPDIR='" + (dir / "tmp") + "' XDG_STATE_HOME='" + (dir / "state") + "' XDG_CACHE_HOME='" +
                            (dir / "cache") + "'";

    ASSERT_EQ(RunCli(inspect, "", dir, env).status, 0);
    // The log goes to "glx-designer/glx-cli.log" under XDG_STATE_HOME.
    const std::filesystem::path folder = dir / "state/glx-designer";
    const std::filesystem::path log = folder / "glx-cli.log";
    ASSERT_TRUE(std::filesystem::is_regular_file(log));
    EXPECT_FALSE(ReadAll(log).empty());
    // The folder grants read, write and execute to the owner and nothing else.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // The log grants no access to group or others; the owner's bits are not checked.
    EXPECT_EQ(std::filesystem::status(log).permissions() &
                  (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    // The empty temp folder shows that nothing was written to TMPDIR.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));

    // Without a state folder the cache folder serves.
    ASSERT_EQ(RunCli(inspect, "", dir, "XDG_STATE_HOME= XDG_CACHE_HOME='" + (dir / "cache") + "'").status, 0);
    // An empty XDG_STATE_HOME counts as unset, so the log moves to the cache folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "cache/glx-designer/glx-cli.log"));

    // A link planted at the log's name is never written through; the tool still does its work.
    std::filesystem::remove(log);
    WriteAll(dir / "victim.txt", "keep");
    // The log's name now points at another file; the run must leave that file's content as it was.
    std::filesystem::create_symlink(dir / "victim.txt", log);
    CliRun linked = RunCli(inspect, "", dir, env);
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_FALSE(linked.out.empty());
    EXPECT_EQ(ReadAll(dir / "victim.txt"), "keep");
}

}  // namespace

// Pages drawn by the designer's renderer: every page at the panel's size, the items where the
// listing says, and a clear refusal without a display.
TEST(CliProcess, RenderDrawsThePagesOfEveryPanelProfile) {
    // Drawing titles needs a display, so the test is skipped when DISPLAY is unset.
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "drawing titles needs a display (run under xvfb-run)";
    TempDir dir;
    WriteAll(dir / "device.csv", G2Device(Database(), Png(1024, 560, 90)).Build());
    const std::string csv = "'" + (dir / "device.csv") + "'";
    struct Case {
        const char* profile;
        int width, height;
    };
    // Every profile draws 1024 x 600 pages, whatever the grid or wallpaper scope.
    const Case cases[] = {{"G2", 1024, 600}, {"G2_7inch", 1024, 600}, {"G2.5", 1024, 600}, {"G25_7inch", 1024, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        const std::string out = dir / c.profile;
        CliRun r = RunCli("render " + csv + " --panel " + c.profile + " --out '" + out + "'", "", dir);
        ASSERT_EQ(r.status, 0) << r.err;
        auto [listing, lerr] = UtilJson::LoadFromString(ReadAll(out + "/render.json"));
        ASSERT_FALSE(lerr);
        EXPECT_EQ(listing["profile"], c.profile);
        // Five pages are listed, and files page1.png to page5.png exist for them.
        ASSERT_EQ(listing["pages"].size(), 5u);
        std::vector<PlainImage> pages;
        for (int p = 1; p <= 5; ++p) {
            auto [img, err] = UtilPng::Decode(ReadAll(out + "/page" + std::to_string(p) + ".png"));
            ASSERT_TRUE(img) << p;
            EXPECT_EQ(img->width, c.width);
            EXPECT_EQ(img->height, c.height);
            pages.push_back(*img);
        }
        // Quick Copy (a 74 x 74 icon of grey 17) and Notes on page 1, the folder on page 2.
        bool quickCopy = false;
        for (const auto& item : listing["items"]) {
            // Only item 17 is checked; the loop sets quickCopy so a missing item also fails.
            if (item["id"] != 17) continue;
            quickCopy = true;
            EXPECT_EQ(item["page"], 1);
            EXPECT_EQ(item["cell"], 0);
            const auto& icon = item["icon_rect"];
            // The icon rect is [x, y, width, height]; the point taken is its center.
            const int x = icon[0].get<int>() + icon[2].get<int>() / 2, y = icon[1].get<int>() + icon[3].get<int>() / 2;
            const PlainImage& page = pages[0];
            // Three bytes per pixel, row by row: for x = 100, y = 50 on a 1024-wide page the
            // offset is (50 * 1024 + 100) * 3 = 153900.
            const size_t at = (static_cast<size_t>(y) * page.width + x) * 3;
            // The red and blue bytes at the icon's center carry the icon's grey 17.
            EXPECT_EQ(page.rgb[at], 17);
            EXPECT_EQ(page.rgb[at + 2], 17);
            // The same spot on another page shows no icon.
            EXPECT_NE(pages[2].rgb[at], 17);
        }
        EXPECT_TRUE(quickCopy);
    }
    // With --page 4 only that page is drawn; no profile is given here.
    CliRun one = RunCli("render " + csv + " --out '" + (dir / "one") + "' --page 4", "", dir);
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "one/page4.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "one/page1.png"));

    // Clearing DISPLAY and WAYLAND_DISPLAY leaves no display to draw on.
    CliRun blind = RunCli("render " + csv + " --out '" + (dir / "blind") + "'", "", dir, "DISPLAY= WAYLAND_DISPLAY=");
    EXPECT_EQ(blind.status, 1);
    // The refusal is exactly one line on stderr, and it mentions xvfb-run.
    EXPECT_EQ(std::count(blind.err.begin(), blind.err.end(), '\n'), 1) << blind.err;
    EXPECT_NE(blind.err.find("xvfb-run"), std::string::npos);
}
