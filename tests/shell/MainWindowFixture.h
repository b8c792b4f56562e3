// The main window on a board with the real wording manager, fake common menu commands and a
// fake configuration set, for the main-window tests.
#pragma once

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

namespace glx::test {

// Stands in for the application chip and the configuration manager, and records
// what the main window announces.
class MainDriver : public mixinChip {
public:
    // The chip id "chip_app" is what lets the main window's calls to the application chip reach
    // this driver.
    MainDriver() : mixinChip("chip_app") {}
    // Config validity and data come from the public valid and config members, so a test fills them
    // before the window asks; an unknown name gives JSON null.
    bool DefineInterface(ChipInterface& itf) override {
        itf.Provide(API_ON_APP_CLOSING, std::function<void()>([this] { ++closings; }));
        itf.Provide(API_IS_CONFIG_VALID, std::function<bool(const std::string&)>(
                                             [this](const std::string& item) { return valid.count(item) > 0; }));
        itf.Provide(API_GET_CONFIG_DATA,
                    std::function<nlohmann::json(const std::string&)>([this](const std::string& name) {
                        auto it = config.find(name);
                        return it == config.end() ? nlohmann::json(nullptr) : it->second;
                    }));
        // Returns whatever saveLocalResult holds at call time, so a test can make the local save
        // fail.
        itf.Provide(API_SAVE_CONFIG_LOCAL, std::function<ErrorInfo()>([this] { return saveLocalResult; }));
        itf.FiresEvents();
        // Each handled event appends a text entry to log, which Logged searches by exact match.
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
    // Forwards to Fire, so tests can raise events from the driver on the board.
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
    // The frame does not own raises, so the vector must outlive the frame.
    RaiseRecorder(wxWindow* parent, std::string name, std::vector<std::string>* raises)
        : wxFrame(parent, wxID_ANY, name), m_name(std::move(name)), m_raises(raises) {}
    // Appends the name before raising as usual, so tests can check which windows were raised and
    // in what order.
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
        // The memory file is kept inside this test's temporary directory.
        opt.memoryFile = dir / "mem.json";
        // Later tests of this process still talk to the GUI thread from workers.
        opt.releaseGuiWaiters = [] { GuiThread::CancelPending(); };
        main = new winMain(Common::MAIN_WINDOW_TITLE, {-6, -2, -1}, CHIP_ID_MAIN_WINDOW, opt);
        // The weak reference lets TearDown tell whether the test already destroyed the window.
        alive = main;
        commonMenu = std::make_unique<FakeCommonMenu>(deviceLogs);
        // Chips must be plugged in before Start; a false result from PlugInChip means success.
        ASSERT_FALSE(board.PlugInChip(&driver));
        ASSERT_FALSE(board.PlugInChip(&wording));
        ASSERT_FALSE(board.PlugInChip(commonMenu.get()));
        ASSERT_FALSE(board.PlugInChip(main));
    }
    // Windows to plug in before Start.
    winContainer* AddWindow(const std::string& chipId, std::optional<OpenWindowApi> openApi = std::nullopt) {
        ContainerOptions opt;
        opt.openApi = std::move(openApi);
        auto* w = new winContainer(main, chipId, {-1}, chipId, std::move(opt));
        EXPECT_FALSE(board.PlugInChip(w));
        return w;
    }
    // Starts the board, resumes the window's memory, announces the memory owners and signals boot
    // done, then switches to English so tests compare labels and status texts against English
    // wording.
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
    // Tests count status fields from 1, while wxWidgets counts them from 0.
    std::string Status(int field) { return main->GetStatusBar()->GetStatusText(field - 1).utf8_string(); }
    nlohmann::json Memory() { return *main->AnnounceMemory(); }
    void TearDown() override {
        // Destroy in wxWidgets is deferred, so pending events are pumped to finish it before the
        // fixture's members go away.
        if (alive && !alive->IsBeingDeleted()) alive->Destroy();
        Pump();
    }

    // Declared first, so it is destroyed after every other member.
    TempDir dir;
    Board board;
    MainDriver driver;
    WordingManager wording{CHIP_ID_WORDING_MANAGER};
    std::unique_ptr<FakeCommonMenu> commonMenu;
    winMain* main = nullptr;
    wxWeakRef<wxFrame> alive;
    ScriptedDialogs dialogs;
};

// An agreement record for this PC, built from its system volume serial.
inline std::string ThisPcRecord() {
    return AgreementRecord::Make(platform::GetSystemVolumeSerial());
}

}  // namespace glx::test
