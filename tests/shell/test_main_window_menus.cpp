// The main window's menus: labels per language and edition, the keys, the language and mode
// menus, and the command table.
#include "MainWindowFixture.h"

using namespace glx;
using glx::test::FakeCommonMenu;
using glx::test::LogCapture;
using glx::test::MainWindowTest;
using glx::test::Pump;
using glx::test::PumpUntil;
using glx::test::ScriptedDialogs;
using glx::test::TempDir;
using glx::test::ThisPcRecord;
using Kind = glx::DialogRequest::Kind;
namespace G = glx::MainGuider;

// ---------------------------------------------------------------- menus and
// languages

TEST_F(MainWindowTest, MenusAreRelabelledPerLanguageWithTheirShortcutLetters) {
    Make();
    Start();
    Everything();
    wxMenuBar* bar = main->GetMenuBar();
    // In English the shortcut letter is marked by an ampersand inside the word itself.
    EXPECT_EQ(bar->GetMenuLabel(0).utf8_string(), "&File");
    EXPECT_EQ(Label(MainMenuId::CLOSE), "&Close");
    EXPECT_EQ(Label(MainMenuId::GET_LOG_DEALERDESK), "GLX Designer &Utility");
    EXPECT_EQ(Label(MainMenuId::GET_SEND_HISTORY), "Get &Email History");
    EXPECT_EQ(Label(7006), "Es&pañol");
    EXPECT_EQ(Label(7008), "简体中文 (Simplified &Chinese)");
    EXPECT_EQ(main->GetTitle().utf8_string(), "VELMO Glidex Panel Designer");

    // In German the label is translated and the English shortcut letter is appended as a "(&X)"
    // suffix: File's F becomes "Datei(&F)", Close's C becomes "Schließen(&C)".
    wording.SwitchLanguage(WordingConst::LANG_GERMAN);
    EXPECT_EQ(bar->GetMenuLabel(0).utf8_string(), "Datei(&F)");
    EXPECT_EQ(Label(MainMenuId::CLOSE), "Schließen(&C)");
    EXPECT_EQ(Label(MainMenuId::GET_LOG_DEALERDESK), "GLX Designer Utility(&U)");
    EXPECT_EQ(Label(MainMenuId::GET_SEND_HISTORY), "E-Mail-Verlauf abrufen(&E)");
    // Only the last four bytes are compared: the Chinese item keeps its shortcut C as the suffix
    // "(&C)".
    EXPECT_EQ(Label(7008).substr(Label(7008).size() - 4), "(&C)");
    EXPECT_EQ(main->GetChangeLanguageItem()->GetItemLabel().utf8_string(), "Sprache ändern(&C)");

    // Switching back restores the inline ampersands, so relabelling works in both directions and
    // is not a one-way rewrite.
    wording.SwitchLanguage(WordingConst::LANG_ENGLISH);
    EXPECT_EQ(bar->GetMenuLabel(0).utf8_string(), "&File");
    EXPECT_EQ(Label(MainMenuId::CLOSE), "&Close");
    EXPECT_EQ(bar->GetMenuLabel(1).utf8_string(), "&Tools");
}

