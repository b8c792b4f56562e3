/*
 * Builds the Agreement window's panel and the window that holds it. CreateGuiElements lays out the
 * read-only agreement text, a note under it and two buttons, each placed relative to an earlier
 * element. InitGuiElements fills the box with the edition's agreement text, and OnControlsBuilt
 * registers the title and labels for relabelling. Agree, Cancel and a close request from the
 * window manager all go through Answer, which fires the done event that hides the window.
 * OnPanelOpen resets the scroll and focus at each opening.
 */
#include "AgreementPanel_ui.h"

#include <wx/textctrl.h>

#include "AgreementText.h"
#include "GuiCommon_ui.h"
#include "WordingConst.h"
#include "winContainer_ui.h"

namespace glx {

namespace {
constexpr int BUTTON_WIDTH = GuiCommon::NORMAL_BUTTON_WIDTH;
constexpr int BUTTON_HEIGHT = GuiCommon::NORMAL_BUTTON_HEIGHT;
constexpr int GAP = 5;
// The note holds two sentences on two lines; it spans the text box's width, since a narrower
// label cuts them off in every language.
constexpr int NOTE_WIDTH = 585;
constexpr int NOTE_HEIGHT = 36;
}  // namespace

AgreementPanel::AgreementPanel(wxWindow* parent, const std::string& windowId, const std::string& panelId,
                               const std::string& packageMode)
    : ChipPanel(parent, windowId, panelId, wxSize(PANEL_WIDTH, PANEL_HEIGHT), wxBORDER_SIMPLE),
      m_cuEdition(packageMode == "CU") {}

GuiElementList AgreementPanel::CreateGuiElements() {
    GuiElementList list;
    // At x = GAP and 585 wide, the box leaves 5 pixels on each side of the 600-wide panel. At 460
    // high, the note below it starts at y = 5 + 460 + 5 = 470. The box has no wording id, so
    // relabelling never touches the agreement text.
    list.push_back({.name = "txt_agreement",
                    .type = UIK_TYPE_TEXTBOX,
                    .pos = wxPoint(GAP, GAP),
                    .size = wxSize(585, 460),
                    .readOnly = true,
                    .style = wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP});
    // The position is an offset from the text box: x 0 keeps the left edges aligned and y GAP
    // leaves 5 pixels under it. The caption stands until RegisterWording applies the text under
    // "note".
    list.push_back({.name = "lbl_note",
                    .type = UIK_TYPE_LABEL,
                    .pos = wxPoint(0, GAP),
                    .size = wxSize(NOTE_WIDTH, NOTE_HEIGHT),
                    .caption = "Press \"Agree\" button to accept this agreement and use this software. \n"
                               "Or press \"Cancel\" button to exit this application.",
                    .strResource = "note",
                    .relativePositionX = UIK_RELA_TO_LEFT,
                    .relativePositionY = UIK_RELA_TO_BOTTOM});
    // Cancel takes its left edge from "lbl_note" instead of from the element before it, and Agree
    // has no explicit target.
    list.push_back({.name = "btn_cancel",
                    .type = UIK_TYPE_BUTTON,
                    .pos = wxPoint(0, GAP),
                    .size = wxSize(BUTTON_WIDTH, BUTTON_HEIGHT),
                    .caption = "Cancel",
                    .strResource = "_cmn_button_cancel",
                    .eventHandler = {OnEvent(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); })},
                    .relativePositionX = UIK_RELA_TO_LEFT,
                    .relativePositionY = UIK_RELA_TO_BOUNDARY,
                    .relativeTargetX = "lbl_note"});
    list.push_back({.name = "btn_agree",
                    .type = UIK_TYPE_BUTTON,
                    .pos = wxPoint(GAP, GAP),
                    .size = wxSize(BUTTON_WIDTH, BUTTON_HEIGHT),
                    .caption = "Agree",
                    .strResource = "button_agree",
                    .eventHandler = {OnEvent(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAgree(); })},
                    .relativePositionX = UIK_RELA_TO_BOUNDARY,
                    .relativePositionY = UIK_RELA_TO_BOUNDARY});
    return list;
}

void AgreementPanel::InitGuiElements(const GuiElementList&) {
    if (auto* box = GetElem<wxTextCtrl>("txt_agreement")) {
        // The text is converted as UTF-8 with its explicit length, so it needs no terminating
        // null. ChangeValue, unlike SetValue, sends no text-change event.
        std::string_view text = AgreementText(m_cuEdition);
        box->ChangeValue(wxString::FromUTF8(text.data(), text.size()));
        box->ShowPosition(0);
    }
}

bool AgreementPanel::DefineInterface(ChipInterface& itf) {
    // The panel-open hook is what lets OnPanelOpen run. The close-confirm API routes close
    // requests to ConfirmWindowClose.
    DefinePanelInterface(itf);
    ProvideCloseConfirm(itf);
    itf.Consume(API_SAFE_RUN, m_safeRun);
    itf.Consume(API_WORD_REGISTER_ITEM, m_registerItem);
    itf.Consume(API_WORD_GET_SET_RES, m_getSetRes);
    itf.Fires(EVT_AGREEMENT_DONE);
    return true;
}

void AgreementPanel::OnControlsBuilt() {
    // Only the title and the simple elements with a wording id (the note and both buttons) are
    // relabelled.
    RegisterWording(m_registerItem, m_getSetRes, WordingConst::WIN_AGREEMENT, "win_title");
}

void AgreementPanel::OnPanelOpen(const OpenArgs&) {
    // Each opening starts at the top of the text, with the focus on the answer the user must
    // give rather than on a button that would take Enter for it.
    if (auto* box = GetElem<wxTextCtrl>("txt_agreement")) {
        box->SetInsertionPoint(0);
        box->ShowPosition(0);
        box->SetFocus();
    }
}

void AgreementPanel::OnAgree() {
    Answer(true);
}

void AgreementPanel::OnCancel() {
    Answer(false);
}

void AgreementPanel::Answer(bool agreed) {
    // agreed is captured by value. Without the safe-run API bound, the event fires directly and
    // any exception goes back to the caller.
    auto work = [this, agreed] { Fire(EVT_AGREEMENT_DONE, agreed); };
    if (m_safeRun)
        m_safeRun(work);
    else
        work();
}

// The Cancel answer is fired first. The empty id returned afterwards refuses the close silently,
// by ChipPanel's rule, so the hide from EVT_AGREEMENT_DONE is the only way the window goes away.
ErrorInfo AgreementPanel::ConfirmWindowClose() {
    UtilDebug::DBG("Agreement window closed without an answer: taken as Cancel.");
    Answer(false);
    // The answer has hidden the window already; the close itself has nothing left to do.
    return WordRef("");
}

winContainer* CreateAgreementWindow(wxWindow* parent, const std::string& packageMode) {
    ContainerOptions opt;
    // The panel guards the close request: one from the window manager counts as Cancel.
    opt.content = {{MakePanelCreator<AgreementPanel>(packageMode), CHIP_ID_AGREEMENT_PANEL, true}};
    opt.showEvents = {WindowEvent(EVT_AGREEMENT_READY)};
    opt.hideEvents = {WindowEvent(EVT_AGREEMENT_DONE)};
    // This lets OnPanelOpen run at each opening, not only the first.
    opt.notifyPanelOpen = true;
    opt.closable = false;
    return new winContainer(parent, "Agreement", {-6, -1}, CHIP_ID_AGREEMENT_WINDOW, std::move(opt));
}

}  // namespace glx
