// Boots the real program (under Xvfb) in a fresh working folder and reads what it leaves behind:
// the log file and the memory file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "TestFiles.h"

using glx::test::ReadAll;
using glx::test::TempDir;
using glx::test::WriteAll;

namespace {

// Status of a driver run that passed its deadline (see designer_autotest.cpp).
constexpr int DEADLINE_PASSED = 3;

// The driver's report of a run that passed its deadline, with the log lines before it.
std::string DeadlineReport(const std::string& log) {
    size_t at = log.rfind("Autotest: DEADLINE");
    if (at == std::string::npos) return "no deadline report in the log";
    size_t from = at;
    for (int lines = 0; from > 0 && lines < 40; ++lines) from = log.rfind('\n', from - 1);
    return log.substr(from);
}

// Runs the driver once in `dir`. A run that hangs ends at the driver's deadline and fails here
// with its report; nothing is run a second time.
int RunProgram(const TempDir& dir, const std::string& args = "300") {
    std::string cmd = "cd '" + dir.path().string() + "' && '" GLX_AUTOTEST_BIN "' " + args + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    int rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (rc == DEADLINE_PASSED) ADD_FAILURE() << DeadlineReport(ReadAll(dir / "GLX_Designer_Log.txt"));
    return rc;
}

// Positions of `needles` in `text`, each searched after the previous one; npos when out of order.
size_t FindInOrder(const std::string& text, const std::vector<std::string>& needles) {
    size_t pos = 0;
    for (const std::string& n : needles) {
        size_t found = text.find(n, pos);
        if (found == std::string::npos) {
            ADD_FAILURE() << "not found in order: " << n;
            return found;
        }
        pos = found + n.size();
    }
    return pos;
}

nlohmann::json ReadJson(const std::string& file) {
    return nlohmann::json::parse(ReadAll(file));
}

const std::string SEP(58, '=');

}  // namespace

TEST(AppBoot, FirstStartLogsTheWholeRunAndWritesTheMemoryFile) {
    TempDir dir;
    ASSERT_EQ(RunProgram(dir), 0);
    std::string log = ReadAll(dir / "GLX_Designer_Log.txt");
    FindInOrder(log, {"WARNING:[", "No specific log file found: GLX_Designer_Log.txt.",
                      SEP + "\n" + SEP + "\n" + SEP + "\n", "\nDEBUG:[", "****** OnInit() of <Dealer@NormalGUIApp> at ",
                      "Running of \"VELMO GLX Designer\" in version \"1.44.0.0\"...", "No memory file found!",
                      "Sending event of everything done.", "Sending event of start working.",
                      "Before Mainloop of <Dealer@GUIAppMaker>", "App is being closed...",
                      "------ OnExit() of <Dealer@NormalGUIApp> at ", "After MainLoop of <Dealer@GUIAppMaker>"});
    EXPECT_EQ(log.substr(log.size() - 3), "]\n\n");
    EXPECT_EQ(log.find('\r'), std::string::npos);

    nlohmann::json mem = ReadJson(dir / "GLX_Designer_Mem.json");
    EXPECT_EQ(mem["memory_version"], "0.0.0.1_20150429");
    EXPECT_EQ(mem["chip_app"], (nlohmann::json{{"dummy", "dummy"}}));
    ASSERT_TRUE(mem["chip_main_window"].is_object());
    EXPECT_TRUE(mem["chip_main_window"]["window"]["pos"].is_array());
    EXPECT_EQ(mem["chip_main_window"]["pc_id"].get<std::string>().size(), 6u);
    // The file is written the program's way: sorted keys ("chip_action_result_window" comes
    // before "chip_app"), four blanks.
    const std::string memText = ReadAll(dir / "GLX_Designer_Mem.json");
    EXPECT_EQ(memText.rfind("{\n    \"chip_action_result_window\": {", 0), 0u);
    EXPECT_NE(memText.find("\n    \"chip_app\": {\n        \"dummy\": \"dummy\"\n    },"), std::string::npos);

    // A second run appends to the same log and keeps the remembered PC ID.
    std::string pcId = mem["chip_main_window"]["pc_id"];
    ASSERT_EQ(RunProgram(dir), 0);
    std::string log2 = ReadAll(dir / "GLX_Designer_Log.txt");
    EXPECT_EQ(log2.rfind(log, 0), 0u);
    EXPECT_NE(log2.find("PC ID existed as: \"" + pcId + "\"."), std::string::npos);
}