TEST_F(MainWindowTest, CuEditionKeepsOnlyViewErrorAndChangeLanguageInTools) {
    Make("CU");
    // All is not offered in this edition, so the window falls back to Light, as the checks below
    // show.
    Start({{"extend_features", "All"}});  // not a mode of this edition
    Everything();
    wxMenu* tools = main->GetMenuBar()->GetMenu(1);
    // Asserted first so the positional lookups below stay in range.
    ASSERT_EQ(tools->GetMenuItemCount(), 2u);
    EXPECT_EQ(tools->FindItemByPosition(0)->GetId(), MenuManager::ToWxId(MainMenuId::VIEW_ERROR));
    EXPECT_EQ(tools->FindItemByPosition(1), main->GetChangeLanguageItem());
    EXPECT_EQ(main->GetMode(), G::MODE_LIGHT);
    EXPECT_TRUE(driver.Logged("mode:Light"));
    // In Light mode the MFP management group has no spec entry at all.
    EXPECT_FALSE(main->GetModeSpec()[G::GROUP_MFP_MANAGEMENT].has_value());

    wording.SwitchLanguage(WordingConst::LANG_GERMAN);
    // This edition's title carries the " Lite" suffix, and the title stays untranslated in German.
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
            // wxID_LOWEST to wxID_HIGHEST is the range the toolkit reserves for its stock ids; any
            // id inside it can become a stock item.
            EXPECT_TRUE(item->GetId() < wxID_LOWEST || item->GetId() > wxID_HIGHEST) << item->GetId();
            // A tab in a label is where the toolkit reads accelerator text from, so no label may
            // contain one.
            EXPECT_EQ(item->GetItemLabel().find('\t'), wxString::npos);
            // GetAccel hands back a newly allocated entry or null; the unique_ptr frees it.
            std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
            EXPECT_EQ(accel, nullptr);
            // The check is held in a std::function so that the lambda can call itself on submenus.
            if (item->GetSubMenu()) check(item->GetSubMenu());
        }
    };
    // Both languages are checked because relabelling rewrites every label and could bring a key
    // back.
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
    // Simulated keys reach only a window that is shown, raised and holds the focus.
    main->Show();
    main->Raise();
    main->GetBackgroundPanel()->SetFocus();
    // Key presses come from the display, which only the toolkit's own loop reads.
    auto until = [](const std::function<bool()>& done) {
        // PumpUntil alone does not read the display, so each round also yields to the toolkit's
        // loop.
        return PumpUntil([&] {
            wxYield();
            return done();
        });
    };
    // Without a window manager the keyboard follows the pointer.
    wxUIActionSimulator keys;
    // This is the window's centre in screen coordinates, where the pointer must sit for the keys
    // to land.
    const wxPoint inside = main->GetScreenRect().GetPosition() + wxPoint(main->GetSize().x / 2, main->GetSize().y / 2);
    keys.MouseMove(inside);
    ASSERT_TRUE(until([&] { return wxGetMousePosition() == inside; }));
    // The four keys of the stock ids; none of them may trigger a command.
    keys.Char('O', wxMOD_CONTROL);
    keys.Char('W', wxMOD_CONTROL);
    keys.Char('N', wxMOD_CONTROL);
    keys.Char('S', wxMOD_CONTROL | wxMOD_SHIFT);
    keys.Char('V', wxMOD_ALT);  // the last key: once it has acted, the others have arrived
    ASSERT_TRUE(until([&] { return !commonMenu->calls.empty(); }));
    // Only Alt+V's view_error was called: nothing closed, and the window is still alive and shown.
    EXPECT_EQ(commonMenu->calls, std::vector<std::string>{"view_error"});
    EXPECT_EQ(driver.closings, 0);
    EXPECT_TRUE(alive && main->IsShown());

    // Alt+A opens About as the second call, and Alt+C, Close's letter, asks the driver to close
    // exactly once.
    keys.Char('A', wxMOD_ALT);
    ASSERT_TRUE(until([&] { return commonMenu->calls.size() == 2; }));
    EXPECT_EQ(commonMenu->calls.back(), "about");
    keys.Char('C', wxMOD_ALT);
    ASSERT_TRUE(until([&] { return driver.closings == 1; }));
}

