// The main window: menu bar, three-field status bar, guider and designer
// columns.
//
// Created hidden with every other window at start; shows itself at
// "event_start_working" once the first-start agreement is settled for this PC.
// Closing it runs the program's shutdown through "api_on_app_closing". It
// provides the GUI-thread services the other chips use to reach the user:
// feedback boxes (ErrorReporter), status texts, one-line input for workers, the
// decryption-key question, the dealer-config export; it keeps the show list of
// modeless windows and the current sub-window, drives the language menu and the
// extended-features mode, and turns the guider's menu commands into calls of
// the windows that provide them.
#pragma once

#include <wx/iconbndl.h>
#include <wx/weakref.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Board.h"
#include "ChipNames.h"
#include "Common.h"
#include "ConfigNames.h"
#include "AgreementRecord.h"
#include "ErrorReporter_ui.h"
#include "MainCommands.h"
#include "ShellServices_ui.h"
#include "MainGuiderPanel_ui.h"
#include "MainGuiderSpec.h"
#include "MemoryOwner.h"
#include "NormalWindow_ui.h"
#include "PcId.h"

namespace glx {

struct winMainOptions {
    std::string packageMode = Common::PACKAGE_MODE;      // "CE" or "CU"
    std::string memoryFile = Common::SOFTWARE_MEM_FILE;  // read again when folders are reset
    // At closing: answers every worker still waiting for the GUI thread. The
    // program ends them for good; a test process that goes on with other windows
    // only cancels them.
    std::function<void()> releaseGuiWaiters;
    // APIs of the command table (MainCommands) whose windows this program does not assemble:
    // their commands only log and their menu entries are disabled. Every other command's
    // provider must be on the board.
    std::set<std::string> commandsNotAssembled;
};

// Status-bar fields 2 and 3.
inline constexpr int MAIN_WIN_ITEM_INFO_INDEX = 2;
inline constexpr int MAIN_WIN_MOUSE_POS_INDEX = 3;

class winMain : public NormalFrame, public mixinChip, public mixinMemoryOwner {
public:
    // The size of the icon the other windows show (one of PROGRAM_ICON_SIZES).
    static constexpr int WINDOW_ICON_SIZE = 32;

    winMain(const std::string& title, const std::vector<int>& statusWidths, const std::string& chipId,
            winMainOptions options = {});
    ~winMain() override;
    bool DefineInterface(ChipInterface& itf) override;
    void PowerOn() override;

    // The five guide panels.
    std::vector<mixinChip*> GetSubChipList() override;

    void PrepareAnnounceMemory() override;
    void HandleResumeMemory() override;

    // ---- services (the provided APIs) ----
    // Shows a text in status field `field` (1-based); from any thread (returns at
    // once).
    void ReportStatusN(const std::string& text, int field);
    // Status-bar wording id with its arguments, in field 1; from any thread.
    void ReportStatus(const WordRef& status);
    bool SafeRun(const std::function<void()>& fn);
    void EnableChangeLang(const std::string& chipId, bool enable);
    // Worker threads only: one-line input on the GUI thread; null for Cancel or
    // at closing.
    std::optional<std::string> AsyncInput(const std::string& message, const std::string& initial, bool password,
                                          const std::string& title, wxWindow* parent);
    DecryptKeyResult ConsultDecryptKey();
    ErrorInfo SaveDealerConfig(const std::string& setting, wxWindow* parent);
    std::string GetPcId() const;
    // The program icon in every size, for the main window's frame.
    void SetProgramIcon(const wxIconBundle& icons);
    // The icon "api_get_icon" answers for the other windows; decoded on the first request.
    const wxIcon* WindowIcon();

    // ---- commands ----
    // A guider item or menu command of the command table: calls the bound window;
    // a returned error info is shown. Commands the program does not assemble only log.
    void RunMenuCommand(int commandId);
    void SwitchExtendedMode(const std::string& mode);
    // Relabels title, guider texts and menus for `language` (the wording item's
    // setter).
    void UpdateTexts(const std::string& language);
    void UpdateGuiderEnabling();
    // The frame's iconize handling.
    void HandleIconize(bool minimized);

    // True while a window with modality (a modal container or dialog) is shown.
    bool HasModalWindowOpen() const;

