// The first-start windows on a board with the real wording manager: the agreement answers,
// the seller choice and what each edition does after Agree.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "AgreementPanel_ui.h"
#include "AgreementText.h"
#include "LogCapture.h"
#include "SellerPanel_ui.h"
#include "ShellTestSupport.h"
#include "WordingManager.h"
#include "winContainer_ui.h"

using namespace glx;
using glx::test::BootDriver;
using glx::test::FakeMainServices;
using glx::test::LogCapture;
using glx::test::Pump;

namespace {

// Stands in for the main window's side of the first start: opens the agreement and records
// how it ends.
class FirstStartProbe : public mixinChip {
public:
    // Events are recorded in arrival order. The seller answer is stored as "seller:" followed by
    // the chosen text.
    FirstStartProbe() : mixinChip("chip_first_start_probe") {}
    bool DefineInterface(ChipInterface& itf) override {
        itf.Fires(EVT_AGREEMENT_READY);
        itf.Handle(EVT_AGREEMENT_CANCEL, "RecordCancel", std::function<void()>([this] { events.push_back("cancel"); }));
        itf.Handle(EVT_AGREEMENT_AGREED, "RecordAgreed", std::function<void()>([this] { events.push_back("agreed"); }));
        itf.Handle(
            EVT_SELLER_DONE, "RecordSeller",
            std::function<void(const std::string&)>([this](const std::string& s) { events.push_back("seller:" + s); }));
        return true;
    }
    // Firing EVT_AGREEMENT_READY is what opens the agreement window in these tests.
    void OpenAgreement() { Fire(EVT_AGREEMENT_READY); }
    std::vector<std::string> events;
};

// Sends a button event carrying the control's id and the control as its source, processed
// synchronously. ASSERT_TRUE in this void helper ends only the helper, not the calling test.
void Click(wxWindow* control) {
    ASSERT_TRUE(control);
    wxCommandEvent ev(wxEVT_BUTTON, control->GetId());
    ev.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(ev);
}

// SetValue alone sends no event in wxWidgets, so the radio event is built by hand. It is sent
// after the value is set, with an int of 1, so the handler already sees the new state.
void Choose(wxRadioButton* button) {
    ASSERT_TRUE(button);
    button->SetValue(true);
    wxCommandEvent ev(wxEVT_RADIOBUTTON, button->GetId());
    ev.SetEventObject(button);
    ev.SetInt(1);
    button->GetEventHandler()->ProcessEvent(ev);
}

class FirstStartTest : public ::testing::Test {
protected:
    // Builds both windows for the edition code ("CE" or "CU"), plugs all chips, starts the board,
    // sends boot done and switches to English. Each window's first sub-chip is taken as its panel,
    // and main is shown last.
    void Make(const std::string& packageMode) {
        agreementWindow = CreateAgreementWindow(main, packageMode);
        sellerWindow = CreateSellerWindow(main, packageMode);
        for (mixinChip* chip :
             std::vector<mixinChip*>{&driver, &services, &wording, agreementWindow, sellerWindow, &probe})
            ASSERT_FALSE(board.PlugInChip(chip));
        ASSERT_FALSE(board.Start());
        driver.Send(EVT_BOOT_DONE);
        ASSERT_FALSE(wording.SwitchLanguage(WordingConst::LANG_ENGLISH));
        agreement = dynamic_cast<AgreementPanel*>(agreementWindow->GetSubChipList().at(0));
        seller = dynamic_cast<SellerPanel*>(sellerWindow->GetSubChipList().at(0));
        ASSERT_TRUE(agreement && seller);
        main->Show();
    }
    wxButton* OkButton() { return seller->GetElem<wxButton>("btn_ok"); }
    wxRadioButton* Radio(const std::string& name) { return seller->GetElem<wxRadioButton>(name); }
    // Destroys main, the parent of both windows, and pumps so the deferred deletion happens before
    // the fixture ends.
    void TearDown() override {
        main->Destroy();
        Pump();
    }