TEST_F(MainWindowTest, LanguageMenuSwitchesThroughTheCommonCommandAndIsLockedByModelessWindows) {
    Make();
    // The remembered language is applied at start through the common language command, and its
    // item is checked.
    Start({{"language", "French"}});
    Everything();
    EXPECT_EQ(commonMenu->calls, std::vector<std::string>{"language:French"});
    EXPECT_TRUE(Item(7003)->IsChecked());
    EXPECT_TRUE(driver.Logged("system_lang:0"));

    Menu(7004);
    EXPECT_EQ(commonMenu->calls.back(), "language:German");
    // The choice is written to memory as the language name.
    EXPECT_EQ(Memory()["language"], "German");

    // LC_ALL is saved and restored around the menu call, so the Swiss German locale does not leak
    // into later tests.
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
    // A Swiss German locale resolves to German, but memory keeps "System Language", so later
    // starts follow the system again.
    EXPECT_EQ(Memory()["language"], "System Language");
    EXPECT_TRUE(driver.Logged("system_lang:1"));

    // The menu stays locked until the last window that locked it lets go.
    wxMenuItem* change = main->GetChangeLanguageItem();
    // Locks are counted per window name: releasing chip_a alone leaves the item disabled until
    // chip_b also lets go.
    main->EnableChangeLang("chip_a", false);
    main->EnableChangeLang("chip_b", false);
    main->EnableChangeLang("chip_a", true);
    EXPECT_FALSE(change->IsEnabled());
    main->EnableChangeLang("chip_b", true);
    EXPECT_TRUE(change->IsEnabled());
}

TEST_F(MainWindowTest, ExtendedFeaturesSwitchTheGuiderSpecAndAreRemembered) {
    Make();
    // The remembered All mode is applied at start, which checks its menu item and makes the
    // classic-mode guider entry exist.
    Start({{"extend_features", "All"}});
    Everything();
    EXPECT_EQ(main->GetMode(), G::MODE_ALL);
    EXPECT_TRUE(Item(MainMenuId::EXTEND_ALL)->IsChecked());
    EXPECT_TRUE(driver.Logged("mode:All"));
    EXPECT_TRUE(main->GetGuiderEnabled().count(G::MENU_ID_CLASSIC_MODE));

    driver.valid = {"Wallpaper and Layout"};
    // Once the grid is decided and the config data is ready, the guider enables Wallpaper and
    // keeps Classic Mode present but false; at() would throw if the entry were gone.
    driver.Send(EVT_GRID_ARRAY_DECIDED, std::string("3*2"));
    driver.Send(EVT_CONFIG_DATA_READY);
    EXPECT_TRUE(main->GetGuiderEnabled().at(G::MENU_ID_WALLPAPER));
    EXPECT_FALSE(main->GetGuiderEnabled().at(G::MENU_ID_CLASSIC_MODE));

    // Choosing Standard logs the mode, removes the classic-mode entry entirely, and writes
    // "Standard" to memory.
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

    // The download window opens modally; hiding it afterwards keeps it from lingering into later
    // steps.
    main->RunMenuCommand(G::MENU_ID_DOWNLOAD);
    EXPECT_TRUE(download->IsShown());
    EXPECT_EQ(download->GetState(), winContainer::State::ShownModal);
    download->HideByEvent();

    // A command whose API nobody provides only writes a log line naming its command id.
    main->RunMenuCommand(G::MENU_ID_UPLOAD);  // no upload window in this program
    EXPECT_TRUE(log.Has("Menu command 1005: no window provides it"));

    // A failed local save comes back as a wording reference and shows exactly one error dialog.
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
    // The declared API really is absent here, so no stale-declaration error is logged.
    EXPECT_FALSE(log.Has("declared not assembled"));
}

// A command's window that the program forgets to assemble is a boot failure that names every
// missing API at once, never a menu item that quietly does nothing.
TEST_F(MainWindowTest, AMissingCommandProviderStopsTheBootNamingEveryOne) {
    // With nothing declared missing, boot fails. Every API in the command table must be named in
    // the error, except API_SAVE_CONFIG_LOCAL, which must not appear.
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
    // The download API is declared not assembled here, yet a chip provides it, so start logs an
    // error line and the command still opens the window.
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
    // Each app-log command passes a list of app names, each ending in ';': two names for the
    // all-logs item, one for the single-app item.
    EXPECT_EQ(commonMenu->calls,
              (std::vector<std::string>{"app_log:MeterPost;DealerDesk;", "app_log:DealerDesk;", "send_history"}));
}