    // ---- state ----
    ErrorReporter& GetReporter() { return *m_reporter; }
    // The user services in this window's form, for the assembly to install.
    std::shared_ptr<UserServices> GetUserServicesForm() const { return m_services; }
    const std::vector<std::string>& GetShowList() const { return m_showList; }
    wxWindow* GetCurrentSubWindow() const { return m_currentSub; }
    bool IsClosing() const { return m_closing; }
    const std::string& GetMode() const { return m_mode; }
    const std::string& GetLanguage() const { return m_language; }
    const MainGuider::ModeSpec& GetModeSpec() const { return m_modeSpec; }
    const std::map<int, bool>& GetGuiderEnabled() const { return m_guiderEnabled; }
    // The guide panel of a group (GroupIndex), top to bottom.
    MainGuiderPanel* GetGuiderPanel(int group) const { return m_guiderPanels.at(group); }
    // Left edge of the designer column.
    static constexpr int DESIGNER_X = MainGuider::GUIDER_WIDTH;
    const std::optional<std::string>& GetAgreementRecord() const { return m_agreement.Record(); }
    const std::string& GetSeller() const { return m_agreement.Seller(); }
    const std::string& GetDealerCfgFolder() const { return m_dealerCfgFolder; }
    wxMenuItem* GetChangeLanguageItem() const { return m_changeLangItem; }

protected:
    void CreateCustomGUI() override;
    // The closing sequence; false refuses the close.
    bool CustomWindowClose() override;

private:
    struct AsyncSlot {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::optional<std::string> value;
    };

    std::vector<MenuBarSpec> MakeMenuSpec();
    void RelabelItems(std::vector<MenuItemSpec>& items, const std::function<std::string(const std::string&)>& text,
                      const std::function<std::string(const std::string&)>& english, bool isEnglish);
    void OnBootDone();
    void OnEverythingDone();
    void OnStartWorking();
    void OnSellerDone(const std::string& seller);
    void OnSubWindowOpened(wxWindow* window);
    void OnSubWindowClosed(wxWindow* window);
    // The keyboard goes back to the designer's canvas, where Delete and the arrows act.
    void FocusDesigner();
    void OnLanguageMenu(int menuId);
    void OnSystemLanguage();
    void ShowMainWindow();
    void RemoveCuMenus();
    void CheckMenuItem(int id);
    void AnswerAsync(const std::shared_ptr<AsyncSlot>& slot, std::optional<std::string> value);
    void ReleaseAsyncInputs();
    std::optional<std::string> AskInput(const std::string& message, const std::string& initial, bool password,
                                        const std::string& title, wxWindow* parent);
    void SetStatusField(const std::string& text, int field);
    void CreateGuiderPanels();
    // Builds every guide panel for the mode's spec and stacks them from the top.
    void LayoutGuiderPanels();
    void ApplyGuiderEnabling();

    winMainOptions m_options;
    bool m_isCu;

    // Consumed APIs.
    std::function<void()> m_onAppClosing;
    std::function<WordSetResult(const std::string&, const std::optional<std::string>&)> m_getSetRes;
    std::function<WordSetResult(const std::optional<std::string>&)> m_getCommonRes;
    std::function<void(const std::string&, const WordingItemList&)> m_registerItem;
    std::function<std::string()> m_getGuiLanguage;
    std::function<void()> m_menuAbout, m_menuViewError;
    std::function<ErrorInfo(const std::string&)> m_menuChangeLanguage;
    std::function<bool(const std::string&)> m_isConfigValid;
    std::function<nlohmann::json(const std::string&)> m_getConfigData;
    MainCommandTable m_commands;

    std::unique_ptr<ErrorReporter> m_reporter;
    std::shared_ptr<ShellServices> m_services;
    std::vector<MenuBarSpec> m_menus;
    wxMenuItem* m_changeLangItem = nullptr;
    std::vector<std::string> m_showList;  // modeless windows, focused last at the end
    std::map<std::string, wxWindow*> m_modelessMap;
    std::vector<std::string> m_changeLangLocks;  // windows that locked Change Language
    wxWindow* m_currentSub = nullptr;
    wxWeakRef<wxWindow> m_designer;  // the designer panel, once it announced itself
    MemOwnerList m_memOwners;
    bool m_configValidMissingLogged = false;

    // Remembered and run state.
    std::optional<wxPoint> m_rememberedPos;
    PcId m_pcId;
    AgreementRecord m_agreement;
    std::string m_language;
    std::string m_mode;
    std::string m_gridArray = MainGuider::GRID_ARRAY_DEFAULT;
    std::string m_dealerCfgFolder;
    std::string m_appFolder;
    std::string m_saveDealerTitle = "Please select a file to save.";
    std::string m_jsonWildcard = "json file (*.json)|*.json";
    MainGuider::ModeSpec m_modeSpec;
    std::map<int, bool> m_guiderEnabled;
    std::vector<MainGuiderPanel*> m_guiderPanels;
    wxIcon m_icon;
    bool m_iconDecoded = false;
    bool m_frameIconsSet = false;
    bool m_frameIconsLoaded = false;
    bool m_closing = false;
    bool m_forceClose = false;

    std::mutex m_asyncMutex;
    bool m_asyncClosed = false;
    std::set<std::shared_ptr<AsyncSlot>> m_asyncPending;
};

}  // namespace glx