    wxFrame* main = new wxFrame(nullptr, wxID_ANY, "main");
    winContainer* agreementWindow = nullptr;
    winContainer* sellerWindow = nullptr;
    AgreementPanel* agreement = nullptr;
    SellerPanel* seller = nullptr;
    Board board;
    BootDriver driver;
    FakeMainServices services;
    WordingManager wording{CHIP_ID_WORDING_MANAGER};
    FirstStartProbe probe;
};

}  // namespace

TEST_F(FirstStartTest, AgreementWindowShowsTheEditionsTextWithoutCloseBox) {
    for (const char* mode : {"CE", "CU"}) {
        SCOPED_TRACE(mode);
        // Each edition gets its own parent frame, and these windows are never plugged into a
        // board. Destroying and pumping the parent removes them before the next edition.
        auto* parent = new wxFrame(nullptr, wxID_ANY, "parent");
        winContainer* window = CreateAgreementWindow(parent, mode);
        auto* panel = dynamic_cast<AgreementPanel*>(window->GetSubChipList().at(0));
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->GetElem<wxTextCtrl>("txt_agreement"), nullptr);  // made at the first opening
        // EnsureBuilt makes the controls without opening the window.
        panel->EnsureBuilt();
        auto* box = panel->GetElem<wxTextCtrl>("txt_agreement");
        ASSERT_TRUE(box);
        // Only "CU" selects the second text. The box shows it read-only, and the client area
        // matches the panel's fixed size.
        std::string_view expected = AgreementText(std::string(mode) == "CU");
        EXPECT_EQ(box->GetValue().utf8_string(), expected);
        EXPECT_FALSE(box->IsEditable());
        EXPECT_EQ(window->GetClientSize(), wxSize(AgreementPanel::PANEL_WIDTH, AgreementPanel::PANEL_HEIGHT));
        parent->Destroy();
        Pump();
    }
    // The two editions carry different, non-trivial texts.
    EXPECT_NE(AgreementText(false), AgreementText(true));
    // Each text contains a marker string of its own edition.
    EXPECT_NE(AgreementText(false).find("VELMO GLX Designer"), std::string_view::npos);
    EXPECT_NE(AgreementText(true).find("Lite"), std::string_view::npos);
}

// Only their buttons answer these windows: a system menu would bring a close box on some
// platforms, a minimize box a dead maximize box, and a minimized window without a task-bar
// button (the main window not yet shown) could not be found again.
TEST_F(FirstStartTest, FirstStartWindowsShowACaptionAndNoBoxes) {
    auto* parent = new wxFrame(nullptr, wxID_ANY, "parent");
    // The windows are created but neither plugged in nor shown; only their style flags are read.
    const std::pair<const char*, winContainer*> windows[] = {{"agreement", CreateAgreementWindow(parent, "CE")},
                                                             {"seller", CreateSellerWindow(parent, "CE")}};
    for (const auto& [name, window] : windows) {
        SCOPED_TRACE(name);
        long style = window->GetWindowStyleFlag();
        EXPECT_TRUE(style & wxCAPTION);
        // Each of these flags must be absent, and its hex value is printed on failure.
        for (long box : {wxCLOSE_BOX, wxMAXIMIZE_BOX, wxMINIMIZE_BOX, wxSYSTEM_MENU, wxRESIZE_BORDER})
            EXPECT_EQ(style & box, 0) << std::hex << box;
    }
    parent->Destroy();
    Pump();
}

