// The main window: sub-window switching, minimize and restore, input for workers, the
// decryption key, the status bar, the first-start record, closing, and the dealer-config
// export.
#include "MainWindowFixture.h"

#include <wx/panel.h>

#include "ScreenManagerNames.h"

using namespace glx;
using glx::test::FakeCommonMenu;
using glx::test::LogCapture;
using glx::test::MainWindowTest;
using glx::test::Pump;
using glx::test::PumpUntil;
using glx::test::RaiseRecorder;
using glx::test::ScriptedDialogs;
using glx::test::TempDir;
using glx::test::ThisPcRecord;
using Kind = glx::DialogRequest::Kind;
namespace G = glx::MainGuider;

// ---------------------------------------------------------------- windows

TEST_F(MainWindowTest, OpeningASubWindowHidesThePreviousOneButFloatWindowsStayAside) {
    // Open-window APIs built from their names for windows that have no predefined API constant.
    const OpenWindowApi openSmtp{"api_open_window_smtp"}, openSmtpPassword{"api_open_window_smtp_password"};
    Make("CE", true, {API_OPEN_WINDOW_APP_LIST.name(), API_OPEN_WINDOW_DOWNLOAD.name()});
    winContainer* appList = AddWindow(CHIP_ID_APP_LIST_WINDOW, API_OPEN_WINDOW_APP_LIST);
    winContainer* download = AddWindow("chip_download_window", API_OPEN_WINDOW_DOWNLOAD);
    winContainer* smtp = AddWindow("chip_smtp_window", openSmtp);
    winContainer* password = AddWindow("chip_smtp_password_window", openSmtpPassword);
    Start();
    // Calls the window's open API with the modal flag and empty arguments.
    auto open = [&](const OpenWindowApi& api, bool modal) { board.GetApi(api)(modal, OpenArgs{}); };

    open(API_OPEN_WINDOW_APP_LIST, false);
    board.GetApi(API_SET_SHOW_LIST)({CHIP_ID_APP_LIST_WINDOW});  // as its focus would
    EXPECT_FALSE(main->GetChangeLanguageItem()->IsEnabled());

    // Opening a modal window hides the previous sub-window, clears the show list and enables the
    // change-language item again.
    open(API_OPEN_WINDOW_DOWNLOAD, true);
    EXPECT_FALSE(appList->IsShown());
    EXPECT_TRUE(main->GetShowList().empty());
    EXPECT_TRUE(main->GetChangeLanguageItem()->IsEnabled());
    EXPECT_EQ(main->GetCurrentSubWindow(), download);

    open(openSmtp, true);
    EXPECT_FALSE(download->IsShown());
    // The hidden window also stops being modal.
    EXPECT_FALSE(download->IsMadeModal());
    // The SMTP password window floats: SMTP stays shown and remains the current sub-window.
    open(openSmtpPassword, true);
    EXPECT_TRUE(smtp->IsShown());
    EXPECT_EQ(main->GetCurrentSubWindow(), smtp);

    password->HideByEvent();  // a float window closing changes nothing
    EXPECT_EQ(main->GetCurrentSubWindow(), smtp);
    // With the last sub-window closed, no window is current.
    smtp->HideByEvent();
    EXPECT_EQ(main->GetCurrentSubWindow(), nullptr);
}

// Stands in for the designer panel and counts the times it is given the keyboard.
class FocusRecorder : public wxPanel {
public:
    explicit FocusRecorder(wxWindow* parent) : wxPanel(parent) {}
    // Counts each call, then still passes the focus on to the real panel.
    void SetFocus() override {
        ++focused;
        wxPanel::SetFocus();
    }
    int focused = 0;
};

TEST_F(MainWindowTest, TheDesignerTakesTheKeyboardBackWhenASubWindowOrAGuideDialogCloses) {
    const OpenWindowApi openSmtpPassword{"api_open_window_smtp_password"};
    Make("CE", true, {API_OPEN_WINDOW_DOWNLOAD.name()});
    winContainer* download = AddWindow("chip_download_window", API_OPEN_WINDOW_DOWNLOAD);
    winContainer* password = AddWindow("chip_smtp_password_window", openSmtpPassword);
    Start();
    auto* designer = new FocusRecorder(main);
    // Hands the designer to the main window as the window that receives the keyboard back.
    driver.Send(EVT_SCREEN_WINDOW_READY, ToRef(designer));
    MainGuiderPanel* open = main->GetGuiderPanel(G::GROUP_OPEN);
    MainGuiderPanel* save = main->GetGuiderPanel(G::GROUP_SAVE);
    driver.valid = {"Wallpaper and Layout"};
    // Loading a layout enables the save-to-PC item that the last step clicks.
    driver.Send(EVT_CONFIG_DATA_READY);

    // A guide item that opens a window leaves the keyboard to that window until it closes.
    open->ClickAt(*open->ItemMiddle(G::MENU_ID_DOWNLOAD));
    EXPECT_TRUE(download->IsShown());
    EXPECT_EQ(designer->focused, 0);
    download->HideByEvent();
    // Closing the opened window returns the keyboard to the designer exactly once.
    EXPECT_EQ(designer->focused, 1);

    // A float window opens above another window and gives the keyboard back to it, not here.
    board.GetApi(openSmtpPassword)(true, OpenArgs{});
    password->HideByEvent();
    EXPECT_EQ(designer->focused, 1);

    // A guide item whose dialogs have closed when it returns (here: the save's error message).
    driver.saveLocalResult = WordRef("save_fail");
    save->ClickAt(*save->ItemMiddle(G::MENU_ID_SAVE_LOCAL));
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    // The save's error dialog closes before the click returns, so the designer is focused a second
    // time.
    EXPECT_EQ(designer->focused, 2);
}

