// The main window on a board with the real wording manager, fake common menu
// commands and a fake configuration set: guider enabling, menus per language
// and edition, the language and mode menus, sub-window switching, minimize and
// restore, input for workers, the decryption key, the status bar, the
// first-start record, closing, and the dealer-config export.
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "ModelNames.h"
#include "LogCapture.h"
#include "Platform.h"
#include "ShellTestSupport.h"
#include "TestFiles.h"
#include "UtilJson.h"
#include "WordingManager.h"
#include "winContainer_ui.h"
#include "winMain_ui.h"

using namespace glx;
using glx::test::FakeCommonMenu;
using glx::test::LogCapture;
using glx::test::Pump;
using glx::test::PumpUntil;
using glx::test::ScriptedDialogs;
using glx::test::TempDir;
using Kind = glx::DialogRequest::Kind;
namespace G = glx::MainGuider;

namespace {

// Stands in for the application chip and the configuration manager, and records
// what the main window announces.
class Driver : public mixinChip {
public:
    Driver() : mixinChip("chip_app") {}
    bool DefineInterface(ChipInterface& itf) override {
        itf.Provide(API_ON_APP_CLOSING, std::function<void()>([this] { ++closings; }));
        itf.Provide(API_IS_CONFIG_VALID, std::function<bool(const std::string&)>(
                                             [this](const std::string& item) { return valid.count(item) > 0; }));
        itf.Provide(API_GET_CONFIG_DATA,
                    std::function<nlohmann::json(const std::string&)>([this](const std::string& name) {
                        auto it = config.find(name);
                        return it == config.end() ? nlohmann::json(nullptr) : it->second;
                    }));
        itf.Provide(API_SAVE_CONFIG_LOCAL, std::function<ErrorInfo()>([this] { return saveLocalResult; }));
        itf.FiresEvents();
        itf.Handle(EVT_AGREEMENT_READY, "R1", std::function<void()>([this] { log.push_back("agreement_ready"); }));
        itf.Handle(
            EVT_SWITCH_EXTENDED_FEATURES, "R2",
            std::function<void(const std::string&)>([this](const std::string& m) { log.push_back("mode:" + m); }));
        itf.Handle(EVT_SYSTEM_LANG_SELECTED, "R3",
                   std::function<void(bool)>([this](bool s) { log.push_back(s ? "system_lang:1" : "system_lang:0"); }));
        itf.Handle(EVT_MAIN_MINIMIZED, "R4",
                   std::function<void(bool)>([this](bool m) { log.push_back(m ? "minimized:1" : "minimized:0"); }));
        itf.Handle(EVT_SELLER_RESUMED, "R5", std::function<void(const std::string&)>([this](const std::string& s) {
                       log.push_back("seller:" + s);
                   }));
        return true;
    }
    template <typename... A, typename... Args>
    bool Send(const Event<A...>& ev, Args&&... args) {
        return Fire(ev, std::forward<Args>(args)...);
    }
    bool Logged(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }

