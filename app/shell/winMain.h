// The main window: menu bar, three-field status bar, guide and designer columns.
//
// Created hidden with every other window at start; shows itself at "event_start_working".
// Closing it runs the program's shutdown through "api_on_app_closing". It provides the
// GUI-thread services the other chips use to reach the user: feedback boxes (ErrorReporter),
// status texts, the show list of modeless windows and the current sub-window.
#pragma once

#include <wx/frame.h>

#include <map>
#include <memory>
#include <vector>

#include "Board.h"
#include "ChipNames.h"
#include "ErrorReporter.h"
#include "MemoryOwner.h"

namespace glx {

class winMain : public wxFrame, public mixinChip, public mixinMemoryOwner {
public:
    winMain(const std::string& title, const std::vector<int>& statusWidths, const std::string& chipId);
    ~winMain() override;
    bool DefineInterface(ChipInterface& itf) override;

    void PrepareAnnounceMemory() override;
    void HandleResumeMemory() override;

    // Shows a text in status field `field` (1-based); from any thread.
    void ReportStatusN(const std::string& text, int field);
    bool SafeRun(const std::function<void()>& fn);
    // Status-bar wording id with its arguments, in field 1; from any thread.
    void ReportStatus(const WordRef& status);
    void EnableChangeLang(const std::string& chipId, bool enable);
    ErrorReporter& GetReporter() { return *m_reporter; }
    const std::vector<std::string>& GetShowList() const { return m_showList; }
    wxWindow* GetCurrentSubWindow() const { return m_currentSub; }
    bool IsClosing() const { return m_closing; }
    const std::string& GetPcId() const { return m_pcId; }

    static constexpr int MAX_PC_ID_VALUE = 999999;

private:
    void OnBootDone();
    void OnEverythingDone();
    void OnStartWorking();
    void OnClose(wxCloseEvent& ev);
    void OnSubWindowOpened(wxWindow* window);
    void OnSubWindowClosed(wxWindow* window);

    std::function<void()> m_onAppClosing;
    std::function<WordSetResult(const std::string&, const std::optional<std::string>&)> m_getSetRes;
    std::unique_ptr<ErrorReporter> m_reporter;
    std::vector<std::string> m_showList;                // modeless windows, focused last at the end
    std::map<std::string, wxWindow*> m_modelessMap;
    std::vector<std::string> m_changeLangLocks;         // windows that locked Change Language
    wxWindow* m_currentSub = nullptr;
    std::optional<wxPoint> m_rememberedPos;
    MemOwnerList m_memOwners;
    std::string m_pcId;
    bool m_pcIdIsNew = false;
    std::uint32_t m_driveSerial = 0;
    bool m_closing = false;
};

}  // namespace glx
