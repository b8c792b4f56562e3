// The user-feedback services of the main window, the Error Details window and the action
// result window, wired on a board with the real wording manager. Dialogs are answered by a
// script, so nothing waits for a click.
#include <gtest/gtest.h>
#include <wx/button.h>

#include <fstream>
#include <future>
#include <thread>

#include "CertPinStore.h"
#include "ErrorCollectPanel_ui.h"
#include "LogCapture.h"
#include "ShellTestSupport.h"
#include "TestFiles.h"
#include "TestServers.h"
#include "UtilNetwork.h"
#include "WordingManager.h"
#include "winActionResult_ui.h"
#include "winContainer_ui.h"
#include "winMain_ui.h"

using namespace glx;
using glx::test::BootDriver;
using glx::test::FakeMainServices;
using glx::test::Pump;
using glx::test::PumpUntil;
using glx::test::ScriptedDialogs;
using Kind = glx::DialogRequest::Kind;

namespace {

// The main window and the wording manager on one board.
class FeedbackTest : public ::testing::Test {
protected:
    // Builds the main window and plugs the driver, the wording manager, the fake common menu and
    // the main window into the board without starting it. A false return from PlugInChip is what
    // passes. Tests that add their own windows plug them in after this and before Start.
    void SetUp() override {
        winMainOptions options;
        options.commandsNotAssembled = glx::test::CommandsNotAssembledBut(
            {API_COMMON_MENU_GET_APP_LOG.name(), API_COMMON_MENU_GET_SEND_HISTORY.name()});
        // The main window is created with new and released only through Destroy. TearDown does
        // this, or a test does it and then sets main to nullptr so TearDown skips it.
        main = new winMain("main", {-6, -2, -1}, CHIP_ID_MAIN_WINDOW, options);
        ASSERT_FALSE(board.PlugInChip(&driver));
        ASSERT_FALSE(board.PlugInChip(&wording));
        ASSERT_FALSE(board.PlugInChip(&commonMenu));
        ASSERT_FALSE(board.PlugInChip(main));
    }
    // Starts the board, then sends EVT_BOOT_DONE from the driver. Every chip must already be
    // plugged in, which is why the error-window tests plug their container before calling this.
    void Start() {
        ASSERT_FALSE(board.Start());
        driver.Send(EVT_BOOT_DONE);
    }
    // Destroy on a top-level window is carried out on a later idle pass. Pump runs the pending
    // events so the main window and its children are deleted while the board and the wording
    // manager still exist.
    void TearDown() override {
        if (main) main->Destroy();
        Pump();
    }
    Board board;
    BootDriver driver;
    WordingManager wording{CHIP_ID_WORDING_MANAGER};
    glx::test::FakeCommonMenu commonMenu;
    winMain* main = nullptr;
    // Every dialog opened by the code under test is recorded as a request and answered with the
    // reply queued beforehand by Yes, No or Text.
    ScriptedDialogs dialogs;
};

}  // namespace

