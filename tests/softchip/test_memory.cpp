/*
 * Tests for the memory file. Validation decides whether an existing file is kept, replaced by a
 * fresh one, or backed up first. Owners load their declared keys from the file and save them back,
 * and a failed save leaves the old content in place. Each MemoryFileTest runs in its own random
 * temporary folder and captures every debug, warning and error line through the UtilDebug hooks,
 * so assertions can check both the file on disk and what was logged. TestOwner counts resume steps
 * and can be made to throw, while PlainChip and OwnerChip build chip trees for checking how owners
 * are collected.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "MemoryOwner.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace glx;
namespace fs = std::filesystem;

namespace {

// One captured log line, tagged with the hook it came through so Logged can match the level and
// the text separately.
struct LogLine {
    char level;  // 'D', 'W', 'E'
    std::string text;
};

// A temporary folder for the memory file, with every log line collected.
class MemoryFileTest : public ::testing::Test {
protected:
    // Two random numbers in the folder name keep repeated or parallel runs from sharing a folder.
    // The hooks capture this and push into m_log, so TearDown must remove them before the fixture
    // goes away.
    void SetUp() override {
        std::random_device rd;
        m_dir = fs::temp_directory_path() / ("glx_mem_test_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_dir);
        m_file = (m_dir / MEMORY_FILE_NAME).string();
        UtilDebug::HookDbgLog([this](const std::string& l) { m_log.push_back({'D', l}); });
        UtilDebug::HookWrnLog([this](const std::string& l) { m_log.push_back({'W', l}); });
        UtilDebug::HookErrLog([this](const std::string& l) { m_log.push_back({'E', l}); });
    }
    void TearDown() override {
        // Hooks are removed before anything else because they capture this. Owner permissions are
        // added back before removal because FailedSaveLeavesTheOldFile leaves the folder without
        // write access. The error_code overloads keep cleanup from throwing if either step fails.
        UtilDebug::UnHookAll();
        std::error_code ec;
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_dir, ec);
    }

    // Binary and truncating, so the file holds exactly the given bytes with no newline
    // translation; the tests compare Read output byte for byte.
    void Write(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // A file that cannot be opened reads as an empty string.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Substring match, so a test can name a distinctive part of a longer message; true if any
    // captured line of that level contains it.
    bool Logged(char level, const std::string& part) const {
        for (const LogLine& l : m_log)
            if (l.level == level && l.text.find(part) != std::string::npos) return true;
        return false;
    }
    // The backup name is derived by MemoryFile from the memory file's path, so the tests never
    // hard-code it.
    std::string Backup() const { return MemoryFile::GetBackupFileName(m_file); }

    fs::path m_dir;
    std::string m_file;
    // Cleared by tests before the step whose log they check, so lines from earlier steps cannot
    // satisfy Logged.
    std::vector<LogLine> m_log;
};

// The exact text PrepareMemoryFile writes when it starts over: four-space indentation, only the
// version key and no trailing newline.
const std::string FRESH_FILE = "{\n    \"memory_version\": \"0.0.0.1_20150429\"\n}";

// Builds a one-line object with memory_version first; rest, when given, is spliced in raw after a
// comma, so it must be valid member text. Example: WithVersion("9", "\"a\": 1") gives
// {"memory_version": "9", "a": 1}.
std::string WithVersion(const std::string& version, const std::string& rest = "") {
    return "{\"memory_version\": \"" + version + "\"" + (rest.empty() ? "" : ", " + rest) + "}";
}

// An owner that records its resume steps and can be told to fail.
class TestOwner : public mixinMemoryOwner {
public:
    // The keys are the only items GetMemItem and SetMemItem accept for this owner; any other name
    // is logged as an error and refused.
    TestOwner(std::string name, std::vector<std::string> keys) : mixinMemoryOwner(std::move(name), keys) {}
    void HandleResumeMemory() override {
        // Counted before the throw, so tests can see that a failing owner was still called.
        ++resumed;
        if (throwOnResume) throw std::runtime_error("bad section");
        // A typical owner reads its value as the type it expects.
        nlohmann::json host = GetMemItem("host");
        if (!host.is_null()) appliedHost = host.get<std::string>();
    }
    void PrepareAnnounceMemory() override {
        // An empty appliedHost leaves the loaded value untouched, so a value that failed to apply
        // is saved back as it was read.
        if (!appliedHost.empty()) SetMemItem("host", appliedHost);
    }
    int resumed = 0;
    bool throwOnResume = false;
    std::string appliedHost;
};

// A chip tree for collecting owners.
class PlainChip : public mixinChip {
public:
    PlainChip(std::string id, std::vector<mixinChip*> subs = {}) : mixinChip(std::move(id)), m_subs(std::move(subs)) {}
    std::vector<mixinChip*> GetSubChipList() override { return m_subs; }

private:
    std::vector<mixinChip*> m_subs;
};

// Both a chip and a memory owner; its memory name is "mem_" plus the chip id, which the collection
// test checks.
class OwnerChip : public PlainChip, public mixinMemoryOwner {
public:
    OwnerChip(std::string id, std::vector<mixinChip*> subs = {})
        : PlainChip(id, std::move(subs)), mixinMemoryOwner("mem_" + id, {"k"}) {}
};

}  // namespace

TEST_F(MemoryFileTest, ValidationDecidesAndPrepareApplies) {
    struct Case {
        const char* what;
        std::optional<std::string> content;  // nullopt: no file
        std::string mode;
        MemFileAction action;
        char level;
        std::string line;
    };
    const std::string v = SOFTWARE_MEM_VERSION;
    // A seller of "None" marks a file written by package CU and "Direct" one written by CE; a file
    // with no seller is kept in either mode.
    const std::vector<Case> cases = {
        {"missing", std::nullopt, "CE", MemFileAction::Fresh, 'W', "No memory file found!"},
        {"corrupt", "{\"memory_version\": ", "CE", MemFileAction::Fresh, 'E', "parse error"},
        {"array top level", "[1, 2]", "CE", MemFileAction::Fresh, 'E', "does not hold a JSON object"},
        {"no version", "{\"chip_app\": {\"dummy\": \"dummy\"}}", "CE", MemFileAction::Fresh, 'W',
         "Empty version memory found and ignored!"},
        {"other version", WithVersion("0.0.0.0_20140101"), "CE", MemFileAction::BackupThenFresh, 'D',
         "The memory file version does not match current tool version!"},
        {"CU file in CE", WithVersion(v, "\"chip_main_window\": {\"seller\": \"None\"}"), "CE",
         MemFileAction::BackupThenFresh, 'D', "The original memory file is created by package CU"},
        {"CE file in CU", WithVersion(v, "\"chip_main_window\": {\"seller\": \"Direct\"}"), "CU",
         MemFileAction::BackupThenFresh, 'D', "The original memory file is created by package CE"},
        {"CE file in CE", WithVersion(v, "\"chip_main_window\": {\"seller\": \"Direct\"}"), "CE", MemFileAction::Keep,
         0, ""},
        {"CU file in CU", WithVersion(v, "\"chip_main_window\": {\"seller\": \"None\"}"), "CU", MemFileAction::Keep, 0,
         ""},
        {"no seller", WithVersion(v, "\"chip_main_window\": {\"language\": \"German\"}"), "CU", MemFileAction::Keep, 0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing both the file and its backup makes each case independent of the ones before it.
        fs::remove(m_file);
        fs::remove(Backup());
        if (c.content) Write(m_file, *c.content);
        m_log.clear();
        EXPECT_EQ(MemoryFile::ValidateMemoryFile(m_file, c.mode), c.action);
        // A level of 0 means the case expects no log line at all.
        if (c.level) {
            EXPECT_TRUE(Logged(c.level, c.line));
        } else {
            EXPECT_TRUE(m_log.empty());
        }

        // PrepareMemoryFile returns an empty MaybeError on success, so ASSERT_FALSE checks that it
        // worked.
        ASSERT_FALSE(MemoryFile::PrepareMemoryFile(m_file, c.mode));
        if (c.action == MemFileAction::Keep) {
            // A kept file is left byte for byte as written, not reformatted.
            EXPECT_EQ(Read(m_file), *c.content);
        } else {
            EXPECT_EQ(Read(m_file), FRESH_FILE);
        }
        // Only a file of another version or edition is worth keeping.
        EXPECT_EQ(fs::exists(Backup()), c.action == MemFileAction::BackupThenFresh);
        if (c.action == MemFileAction::BackupThenFresh) {
            EXPECT_EQ(Read(Backup()), *c.content);
        }
    }
}

// The backup keeps the first mismatching file: a second mismatch logs a removal rather than a
// rename, and the backup still holds the first content.
TEST_F(MemoryFileTest, FirstBackupSurvivesASecondMismatch) {
    const std::string first = WithVersion("0.0.0.0_first");
    const std::string second = WithVersion("0.0.0.0_second");
    Write(m_file, first);
    ASSERT_FALSE(MemoryFile::PrepareMemoryFile(m_file, "CE"));
    EXPECT_TRUE(Logged('D', "Memory File has been renamed"));
    EXPECT_EQ(Read(Backup()), first);

    Write(m_file, second);
    m_log.clear();
    ASSERT_FALSE(MemoryFile::PrepareMemoryFile(m_file, "CE"));
    EXPECT_TRUE(Logged('D', "Memory File has been removed"));
    EXPECT_EQ(Read(Backup()), first);
    EXPECT_EQ(Read(m_file), FRESH_FILE);
}

// Loading takes only declared keys: "extra" in chip_a and the whole chip_gone section are dropped.
// Saving writes every owner with all its declared keys, null for those never set.
TEST_F(MemoryFileTest, LoadAndSaveKeepExactlyTheDeclaredKeys) {
    Write(m_file, WithVersion(SOFTWARE_MEM_VERSION,
                              "\"chip_a\": {\"host\": \"10.0.0.1\", \"extra\": 5},"
                              "\"chip_gone\": {\"host\": \"x\"}"));
    TestOwner a("mem_a", {"host", "user"});
    TestOwner b("mem_b", {"host"});  // no section: still resumes, with nulls
    TestOwner none("mem_none", {});
    // Each pair names the file section an owner reads and writes.
    const MemOwnerList owners = {{"chip_a", &a}, {"chip_b", &b}, {"chip_none", &none}};

    ASSERT_FALSE(MemoryFile::DispatchLoadMemory(owners, m_file));
    EXPECT_EQ(a.resumed, 1);
    EXPECT_EQ(b.resumed, 1);
    EXPECT_EQ(a.appliedHost, "10.0.0.1");
    EXPECT_TRUE(a.GetMemItem("user").is_null());
    EXPECT_TRUE(b.GetMemItem("host").is_null());

    m_log.clear();
    EXPECT_TRUE(a.GetMemItem("extra").is_null());
    EXPECT_TRUE(Logged('E', "Invalid data item \"extra\" to get from \"mem_a\""));
    EXPECT_FALSE(a.SetMemItem("extra", 1));
    EXPECT_TRUE(Logged('E', "Invalid data item \"extra\" to set to \"mem_a\""));
    // An owner with no keys announces nothing, and its section is saved as null.
    EXPECT_FALSE(none.AnnounceMemory().has_value());

    a.appliedHost = "192.168.0.10";
    ASSERT_TRUE(a.SetMemItem("user", "\xC3\xA9mile"));  // "émile"
    ASSERT_FALSE(MemoryFile::DispatchSaveMemory(owners, m_file));
    const std::string text = Read(m_file);
    EXPECT_EQ(text,
              "{\n"
              "    \"chip_a\": {\n"
              "        \"host\": \"192.168.0.10\",\n"
              "        \"user\": \"\\u00e9mile\"\n"
              "    },\n"
              "    \"chip_b\": {\n"
              "        \"host\": null\n"
              "    },\n"
              "    \"chip_none\": null,\n"
              "    \"memory_version\": \"0.0.0.1_20150429\"\n"
              "}");
}

// Whatever is wrong with the file, DispatchLoadMemory still resumes each owner once and returns
// the error; appliedHost stays empty because nothing was applied.
TEST_F(MemoryFileTest, LoadFailuresStillRunEveryResumeStep) {
    TestOwner a("mem_a", {"host"});
    const MemOwnerList owners = {{"chip_a", &a}};
    struct Case {
        const char* what;
        std::optional<std::string> content;
        std::string error;
    };
    // The 65 nested arrays inside the section put the value past the 64-level limit named in the
    // expected error.
    const std::vector<Case> cases = {
        {"missing", std::nullopt, "Invalid memory file name"},
        {"other version", WithVersion("9", "\"chip_a\": {\"host\": \"h\"}"),
         "Empty or invalid version for memory, ignored"},
        {"no version", "{\"chip_a\": {\"host\": \"h\"}}", "Empty or invalid version for memory, ignored"},
        {"broken", "{\"chip_a\": ", "parse error"},
        {"nested too deep",
         WithVersion(SOFTWARE_MEM_VERSION,
                     "\"chip_a\": {\"host\": \"h\", \"x\": " + std::string(65, '[') + std::string(65, ']') + "}"),
         "deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(m_file);
        if (c.content) Write(m_file, *c.content);
        const int before = a.resumed;
        MaybeError err = MemoryFile::DispatchLoadMemory(owners, m_file);
        ASSERT_TRUE(err);
        EXPECT_NE(err->find(c.error), std::string::npos) << *err;
        // Exactly one more resume per attempt, even when the load fails.
        EXPECT_EQ(a.resumed, before + 1);
        EXPECT_TRUE(a.appliedHost.empty());
    }
}

// A section that is not an object loads as nulls and a value of the wrong type makes that owner's
// resume throw. Neither stops the next owner, and the load as a whole still reports success.
TEST_F(MemoryFileTest, OneBadSectionDoesNotStopTheOthers) {
    Write(m_file, WithVersion(SOFTWARE_MEM_VERSION,
                              "\"chip_download_panel\": \"x\","
                              "\"chip_install_panel\": {\"host\": 17},"
                              "\"chip_upload_panel\": {\"host\": \"10.1.1.1\\n10.1.1.2\"}"));
    TestOwner download("chip_download_panel", {"host"});
    TestOwner install("chip_install_panel", {"host"});  // reads "host" as text: 17 makes it throw
    TestOwner upload("chip_upload_panel", {"host"});
    const MemOwnerList owners = {
        {"chip_download_panel", &download}, {"chip_install_panel", &install}, {"chip_upload_panel", &upload}};

    EXPECT_FALSE(MemoryFile::DispatchLoadMemory(owners, m_file));
    EXPECT_EQ(download.resumed, 1);
    EXPECT_TRUE(download.GetMemItem("host").is_null());
    EXPECT_EQ(install.resumed, 1);
    EXPECT_TRUE(Logged('E', "Failed in resuming memory of \"chip_install_panel\""));
    EXPECT_EQ(upload.appliedHost, "10.1.1.1\n10.1.1.2");

    ASSERT_FALSE(MemoryFile::DispatchSaveMemory(owners, m_file));
    // Parsed rather than compared as text, so the checks do not depend on formatting.
    const nlohmann::json saved = nlohmann::json::parse(Read(m_file));
    EXPECT_EQ(saved["chip_upload_panel"]["host"], "10.1.1.1\n10.1.1.2");
    EXPECT_EQ(saved["chip_install_panel"]["host"], 17);  // kept as it was read
    EXPECT_TRUE(saved["chip_download_panel"]["host"].is_null());
}

// Items such as save_log_dir and latest_open_folder are set to "." while dir_count and host are
// not. Only owners with something to change are resumed again, and the file on disk stays as it
// was.
TEST_F(MemoryFileTest, ResetFolderPathTouchesOnlyFolders) {
    const std::string content = WithVersion(
        SOFTWARE_MEM_VERSION,
        "\"chip_menu\": {\"host\": \"10.0.0.9\", \"save_log_dir\": \"/home/u/logs\", \"latest_open_folder\": null,"
        " \"dir_count\": 3},"
        "\"chip_same\": {\"host\": \"h\", \"load_image_dir\": \".\"}");
    Write(m_file, content);
    TestOwner menu("chip_menu", {"host", "save_log_dir", "latest_open_folder", "dir_count"});
    TestOwner same("chip_same", {"host", "load_image_dir"});
    TestOwner absent("chip_absent", {"latest_load_dir"});
    const MemOwnerList owners = {{"chip_menu", &menu}, {"chip_same", &same}, {"chip_absent", &absent}};
    ASSERT_FALSE(MemoryFile::DispatchLoadMemory(owners, m_file));
    // A change made only in memory during this run; the reset's second resume puts back the stored
    // value.
    menu.SetMemItem("host", "changed in this run");

    ASSERT_FALSE(MemoryFile::ResetFolderPath(m_file, owners));
    EXPECT_EQ(menu.resumed, 2);
    EXPECT_EQ(menu.GetMemItem("save_log_dir"), ".");
    EXPECT_EQ(menu.GetMemItem("latest_open_folder"), ".");
    EXPECT_EQ(menu.GetMemItem("dir_count"), 3);
    EXPECT_EQ(menu.GetMemItem("host"), "10.0.0.9");  // the stored values are resumed again
    EXPECT_EQ(same.resumed, 1);                      // nothing to change
    EXPECT_EQ(absent.resumed, 1);
    // The reset works on the owners' items and does not rewrite the file.
    EXPECT_EQ(Read(m_file), content);
}

// Three failures must each leave the old file: a missing folder, a name too long for the temporary
// written beside it, and a read-only folder.
TEST_F(MemoryFileTest, FailedSaveLeavesTheOldFile) {
    TestOwner a("mem_a", {"host"});
    a.appliedHost = "new";
    const MemOwnerList owners = {{"chip_a", &a}};

    const std::string nowhere = (m_dir / "no_such_folder" / MEMORY_FILE_NAME).string();
    const MaybeError failed = MemoryFile::DispatchSaveMemory(owners, nowhere);
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->find(std::strerror(ENOENT)), std::string::npos) << *failed;  // the reason, not just the name
    // A failed save must not create the missing folder.
    EXPECT_FALSE(fs::exists(m_dir / "no_such_folder"));

    const std::string old = WithVersion(SOFTWARE_MEM_VERSION, "\"chip_a\": {\"host\": \"old\"}");
    Write(m_file, old);
    ASSERT_FALSE(MemoryFile::DispatchSaveMemory(owners, m_file));
    EXPECT_NE(Read(m_file).find("\"new\""), std::string::npos);
    for (const auto& entry : fs::directory_iterator(m_dir))  // no temporary left behind
        EXPECT_EQ(entry.path().filename().string(), MEMORY_FILE_NAME);

    // A name just under the file-system limit leaves no room for the temporary beside it.
    const std::string longName = (m_dir / (std::string(240, 'm') + ".json")).string();
    // Read back first to show that the long name itself is usable and only the temporary fails.
    Write(longName, old);
    ASSERT_EQ(Read(longName), old);
    EXPECT_TRUE(MemoryFile::DispatchSaveMemory(owners, longName));
    EXPECT_EQ(Read(longName), old);
    fs::remove(longName);

    // A read-only folder stops the save where permissions apply (not for an administrator).
    Write(m_file, old);
    // The owner may read and list the folder but not create files in it.
    fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    // A probe file tells whether the permission is enforced for this user; where it is not, the
    // check is skipped rather than failing.
    const bool enforced = !std::ofstream(m_dir / "probe");
    if (enforced) {
        EXPECT_TRUE(MemoryFile::DispatchSaveMemory(owners, m_file));
        EXPECT_EQ(Read(m_file), old);
    }
}

#ifndef _WIN32
// With umask 0 a plain create would give wide permissions. The file must end up owner read/write
// after a first save, after a save over a file others could read, and after a fresh start from a
// broken file with all permissions set.
TEST_F(MemoryFileTest, MemoryFileIsOwnerOnlyWhetherNewReplacedOrFresh) {
    // It holds encrypted device passwords: no umask and no earlier mode opens it to others.
    TestOwner a("mem_a", {"host"});
    const MemOwnerList owners = {{"chip_a", &a}};
    const mode_t before = ::umask(0);
    const MaybeError saved = MemoryFile::DispatchSaveMemory(owners, m_file);
    const fs::perms afterSave = fs::status(m_file).permissions() & fs::perms::all;
    fs::permissions(m_file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    const MaybeError resaved = MemoryFile::DispatchSaveMemory(owners, m_file);
    const fs::perms afterResave = fs::status(m_file).permissions() & fs::perms::all;
    Write(m_file, "not json");
    fs::permissions(m_file, fs::perms::all);
    const MaybeError fresh = MemoryFile::PrepareMemoryFile(m_file, "CE");
    ::umask(before);
    // Results are checked only after umask is restored, so a failed assertion cannot leave umask 0
    // for later tests.
    ASSERT_FALSE(saved);
    ASSERT_FALSE(resaved);
    ASSERT_FALSE(fresh);
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(afterSave, ownerOnly);
    EXPECT_EQ(afterResave, ownerOnly);
    EXPECT_EQ(fs::status(m_file).permissions() & fs::perms::all, ownerOnly);
}
#endif

// Owners come in list order with each chip's sub-chips visited depth first, so chip_leaf under the
// plain chip_panel follows chip_window. Chips that are not owners are skipped, and chips the list
// names again are not repeated.
TEST(MemoryOwners, CollectedInListOrderWithSubChipsDepthFirst) {
    OwnerChip leaf("chip_leaf");
    PlainChip panel("chip_panel", {&leaf});
    OwnerChip win("chip_window", {&panel});
    OwnerChip app("chip_app");
    PlainChip plain("chip_plain");
    OwnerChip other("chip_other");
    // The board's flattened list names sub-chips again; they are listed once.
    const MemOwnerList got = MemoryFile::CollectMemoryOwners({&app, &win, &panel, &leaf, &plain, &other});
    std::vector<std::string> ids;
    for (const auto& [id, owner] : got) {
        ids.push_back(id);
        // The collected id is the chip id, and OwnerChip names its memory "mem_" plus that id.
        EXPECT_EQ(owner->GetMemoryName(), "mem_" + id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"chip_app", "chip_window", "chip_leaf", "chip_other"}));
}