TEST(AppBoot, MemoryFileOfAnotherVersionIsBackedUpOnce) {
    TempDir dir;
    const std::string old = R"({"memory_version": "0.0.0.0_old", "chip_main_window": {"pc_id": "123456"}})";
    WriteAll(dir / "GLX_Designer_Mem.json", old);
    ASSERT_EQ(RunProgram(dir), 0);
    EXPECT_EQ(ReadAll(dir / "old_GLX_Designer_Mem.json"), old);
    nlohmann::json mem = ReadJson(dir / "GLX_Designer_Mem.json");
    EXPECT_EQ(mem["memory_version"], "0.0.0.1_20150429");
    EXPECT_NE(mem["chip_main_window"]["pc_id"], "123456");

    // Another mismatch keeps the first backup.
    WriteAll(dir / "GLX_Designer_Mem.json", R"({"memory_version": "other"})");
    ASSERT_EQ(RunProgram(dir), 0);
    EXPECT_EQ(ReadAll(dir / "old_GLX_Designer_Mem.json"), old);
}

TEST(AppBoot, BrokenChipListEndsTheProcessWithAnError) {
    TempDir dir;
    EXPECT_EQ(RunProgram(dir, "300 --broken"), 1);
    std::string log = ReadAll(dir / "GLX_Designer_Log.txt");
    EXPECT_NE(log.find("No producer of API \"api_nobody_provides\" for chip \"chip_test_closer\""), std::string::npos);
    EXPECT_NE(log.find("Boot failed: "), std::string::npos);
    EXPECT_EQ(log.find("Before Mainloop"), std::string::npos);
}

TEST(AppBoot, FullLogFileIsRotatedAtStart) {
    TempDir dir;
    const std::string big(20 * 1048576, 'x');
    WriteAll(dir / "GLX_Designer_Log.txt", big);
    ASSERT_EQ(RunProgram(dir), 0);
    EXPECT_EQ(std::filesystem::file_size(dir / "old_GLX_Designer_Log.txt"), big.size());
    std::string log = ReadAll(dir / "GLX_Designer_Log.txt");
    EXPECT_EQ(log.find("xxxxxxxx"), std::string::npos);
    EXPECT_NE(log.find("Log file size 20971520 exceeded max value 20971520."), std::string::npos);
}

// A normal life of the program (first start with its answers, a switch of the language from
// the menu, a start that resumes the seller in another language, closing) is free of error
// lines: events whose listeners this edition does not assemble are not faults.
TEST(AppBoot, NormalRunsLogNoError) {
    TempDir dir;
    ASSERT_EQ(RunProgram(dir, "300 --agree direct --switch-lang French"), 0);
    ASSERT_EQ(RunProgram(dir, "300 --lang German"), 0);
    std::string log = ReadAll(dir / "GLX_Designer_Log.txt");
    FindInOrder(log, {"Autotest: main window shown.", "Autotest: switching the language to French from the menu.",
                      "Switching wording to language \"French\".", "App is being closed...",
                      "Switching GUI wording for \"de", "Autotest: main window shown.", "App is being closed..."});
    size_t error = log.find("ERROR:[");
    EXPECT_EQ(error, std::string::npos) << log.substr(error, 300);
}

// The first start on a PC: the agreement is asked before the main window ever shows, and the
// answer is tied to the PC through the memory file.

namespace {

bool IsAgreementRecord(const nlohmann::json& v) {
    if (!v.is_string() || v.get<std::string>().size() != 32) return false;
    for (char c : v.get<std::string>())
        if (!std::isdigit(static_cast<unsigned char>(c)) && !(c >= 'A' && c <= 'F')) return false;
    return true;
}

}  // namespace

