// Container windows on a board: panels learn their frame and each opening, modal windows
// disable the others until hidden, closing asks the guarding panels, modeless windows keep
// the show list and the language lock, remembered positions come back on the screen.
#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/frame.h>

#include "ChipPanel_ui.h"
#include "ReportErrorToParent_ui.h"
#include "ShellTestSupport.h"
#include "WindowPosSizeManager_ui.h"
#include "winContainer_ui.h"

using namespace glx;
using glx::test::BootDriver;
using glx::test::FakeMainServices;
using glx::test::Pump;

namespace {

// The int payload is not used by the container. It only shows that a hide event of any signature
// closes the window.
const Event<int> EVT_PROBE_DONE{"event_probe_done"};
// Carries a position, a modal flag and the open arguments. The later test sends (30, 40), true and
// "second", and expects ShownModal at that position.
const Event<const ShowWindowArgs&> EVT_PROBE_SHOW{"event_probe_show"};

// Records each container callback it receives, so the tests can check when and how often the
// container calls its panels.
class ProbePanel : public ChipPanel {
public:
    // The height is always 100. `guard` decides whether this panel is asked before its window
    // closes.
    ProbePanel(wxWindow* parent, const std::string& windowId, const std::string& panelId, int width, bool guard)
        : ChipPanel(parent, windowId, panelId, wxSize(width, 100)), m_guard(guard) {}
    bool DefineInterface(ChipInterface& itf) override {
        DefinePanelInterface(itf);
        // Only a guarding panel provides the close confirmation, so only panel a is asked when the
        // window closes.
        if (m_guard) ProvideCloseConfirm(itf);
        return true;
    }
    void OnContainerReady(const ContainerInfo& info) override { frame = ToWindow(info.cwWindow); }
    void OnControlsBuilt() override { ++builds; }
    void OnPanelOpen(const OpenArgs& args) override {
        opens.push_back(args.has_value() ? std::any_cast<std::string>(args) : std::string("<none>"));
    }
    // Returns whatever the test stored. Null lets the window close; any WordRef refuses, and a
    // non-empty id also raises a warning (see the close box cases).
    ErrorInfo ConfirmWindowClose() override {
        ++confirmCalls;
        return refusal;
    }

    wxWindow* frame = nullptr;
    std::vector<std::string> opens;
    ErrorInfo refusal;
    int confirmCalls = 0;
    int builds = 0;

private:
    bool m_guard;
};

const OpenWindowApi API_OPEN_WINDOW_PROBE{"api_open_window_probe"};

class ContainerTest : public ::testing::Test {
protected:
    // Panel a is 120 wide and guarding, and panel b is 80 wide. Together they give the 200 by 100
    // client area checked below. Every container made here opens through API_OPEN_WINDOW_PROBE
    // unless a test passes another API.
    winContainer* Make(const std::string& chipId, std::optional<OpenWindowApi> openApi = API_OPEN_WINDOW_PROBE) {
        ContainerOptions opt;
        opt.openApi = std::move(openApi);
        opt.content = {{MakePanelCreator<ProbePanel>(120, true), "chip_probe_panel_a", true},
                       {MakePanelCreator<ProbePanel>(80, false), "chip_probe_panel_b"}};
        opt.showEvents = {WindowEvent(EVT_PROBE_SHOW)};
        opt.hideEvents = {WindowEvent(EVT_PROBE_DONE)};
        opt.notifyPanelOpen = true;
        window = new winContainer(main, "Probe", {-6, -1}, chipId, std::move(opt));
        // EXPECT rather than ASSERT, so that a plug-in failure still returns the window and lets
        // the test report its later checks.
        EXPECT_FALSE(board.PlugInChip(&driver));
        EXPECT_FALSE(board.PlugInChip(&services));
        EXPECT_FALSE(board.PlugInChip(window));
        EXPECT_FALSE(board.Start());
        driver.Send(EVT_BOOT_DONE);
        return window;
    }
    // at() throws when the index is out of range. dynamic_cast yields null if the sub-chip is not
    // a ProbePanel.
    ProbePanel* Panel(size_t i) { return dynamic_cast<ProbePanel*>(window->GetSubChipList().at(i)); }
    void Open(bool modal, const std::string& args = "args") {
        // Calls the window's open API directly, as a menu command would, with the modal flag and a
        // string argument.
        board.GetApi(API_OPEN_WINDOW_PROBE)(modal, OpenArgs(args));
    }
    void TearDown() override {
        main->Destroy();
        Pump();
    }