    int closings = 0;
    std::set<std::string> valid;
    std::map<std::string, nlohmann::json> config;
    ErrorInfo saveLocalResult;
    std::vector<std::string> log;
};

// A modeless window that records when it is raised.
class RaiseRecorder : public wxFrame {
public:
    RaiseRecorder(wxWindow* parent, std::string name, std::vector<std::string>* raises)
        : wxFrame(parent, wxID_ANY, name), m_name(std::move(name)), m_raises(raises) {}
    void Raise() override {
        m_raises->push_back(m_name);
        wxFrame::Raise();
    }

private:
    std::string m_name;
    std::vector<std::string>* m_raises;
};

class MainWindowTest : public ::testing::Test {
protected:
    // `windows`: the command APIs of the windows the test adds; the driver provides the local
    // save and, with `deviceLogs`, the fake common menu the device-log commands.
    void Make(const std::string& edition = "CE", bool deviceLogs = true, std::set<std::string> windows = {}) {
        winMainOptions opt;
        opt.packageMode = edition;
        windows.insert(API_SAVE_CONFIG_LOCAL.name());
        if (deviceLogs) windows.insert({API_COMMON_MENU_GET_APP_LOG.name(), API_COMMON_MENU_GET_SEND_HISTORY.name()});
        opt.commandsNotAssembled = glx::test::CommandsNotAssembledBut(windows);
        MakeWith(std::move(opt), deviceLogs);
    }
    void MakeWith(winMainOptions opt, bool deviceLogs = true) {
        opt.memoryFile = dir / "mem.json";
        // Later tests of this process still talk to the GUI thread from workers.
        opt.releaseGuiWaiters = [] { GuiThread::CancelPending(); };
        main = new winMain(Common::MAIN_WINDOW_TITLE, {-6, -2, -1}, CHIP_ID_MAIN_WINDOW, opt);
        alive = main;
        commonMenu = std::make_unique<FakeCommonMenu>(deviceLogs);
        ASSERT_FALSE(board.PlugInChip(&driver));
        ASSERT_FALSE(board.PlugInChip(&wording));
        ASSERT_FALSE(board.PlugInChip(commonMenu.get()));
        ASSERT_FALSE(board.PlugInChip(main));
    }
    // Windows to plug in before Start.
    winContainer* AddWindow(const std::string& chipId, std::optional<OpenWindowApi> openApi = std::nullopt) {
        ContainerOptions opt;
        opt.open_api = std::move(openApi);
        auto* w = new winContainer(main, chipId, {-1}, chipId, std::move(opt));
        EXPECT_FALSE(board.PlugInChip(w));
        return w;
    }
    void Start(const nlohmann::json& memory = nullptr) {
        ASSERT_FALSE(board.Start());
        main->ResumeMemory(memory);
        driver.Send(EVT_NOTIFY_MEM_LIST, MemOwnerList{{CHIP_ID_MAIN_WINDOW, main}});
        driver.Send(EVT_BOOT_DONE);
        wording.SwitchLanguage(WordingConst::LANG_ENGLISH);
    }
    void Everything() { driver.Send(EVT_EVERYTHING_DONE); }
    // Menu commands by their command ids, as the program names them.
    void Menu(int id) {
        wxCommandEvent ev(wxEVT_MENU, MenuManager::ToWxId(id));
        main->GetEventHandler()->ProcessEvent(ev);
    }
    wxMenuItem* Item(int id) { return main->GetMenuBar()->FindItem(MenuManager::ToWxId(id)); }
    std::string Label(int id) { return Item(id)->GetItemLabel().utf8_string(); }
    std::string Status(int field) { return main->GetStatusBar()->GetStatusText(field - 1).utf8_string(); }
    nlohmann::json Memory() { return *main->AnnounceMemory(); }
    void TearDown() override {
        if (alive && !alive->IsBeingDeleted()) alive->Destroy();
        Pump();
    }

    TempDir dir;
    Board board;
    Driver driver;
    WordingManager wording{CHIP_ID_WORDING_MANAGER};
    std::unique_ptr<FakeCommonMenu> commonMenu;
    winMain* main = nullptr;
    wxWeakRef<wxFrame> alive;
    ScriptedDialogs dialogs;
};

std::string ThisPcRecord() {
    return AgreementRecord::Make(platform::GetSystemVolumeSerial());
}

}  // namespace

// ---------------------------------------------------------------- guider data