TEST_F(FirstStartTest, AgreeLeadsToTheSellerChoiceWhoseOkWaitsForAChoice) {
    Make("CE");
    LogCapture log;
    // Opening shows the agreement window as modal and disables the main window.
    probe.OpenAgreement();
    EXPECT_TRUE(agreementWindow->IsShown());
    EXPECT_EQ(agreementWindow->GetState(), winContainer::State::ShownModal);
    EXPECT_FALSE(main->IsEnabled());

    // Agree hides the agreement, opens the seller choice as modal, reports "agreed" and logs it.
    Click(agreement->GetElem<wxButton>("btn_agree"));
    EXPECT_FALSE(agreementWindow->IsShown());
    EXPECT_TRUE(sellerWindow->IsShown());
    EXPECT_EQ(sellerWindow->GetState(), winContainer::State::ShownModal);
    EXPECT_EQ(probe.events, std::vector<std::string>{"agreed"});
    EXPECT_TRUE(log.Has("Software agreement is agreed."));

    // Nothing chosen: OK is disabled and pressing it anyway settles nothing.
    EXPECT_EQ(seller->GetSeller(), "");
    EXPECT_FALSE(OkButton()->IsEnabled());
    // Calling OnOk directly bypasses the disabled button and still fires nothing, so the events
    // stay at one.
    seller->OnOk();
    EXPECT_EQ(probe.events.size(), 1u);

    // Every choice gives its stored text; once enabled, OK stays so.
    const std::pair<const char*, const char*> choices[] = {
        {"rbtn_others", "Others"}, {"rbtn_dealer", "Indirect"}, {"rbtn_direct_sales", "Direct"}};
    // The choices end with direct sales, so the final OK reports "Direct".
    for (const auto& [name, text] : choices) {
        SCOPED_TRACE(name);
        Choose(Radio(name));
        EXPECT_TRUE(OkButton()->IsEnabled());
        EXPECT_EQ(seller->GetSeller(), text);
    }
    // OK hides the seller window, enables main again and logs the chosen seller.
    Click(OkButton());
    EXPECT_EQ(probe.events.back(), "seller:Direct");
    EXPECT_FALSE(sellerWindow->IsShown());
    EXPECT_TRUE(main->IsEnabled());
    EXPECT_TRUE(log.Has("Seller: Direct."));
}

TEST_F(FirstStartTest, CancelAndTheWindowManagersCloseEndTheFirstStart) {
    Make("CE");
    // Each pass reopens the agreement, which also shows it can be opened again after a cancel.
    // Close stands for the window manager's close and ends the same way as Cancel: one "cancel"
    // and neither window shown.
    for (bool byCloseBox : {false, true}) {
        SCOPED_TRACE(byCloseBox ? "Alt+F4" : "Cancel");
        LogCapture log;
        probe.events.clear();
        probe.OpenAgreement();
        if (byCloseBox)
            agreementWindow->Close();
        else
            Click(agreement->GetElem<wxButton>("btn_cancel"));
        EXPECT_EQ(probe.events, std::vector<std::string>{"cancel"});
        EXPECT_FALSE(agreementWindow->IsShown());
        EXPECT_FALSE(sellerWindow->IsShown());
        EXPECT_TRUE(log.Has("Software agreement is not agreed. Just exit."));
    }
}

