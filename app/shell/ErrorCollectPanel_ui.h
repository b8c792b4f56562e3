// The error collector: the panel of the "Error Details" window.
//
// Failures of device work arrive as "event_error_happened" with a failure code, on any
// thread. The collector turns the code into its Problem / Possible Cause / Suggestion text,
// hands it to the GUI thread, appends it with a time stamp to the history and shows the
// window without modality, so the user's work keeps the focus. The history lives in this
// chip for this run; the text box shows it once the window has been opened.
#pragma once

#include "ChipPanel_ui.h"
#include "ErrorReport.h"

class wxTextCtrl;

namespace glx {

class ErrorCollectPanel : public ChipPanel {
public:
    static constexpr int PANEL_WIDTH = 400;
    static constexpr int PANEL_HEIGHT = 300;

    ErrorCollectPanel(wxWindow* parent, const std::string& windowId, const std::string& panelId);

    bool DefineInterface(ChipInterface& itf) override;

    // Any thread. Unknown codes are only logged.
    void OnErrorHappened(const std::string& code, const std::vector<std::string>& names);
    // The history text as shown.
    std::string GetHistory() const;

protected:
    GuiElementList CreateGuiElements() override;

private:
    void OnControlsBuilt() override;
    void AppendMessage(const std::string& message);
    void OnClear();
    void OnExit();

    ErrorCollector m_collector;
    std::string m_history;
    std::function<bool(const std::function<void()>&)> m_safeRun;
    std::function<std::optional<bool>(WindowRef, const WordRef&)> m_doConfirm;
    std::function<void(WindowRef, const ErrorInfo&)> m_reportError;
    std::function<void(const std::string&, const WordingItemList&)> m_registerItem;
    std::function<WordSetResult(const std::string&, const std::optional<std::string>&)> m_getSetRes;
};

}  // namespace glx