    wxFrame* main = new wxFrame(nullptr, wxID_ANY, "main");
    winContainer* window = nullptr;
    Board board;
    BootDriver driver;
    FakeMainServices services;
};

}  // namespace

TEST_F(ContainerTest, PanelsSitSideBySideAndLearnTheirFrameAndEachOpening) {
    Make("chip_probe_window");
    ASSERT_EQ(window->GetSubChipList().size(), 2u);
    EXPECT_EQ(Panel(0)->GetChipId(), "chip_probe_panel_a");
    EXPECT_EQ(window->GetClientSize(), wxSize(200, 100));
    // Panels are laid out left to right, so panel b starts where panel a's 120 pixels end.
    EXPECT_EQ(Panel(1)->GetPosition(), wxPoint(120, 0));
    EXPECT_EQ(Panel(0)->frame, window);
    EXPECT_EQ(Panel(1)->frame, window);
    EXPECT_EQ(Panel(0)->builds, 0);  // nothing of a window is made before it opens

    Open(false, "first");
    EXPECT_EQ(Panel(0)->builds, 1);
    EXPECT_EQ(Panel(1)->builds, 1);
    EXPECT_EQ(Panel(0)->opens, std::vector<std::string>{"first"});
    EXPECT_EQ(Panel(1)->opens, std::vector<std::string>{"first"});
    // Opening through the API announces the sub-window once, to the chip that records
    // EVT_SUB_WINDOW_OPENED.
    EXPECT_EQ(driver.opened, std::vector<wxWindow*>{window});
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetState(), winContainer::State::ShownModeless);

    // A show event opens at its position without announcing a sub-window.
    driver.Send(EVT_PROBE_SHOW, ShowWindowArgs{std::make_pair(30, 40), true, OpenArgs(std::string("second"))});
    EXPECT_EQ(Panel(0)->opens.back(), "second");
    EXPECT_EQ(window->GetPosition(), wxPoint(30, 40));
    EXPECT_EQ(driver.opened.size(), 1u);
    EXPECT_EQ(window->GetState(), winContainer::State::ShownModal);
    // Controls are built on the first opening only; later openings just deliver new arguments.
    EXPECT_EQ(Panel(0)->builds, 1);
}

TEST_F(ContainerTest, ModalWindowDisablesTheOthersUntilItsHideEvent) {
    Make("chip_probe_window");
    // A separate top-level frame shows that a modal opening disables every other window, not only
    // the main one.
    auto* other = new wxFrame(nullptr, wxID_ANY, "other");
    other->Show();
    main->Show();

    Open(true);
    EXPECT_FALSE(main->IsEnabled());
    EXPECT_FALSE(other->IsEnabled());
    EXPECT_TRUE(window->IsEnabled());
    EXPECT_TRUE(window->IsMadeModal());

    driver.Send(EVT_PROBE_DONE, 7);  // a hide event of any signature
    EXPECT_FALSE(window->IsShown());
    EXPECT_TRUE(main->IsEnabled());
    EXPECT_TRUE(other->IsEnabled());
    EXPECT_EQ(driver.closed, std::vector<wxWindow*>{window});
    // This modal opening records no ":off" entry. Only the release of the language lock on hiding
    // appears.
    EXPECT_EQ(services.langLocks, std::vector<std::string>{"chip_probe_window:on"});
    other->Destroy();
}