TEST(MainGuider, EnabledItemsFollowTheLoadedConfiguration) {
    struct Case {
        const char* name;
        std::string mode;
        std::string grid;
        std::set<std::string> valid;
        std::map<int, bool> expect;  // the items checked
    };
    const Case cases[] = {
        {"nothing loaded",
         G::MODE_STANDARD,
         "4*3",
         {},
         {{G::MENU_ID_DOWNLOAD, true},
          {G::MENU_ID_INSTALL, true},
          {G::MENU_ID_UPLOAD, false},
          {G::MENU_ID_WALLPAPER, false},
          {G::MENU_ID_PRIORITY, false},
          {G::MENU_ID_MFP_SETTINGS, false}}},
        {"any config saves outside Light",
         G::MODE_STANDARD,
         "4*3",
         {"MeterPost Config"},
         {{G::MENU_ID_UPLOAD, true}, {G::MENU_ID_SAVE_LOCAL, true}, {G::MENU_ID_WALLPAPER, false}}},
        {"Light saves only what it edits",
         G::MODE_LIGHT,
         "4*3",
         {"MeterPost Config", "SMTP"},
         {{G::MENU_ID_UPLOAD, false}, {G::MENU_ID_SAVE_LOCAL, false}}},
        {"Light saves a bulletin", G::MODE_LIGHT, "4*3", {"Bulletin Config"}, {{G::MENU_ID_UPLOAD, true}}},
        {"layout enables customizing",
         G::MODE_ALL,
         "4*3",
         {"Wallpaper and Layout"},
         {{G::MENU_ID_WALLPAPER, true},
          {G::MENU_ID_CLASSIC_MODE, true},
          {G::MENU_ID_CUSTOM_APP, true},
          {G::MENU_ID_SHORTCUT, true},
          {G::MENU_ID_PROGRAM, true},
          {G::MENU_ID_PRIORITY, false}}},
        {"3*2 has no classic layout",
         G::MODE_ALL,
         "3*2",
         {"Wallpaper and Layout"},
         {{G::MENU_ID_WALLPAPER, true}, {G::MENU_ID_CLASSIC_MODE, false}}},
        {"priority alone",
         G::MODE_STANDARD,
         "4*3",
         {"Function Priority Config"},
         {{G::MENU_ID_PRIORITY, true}, {G::MENU_ID_WALLPAPER, false}}},
        {"e-mail settings enable MFP management",
         G::MODE_STANDARD,
         "4*3",
         {"Auto Email Notification"},
         {{G::MENU_ID_MFP_SETTINGS, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto enabled =
            G::ComputeEnabled(c.mode, c.grid, [&](const std::string& item) { return c.valid.count(item) > 0; });
        for (auto [id, on] : c.expect) {
            ASSERT_TRUE(enabled.count(id)) << id;
            EXPECT_EQ(enabled.at(id), on) << id;
        }
    }
    // Items outside a mode's spec are not there to enable.
    auto light = G::ComputeEnabled(G::MODE_LIGHT, "4*3", [](const std::string&) { return true; });
    EXPECT_FALSE(light.count(G::MENU_ID_MFP_SETTINGS));
    EXPECT_FALSE(light.count(G::MENU_ID_CLASSIC_MODE));
    EXPECT_FALSE(light.count(G::MENU_ID_INSTALL_FROM_PC));
}

TEST(MainGuider, ModeSpecsDifferInItemsHeightsAndEndSeparators) {
    auto ids = [](const G::ModeSpec& spec, int group) {
        std::vector<int> out;
        for (const auto& item : spec[group]->items) out.push_back(item.command_id);
        return out;
    };
    G::ModeSpec all = G::MakeModeSpec(G::MODE_ALL), standard = G::MakeModeSpec(G::MODE_STANDARD),
                light = G::MakeModeSpec(G::MODE_LIGHT);
    EXPECT_EQ(ids(all, G::GROUP_CUSTOMIZE), (std::vector<int>{1007, 1016, 1008, 1015, 1009, 1010}));
    EXPECT_EQ(ids(standard, G::GROUP_CUSTOMIZE), (std::vector<int>{1007, 1008, 1015, 1009, 1010}));
    EXPECT_EQ(ids(light, G::GROUP_CUSTOMIZE), (std::vector<int>{1007, 1008, 1009, 1010}));
    EXPECT_EQ(ids(all, G::GROUP_APP_MANAGEMENT), (std::vector<int>{1011, 1012, 1014, 1013}));
    EXPECT_FALSE(light[G::GROUP_MFP_MANAGEMENT].has_value());
    EXPECT_EQ(standard[G::GROUP_CUSTOMIZE]->items[3].height_delta,
              1);  // Add Shortcut
    EXPECT_EQ(all[G::GROUP_APP_MANAGEMENT]->items[0].height_delta,
              0);  // Install / Update
    EXPECT_TRUE(standard[G::GROUP_MFP_MANAGEMENT]->end_separator);
    EXPECT_TRUE(light[G::GROUP_CUSTOMIZE]->end_separator && light[G::GROUP_APP_MANAGEMENT]->end_separator);
    for (const auto& g : all) EXPECT_FALSE(g->end_separator);
}

// ---------------------------------------------------------------- menus and
// languages

TEST_F(MainWindowTest, MenusAreRelabelledPerLanguageWithTheirShortcutLetters) {
    Make();
    Start();
    Everything();
    wxMenuBar* bar = main->GetMenuBar();
    EXPECT_EQ(bar->GetMenuLabel(0).utf8_string(), "&File");
    EXPECT_EQ(Label(MainMenuId::CLOSE), "&Close");
    EXPECT_EQ(Label(MainMenuId::GET_LOG_DEALERDESK), "GLX Designer &Utility");
    EXPECT_EQ(Label(MainMenuId::GET_SEND_HISTORY), "Get &Email History");
    EXPECT_EQ(Label(7006), "Es&pañol");
    EXPECT_EQ(Label(7008), "简体中文 (Simplified &Chinese)");
    EXPECT_EQ(main->GetTitle().utf8_string(), "VELMO Glidex Panel Designer");

    wording.SwitchLanguage(WordingConst::LANG_GERMAN);
    EXPECT_EQ(bar->GetMenuLabel(0).utf8_string(), "Datei(&F)");
    EXPECT_EQ(Label(MainMenuId::CLOSE), "Schließen(&C)");
    EXPECT_EQ(Label(MainMenuId::GET_LOG_DEALERDESK), "GLX Designer Utility(&U)");
    EXPECT_EQ(Label(MainMenuId::GET_SEND_HISTORY), "E-Mail-Verlauf abrufen(&E)");
    EXPECT_EQ(Label(7008).substr(Label(7008).size() - 4), "(&C)");
    EXPECT_EQ(main->GetChangeLanguageItem()->GetItemLabel().utf8_string(), "Sprache ändern(&C)");

    wording.SwitchLanguage(WordingConst::LANG_ENGLISH);
    EXPECT_EQ(bar->GetMenuLabel(0).utf8_string(), "&File");
    EXPECT_EQ(Label(MainMenuId::CLOSE), "&Close");
    EXPECT_EQ(bar->GetMenuLabel(1).utf8_string(), "&Tools");
}

TEST_F(MainWindowTest, CuEditionKeepsOnlyViewErrorAndChangeLanguageInTools) {
    Make("CU");
    Start({{"extend_features", "All"}});  // not a mode of this edition
    Everything();
    wxMenu* tools = main->GetMenuBar()->GetMenu(1);
    ASSERT_EQ(tools->GetMenuItemCount(), 2u);
    EXPECT_EQ(tools->FindItemByPosition(0)->GetId(), MenuManager::ToWxId(MainMenuId::VIEW_ERROR));
    EXPECT_EQ(tools->FindItemByPosition(1), main->GetChangeLanguageItem());
    EXPECT_EQ(main->GetMode(), G::MODE_LIGHT);
    EXPECT_TRUE(driver.Logged("mode:Light"));
    EXPECT_FALSE(main->GetModeSpec()[G::GROUP_MFP_MANAGEMENT].has_value());

    wording.SwitchLanguage(WordingConst::LANG_GERMAN);
    EXPECT_EQ(main->GetTitle().utf8_string(), "VELMO Glidex Panel Designer Lite");
    EXPECT_EQ(Label(MainMenuId::VIEW_ERROR), "Fehlerdetails anzeigen(&V)");
    EXPECT_EQ(main->GetChangeLanguageItem()->GetItemLabel().utf8_string(), "Sprache ändern(&C)");
}

// The toolkit turns items with its stock ids into stock items with keys of their own (on
// GTK Ctrl+O, Ctrl+W, Ctrl+N, Shift+Ctrl+S for the ids 5000 to 5004): Close would then quit on
// Ctrl+O without a question, in every language.
TEST_F(MainWindowTest, MenuItemsTakeNoStockIdsAndCarryNoKeysOfTheirOwn) {
    Make();
    Start();
    Everything();
    std::function<void(wxMenu*)> check = [&](wxMenu* menu) {
        for (wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator()) continue;
            SCOPED_TRACE(item->GetItemLabel().utf8_string());
            EXPECT_TRUE(item->GetId() < wxID_LOWEST || item->GetId() > wxID_HIGHEST) << item->GetId();
            EXPECT_EQ(item->GetItemLabel().find('\t'), wxString::npos);
            std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
            EXPECT_EQ(accel, nullptr);
            if (item->GetSubMenu()) check(item->GetSubMenu());
        }
    };
    for (const char* language : {WordingConst::LANG_ENGLISH, WordingConst::LANG_GERMAN}) {
        SCOPED_TRACE(language);
        wording.SwitchLanguage(language);
        for (size_t m = 0; m < main->GetMenuBar()->GetMenuCount(); ++m) check(main->GetMenuBar()->GetMenu(m));
    }
}

TEST_F(MainWindowTest, OnlyTheWindowsOwnKeysActOnIt) {
    Make();
    Start();
    Everything();
    main->Show();
    main->Raise();
    main->GetBackgroundPanel()->SetFocus();
    // Key presses come from the display, which only the toolkit's own loop reads.
    auto until = [](const std::function<bool()>& done) {
        return PumpUntil([&] {
            wxYield();
            return done();
        });
    };
    // Without a window manager the keyboard follows the pointer.
    wxUIActionSimulator keys;
    const wxPoint inside = main->GetScreenRect().GetPosition() + wxPoint(main->GetSize().x / 2, main->GetSize().y / 2);
    keys.MouseMove(inside);
    ASSERT_TRUE(until([&] { return wxGetMousePosition() == inside; }));
    keys.Char('O', wxMOD_CONTROL);
    keys.Char('W', wxMOD_CONTROL);
    keys.Char('N', wxMOD_CONTROL);
    keys.Char('S', wxMOD_CONTROL | wxMOD_SHIFT);
    keys.Char('V', wxMOD_ALT);  // the last key: once it has acted, the others have arrived
    ASSERT_TRUE(until([&] { return !commonMenu->calls.empty(); }));
    EXPECT_EQ(commonMenu->calls, std::vector<std::string>{"view_error"});
    EXPECT_EQ(driver.closings, 0);
    EXPECT_TRUE(alive && main->IsShown());

    keys.Char('A', wxMOD_ALT);
    ASSERT_TRUE(until([&] { return commonMenu->calls.size() == 2; }));
    EXPECT_EQ(commonMenu->calls.back(), "about");
    keys.Char('C', wxMOD_ALT);
    ASSERT_TRUE(until([&] { return driver.closings == 1; }));
}

TEST_F(MainWindowTest, LanguageMenuSwitchesThroughTheCommonCommandAndIsLockedByModelessWindows) {
    Make();
    Start({{"language", "French"}});
    Everything();
    EXPECT_EQ(commonMenu->calls, std::vector<std::string>{"language:French"});
    EXPECT_TRUE(Item(7003)->IsChecked());
    EXPECT_TRUE(driver.Logged("system_lang:0"));

    Menu(7004);
    EXPECT_EQ(commonMenu->calls.back(), "language:German");
    EXPECT_EQ(Memory()["language"], "German");

    const char* old = std::getenv("LC_ALL");
    std::string saved = old ? old : "";
    setenv("LC_ALL", "de_CH.UTF-8", 1);
    driver.log.clear();
    Menu(WordingConst::MENU_ID_SYSTEM_LANGUAGE);
    if (old)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
    EXPECT_EQ(commonMenu->calls.back(), "language:German");
    EXPECT_EQ(Memory()["language"], "System Language");
    EXPECT_TRUE(driver.Logged("system_lang:1"));

    // The menu stays locked until the last window that locked it lets go.
    wxMenuItem* change = main->GetChangeLanguageItem();
    main->EnableChangeLang("chip_a", false);
    main->EnableChangeLang("chip_b", false);
    main->EnableChangeLang("chip_a", true);
    EXPECT_FALSE(change->IsEnabled());
    main->EnableChangeLang("chip_b", true);
    EXPECT_TRUE(change->IsEnabled());
}

TEST_F(MainWindowTest, ExtendedFeaturesSwitchTheGuiderSpecAndAreRemembered) {
    Make();
    Start({{"extend_features", "All"}});
    Everything();
    EXPECT_EQ(main->GetMode(), G::MODE_ALL);
    EXPECT_TRUE(Item(MainMenuId::EXTEND_ALL)->IsChecked());
    EXPECT_TRUE(driver.Logged("mode:All"));
    EXPECT_TRUE(main->GetGuiderEnabled().count(G::MENU_ID_CLASSIC_MODE));

    driver.valid = {"Wallpaper and Layout"};
    driver.Send(EVT_GRID_ARRAY_DECIDED, std::string("3*2"));
    driver.Send(EVT_CONFIG_DATA_READY);
    EXPECT_TRUE(main->GetGuiderEnabled().at(G::MENU_ID_WALLPAPER));
    EXPECT_FALSE(main->GetGuiderEnabled().at(G::MENU_ID_CLASSIC_MODE));

    Menu(MainMenuId::EXTEND_STANDARD);
    EXPECT_EQ(driver.log.back(), "mode:Standard");
    EXPECT_FALSE(main->GetGuiderEnabled().count(G::MENU_ID_CLASSIC_MODE));
    EXPECT_EQ(Memory()["extend_features"], "Standard");
}

TEST_F(MainWindowTest, MenuCommandsCallTheirWindowsAndThoseNotAssembledOnlyLog) {
    Make("CE", false, {API_OPEN_WINDOW_DOWNLOAD.name()});
    winContainer* download = AddWindow("chip_download_window", API_OPEN_WINDOW_DOWNLOAD);
    LogCapture log;
    Start();

    main->RunMenuCommand(G::MENU_ID_DOWNLOAD);
    EXPECT_TRUE(download->IsShown());
    EXPECT_EQ(download->GetState(), winContainer::State::ShownModal);
    download->HideByEvent();

    main->RunMenuCommand(G::MENU_ID_UPLOAD);  // no upload window in this program
    EXPECT_TRUE(log.Has("Menu command 1005: no window provides it"));

    driver.saveLocalResult = WordRef("save_fail");
    main->RunMenuCommand(G::MENU_ID_SAVE_LOCAL);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].kind, Kind::Error);

    // Without the device-log commands their items are disabled; the others work.
    EXPECT_FALSE(Item(MainMenuId::GET_LOG_ALL)->IsEnabled());
    EXPECT_FALSE(Item(MainMenuId::GET_SEND_HISTORY)->IsEnabled());
    Menu(MainMenuId::ABOUT);
    Menu(MainMenuId::VIEW_ERROR);
    EXPECT_EQ(commonMenu->calls, (std::vector<std::string>{"about", "view_error"}));
    EXPECT_FALSE(log.Has("declared not assembled"));
}

