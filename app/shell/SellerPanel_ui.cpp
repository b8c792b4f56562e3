#include "SellerPanel_ui.h"

#include <wx/button.h>
#include <wx/radiobut.h>

#include "GuiCommon_ui.h"
#include "ShellDialogs_ui.h"
#include "WordingConst.h"
#include "winContainer_ui.h"

namespace glx {

namespace {
constexpr int BUTTON_WIDTH = GuiCommon::NORMAL_BUTTON_WIDTH;
constexpr int BUTTON_HEIGHT = GuiCommon::NORMAL_BUTTON_HEIGHT;
constexpr int LABEL_HEIGHT = GuiCommon::NORMAL_LABEL_HEIGHT;
constexpr int BOX_HEIGHT = 95;
constexpr int BOX_BOTTOM_MARGIN = 8;  // below the last control inside the group box
constexpr int GAP = 5;
constexpr int RADIO_WIDTH = 270;
constexpr int NOTE_WIDTH = 290;

// Radio button element -> stored seller text.
struct Choice {
    const char* element;
    const char* seller;
};
constexpr Choice CHOICES[] = {
    {"rbtn_dealer", SellerPanel::SELLER_DEALER},
    {"rbtn_direct_sales", SellerPanel::SELLER_DIRECT_SALES},
    {"rbtn_others", SellerPanel::SELLER_OTHERS},
};
}  // namespace

SellerPanel::SellerPanel(wxWindow* parent, const std::string& windowId, const std::string& panelId,
                         const std::string& packageMode)
    : ChipPanel(parent, windowId, panelId, wxSize(PANEL_WIDTH, PANEL_HEIGHT), wxBORDER_SIMPLE),
      m_cuEdition(packageMode == "CU") {}

GuiElementList SellerPanel::CreateGuiElements() {
    // Heights are the controls' natural ones where those exceed the standard sizes: some
    // toolkits draw a radio indicator or a bold label taller than 13 pixels and would
    // otherwise squash or cut it.
    const wxSize radioSize(RADIO_WIDTH, -1);
    auto onChoice = OnEvent(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnChoice(); });