TEST_F(FeedbackTest, ReportsShowTheWordingTextInTheCurrentLanguage) {
    Start();
    auto reportError = board.GetApi(API_REPORT_ERROR);
    auto reportWarning = board.GetApi(API_REPORT_WARNING);
    ASSERT_TRUE(reportError && reportWarning);

    // A null parent sends the box to the main window. The first report uses the language active
    // after boot, as the English text expected in r[0] shows. The one after the switch is checked
    // against the German table.
    reportError(nullptr, WordRef("text_too_long", {"720"}));
    wording.SwitchLanguage(WordingConst::LANG_GERMAN);
    reportError(nullptr, WordRef("text_too_long", {"720"}));
    reportWarning(nullptr, WordRef("save_fail"));
    wording.SwitchLanguage(WordingConst::LANG_ENGLISH);
    // Arguments that do not fit, and an id nobody knows: the internal-error box, nothing raised.
    reportError(nullptr, WordRef("text_too_long", {"many"}));
    reportWarning(nullptr, WordRef("no_such_id_anywhere"));

    auto r = dialogs.Requests();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].kind, Kind::Error);
    EXPECT_EQ(r[0].message, "Text is too long (Max 720).");
    EXPECT_EQ(r[0].title, "Error");
    EXPECT_EQ(r[0].parent, main);
    // The German expectations are read from the wording manager's own popup table and filled with
    // the same argument, so no German text is written into the test.
    const WordingTable& ger = *wording.GetSetRes(WordingConst::MSG_POPUP, WordingConst::LANG_GERMAN).first;
    EXPECT_EQ(r[1].message, FillWordingStrict(ger.at("text_too_long"), {"720"}));
    EXPECT_EQ(r[1].title, ger.at("normal_error_title"));
    // The warning keeps its own kind and takes the warning title from the same German table.
    EXPECT_EQ(r[2].kind, Kind::Warning);
    EXPECT_EQ(r[2].title, ger.at("warning_title"));
    EXPECT_EQ(r[3].message, "Internal error encountered.");
    EXPECT_EQ(r[3].title, "Error");
    // The unknown id comes back as an Error even though it went through the warning API. Its text
    // is the exceptional-error one, unlike the internal-error text that r[3] got for the arguments
    // that did not fit.
    EXPECT_EQ(r[4].kind, Kind::Error);
    EXPECT_EQ(r[4].message, "This application encountered exceptional errors.");
}

// What logic asks through the installed services is what the windows' own APIs show: the box on
// the window logic named by its handle (the main window for none), a job's progress in the
// status bar's second field, a device's under its name. Once the main window is gone, requests
// are only logged.
TEST_F(FeedbackTest, LogicReachesTheUserThroughTheMainWindowsServices) {
    Start();
    // The services object is used again after its installing scope has closed and the main window
    // is gone, which the last step of this test relies on.
    auto services = main->GetUserServicesForm();
    {
        // Until the closing brace, GetUserServices returns the main window's services.
        ScopedUserServices installed(services);
        // other is a frame owned by main, used as a handle to show that a given handle picks the
        // parent. It is destroyed before the services are uninstalled.
        auto* other = new wxFrame(main, wxID_ANY, "other");
        GetUserServices()->ReportError(ToRef(other), WordRef("text_too_long", {"720"}));
        // Each answer is queued before its call, because the scripted dialogs reply at once
        // instead of waiting for a click.
        dialogs.Yes();
        EXPECT_EQ(GetUserServices()->Confirm(nullptr, WordRef("clear_error_confirm")), std::optional<bool>(true));
        dialogs.Text("typed");
        EXPECT_EQ(GetUserServices()->AskText(ToRef(other), "warning_title", "internal_error", ""),
                  std::optional<std::string>("typed"));
        // A null handle falls back to the main window (r[1]), while a window handle picks that
        // window (r[0] and r[2]).
        auto r = dialogs.Requests();
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].kind, Kind::Error);
        EXPECT_EQ(r[0].message, "Text is too long (Max 720).");
        EXPECT_EQ(r[0].parent, other);
        EXPECT_EQ(r[1].kind, Kind::Confirm);
        EXPECT_EQ(r[1].parent, main);
        EXPECT_EQ(r[2].kind, Kind::Consult);
        EXPECT_EQ(r[2].parent, other);

        auto job = GetUserServices()->BeginProgress("upload");
        job->Show("1.5 seconds");
        EXPECT_EQ(main->GetStatusBar()->GetStatusText(1).utf8_string(), "1.5 seconds");
        job->AddChild("10.0.0.7")->Show("40%");
        EXPECT_EQ(main->GetStatusBar()->GetStatusText(1).utf8_string(), "10.0.0.7: 40%");
        other->Destroy();
    }
    // main is set to nullptr once the destroy has been pumped, so TearDown does not destroy it a
    // second time.
    main->Destroy();
    Pump();
    main = nullptr;
    glx::test::LogCapture log;
    // With no main window, the request opens no dialog (the count stays at 3) and leaves only a
    // log line.
    services->ReportError(nullptr, WordRef("save_fail"));
    EXPECT_EQ(dialogs.Requests().size(), 3u);
    EXPECT_NE(log.Text().find("No main window to show the error."), std::string::npos);
}