// The window stays until OK, whatever asks it to close; the user is told what it waits for,
// in the current language.
TEST_F(FirstStartTest, SellerWindowStaysOnACloseRequestAndSaysWhy) {
    Make("CE");
    glx::test::ScriptedDialogs dialogs;
    probe.OpenAgreement();
    Click(agreement->GetElem<wxButton>("btn_agree"));
    ASSERT_TRUE(sellerWindow->IsShown());
    // The switch happens while the window is open, so the refusal text must come from the German
    // table held by the wording manager.
    ASSERT_FALSE(wording.SwitchLanguage(WordingConst::LANG_GERMAN));
    const std::string expected =
        wording.GetSetRes(WordingConst::WIN_SELLER, WordingConst::LANG_GERMAN).first->at(SellerPanel::CLOSE_REFUSED_ID);

    struct Case {
        const char* name;
        std::function<void()> request;
    };
    const Case cases[] = {
        {"window manager (Alt+F4)", [&] { sellerWindow->Close(); }},
        {"Escape",
         [&] {
             wxKeyEvent key(wxEVT_CHAR_HOOK);
             key.m_keyCode = WXK_ESCAPE;
             // The radio button as source stands for a focused control receiving Escape, which the
             // window's char hook sees first.
             key.SetEventObject(Radio("rbtn_dealer"));
             sellerWindow->GetEventHandler()->ProcessEvent(key);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are cleared between cases, so each case is counted on its own.
        dialogs.requests.clear();
        c.request();
        // Pump lets any deferred handling run before the requests are counted.
        Pump();
        EXPECT_TRUE(sellerWindow->IsShown());
        ASSERT_EQ(dialogs.Requests().size(), 1u);
        EXPECT_EQ(dialogs.Requests()[0].message, expected);
        EXPECT_EQ(dialogs.Requests()[0].parent, sellerWindow);
        // The refusal is a box on the seller window under that window's own title, not a warning
        // through the main services, as the check below confirms.
        EXPECT_EQ(dialogs.Requests()[0].title, sellerWindow->GetTitle().utf8_string());
    }
    EXPECT_TRUE(services.warnings.empty());
    // No close request produced an event: only "agreed" is recorded.
    EXPECT_EQ(probe.events, std::vector<std::string>{"agreed"});

    // Other keys are the controls' own.
    dialogs.requests.clear();
    wxKeyEvent other(wxEVT_CHAR_HOOK);
    other.m_keyCode = WXK_RETURN;
    // Return passes through the same hook and opens no box.
    sellerWindow->GetEventHandler()->ProcessEvent(other);
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST_F(FirstStartTest, CuEditionSettlesTheSellerAsNoneWithoutAsking) {
    Make("CU");
    probe.OpenAgreement();
    // In CU, Agree settles the seller as "None" and closes both windows. The probe records only
    // "seller:None" and no "agreed".
    Click(agreement->GetElem<wxButton>("btn_agree"));
    EXPECT_EQ(probe.events, std::vector<std::string>{"seller:None"});
    EXPECT_FALSE(sellerWindow->IsShown());
    EXPECT_FALSE(agreementWindow->IsShown());
}

// The controls are made at the first opening: those made before a switch follow it, those made
// after it show its texts at once.
TEST_F(FirstStartTest, TextsFollowTheLanguageWhenBuiltBeforeOrAfterTheSwitch) {
    Make("CE");
    // The agreement controls are built before the switch and the seller's after it, and both must
    // show the German texts.
    agreement->EnsureBuilt();
    ASSERT_FALSE(wording.SwitchLanguage(WordingConst::LANG_GERMAN));
    // The switch alone builds nothing: the seller's OK button still does not exist.
    EXPECT_EQ(seller->GetElem<wxButton>("btn_ok"), nullptr);
    seller->EnsureBuilt();
    // Reads an id from one of the German tables, so the expectations follow the wording manager's
    // own data.
    auto text = [&](const char* set, const char* id) {
        return wording.GetSetRes(set, WordingConst::LANG_GERMAN).first->at(id);
    };
    auto common = [&](const char* id) { return text(WordingConst::COMMON, id); };
    EXPECT_EQ(agreementWindow->GetTitle().utf8_string(), text(WordingConst::WIN_AGREEMENT, "win_title"));
    EXPECT_EQ(agreement->GetElem<wxButton>("btn_agree")->GetLabel().utf8_string(),
              text(WordingConst::WIN_AGREEMENT, "button_agree"));
    EXPECT_EQ(agreement->GetElem<wxButton>("btn_cancel")->GetLabel().utf8_string(), common("_cmn_button_cancel"));
    EXPECT_EQ(sellerWindow->GetTitle().utf8_string(), text(WordingConst::WIN_SELLER, "win_title"));
    EXPECT_EQ(Radio("rbtn_direct_sales")->GetLabel().utf8_string(),
              text(WordingConst::WIN_SELLER, "radio_direct_sales"));
    EXPECT_EQ(OkButton()->GetLabel().utf8_string(), common("_cmn_button_ok"));
    EXPECT_EQ(seller->GetElem<wxStaticText>("lbl_note_header")->GetLabel().utf8_string(), common("_cmn_note_header"));
}
