// The action result window: shows the result of an action over one or more devices and, for
// upload, install and uninstall, offers to export the per-device result lines to a text file.
//
// A modeless frame made once and reused; each report replaces text, title and export state.
// Its controls are built on the first report; chip, APIs and memory values exist from boot.
// Reports may come from worker threads; only the GUI thread touches the window.
#pragma once

#include <optional>
#include <string>

#include "ChipNames.h"
#include "ShowListMember.h"
#include "MemoryOwner.h"
#include "ScrollMessageDialog_ui.h"

class wxButton;

namespace glx {

class winActionResult : public ScrollMessageDialog, public mixinChip, public mixinMemoryOwner {
public:
    static constexpr int EXPORT_BUTTON_WIDTH = 120;

    winActionResult(wxWindow* parent, const std::string& title, const std::string& chipId);
    ~winActionResult() override;

    bool DefineInterface(ChipInterface& itf) override;
    void PrepareAnnounceMemory() override;
    void HandleResumeMemory() override;

    void ReportResult(const std::string& result, const std::optional<std::string>& action,
                      const std::optional<std::string>& title, const std::optional<std::string>& exportText,
                      bool silent);
    // The Export button (also callable directly).
    void ExportByButton();
    // Writes the export text into `folder` under a free numbered name.
    void SilentExport(const std::string& folder);

    std::string GetMessageText() const;
    wxButton* GetExportButton() const;
    const std::string& GetExportFileName() const { return m_exportFileName; }

protected:
    GuiElementList CreateGuiElements() override;
    void OnHideRequest() override;

private:
    void OnBootDone();
    void OnStartWorking();
    // Builds the controls once, in the language last set.
    void EnsureBuilt();
    void UpdateWording(const std::string& language);
    void ShowResult(const std::string& text, bool withExport);
    void AppendSaved(const std::string& fileName);
    void Guarded(const std::function<void()>& fn);
    std::string PopupText(const std::string& id, const std::string& fallback) const;

    std::optional<std::string> m_action;
    std::string m_exportText;
    std::string m_exportFileName;
    bool m_silent = false;
    bool m_buildTried = false;
    std::optional<std::string> m_language;  // the last language the texts were set for
    ShowListMember m_showList;
    std::string m_saveTitle = "Select the data file to save.";
    std::string m_lastSaveDir = ".";

    std::function<bool()> m_isMainGuiThread;
    std::function<bool(const std::function<void()>&)> m_safeRun;
    std::function<void(WindowRef, const ErrorInfo&)> m_reportError;
    std::function<std::optional<bool>(WindowRef, const WordRef&)> m_doConfirm;
    std::function<void(const std::string&, const WordingItemList&)> m_registerItem;
    std::function<WordSetResult(const std::string&, const std::optional<std::string>&)> m_getSetRes;
    std::function<void(const std::string&, bool)> m_enableChangeLang;
    std::function<void(const WordRef&)> m_reportStatus;
    std::function<IconRef()> m_getIcon;
};

}  // namespace glx