TEST_F(FeedbackTest, WorkersWaitForTheAnswerAndSafeRunReportsExceptions) {
    Start();
    auto confirm = board.GetApi(API_DO_CONFIRM);
    auto consult = board.GetApi(API_DO_CONSULT);
    dialogs.Yes();
    // confirm runs on a worker thread and waits for the answer. The test meanwhile pumps events on
    // the GUI thread until the worker's call has returned.
    auto answer = std::async(std::launch::async, [&] { return confirm(nullptr, WordRef("clear_error_confirm")); });
    ASSERT_TRUE(PumpUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), std::optional<bool>(true));
    auto r = dialogs.Requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].message, "Are you sure to clear the message history?");
    EXPECT_EQ(r[0].title, "Confirm");

    dialogs.Text("typed");
    // Called on the GUI thread, consult returns the scripted text directly.
    EXPECT_EQ(consult(nullptr, "warning_title", "internal_error", "x"), std::optional<std::string>("typed"));

    // A callable that throws makes SAFE_RUN return false instead of propagating the exception. The
    // exception becomes the exceptional-error box, which is the last recorded request.
    EXPECT_FALSE(board.GetApi(API_SAFE_RUN)([] { throw std::runtime_error("boom"); }));
    r = dialogs.Requests();
    EXPECT_EQ(r.back().message, "This application encountered exceptional errors.");
}

TEST_F(FeedbackTest, FailuresFromTwoWorkersAppearAsTwoStampedBlocksAndShowTheWindow) {
    ContainerOptions opt;
    opt.content = {{MakePanelCreator<ErrorCollectPanel>(), CHIP_ID_ERROR_COLLECT_PANEL}};
    opt.showEvents = {WindowEvent(EVT_ERROR_MSG_READY)};
    opt.hideEvents = {WindowEvent(EVT_ERROR_VIEW_DONE)};
    opt.notifyPanelOpen = true;
    // The container is owned by main, so TearDown's destroy of main also removes it. It has to be
    // plugged before Start so that it receives the show and hide events.
    auto* window = new winContainer(main, "Error Details", {-6, -1}, CHIP_ID_ERROR_COLLECT_WINDOW, std::move(opt));
    ASSERT_FALSE(board.PlugInChip(window));
    Start();
    auto* panel = dynamic_cast<ErrorCollectPanel*>(window->GetSubChipList().at(0));
    ASSERT_TRUE(panel);
    wording.SwitchLanguage(WordingConst::LANG_ENGLISH);  // relabels the window from its wording items
    EXPECT_EQ(window->GetTitle().utf8_string(), "Error Details");

    // Two workers report at the same time, one with an argument for its text and one without. The
    // third report uses an id with no text and is sent from the GUI thread.
    std::thread a([&] {
        driver.Send(EVT_ERROR_HAPPENED, std::string("ferror_install_not_compatible"),
                    std::vector<std::string>{"10.0.0.1"});
    });
    std::thread b([&] {
        driver.Send(EVT_ERROR_HAPPENED, std::string("ferror_communication_failed"), std::vector<std::string>{});
    });
    a.join();
    b.join();
    driver.Send(EVT_ERROR_HAPPENED, std::string("ferror_nobody_knows"), std::vector<std::string>{});
    EXPECT_EQ(panel->GetHistory(), "");  // nothing reaches the window off the GUI thread
    // The queued reports are delivered to the panel only during this pump.
    Pump();

    const std::string history = panel->GetHistory();
    const std::string incompatible =
        "Problem: The target machine \"10.0.0.1\" is not compatible with the application.\n"
        "Possible Cause: Incorrect target machine selected.\n\n";
    const std::string communication =
        "Problem: Communication with the machine failed.\nPossible Cause: The target machine or the network is not "
        "working.\nSuggestion: Please check the target machine and the network are working.\n\n";
    EXPECT_NE(history.find(incompatible), std::string::npos);
    EXPECT_NE(history.find(communication), std::string::npos);
    // Every block is preceded by a stamp line of fixed width, so the stamp's length equals that of
    // the 00:00:00 template whatever the time. Two stamps plus the two texts make up the whole
    // history, which shows the unknown id added nothing.
    EXPECT_EQ(history.size(),
              incompatible.size() + communication.size() + 2 * std::string("\n******** 00:00:00 ********\n").size());
    size_t stamps = 0;
    // Each search restarts one past the previous hit. A count of 2 means one stamp for each
    // accepted report.
    for (size_t p = history.find(" ********\n"); p != std::string::npos; p = history.find(" ********\n", p + 1))
        ++stamps;
    EXPECT_EQ(stamps, 2u);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetState(), winContainer::State::ShownModeless);

    // Clear asks first; "No" keeps the history.
    dialogs.No();
    // The same event object serves every button. ProcessEvent delivers it synchronously, so each
    // effect can be checked right after the click.
    wxCommandEvent click(wxEVT_BUTTON);
    panel->GetElem<wxButton>("btn_clear")->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(panel->GetHistory(), history);
    dialogs.Yes();
    panel->GetElem<wxButton>("btn_clear")->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(panel->GetHistory(), "");
    panel->GetElem<wxButton>("btn_exit")->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(window->IsShown());
}