TEST_F(MainWindowTest, MinimizeHidesTheShowListAndRestoreRaisesItInFocusOrder) {
    Make();
    Start();
    std::vector<std::string> raises;
    auto* a = new RaiseRecorder(main, "a", &raises);
    auto* b = new RaiseRecorder(main, "b", &raises);
    // Registers each modeless window under its chip id so that the show list can name it.
    driver.Send(EVT_MODELESS_WINDOW_CREATED, std::string("chip_a"), ToRef(a));
    driver.Send(EVT_MODELESS_WINDOW_CREATED, std::string("chip_b"), ToRef(b));
    a->Show();
    b->Show();
    board.GetApi(API_SET_SHOW_LIST)({"chip_b", "chip_a"});  // a got the focus last

    // An iconize event with true means minimized. It is processed synchronously, so its effects
    // are visible at once.
    wxIconizeEvent down(main->GetId(), true);
    main->GetEventHandler()->ProcessEvent(down);
    EXPECT_FALSE(a->IsShown());
    EXPECT_FALSE(b->IsShown());
    EXPECT_EQ(driver.log.back(), "minimized:1");

    raises.clear();
    wxIconizeEvent up(main->GetId(), false);
    main->GetEventHandler()->ProcessEvent(up);
    EXPECT_TRUE(a->IsShown());
    EXPECT_TRUE(b->IsShown());
    // The show list is raised in its stored order, b first, so a, which had the focus last, ends
    // on top.
    EXPECT_EQ(raises, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(driver.log.back(), "minimized:0");
}

TEST_F(MainWindowTest, ClosingIsRefusedWhileAModalWindowIsOpen) {
    Make("CE", true, {API_OPEN_WINDOW_DOWNLOAD.name()});
    winContainer* download = AddWindow("chip_download_window", API_OPEN_WINDOW_DOWNLOAD);
    Start();
    main->Show();
    download->OpenWindow(true, OpenArgs{});
    EXPECT_TRUE(main->HasModalWindowOpen());
    main->Close();
    // Pumping runs any deferred close handling, and the window survives because a modal window is
    // still open.
    Pump();
    EXPECT_TRUE(alive);
    EXPECT_FALSE(main->IsClosing());
    EXPECT_EQ(driver.closings, 0);

    download->HideByEvent();
    Menu(MainMenuId::CLOSE);
    EXPECT_EQ(driver.closings, 1);
    // The closing is counted at once, but the window is only destroyed once events are pumped.
    Pump();
    EXPECT_FALSE(alive);
}

// ---------------------------------------------------------------- workers

TEST_F(MainWindowTest, AsyncInputWaitsForTheGuiThreadAndIsReleasedAtClosing) {
    Make();
    Start();
    auto ask = board.GetApi(API_ASYNC_INPUT);
    dialogs.Text("typed");
    // The worker asks from another thread, and PumpUntil runs the GUI loop until its future is
    // ready, so the scripted dialog is answered on the GUI thread.
    auto answer = std::async(std::launch::async, [&] { return ask("Message", "initial", true, "Title", nullptr); });
    ASSERT_TRUE(PumpUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), std::optional<std::string>("typed"));
    auto r = dialogs.Requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].kind, Kind::Consult);
    EXPECT_EQ(r[0].message, "Message");
    EXPECT_EQ(r[0].title, "Title");
    EXPECT_EQ(r[0].initial, "initial");
    EXPECT_TRUE(r[0].password);
    EXPECT_EQ(r[0].parent, main);

    // A question still waiting when the window closes is answered null, and none
    // is shown.
    LogCapture log;
    auto pending = std::async(std::launch::async, [&] { return ask("Late", "", false, "Title", nullptr); });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits, for at most ten seconds, until the worker logs that it is waiting, so the question is
    // still pending when the window closes.
    while (!log.Has("Waiting for result from async input.") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    main->Close();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(pending.get(), std::nullopt);
    Pump();
    // The request count is still one from the first question.
    EXPECT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(driver.closings, 1);
}