TEST(AppFirstStart, CancelEndsTheProgramCleanlyWithoutAgreementRecord) {
    // Cancel, and a close request from the window manager, which counts as Cancel.
    for (const char* args : {"300 --cancel", "300 --no-answer"}) {
        SCOPED_TRACE(args);
        TempDir dir;
        ASSERT_EQ(RunProgram(dir, args), 0);
        std::string log = ReadAll(dir / "GLX_Designer_Log.txt");
        FindInOrder(log, {"Sending event of start working.", "Software agreement is not ready. Consult user.",
                          "Autotest: agreement window shown.", "Software agreement is not agreed. Just exit.",
                          "App is being closed...", "After MainLoop of <Dealer@GUIAppMaker>"});
        EXPECT_EQ(log.find("Autotest: main window shown."), std::string::npos);
        EXPECT_EQ(log.find("Autotest: gave up"), std::string::npos);
        // Nothing goes wrong on the way out.
        EXPECT_EQ(log.find("ERROR:[", log.find("Sending event of start working.")), std::string::npos);

        nlohmann::json main = ReadJson(dir / "GLX_Designer_Mem.json")["chip_main_window"];
        ASSERT_TRUE(main.contains("agreement_data"));
        EXPECT_TRUE(main["agreement_data"].is_null());
    }
}

TEST(AppFirstStart, AgreeAndSellerShowTheMainWindowAndTheNextStartGoesStraightThere) {
    TempDir dir;
    ASSERT_EQ(RunProgram(dir, "300 --agree direct"), 0);
    std::string log = ReadAll(dir / "GLX_Designer_Log.txt");
    FindInOrder(log,
                {"Autotest: agreement window shown.", "Software agreement is agreed.", "Autotest: seller window shown.",
                 "Seller: Direct.", "Seller is selected.", "Autotest: main window shown.", "App is being closed..."});
    nlohmann::json main = ReadJson(dir / "GLX_Designer_Mem.json")["chip_main_window"];
    EXPECT_TRUE(IsAgreementRecord(main["agreement_data"])) << main["agreement_data"];
    EXPECT_EQ(main["seller"], "Direct");

    // Cancel would end this run without a main window, were the agreement asked again.
    ASSERT_EQ(RunProgram(dir, "300 --cancel"), 0);
    std::string second = ReadAll(dir / "GLX_Designer_Log.txt").substr(log.size());
    FindInOrder(second, {"Sending event of start working.", "Autotest: main window shown.", "App is being closed..."});
    EXPECT_EQ(second.find("Software agreement is not ready."), std::string::npos);
    EXPECT_EQ(second.find("Autotest: agreement window shown."), std::string::npos);
    nlohmann::json again = ReadJson(dir / "GLX_Designer_Mem.json")["chip_main_window"];
    EXPECT_EQ(again["agreement_data"], main["agreement_data"]);
    EXPECT_EQ(again["seller"], "Direct");
}

// The designer's log-download folder and address: the working directory and nothing at first,
// then whatever the file held, carried from one run to the next.
TEST(AppFirstStart, DesignerKeepsItsLogDownloadFolderAndAddressAcrossRuns) {
    TempDir dir;
    ASSERT_EQ(RunProgram(dir), 0);
    nlohmann::json mem = ReadJson(dir / "GLX_Designer_Mem.json");
    nlohmann::json designer = mem["chip_screen_designer"];
    EXPECT_EQ(designer["latest_save_log_dir"], std::filesystem::canonical(dir.path()).string());
    EXPECT_EQ(designer["latest_get_log_host"], "");

    mem["chip_screen_designer"] = {{"latest_save_log_dir", "/logs/dealer"}, {"latest_get_log_host", "10.0.0.7"}};
    WriteAll(dir / "GLX_Designer_Mem.json", mem.dump());
    ASSERT_EQ(RunProgram(dir), 0);
    EXPECT_EQ(ReadJson(dir / "GLX_Designer_Mem.json")["chip_screen_designer"],
              (nlohmann::json{{"latest_save_log_dir", "/logs/dealer"}, {"latest_get_log_host", "10.0.0.7"}}));
}