TEST_F(ContainerTest, CloseBoxAsksTheGuardingPanelAndNeverDestroysTheWindow) {
    Make("chip_probe_window");
    main->Show();
    struct Case {
        ErrorInfo refusal;
        bool staysOpen;
        std::vector<std::string> warnings;
    };
    // Three refusals in turn. An empty id refuses silently, a real id refuses with a warning, and
    // null lets the window close.
    const Case cases[] = {
        {WordRef(""), true, {}},                                              // refuses silently (download running)
        {WordRef("no_exit_before_finish"), true, {"no_exit_before_finish"}},  // refuses with a warning
        {std::nullopt, false, {}},                                            // lets it close
    };
    // Each round reopens the window modally and presses the close box. Pump runs the calls the
    // close queued.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal ? c.refusal->id : "<null>");
        services.warnings.clear();
        Open(true);
        Panel(0)->refusal = c.refusal;
        window->Close();
        Pump();
        EXPECT_EQ(window->IsShown(), c.staysOpen);
        EXPECT_EQ(services.warnings, c.warnings);
        // The main window is enabled again only once the modal window has really hidden.
        EXPECT_EQ(main->IsEnabled(), !c.staysOpen);
    }
    // One question per close. The panel is asked even in the round that lets the window close.
    EXPECT_EQ(Panel(0)->confirmCalls, 3);
    EXPECT_FALSE(window->IsBeingDeleted());
    // Only the third round hid the window, so exactly one close is announced.
    EXPECT_EQ(driver.closed.size(), 1u);
}

TEST_F(ContainerTest, ModelessWindowKeepsTheShowListAndTheLanguageLock) {
    Make(CHIP_ID_APP_LIST_WINDOW);
    // With this chip id, the container announces itself as modeless during Make, before any
    // opening.
    EXPECT_EQ(services.modeless, std::vector<std::string>{CHIP_ID_APP_LIST_WINDOW});
    services.showList = {CHIP_ID_APP_LIST_WINDOW, CHIP_ID_ACTION_RESULT_WINDOW};

    Open(false);
    // A modeless opening turns language changing off for this window until it hides.
    EXPECT_EQ(services.langLocks, std::vector<std::string>{std::string(CHIP_ID_APP_LIST_WINDOW) + ":off"});

    // A child getting the focus moves the window to the end of the show list...
    wxChildFocusEvent focus(Panel(1));
    // ProcessEvent runs the child-focus handler synchronously, so the show list can be checked
    // right away.
    window->GetEventHandler()->ProcessEvent(focus);
    EXPECT_EQ(services.showList, (std::vector<std::string>{CHIP_ID_ACTION_RESULT_WINDOW, CHIP_ID_APP_LIST_WINDOW}));
    // ...but not while the main window is minimized.
    services.showList = {CHIP_ID_APP_LIST_WINDOW, CHIP_ID_ACTION_RESULT_WINDOW};
    driver.Send(EVT_MAIN_MINIMIZED, true);
    window->GetEventHandler()->ProcessEvent(focus);
    EXPECT_EQ(services.showList.back(), CHIP_ID_ACTION_RESULT_WINDOW);

    driver.Send(EVT_PROBE_DONE, 0);
    EXPECT_FALSE(window->IsShown());
    // Hiding removes the window's id from the show list and turns language changing back on.
    EXPECT_EQ(services.showList, std::vector<std::string>{CHIP_ID_ACTION_RESULT_WINDOW});
    EXPECT_EQ(services.langLocks.back(), std::string(CHIP_ID_APP_LIST_WINDOW) + ":on");
}