TEST_F(MainWindowTest, DecryptionKeyIsAskedMaskedOnEitherThreadAndNeverLogged) {
    Make();
    Start();
    LogCapture log;
    auto consult = board.GetApi(API_CONSULT_DECRYPT_KEY);
    const std::string key = "Sekr3t-Key-4711";

    dialogs.Text(key);
    // Called on the GUI thread it asks directly, while the worker's call below needs the loop
    // pumped to be answered.
    DecryptKeyResult onGui = consult();
    dialogs.Text(key);
    auto onWorker = std::async(std::launch::async, [&] { return consult(); });
    ASSERT_TRUE(PumpUntil([&] { return onWorker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    DecryptKeyResult fromWorker = onWorker.get();
    for (const DecryptKeyResult& r : {onGui, fromWorker}) {
        EXPECT_EQ(r.first, std::optional<std::string>(key));
        EXPECT_EQ(r.second, std::nullopt);
    }
    auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const DialogRequest& r : requests) {
        EXPECT_TRUE(r.password);
        EXPECT_EQ(r.title, "Decryption");
        EXPECT_EQ(r.message, "Data is encrypted. Please enter the key to decrypt.");
        EXPECT_EQ(r.parent, main);
    }

    // A cancelled dialog and an empty key both give no key and the same error.
    for (bool cancel : {true, false}) {
        if (cancel)
            dialogs.Cancel();
        else
            dialogs.Text("");
        DecryptKeyResult none = consult();
        EXPECT_EQ(none.first, std::nullopt);
        EXPECT_EQ(none.second, ErrorInfo(WordRef::Text("No decryption key found.")));
    }
    EXPECT_TRUE(log.Has("Requesting encryption key in \"GUI\" thread."));
    EXPECT_TRUE(log.Has("Requesting encryption key in \"sub\" thread."));
    // The typed key must appear in no log line.
    EXPECT_FALSE(log.Has(key));
}

TEST_F(MainWindowTest, StatusFieldsFillFromAnyThreadAndAFieldOutOfRangeIsAnError) {
    Make();
    Start();
    LogCapture log;
    board.GetApi(API_REPORT_STATUS_N)("first", 1);
    board.GetApi(API_REPORT_ITEM_INFO)("item");
    std::thread([&] { board.GetApi(API_REPORT_MOUSE_POS)("10, 20"); }).join();
    EXPECT_EQ(Status(3), "");  // passed to the GUI thread
    Pump();
    EXPECT_EQ(Status(1), "first");
    EXPECT_EQ(Status(2), "item");
    EXPECT_EQ(Status(3), "10, 20");

    // Fields 1 to 3 exist; asking for field 4 raises an error dialog and logs the same text.
    board.GetApi(API_REPORT_STATUS_N)("nowhere", 4);
    auto r = dialogs.Requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].kind, Kind::Error);
    EXPECT_EQ(r[0].message, "Status bar has no.4 field!");
    EXPECT_TRUE(log.Has("Status bar has no.4 field!"));
}

// ---------------------------------------------------------------- first start

TEST_F(MainWindowTest, MatchingAgreementRecordShowsTheMainWindowAtOnce) {
    Make();
    // The stored record matches this PC, so the seller is taken from memory and logged.
    Start({{"agreement_data", ThisPcRecord()}, {"seller", "Indirect"}, {"pc_id", "123456"}});
    EXPECT_TRUE(driver.Logged("seller:Indirect"));
    Everything();
    driver.Send(EVT_START_WORKING);
    EXPECT_TRUE(main->IsShown());
    EXPECT_FALSE(driver.Logged("agreement_ready"));
    // The stored pc_id is reused as the dealer client info.
    EXPECT_EQ(board.GetApi(API_GET_DEALER_CLIENT_INFO)(), "123456");
}