    GuiElementList list;
    list.push_back({.name = "lbl_note_header",
                    .type = UIK_TYPE_LABEL,
                    .pos = wxPoint(GAP, 10),
                    .size = wxSize(150, -1),
                    .caption = "Note:",
                    .strResource = "_cmn_note_header",
                    .fontBold = true});
    list.push_back({.name = "lbl_note_content",
                    .type = UIK_TYPE_LABEL,
                    .pos = wxPoint(10, GAP),
                    .size = wxSize(NOTE_WIDTH, LABEL_HEIGHT),
                    .caption = "Select an organization where you belong.",
                    .strResource = "win_title",
                    .relativePositionX = UIK_RELA_TO_LEFT,
                    .relativePositionY = UIK_RELA_TO_BOTTOM});
    list.push_back({.name = "stb_seller",
                    .type = UIK_TYPE_STATICBOX,
                    .pos = wxPoint(0, 15),
                    .size = wxSize(460, BOX_HEIGHT),
                    .relativePositionX = UIK_RELA_TO_LEFT,
                    .relativePositionY = UIK_RELA_TO_BOTTOM,
                    .relativeTargetX = "lbl_note_header"});
    // Holds the group's selection while no choice is made: a radio group always has one
    // button on, and the user must not see a default.
    list.push_back({.name = "rbtn_none",
                    .type = UIK_TYPE_RADIOBUTTON,
                    .pos = wxPoint(GAP, 15),
                    .size = radioSize,
                    .style = wxRB_GROUP,
                    .visible = false,
                    .relativePositionX = UIK_RELA_TO_LEFT,
                    .relativePositionY = UIK_RELA_TO_TOP,
                    .relativeTargetX = "lbl_note_header",
                    .relativeTargetY = "stb_seller"});
    list.push_back({.name = "rbtn_dealer",
                    .type = UIK_TYPE_RADIOBUTTON,
                    .pos = wxPoint(GAP, 15),
                    .size = radioSize,
                    .caption = "Dealer",
                    .strResource = "radio_dealer",
                    .eventHandler = {onChoice},
                    .relativePositionX = UIK_RELA_TO_LEFT,
                    .relativePositionY = UIK_RELA_TO_TOP,
                    .relativeTargetX = "lbl_note_header",
                    .relativeTargetY = "stb_seller"});
    list.push_back({.name = "rbtn_direct_sales",
                    .type = UIK_TYPE_RADIOBUTTON,
                    .pos = wxPoint(0, GAP),
                    .size = radioSize,
                    .caption = "Direct sales",
                    .strResource = "radio_direct_sales",
                    .eventHandler = {onChoice},
                    .relativePositionX = UIK_RELA_TO_LEFT,
                    .relativePositionY = UIK_RELA_TO_BOTTOM});
    list.push_back({.name = "rbtn_others",
                    .type = UIK_TYPE_RADIOBUTTON,
                    .pos = wxPoint(0, GAP),
                    .size = radioSize,
                    .caption = "Others",
                    .strResource = "radio_others",
                    .eventHandler = {onChoice},
                    .relativePositionX = UIK_RELA_TO_LEFT,
                    .relativePositionY = UIK_RELA_TO_BOTTOM});
    list.push_back({.name = "lbl_note",
                    .type = UIK_TYPE_LABEL,
                    .pos = wxPoint(0, GAP),
                    .size = wxSize(NOTE_WIDTH, LABEL_HEIGHT),
                    .caption = "* Including sales, customization and support reps",
                    .strResource = "note",
                    .relativePositionX = UIK_RELA_TO_LEFT,
                    .relativePositionY = UIK_RELA_TO_BOTTOM});
    list.push_back({.name = "btn_ok",
                    .type = UIK_TYPE_BUTTON,
                    .pos = wxPoint(GAP, GAP),
                    .size = wxSize(BUTTON_WIDTH, BUTTON_HEIGHT),
                    .caption = "OK",
                    .strResource = "_cmn_button_ok",
                    .enabled = false,
                    .eventHandler = {OnEvent(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); })},
                    .relativePositionX = UIK_RELA_TO_BOUNDARY,
                    .relativePositionY = UIK_RELA_TO_BOUNDARY});
    return list;
}

void SellerPanel::InitGuiElements(const GuiElementList&) {
    // Natural heights of the controls inside may push the note below the standard box.
    auto* box = GetElemHandle("stb_seller");
    auto* note = GetElemHandle("lbl_note");
    if (box && note) {
        int needed = note->GetRect().GetBottom() + 1 + BOX_BOTTOM_MARGIN - box->GetPosition().y;
        if (needed > box->GetSize().y) box->SetSize(box->GetSize().x, needed);
    }
}

bool SellerPanel::DefineInterface(ChipInterface& itf) {
    DefinePanelInterface(itf);
    ProvideCloseConfirm(itf);
    itf.Consume(API_SAFE_RUN, m_safeRun);
    itf.Consume(API_WORD_REGISTER_ITEM, m_registerItem);
    itf.Consume(API_WORD_GET_SET_RES, m_getSetRes);
    itf.Handle(EVT_AGREEMENT_DONE, "OnAgreementDone",
               std::function<void(bool)>([this](bool agreed) { OnAgreementDone(agreed); }));
    itf.Fires(EVT_AGREEMENT_CANCEL).Fires(EVT_AGREEMENT_AGREED).Fires(EVT_SELLER_DONE);
    return true;
}

void SellerPanel::OnControlsBuilt() {
    RegisterWording(m_registerItem, m_getSetRes, WordingConst::WIN_SELLER, "win_title");
    ClearChoice();
}