// A command's window that the program forgets to assemble is a boot failure that names every
// missing API at once, never a menu item that quietly does nothing.
TEST_F(MainWindowTest, AMissingCommandProviderStopsTheBootNamingEveryOne) {
    winMainOptions strict;  // declares nothing missing
    MakeWith(strict, false);
    MaybeError err = board.Start();
    ASSERT_TRUE(err);
    for (const MainCommands::Command& c : MainCommands::Table()) {
        const std::string& name = MainCommands::ApiName(c.api);
        SCOPED_TRACE(name);
        if (name == API_SAVE_CONFIG_LOCAL.name())
            EXPECT_EQ(err->find(name), std::string::npos);
        else
            EXPECT_NE(err->find("No producer of API \"" + name + "\""), std::string::npos);
    }
}

// Declared missing yet provided: the command works and the stale declaration is an error line.
TEST_F(MainWindowTest, ACommandDeclaredNotAssembledButProvidedStillRunsAndIsLogged) {
    Make();
    winContainer* download = AddWindow("chip_download_window", API_OPEN_WINDOW_DOWNLOAD);
    LogCapture log;
    Start();
    EXPECT_TRUE(log.Has("\"api_open_window_download\" is declared not assembled, yet a chip provides it"));
    main->RunMenuCommand(G::MENU_ID_DOWNLOAD);
    EXPECT_TRUE(download->IsShown());
    download->HideByEvent();
}

