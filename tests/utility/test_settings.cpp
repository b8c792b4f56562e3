/*
 * Checks AppSettings::Load against real files in a temporary directory. The known keys are read
 * and unknown ones are skipped. A missing key is named in the log, and no value ever reaches the
 * log. On POSIX systems a file open to group or others is narrowed to owner read/write, with a
 * warning. Absent, malformed, mistyped and over-deep files leave the values empty but still name
 * each key, and a file whose mode can't be changed is reported as such rather than as restricted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "LogCapture.h"
#include "AppSettings.h"
#include "TestServers.h"
#include "UtilDebug.h"

using namespace glx;
namespace fs = std::filesystem;

namespace {

// Binary mode writes the text byte for byte, so newline translation on Windows can't disturb the
// before/after comparison at the end of the first test.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

TEST(AppSettings, ReadsKnownKeysRestrictsTheFileAndNeverLogsValues) {
    glx::test::TempDir dir;
    const std::string path = dir / "GLX_Designer_Settings.json";
    WriteText(path, R"({
        "password_encrypt_key": "dummy-pek-0001",
        "default_iv": "dummy-iv-0002",
        "priority_aes_key": "dummy-prio-0003",
        "access_token": "dummy-token-0004",
        "telvo_log_url": "https://log.invalid/dummy-0005",
        "telvo_log_app_id": "dummy-id-0006",
        "extra": "ignored"
    })");
#ifndef _WIN32
    // Mode 0644 leaves group and others able to read, which Load is expected to narrow to 0600 and
    // warn about.
    fs::permissions(path,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
#endif
    // Snapshot of the bytes before Load, compared at the end to show that narrowing the mode
    // leaves the content untouched.
    const std::string before = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();

    // The capture is created before Load so it sees every line Load writes.
    test::LogCapture log;
    AppSettings s;
    s.Load(path);
    EXPECT_EQ(s.PasswordEncryptKey(), "dummy-pek-0001");
    EXPECT_EQ(s.DefaultIV(), "dummy-iv-0002");
    EXPECT_EQ(s.PriorityAesKey(), "dummy-prio-0003");
    EXPECT_EQ(s.AccessToken(), "dummy-token-0004");
    EXPECT_EQ(s.TelvoLogUrl(), "https://log.invalid/dummy-0005");
    EXPECT_EQ(s.TelvoLogAppId(), "dummy-id-0006");
    EXPECT_EQ(s.TelvoLogAppKey(), "");

    const std::string text = log.Text();
    EXPECT_NE(text.find("telvo_log_app_key"), std::string::npos);  // the missing key is named
    // Prefixes are searched, so even a partly logged value would be caught.
    for (const char* value : {"dummy-pek", "dummy-iv", "dummy-prio", "dummy-token", "dummy-0005", "dummy-id"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(text.find(value), std::string::npos);
    }
#ifndef _WIN32
    // Masking drops the file type and special bits so only the nine permission bits are compared.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(text.find("WARNING"), std::string::npos);
#endif
    // Read only: the file is byte-identical afterwards.
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

TEST(AppSettings, MissingOrBrokenFileLeavesEveryValueEmpty) {
    glx::test::TempDir dir;
    const char* keys[] = {"password_encrypt_key", "default_iv",       "priority_aes_key", "access_token",
                          "telvo_log_url",        "telvo_log_app_id", "telvo_log_app_key"};
    // Well-formed, but nested past the limit every reader of outside JSON keeps.
    const std::string deep =
        R"({"access_token": "dummy-broken-0008", "x": )" + std::string(65, '[') + std::string(65, ']') + "}";
    // A null content means the file is never written, which covers the absent case; the other
    // three are truncated JSON, wrong value types and too-deep nesting.
    const std::pair<const char*, const char*> files[] = {
        {"absent.json", nullptr},
        {"broken.json", R"({"access_token": "dummy-broken-0007")"},
        {"wrongtypes.json", R"({"access_token": 7, "default_iv": null, "priority_aes_key": ""})"},
        {"deep.json", deep.c_str()},
    };
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        const std::string path = dir / name;
        if (content) WriteText(path, content);
        test::LogCapture log;
        AppSettings s;
        s.Load(path);
        EXPECT_EQ(s.AccessToken(), "");
        EXPECT_EQ(s.DefaultIV(), "");
        EXPECT_EQ(s.PriorityAesKey(), "");
        const std::string text = log.Text();
        for (const char* key : keys) EXPECT_NE(text.find(key), std::string::npos) << key;
        // deep.json holds a well-formed string for access_token, so this shows a depth failure
        // drops the whole file rather than keeping what was read before the nesting.
        EXPECT_EQ(text.find("dummy-broken"), std::string::npos);
        EXPECT_FALSE(content == nullptr && fs::exists(path));  // never created
    }
}

#ifdef __linux__
TEST(AppSettings, ModeThatCannotBeChangedIsReportedAndNeverClaimedDone) {
    // A file the system refuses to chmod, for every user: its mode stays open to others.
    const std::string path = "/proc/self/status";
    // The check only means something if the starting mode is readable by others, since otherwise
    // Load has nothing to narrow.
    ASSERT_NE(fs::status(path).permissions() & fs::perms::others_read, fs::perms::none);
    test::LogCapture log;
    AppSettings s;
    s.Load(path);
    // Both messages are checked so a failed chmod can't also be reported as success.
    EXPECT_TRUE(log.Has("could not be restricted to its owner")) << log.Text();
    EXPECT_FALSE(log.Has("readable by its owner only"));
}
#endif