TEST_F(MainWindowTest, RecordFromAnotherPcResetsFoldersAndMakesANewPcId) {
    // A 32-character record of zeros that does not match this PC.
    const nlohmann::json section = {
        {"agreement_data", std::string(32, '0')},      {"seller", "Indirect"},          {"pc_id", "123456"},
        {"save_dealer_cfg_folder", "/somewhere/else"}, {"latest_open_folder", "/apps"}, {"language", "French"}};
    // Writes the same section into the memory file, so that what Memory() reads afterwards shows
    // which keys the start reset.
    glx::test::WriteAll(
        dir / "mem.json",
        nlohmann::json{{"memory_version", SOFTWARE_MEM_VERSION}, {CHIP_ID_MAIN_WINDOW, section}}.dump());
    Make();
    Start(section);
    Everything();
    driver.Send(EVT_START_WORKING);
    EXPECT_FALSE(main->IsShown());
    EXPECT_TRUE(driver.Logged("agreement_ready"));
    nlohmann::json mem = Memory();
    // Both folders fall back to ".", the language is kept, the record is cleared and a new
    // six-character pc id is made.
    EXPECT_EQ(mem["save_dealer_cfg_folder"], ".");
    EXPECT_EQ(mem["latest_open_folder"], ".");
    EXPECT_EQ(mem["language"], "French");
    EXPECT_TRUE(mem["agreement_data"].is_null());  // quitting now asks again next time
    std::string pcId = mem["pc_id"];
    EXPECT_NE(pcId, "123456");
    EXPECT_EQ(pcId.size(), 6u);

    // Finishing the seller step shows the window and stores this PC's record, the chosen seller
    // and the id made earlier.
    driver.Send(EVT_SELLER_DONE, std::string("Direct"));
    EXPECT_TRUE(main->IsShown());
    mem = Memory();
    EXPECT_EQ(mem["agreement_data"], ThisPcRecord());
    EXPECT_EQ(mem["seller"], "Direct");
    EXPECT_EQ(mem["pc_id"], pcId);
}

TEST_F(MainWindowTest, PcIdCreatedThisRunIsKeptAndCancellingTheAgreementCloses) {
    Make();
    winContainer* agreement = AddWindow(CHIP_ID_AGREEMENT_WINDOW);
    Start({{"agreement_data", std::string(32, 'F')}});
    Everything();
    const std::string created = main->GetPcId();
    driver.Send(EVT_START_WORKING);
    // The id created while starting survives EVT_START_WORKING unchanged.
    EXPECT_EQ(main->GetPcId(), created);
    EXPECT_TRUE(driver.Logged("agreement_ready"));

    // The agreement window may still be modal when its Cancel arrives.
    agreement->ShowByEvent(ShowWindowArgs{});
    driver.Send(EVT_AGREEMENT_CANCEL);
    EXPECT_EQ(driver.closings, 1);
    Pump();
    EXPECT_FALSE(alive);
}

// ---------------------------------------------------------------- dealer-app
// configuration

TEST_F(MainWindowTest, DealerConfigIsSavedAsItsDocumentUnderTheChosenName) {
    Make();
    Start();
    driver.config["dealer_info"] = {{"name", "Shop"}, {"address", "Stra\u00dfe 1"}};
    driver.config["meter_post"] = {{"x", 1}};
    auto save = board.GetApi(API_SAVE_DEALER_CONFIG);

    // Default names and the dialog's start; Cancel saves nothing.
    for (auto [setting, name] :
         {std::pair{"MeterPost", "MeterPost.json"}, std::pair{"DealerInfo", "ContactInformation.json"},
          std::pair{"Bulletin", "Bulletin.json"}}) {
        dialogs.Cancel();
        EXPECT_EQ(save(setting, nullptr), std::nullopt);
        DialogRequest r = dialogs.Requests().back();
        EXPECT_EQ(r.kind, Kind::SaveFile);
        EXPECT_EQ(r.defaultName, name);
        EXPECT_EQ(r.title, "Please select a file to save.");
        EXPECT_EQ(r.filter, "json file (*.json)|*.json");
        EXPECT_TRUE(r.overwritePrompt);
    }
    EXPECT_EQ(Status(1), "Cancelled by user: save configuration");

    const std::string file = dir / "contact.json";
    dialogs.Text(file);
    EXPECT_EQ(save("DealerInfo", nullptr), std::nullopt);
    EXPECT_EQ(glx::test::ReadAll(file),
              "{\n    \"dealerInfo\": {\n        \"address\": \"Stra\\u00dfe "
              "1\",\n        \"name\": \"Shop\"\n    }\n}");
    EXPECT_EQ(Status(1), "Configuration data saved into file \"contact.json\".");
    // A successful save remembers the chosen folder as the start of the next save dialog.
    EXPECT_EQ(main->GetDealerCfgFolder(), dir.path().string());

    dialogs.Text(dir / "no_such_folder/x.json");
    // A path in a missing folder fails, the dialog starts in the remembered folder, and the status
    // names only the file.
    EXPECT_EQ(save("MeterPost", nullptr), ErrorInfo(WordRef("save_dealer_data_fail")));
    EXPECT_EQ(dialogs.Requests().back().folder, dir.path().string());
    EXPECT_EQ(Status(1), "Failed in saving data to file \"x.json\".");

    dialogs.Text(dir / "b.json");
    EXPECT_EQ(save("Bulletin", nullptr),
              ErrorInfo(WordRef("internal_error")));  // nothing loaded yet
    EXPECT_EQ(save("Nonsense", nullptr), ErrorInfo(WordRef("internal_error")));
}