TEST_F(ContainerTest, RememberedPositionsAreBroughtBackOnTheScreen) {
    Make("chip_probe_window");
    const wxRect screen = wxDisplay(0u).GetGeometry();
    const wxSize size = window->GetSize();
    // The window is centred on display 0 by adding half the spare room to the screen origin. For
    // example, a 1920-wide screen and a 200-wide window give x = 860.
    const wxPoint centred(screen.x + (screen.width - size.x) / 2, screen.y + (screen.height - size.y) / 2);

    window->ResumeMemory({{"window", {{"pos", {-5000, 50}}}}});  // on no screen any more
    EXPECT_EQ(window->GetPosition(), centred);
    // Only 10 pixels would remain on screen, which counts as off, so the window is centred again.
    window->ResumeMemory({{"window", {{"pos", {screen.width - 10, 10}}}}});  // partly off
    EXPECT_EQ(window->GetPosition(), centred);
    window->ResumeMemory({{"window", {{"pos", {20, 30}}}}});
    EXPECT_EQ(window->GetPosition(), wxPoint(20, 30));

    // Far off the left edge at closing: saved as (10, 10).
    window->Move(-size.x - 50, 30);
    // AnnounceMemory writes the clamped position, not the one the window actually has.
    EXPECT_EQ(window->AnnounceMemory(), (nlohmann::json{{"window", {{"pos", {10, 10}}}}}));

    // A size 50 pixels larger than the screen each way, restored with the flag set, lands at (100,
    // 100) whatever the asked-for (5, 5).
    EXPECT_EQ(WindowPosSizeManager::PositionToRestore({5, 5}, screen.GetSize() + wxSize(50, 50), true),
              wxPoint(100, 100));
}

TEST(NormalFrameModal, OtherWindowsAreReEnabledExactlyOnceInReverseOrder) {
    auto* main = new wxFrame(nullptr, wxID_ANY, "main");
    auto* first = new NormalFrame(main, "first", NormalFrameOptions{.needStatusBar = false});
    auto* second = new NormalFrame(main, "second", NormalFrameOptions{.needStatusBar = false});
    auto* disabledBefore = new wxFrame(nullptr, wxID_ANY, "disabled");
    main->Show();
    disabledBefore->Show();
    disabledBefore->Disable();

    // MakeModal can be called before Show. Calling it a second time leaves the set of disabled
    // windows unchanged.
    first->MakeModal(true);
    first->Show();
    first->MakeModal(true);  // again: no change
    EXPECT_FALSE(main->IsEnabled());
    // The second modal frame disables the first one as well as the windows that are already
    // disabled.
    second->MakeModal(true);
    second->Show();
    EXPECT_FALSE(first->IsEnabled());

    // Releasing the second frame re-enables only what that frame disabled, so the main window
    // stays held by the first.
    second->MakeModal(false);
    EXPECT_TRUE(first->IsEnabled());
    EXPECT_FALSE(main->IsEnabled());  // still held by the first
    first->MakeModal(false);
    EXPECT_TRUE(main->IsEnabled());
    EXPECT_FALSE(disabledBefore->IsEnabled());  // never ours to enable

    main->Disable();          // someone else's doing now
    first->MakeModal(false);  // released already: nothing is enabled twice
    EXPECT_FALSE(main->IsEnabled());

    disabledBefore->Destroy();
    main->Destroy();
    Pump();
}

TEST(ReportErrorToParent, ErrorsGoToTheFirstServedWindowOnShow) {
    auto* main = new wxFrame(nullptr, wxID_ANY, "main");
    auto* upload = new wxFrame(main, wxID_ANY, "upload");
    auto* install = new wxFrame(main, wxID_ANY, "install");
    auto* other = new wxFrame(main, wxID_ANY, "other");
    // The served ids are listed in order of preference. When several served windows are shown, the
    // first in this list wins.
    ReportErrorToParent reporter({"chip_upload_window", "chip_install_window"});
    reporter.HandleWindowReady("chip_upload_window", upload);
    reporter.HandleWindowReady("chip_install_window", install);
    reporter.HandleWindowReady("chip_other_window", other);  // not served
    other->Show();

    std::vector<wxWindow*> parents;
    auto record = [&](wxWindow* parent, const ErrorInfo&) { parents.push_back(parent); };
    reporter.Report("test", record, WordRef("save_fail"));  // none of its windows shown: the main window
    install->Show();
    // Install is the only served window shown, so it becomes the parent even though it is second
    // in the list.
    reporter.Report("test", record, WordRef("save_fail"));
    upload->Show();
    // Now both are shown, and upload wins by its place in the list, not by the order in which they
    // were shown.
    reporter.Report("test", record, WordRef("save_fail"));
    EXPECT_EQ(parents, (std::vector<wxWindow*>{nullptr, install, upload}));
    main->Destroy();
    Pump();
}