TEST_F(FeedbackTest, DeviceWithAnotherCertificateEndsInTheErrorHistory) {
    ContainerOptions opt;
    opt.content = {{MakePanelCreator<ErrorCollectPanel>(), CHIP_ID_ERROR_COLLECT_PANEL}};
    opt.showEvents = {WindowEvent(EVT_ERROR_MSG_READY)};
    auto* window = new winContainer(main, "Error Details", {-6, -1}, CHIP_ID_ERROR_COLLECT_WINDOW, std::move(opt));
    ASSERT_FALSE(board.PlugInChip(window));
    Start();  // the main window takes the pin-mismatch reports from here on
    auto* panel = dynamic_cast<ErrorCollectPanel*>(window->GetSubChipList().at(0));

    test::TempDir dir;
    // The pin store is installed in UtilNetwork for every request. It is reset to nullptr before
    // the assertions below, so later tests do not inherit it.
    auto pins = std::make_shared<CertPinStore>(dir / "certs.json");
    UtilNetwork::SetPinStore(pins);
    test::SelfSignedCert cert;
    test::TestServer device(cert);
    device.Server().Get("/x",
                        [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    const int port = device.Start();
    ASSERT_GT(port, 0);
    const std::string hostPort = "127.0.0.1:" + std::to_string(port);
    // Before any request is made, this host and port get a recorded fingerprint that differs from
    // the test certificate, so the first connection meets a mismatch.
    pins->CheckOrPin(hostPort, std::string(64, '0'));  // pinned earlier to another certificate

    auto call = std::async(std::launch::async, [&] {
        return UtilNetwork::HTTPGet("https://" + hostPort + "/x", std::nullopt, false, 5000);
    });
    // HTTPGet runs on a worker while the GUI thread pumps events until it returns.
    ASSERT_TRUE(PumpUntil([&] { return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(call.get().second->kind, HttpError::Kind::PinMismatch);
    // The mismatch report reaches the error history only after this pump.
    Pump();
    UtilNetwork::SetPinStore(nullptr);
    EXPECT_NE(panel->GetHistory().find("Problem: The certificate of the machine \"" + hostPort + "\" has changed.\n"),
              std::string::npos);
    // Zero hits show that the route's handler never ran: the mismatch stopped the request first.
    EXPECT_EQ(device.Hits(), 0u);
    EXPECT_TRUE(window->IsShown());
}

TEST_F(FeedbackTest, DamagedPinFileEndsInTheErrorHistory) {
    ContainerOptions opt;
    opt.content = {{MakePanelCreator<ErrorCollectPanel>(), CHIP_ID_ERROR_COLLECT_PANEL}};
    opt.showEvents = {WindowEvent(EVT_ERROR_MSG_READY)};
    auto* window = new winContainer(main, "Error Details", {-6, -1}, CHIP_ID_ERROR_COLLECT_WINDOW, std::move(opt));
    ASSERT_FALSE(board.PlugInChip(window));
    Start();
    auto* panel = dynamic_cast<ErrorCollectPanel*>(window->GetSubChipList().at(0));

    test::TempDir dir;
    {
        std::ofstream out(dir / "certs.json", std::ios::binary);
        // The trailing comma before the closing brace makes the file invalid JSON, so the store
        // cannot read it.
        out << "{\"127.0.0.1:443\": \"" << std::string(64, '0') << "\",}";
    }
    UtilNetwork::SetPinStore(std::make_shared<CertPinStore>(dir / "certs.json"));
    auto call = std::async(std::launch::async,
                           [] { return UtilNetwork::HTTPGet("https://127.0.0.1:1/x", std::nullopt, false, 5000); });
    ASSERT_TRUE(PumpUntil([&] { return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // The call reports the unreadable store, not the outcome of connecting to port 1.
    EXPECT_EQ(call.get().second->kind, HttpError::Kind::PinStoreDamaged);
    Pump();
    UtilNetwork::SetPinStore(nullptr);
    EXPECT_NE(panel->GetHistory().find("Problem: The list of known machine certificates cannot be read.\n"),
              std::string::npos);
    EXPECT_TRUE(window->IsShown());
}

namespace {

// The action result window with the main-window services faked.
class ActionResultTest : public ::testing::Test {
protected:
    // The window is owned by a plain frame, and the fake services stand in for the main window's
    // side. After the boot event, API_REPORT_RESULT is fetched into report.
    void SetUp() override {
        window = new winActionResult(main, "Action Result", CHIP_ID_ACTION_RESULT_WINDOW);
        ASSERT_FALSE(board.PlugInChip(&driver));
        ASSERT_FALSE(board.PlugInChip(&services));
        ASSERT_FALSE(board.PlugInChip(&wording));
        ASSERT_FALSE(board.PlugInChip(window));
        ASSERT_FALSE(board.Start());
        driver.Send(EVT_BOOT_DONE);
        report = board.GetApi(API_REPORT_RESULT);
    }
    void TearDown() override {
        // Destroying main also takes the result window, which is its child.
        main->Destroy();
        Pump();
    }
    // The window's message text, to which export results are appended.
    std::string Text() const { return window->GetMessageText(); }

    wxFrame* main = new wxFrame(nullptr, wxID_ANY, "main");
    winActionResult* window = nullptr;
    Board board;
    BootDriver driver;
    FakeMainServices services;
    WordingManager wording{CHIP_ID_WORDING_MANAGER};
    ScriptedDialogs dialogs;
    // As the tests use it, report takes the message, then an action whose "upload" yields the
    // default name "Upload_result.txt" and whose absence hides the export button. It then takes
    // the window title and the data written on export.
    std::function<void(const std::string&, const std::optional<std::string>&, const std::optional<std::string>&,
                       const std::optional<std::string>&, bool)>
        report;
    test::TempDir dir;
};

}  // namespace

// The first report shows the window, registers it as modeless with the services and records the
// language lock "<window id>:off".
TEST_F(ActionResultTest, ExportAppendsTxtAndAsksBeforeReplacingAFileTheDialogNeverSaw) {
    report("2 devices done", std::string("upload"), std::nullopt, std::string("a,OK\r\nb,NG"), false);
    ASSERT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetTitle().utf8_string(), "Action Result");
    EXPECT_TRUE(window->GetExportButton()->IsShown());
    EXPECT_EQ(services.modeless, std::vector<std::string>{CHIP_ID_ACTION_RESULT_WINDOW});
    EXPECT_EQ(services.langLocks.back(), std::string(CHIP_ID_ACTION_RESULT_WINDOW) + ":off");

    // A name without ".txt" is written with it.
    dialogs.Text(dir / "devices");
    // The dialog returns a path without the extension. Both the written file and the message carry
    // ".txt", and the button is disabled after the save.
    window->ExportByButton();
    EXPECT_EQ(test::ReadAll(dir / "devices.txt"), "a,OK\r\nb,NG");
    EXPECT_EQ(Text(), "2 devices done\r\n\r\nData saved to \"devices.txt\".");
    EXPECT_FALSE(window->GetExportButton()->IsEnabled());
    auto r = dialogs.Requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].kind, Kind::SaveFile);
    EXPECT_EQ(r[0].defaultName, "Upload_result.txt");
    EXPECT_EQ(r[0].filter, "TXT (*.txt)|*.txt");

    // The same name again: "devices.txt" exists now, so replacing it is asked; No ends like Cancel.
    test::WriteAll(dir / "devices.txt", "keep");
    // The dialog was given "devices" with no extension, so it could not have seen devices.txt. The
    // window therefore asks through the services itself, passing the full path as the wording
    // argument.
    services.confirmAnswer = false;
    dialogs.Text(dir / "devices");
    window->ExportByButton();
    ASSERT_EQ(services.confirms.size(), 1u);
    EXPECT_EQ(services.confirms[0], WordRef("overwrite_confirm", {dir / "devices.txt"}));
    EXPECT_EQ(test::ReadAll(dir / "devices.txt"), "keep");
    // Refusing leaves the file untouched, sets the status "user_cancel_save" and leaves the export
    // button enabled.
    EXPECT_EQ(services.statuses.back(), "user_cancel_save");
    EXPECT_TRUE(window->GetExportButton()->IsEnabled());

    // Yes replaces it.
    services.confirmAnswer = true;
    dialogs.Text(dir / "devices");
    // The same name with confirm answered yes overwrites "keep" with the data.
    window->ExportByButton();
    EXPECT_EQ(test::ReadAll(dir / "devices.txt"), "a,OK\r\nb,NG");

    // OK hides the window and gives the language menu back.
    wxCommandEvent click(wxEVT_BUTTON);
    window->GetOkButton()->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(services.langLocks.back(), std::string(CHIP_ID_ACTION_RESULT_WINDOW) + ":on");
}

TEST_F(ActionResultTest, ControlsComeWithTheFirstReportInTheLanguageChosenBefore) {
    // No export button exists before any report. A language switch does not create one either, and
    // SwitchLanguage returns false when it succeeds.
    EXPECT_EQ(window->GetExportButton(), nullptr);
    ASSERT_FALSE(wording.SwitchLanguage(WordingConst::LANG_GERMAN));
    EXPECT_EQ(window->GetExportButton(), nullptr);

    report("2 devices done", std::string("upload"), std::nullopt, std::string("a,OK"), false);
    ASSERT_NE(window->GetExportButton(), nullptr);
    // The button made at the first report takes the German label straight away.
    EXPECT_EQ(window->GetExportButton()->GetLabel().utf8_string(), "Ergebnis exportieren");
    EXPECT_EQ(Text(), "2 devices done");
}

TEST_F(ActionResultTest, SilentExportTakesTheNextFreeNumberAndWorkersGetNoExportButton) {
    // With Upload_result.txt and Upload_result(3).txt present, the silent export writes
    // Upload_result(4).txt. The number goes above the highest one taken, not into the free (1) or
    // (2).
    test::WriteAll(dir / "Upload_result.txt", "old");
    test::WriteAll(dir / "Upload_result(3).txt", "old 3");
    report("done", std::string("upload"), std::string("Upload"), std::string("line"), false);
    window->SilentExport(dir.path().string());
    EXPECT_EQ(test::ReadAll(dir / "Upload_result(4).txt"), "line");
    EXPECT_EQ(Text(), "done\r\n\r\nData saved to \"Upload_result(4).txt\".");
    // The title comes from the report's third argument.
    EXPECT_EQ(window->GetTitle().utf8_string(), "Upload");

    // Actions without a result file, and any report from a worker, show the text only.
    report("loaded", std::nullopt, std::string("Load Result"), std::string("x"), false);
    EXPECT_FALSE(window->GetExportButton()->IsShown());
    // The worker's report changes nothing until the GUI thread pumps. Its text then replaces the
    // previous one and, although it names "install", the export button stays hidden.
    std::thread([&] { report("from a worker", std::string("install"), std::nullopt, std::string("x"), false); }).join();
    EXPECT_EQ(Text(), "loaded");
    Pump();
    EXPECT_EQ(Text(), "from a worker");
    EXPECT_FALSE(window->GetExportButton()->IsShown());
}