TEST(AppFirstStart, MemoryFileFromAnotherPcAsksAgainAndResetsTheFolders) {
    TempDir dir;
    const std::string otherPc = "0123456789ABCDEF0123456789ABCDEF";
    WriteAll(dir / "GLX_Designer_Mem.json",
             nlohmann::json{
                 {"memory_version", "0.0.0.1_20150429"},
                 {"chip_main_window",
                  {{"agreement_data", otherPc},
                   {"seller", "Indirect"},
                   {"pc_id", "123456"},
                   {"save_dealer_cfg_folder", "/elsewhere/dealer"},
                   {"latest_open_folder", "/elsewhere/apps"}}},
                 {"chip_action_result_window", {{"latest_save_dir", "/elsewhere/x"}}},
                 {"chip_screen_designer", {{"latest_save_log_dir", "/elsewhere/logs"}, {"latest_get_log_host", "h"}}},
             }
                 .dump());
    ASSERT_EQ(RunProgram(dir, "300 --agree others"), 0);
    std::string log = ReadAll(dir / "GLX_Designer_Log.txt");
    FindInOrder(log, {"Software agreement is not ready. Consult user.",
                      "Software agreement is different from the previous one, need to create a new PC ID",
                      "Autotest: agreement window shown.", "Seller: Others.", "Autotest: main window shown."});

    nlohmann::json mem = ReadJson(dir / "GLX_Designer_Mem.json");
    nlohmann::json main = mem["chip_main_window"];
    EXPECT_EQ(main["save_dealer_cfg_folder"], ".");
    EXPECT_EQ(main["latest_open_folder"], ".");
    EXPECT_EQ(mem["chip_action_result_window"]["latest_save_dir"], ".");
    EXPECT_EQ(mem["chip_screen_designer"]["latest_save_log_dir"], ".");
    EXPECT_EQ(mem["chip_screen_designer"]["latest_get_log_host"], "h");
    EXPECT_NE(main["pc_id"], "123456");
    EXPECT_EQ(main["pc_id"].get<std::string>().size(), 6u);
    EXPECT_EQ(main["seller"], "Others");
    EXPECT_TRUE(IsAgreementRecord(main["agreement_data"]));
    EXPECT_NE(main["agreement_data"], otherPc);
}

// The program as a child process, for what a shell or the desktop does to it from outside.

namespace {

struct Child {
    pid_t pid = -1;
    std::string stderrFile;
};

// Starts the program in `dir` with TMPDIR=`tmp`; its standard error goes to a file in `dir`.
Child Start(const TempDir& dir, const std::vector<std::string>& args, const std::string& tmp,
            const std::string& errName = "stderr.txt") {
    Child c;
    c.stderrFile = dir / errName;
    c.pid = ::fork();
    if (c.pid == 0) {
        if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        int out = ::open("/dev/null", O_WRONLY);
        int err = ::open(c.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(GLX_AUTOTEST_BIN)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(GLX_AUTOTEST_BIN, argv.data());
        ::_exit(127);
    }
    return c;
}

// Exit code, or -1 when the child did not end by itself.
int WaitExit(const TempDir& dir, const Child& c) {
    int status = 0;
    if (::waitpid(c.pid, &status, 0) != c.pid) return -1;
    int rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (rc == DEADLINE_PASSED) ADD_FAILURE() << DeadlineReport(ReadAll(dir / "GLX_Designer_Log.txt"));
    return rc;
}

// Waits until the log holds `text`; false when the child ended before it did, or did not write
// it within a minute (the child is then ended, and the log's end shown).
bool WaitForLog(const TempDir& dir, const Child& c, const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const std::string log = ReadAll(dir / "GLX_Designer_Log.txt");
        if (log.find(text) != std::string::npos) return true;
        int status = 0;
        if (::waitpid(c.pid, &status, WNOHANG) == c.pid) return false;
        if (std::chrono::steady_clock::now() > end) {
            ::kill(c.pid, SIGKILL);
            ::waitpid(c.pid, &status, 0);
            ADD_FAILURE() << "no \"" << text << "\" within a minute; the log ends:\n"
                          << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling the file for the line
    }
}

// The work folder named in the log.
std::string WorkFolderOf(const std::string& log) {
    const std::string mark = "Work folder: \"";
    size_t at = log.find(mark);
    if (at == std::string::npos) return {};
    at += mark.size();
    return log.substr(at, log.find('"', at) - at);
}

}  // namespace

TEST(AppSignals, TerminationRequestClosesTheNormalWay) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* shownLine;
        int signal;
    };
    // The main window at work, and the Agreement window waiting for an answer nobody gives.
    const Case cases[] = {
        {"SIGTERM at the main window", {"600000", "--agree", "dealer"}, "Autotest: main window shown.", SIGTERM},
        {"SIGINT at the agreement", {"600000", "--no-answer"}, "Autotest: agreement window shown.", SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string tmp = dir / "tmp";
        std::filesystem::create_directory(tmp);
        Child child = Start(dir, c.args, tmp);
        ASSERT_TRUE(WaitForLog(dir, child, c.shownLine));
        const std::string work = WorkFolderOf(ReadAll(dir / "GLX_Designer_Log.txt"));
        ASSERT_FALSE(work.empty());
        ASSERT_TRUE(std::filesystem::is_directory(work));

        ASSERT_EQ(::kill(child.pid, c.signal), 0);
        EXPECT_EQ(WaitExit(dir, child), 0);
        const std::string log = ReadAll(dir / "GLX_Designer_Log.txt");
        FindInOrder(log, {c.shownLine, "Termination requested from outside (signal " + std::to_string(c.signal),
                          "App is being closed...", "After MainLoop of <Dealer@GUIAppMaker>"});
        EXPECT_FALSE(std::filesystem::exists(work)) << work;
        EXPECT_TRUE(std::filesystem::is_empty(tmp));
        nlohmann::json mem = ReadJson(dir / "GLX_Designer_Mem.json");
        // Saved at closing: the file written at start holds only the version.
        EXPECT_EQ(mem["chip_main_window"]["pc_id"].get<std::string>().size(), 6u) << mem.dump();
    }
}