TEST_F(MainWindowTest, GetAppLogItemsNameTheirApps) {
    Make();
    Start();
    EXPECT_TRUE(Item(MainMenuId::GET_LOG_ALL)->IsEnabled());
    Menu(MainMenuId::GET_LOG_ALL);
    Menu(MainMenuId::GET_LOG_DEALERDESK);
    Menu(MainMenuId::GET_SEND_HISTORY);
    EXPECT_EQ(commonMenu->calls,
              (std::vector<std::string>{"app_log:MeterPost;DealerDesk;", "app_log:DealerDesk;", "send_history"}));
}

// ---------------------------------------------------------------- windows

TEST_F(MainWindowTest, OpeningASubWindowHidesThePreviousOneButFloatWindowsStayAside) {
    const OpenWindowApi openSmtp{"api_open_window_smtp"}, openSmtpPassword{"api_open_window_smtp_password"};
    Make("CE", true, {API_OPEN_WINDOW_APP_LIST.name(), API_OPEN_WINDOW_DOWNLOAD.name()});
    winContainer* appList = AddWindow(CHIP_ID_APP_LIST_WINDOW, API_OPEN_WINDOW_APP_LIST);
    winContainer* download = AddWindow("chip_download_window", API_OPEN_WINDOW_DOWNLOAD);
    winContainer* smtp = AddWindow("chip_smtp_window", openSmtp);
    winContainer* password = AddWindow("chip_smtp_password_window", openSmtpPassword);
    Start();
    auto open = [&](const OpenWindowApi& api, bool modal) { board.GetApi(api)(modal, OpenArgs{}); };

    open(API_OPEN_WINDOW_APP_LIST, false);
    board.GetApi(API_SET_SHOW_LIST)({CHIP_ID_APP_LIST_WINDOW});  // as its focus would
    EXPECT_FALSE(main->GetChangeLanguageItem()->IsEnabled());

    open(API_OPEN_WINDOW_DOWNLOAD, true);
    EXPECT_FALSE(appList->IsShown());
    EXPECT_TRUE(main->GetShowList().empty());
    EXPECT_TRUE(main->GetChangeLanguageItem()->IsEnabled());
    EXPECT_EQ(main->GetCurrentSubWindow(), download);

    open(openSmtp, true);
    EXPECT_FALSE(download->IsShown());
    EXPECT_FALSE(download->IsMadeModal());
    open(openSmtpPassword, true);
    EXPECT_TRUE(smtp->IsShown());
    EXPECT_EQ(main->GetCurrentSubWindow(), smtp);

    password->HideByEvent();  // a float window closing changes nothing
    EXPECT_EQ(main->GetCurrentSubWindow(), smtp);
    smtp->HideByEvent();
    EXPECT_EQ(main->GetCurrentSubWindow(), nullptr);
}

