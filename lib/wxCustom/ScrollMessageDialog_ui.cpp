/*
 * Builds a fixed-size frame with a read-only multiline text box and an OK button placed from the
 * text box, and shows given text in it. OK and the close box go through OnHideRequest, which ends
 * the frame's modality and hides it, unless closeToDestroy lets the close request destroy it.
 */
#include "ScrollMessageDialog_ui.h"

#include <wx/button.h>
#include <wx/textctrl.h>

#include "GuiCommon_ui.h"

namespace glx {

ScrollMessageDialog::ScrollMessageDialog(wxWindow* parent, const std::string& title, bool closeToDestroy)
    : ScrollMessageDialog(parent, title, closeToDestroy, DeferBuild{}) {
    BuildWindow();
}

ScrollMessageDialog::ScrollMessageDialog(wxWindow* parent, const std::string& title, bool closeToDestroy, DeferBuild)
    : NormalFrame(parent, title, NormalFrameOptions{.size = wxSize(OUTER_WIDTH, OUTER_HEIGHT), .needStatusBar = false}),
      m_closeToDestroy(closeToDestroy) {
    SetClientSize(CLIENT_WIDTH, CLIENT_HEIGHT);
    // The background panel took the client size the frame had when it was made, and a frame that
    // is not resizable has no size handler to follow SetClientSize, so it is sized here.
    if (wxPanel* bg = GetBackgroundPanel()) bg->SetSize(GetClientSize());
}

GuiElementList ScrollMessageDialog::CreateGuiElements() {
    GuiElementList list;
    list.push_back({.name = "txt_message",
                    .type = UIK_TYPE_TEXTBOX,
                    .pos = wxPoint(TEXT_X, TEXT_Y),
                    .size = wxSize(TEXT_WIDTH, TEXT_HEIGHT),
                    .readOnly = true,
                    .style = wxTE_MULTILINE | wxTE_READONLY});
    // Both coordinates are taken relative to txt_message, so the button sits BUTTON_GAP below the
    // text box.
    list.push_back({.name = "btn_OK",
                    .type = UIK_TYPE_BUTTON,
                    .pos = wxPoint(0, BUTTON_GAP),
                    .size = wxSize(GuiCommon::NORMAL_BUTTON_WIDTH, GuiCommon::NORMAL_BUTTON_HEIGHT),
                    .caption = "OK",
                    .eventHandler = {OnEvent(wxEVT_BUTTON, [this](wxCommandEvent&) { OnHideRequest(); })},
                    .relativePositionX = UIK_RELA_TO_RIGHT_S,
                    .relativePositionY = UIK_RELA_TO_BOTTOM,
                    .relativeTargetX = "txt_message",
                    .relativeTargetY = "txt_message"});
    return list;
}

wxTextCtrl* ScrollMessageDialog::GetTextBox() const {
    return GetElem<wxTextCtrl>("txt_message");
}
wxButton* ScrollMessageDialog::GetOkButton() const {
    return GetElem<wxButton>("btn_OK");
}

void ScrollMessageDialog::ShowMessage(const std::string& text, bool modal) {
    if (wxTextCtrl* box = GetTextBox()) box->ChangeValue(ToWx(text));
    if (modal) MakeModal(true);
    // Undoes a transparency set earlier; where the platform has none this does nothing, and Show
    // makes the frame visible.
    SetFullyTransparent(this, false);
    Show();
    Raise();
}

bool ScrollMessageDialog::CustomWindowClose() {
    if (m_closeToDestroy) return true;
    OnHideRequest();
    // Returning false vetoes the close when it can be vetoed; otherwise the base destroys the
    // frame anyway.
    return false;
}

void ScrollMessageDialog::OnHideRequest() {
    MakeModal(false);
    Hide();
}

}  // namespace glx