TEST(AppBoot, WorkingFolderWithoutRoomForTheLogSaysWhyAndEnds) {
    TempDir dir;
    // A folder where the log file should be: no user can open it for writing.
    std::filesystem::create_directory(dir / "GLX_Designer_Log.txt");
    Child child = Start(dir, {"300"}, dir.path().string());
    EXPECT_EQ(WaitExit(dir, child), 1);
    const std::string err = ReadAll(child.stderrFile);
    EXPECT_NE(err.find("VELMO GLX Designer could not start."), std::string::npos) << err;
    EXPECT_NE(err.find("\"" + dir.path().string() + "\""), std::string::npos) << err;
    EXPECT_NE(err.find(std::strerror(EISDIR)), std::string::npos) << err;
}

TEST(AppBoot, SecondCopyInTheSameFolderIsRefusedAndRaisesTheFirst) {
    TempDir dir;
    const std::string tmp = dir / "tmp";
    std::filesystem::create_directory(tmp);
    Child first = Start(dir, {"600000", "--agree", "dealer"}, tmp);
    ASSERT_TRUE(WaitForLog(dir, first, "Autotest: main window shown."));
    const std::string mem = ReadAll(dir / "GLX_Designer_Mem.json");
    ASSERT_FALSE(mem.empty());

    Child second = Start(dir, {"300", "--agree", "dealer"}, tmp, "second_stderr.txt");
    EXPECT_EQ(WaitExit(dir, second), 0);
    const std::string err = ReadAll(second.stderrFile);
    EXPECT_NE(err.find("is already running in the working folder \"" + dir.path().string() + "\""), std::string::npos)
        << err;
    EXPECT_TRUE(WaitForLog(dir, first, "Another copy was started in this working folder; raising the window."));
    EXPECT_EQ(ReadAll(dir / "GLX_Designer_Mem.json"), mem);

    ASSERT_EQ(::kill(first.pid, SIGTERM), 0);
    EXPECT_EQ(WaitExit(dir, first), 0);
    const std::string log = ReadAll(dir / "GLX_Designer_Log.txt");
    // One run in the log: the second copy wrote nothing there.
    EXPECT_EQ(log.find("****** OnInit() of"), log.rfind("****** OnInit() of"));
}