void SellerPanel::OnPanelOpen(const OpenArgs&) {
    // Keyboard users start in the group; OK cannot take the focus before a choice anyway.
    if (auto* first = GetElem<wxRadioButton>("rbtn_dealer")) first->SetFocus();
}

void SellerPanel::ClearChoice() {
    if (auto* none = GetElem<wxRadioButton>("rbtn_none")) none->SetValue(true);
    if (auto* ok = GetElem<wxButton>("btn_ok")) ok->Disable();
}

std::string SellerPanel::GetSeller() const {
    for (const Choice& c : CHOICES) {
        auto* button = GetElem<wxRadioButton>(c.element);
        if (button && button->GetValue()) return c.seller;
    }
    return "";
}

void SellerPanel::OnChoice() {
    // Once a choice is made there is always one; OK never goes back to disabled.
    if (auto* ok = GetElem<wxButton>("btn_ok"); ok && !GetSeller().empty()) ok->Enable();
}

void SellerPanel::OnOk() {
    auto work = [this] {
        std::string seller = GetSeller();
        if (seller.empty()) return;  // OK is disabled until a choice; nothing to confirm yet
        UtilDebug::DBG(Format("Seller: %s.", seller));
        Fire(EVT_SELLER_DONE, seller);
    };
    if (m_safeRun)
        m_safeRun(work);
    else
        work();
}

void SellerPanel::OnAgreementDone(bool agreed) {
    if (!agreed) {
        UtilDebug::WRN("Software agreement is not agreed. Just exit.");
        Fire(EVT_AGREEMENT_CANCEL);
        return;
    }
    UtilDebug::DBG("Software agreement is agreed.");
    if (m_cuEdition) {
        Fire(EVT_SELLER_DONE, std::string(SELLER_NONE));
        return;
    }
    Fire(EVT_AGREEMENT_AGREED);
}

ErrorInfo SellerPanel::ConfirmWindowClose() {
    // Only OK answers this window. A close request (window manager, Alt+F4, Escape) is refused,
    // and the user is told what the window waits for rather than left wondering.
    UtilDebug::DBG("Seller window cannot be closed before a choice.");
    ExplainStaying();
    return WordRef("");
}

void SellerPanel::ExplainStaying() {
    std::optional<std::string> text;
    if (m_getSetRes) {
        auto [table, err] = m_getSetRes(WordingConst::WIN_SELLER, std::nullopt);
        if (table)
            if (auto it = table->find(CLOSE_REFUSED_ID); it != table->end()) text = it->second;
    }
    if (!text) {
        UtilDebug::ERR(Format("No text \"%s\" for the Seller window.", CLOSE_REFUSED_ID));
        return;
    }
    wxWindow* window = wxGetTopLevelParent(this);
    ShellDialogs::Message(window, *text, window ? FromWx(window->GetLabel()) : std::string(),
                          wxOK | wxICON_INFORMATION);
}

winContainer* CreateSellerWindow(wxWindow* parent, const std::string& packageMode) {
    ContainerOptions opt;
    // The panel guards the close request and refuses it: only OK answers this window.
    opt.content = {{MakePanelCreator<SellerPanel>(packageMode), CHIP_ID_SELLER_PANEL, true}};
    opt.showEvents = {WindowEvent(EVT_AGREEMENT_AGREED)};
    opt.hideEvents = {WindowEvent(EVT_SELLER_DONE)};
    opt.notifyPanelOpen = true;
    opt.closable = false;
    auto* window = new winContainer(parent, "Seller", {-6, -1}, CHIP_ID_SELLER_WINDOW, std::move(opt));
    // A frame, unlike a dialog, does not take Escape as a close request by itself.
    window->Bind(wxEVT_CHAR_HOOK, [window](wxKeyEvent& ev) {
        if (ev.GetKeyCode() == WXK_ESCAPE && !ev.HasAnyModifiers())
            window->Close();
        else
            ev.Skip();
    });
    return window;
}

}  // namespace glx