TEST_F(MainWindowTest, MinimizeHidesTheShowListAndRestoreRaisesItInFocusOrder) {
    Make();
    Start();
    std::vector<std::string> raises;
    auto* a = new RaiseRecorder(main, "a", &raises);
    auto* b = new RaiseRecorder(main, "b", &raises);
    driver.Send(EVT_MODELESS_WINDOW_CREATED, std::string("chip_a"), ToRef(a));
    driver.Send(EVT_MODELESS_WINDOW_CREATED, std::string("chip_b"), ToRef(b));
    a->Show();
    b->Show();
    board.GetApi(API_SET_SHOW_LIST)({"chip_b", "chip_a"});  // a got the focus last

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
    Pump();
    EXPECT_TRUE(alive);
    EXPECT_FALSE(main->IsClosing());
    EXPECT_EQ(driver.closings, 0);

    download->HideByEvent();
    Menu(MainMenuId::CLOSE);
    EXPECT_EQ(driver.closings, 1);
    Pump();
    EXPECT_FALSE(alive);
}

// ---------------------------------------------------------------- workers

TEST_F(MainWindowTest, AsyncInputWaitsForTheGuiThreadAndIsReleasedAtClosing) {
    Make();
    Start();
    auto ask = board.GetApi(API_ASYNC_INPUT);
    dialogs.Text("typed");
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
    while (!log.Has("Waiting for result from async input.") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    main->Close();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(pending.get(), std::nullopt);
    Pump();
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

    for (bool cancel : {true, false}) {
        if (cancel)
            dialogs.Cancel();
        else
            dialogs.Text("");
        DecryptKeyResult none = consult();
        EXPECT_EQ(none.first, std::nullopt);
        EXPECT_EQ(none.second, ErrorInfo(WordRef("No decryption key found.")));
    }
    EXPECT_TRUE(log.Has("Requesting encryption key in \"GUI\" thread."));
    EXPECT_TRUE(log.Has("Requesting encryption key in \"sub\" thread."));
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
    Start({{"agreement_data", ThisPcRecord()}, {"seller", "Indirect"}, {"pc_id", "123456"}});
    EXPECT_TRUE(driver.Logged("seller:Indirect"));
    Everything();
    driver.Send(EVT_START_WORKING);
    EXPECT_TRUE(main->IsShown());
    EXPECT_FALSE(driver.Logged("agreement_ready"));
    EXPECT_EQ(board.GetApi(API_GET_DEALER_CLIENT_INFO)(), "123456");
}

TEST_F(MainWindowTest, RecordFromAnotherPcResetsFoldersAndMakesANewPcId) {
    const nlohmann::json section = {
        {"agreement_data", std::string(32, '0')},      {"seller", "Indirect"},          {"pc_id", "123456"},
        {"save_dealer_cfg_folder", "/somewhere/else"}, {"latest_open_folder", "/apps"}, {"language", "French"}};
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
    EXPECT_EQ(mem["save_dealer_cfg_folder"], ".");
    EXPECT_EQ(mem["latest_open_folder"], ".");
    EXPECT_EQ(mem["language"], "French");
    EXPECT_TRUE(mem["agreement_data"].is_null());  // quitting now asks again next time
    std::string pcId = mem["pc_id"];
    EXPECT_NE(pcId, "123456");
    EXPECT_EQ(pcId.size(), 6u);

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
        EXPECT_EQ(r.default_name, name);
        EXPECT_EQ(r.title, "Please select a file to save.");
        EXPECT_EQ(r.filter, "json file (*.json)|*.json");
        EXPECT_TRUE(r.overwrite_prompt);
    }
    EXPECT_EQ(Status(1), "Cancelled by user: save configuration");

    const std::string file = dir / "contact.json";
    dialogs.Text(file);
    EXPECT_EQ(save("DealerInfo", nullptr), std::nullopt);
    EXPECT_EQ(glx::test::ReadAll(file),
              "{\n    \"dealerInfo\": {\n        \"address\": \"Stra\\u00dfe "
              "1\",\n        \"name\": \"Shop\"\n    }\n}");
    EXPECT_EQ(Status(1), "Configuration data saved into file \"contact.json\".");
    EXPECT_EQ(main->GetDealerCfgFolder(), dir.path().string());

    dialogs.Text(dir / "no_such_folder/x.json");
    EXPECT_EQ(save("MeterPost", nullptr), ErrorInfo(WordRef("save_dealer_data_fail")));
    EXPECT_EQ(dialogs.Requests().back().folder, dir.path().string());
    EXPECT_EQ(Status(1), "Failed in saving data to file \"x.json\".");

    dialogs.Text(dir / "b.json");
    EXPECT_EQ(save("Bulletin", nullptr),
              ErrorInfo(WordRef("internal_error")));  // nothing loaded yet
    EXPECT_EQ(save("Nonsense", nullptr), ErrorInfo(WordRef("internal_error")));
}
