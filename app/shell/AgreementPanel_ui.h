// The software agreement: the panel of the Agreement window, shown before the main window on
// the first start on a PC (and again when the memory file comes from another PC).
//
// It shows the edition's agreement text unchanged and answers with "event_agreement_done":
// true for Agree, false for Cancel. The window has no close box; a close request from the
// window manager (Alt+F4) counts as Cancel, so the program can only go on through an answer.
// What follows an answer (seller choice, ending the program) belongs to the seller panel and
// the main window.
#pragma once

#include "ChipPanel_ui.h"
#include "Common.h"

namespace glx {

class AgreementPanel : public ChipPanel {
public:
    static constexpr int PANEL_WIDTH = 600;
    static constexpr int PANEL_HEIGHT = 540;

    // `packageMode` "CU" shows the agreement of the CU edition, anything else that of CE.
    AgreementPanel(wxWindow* parent, const std::string& windowId, const std::string& panelId,
                   const std::string& packageMode = Common::PACKAGE_MODE);

    bool DefineInterface(ChipInterface& itf) override;

    // The buttons' work, also reachable without a click.
    void OnAgree();
    void OnCancel();

protected:
    GuiElementList CreateGuiElements() override;
    void InitGuiElements(const GuiElementList& elements) override;
    void OnPanelOpen(const OpenArgs& args) override;
    ErrorInfo ConfirmWindowClose() override;

private:
    void OnControlsBuilt() override;
    void Answer(bool agreed);

    bool m_cuEdition;
    std::function<bool(const std::function<void()>&)> m_safeRun;
    std::function<void(const std::string&, const WordingItemList&)> m_registerItem;
    std::function<WordSetResult(const std::string&, const std::optional<std::string>&)> m_getSetRes;
};

class winContainer;

// The Agreement window ("chip_agreement_window") as the program assembles it: shown by
// "event_agreement_ready", hidden by "event_agreement_done", without close box.
winContainer* CreateAgreementWindow(wxWindow* parent, const std::string& packageMode = Common::PACKAGE_MODE);

}  // namespace glx
