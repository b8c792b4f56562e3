// The number field with spin button: limits read from the button, typed and pasted text
// checked when the field is left, arrows and spin events.
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "NumberTextSpinManager_ui.h"
#include "WxTestSupport.h"

using namespace glx;

class NumberFieldTest : public glx::test::WxWindowTest {
protected:
    void Make(int lo, int hi, int value) {
        text = new wxTextCtrl(panel, wxID_ANY);
        spin = new wxSpinButton(panel, wxID_ANY);
        spin->SetRange(lo, hi);
        spin->SetValue(value);
        field = std::make_unique<NumberTextSpinManager>(
            "Switch time", panel, text, spin,
            [this](const std::function<void()>& fn) {
                ++safeRuns;
                fn();
                return true;
            },
            "seconds", [this](const WordRef& e) { reported.push_back(e); });
    }
    void TearDown() override {
        field.reset();
        WxWindowTest::TearDown();
    }
    void Send(wxEvent& ev, wxWindow* to) {
        ev.SetEventObject(to);
        to->ProcessWindowEvent(ev);
    }

    wxTextCtrl* text = nullptr;
    wxSpinButton* spin = nullptr;
    std::unique_ptr<NumberTextSpinManager> field;
    std::vector<WordRef> reported;
    int safeRuns = 0;
};

// Each row rebuilds the field with limits 5 and 60 and value 20, types the text without events,
// then commits it. For example, "3" lies below 5, so 20 comes back in the field, the button and
// the text, and one scope_warning carries the name and both limits; "07" is taken as 7 and
// rewritten as "7".
TEST_F(NumberFieldTest, LeavingTheFieldTakesOrRefusesWhatWasTyped) {
    const WordRef scope{"scope_warning", {"Switch time", "5", "60"}};
    struct Row {
        const char* typed;
        int value;
        bool warned;
    } rows[] = {
        {"3", 20, true},                                        // below the limits: the previous value comes back
        {"", 5, false},                                         // empty: the minimum
        {"45", 45, false}, {"61", 20, true}, {"ab", 20, true},  // pasted text that is no number
        {"07", 7, false},                                       // the field holds at most two characters here
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.typed);
        Make(5, 60, 20);
        EXPECT_EQ(text->GetValue(), "20");
        text->ChangeValue(r.typed);
        field->CommitText();
        EXPECT_EQ(field->GetValue(), r.value);
        EXPECT_EQ(spin->GetValue(), r.value);
        EXPECT_EQ(text->GetValue(), std::to_string(r.value));
        EXPECT_EQ(reported, r.warned ? std::vector<WordRef>{scope} : std::vector<WordRef>{});
        reported.clear();
        // Make builds new controls for every row, so the manager of this row is dropped before the
        // next one is made.
        field.reset();
    }
}

// With the range 1 to 365, the field allows three characters, the digit count of 365.
TEST_F(NumberFieldTest, FocusLossSpinAndArrowKeysGoThroughTheControls) {
    Make(1, 365, 1);
    EXPECT_EQ(field->GetMaxChars(), 3);

    text->ChangeValue("400");
    // A kill-focus event commits the text: 400 is above 365, so the previous value 1 returns with
    // a warning. The commit runs once through the safe-run callback.
    wxFocusEvent lost(wxEVT_KILL_FOCUS, text->GetId());
    Send(lost, text);
    EXPECT_EQ(safeRuns, 1);
    EXPECT_EQ(text->GetValue(), "1");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].args, (std::vector<std::string>{"Switch time", "1", "365"}));

    spin->SetValue(33);
    // A spin event copies the button's value into the text and into the field's value.
    wxSpinEvent spun(wxEVT_SPIN, spin->GetId());
    Send(spun, spin);
    EXPECT_EQ(text->GetValue(), "33");
    EXPECT_EQ(field->GetValue(), 33);

    // An up arrow raises the value by one, from 33 to 34; a letter key is refused and leaves the
    // text as it was.
    wxKeyEvent up(wxEVT_CHAR);
    up.m_keyCode = WXK_UP;
    Send(up, text);
    EXPECT_EQ(text->GetValue(), "34");
    wxKeyEvent letter(wxEVT_CHAR);
    letter.m_keyCode = 'z';
    Send(letter, text);
    EXPECT_EQ(text->GetValue(), "34");

    // Setting a value out of range returns the warning instead of reporting it and keeps 34; a
    // value in range returns nothing and moves both controls.
    EXPECT_EQ(field->SetSpinTextValue(366), (WordRef{"scope_warning", {"Switch time", "1", "365"}}));
    EXPECT_EQ(field->GetValue(), 34);
    field->SetSpinTextName("Interval Days");
    EXPECT_EQ(field->SetSpinTextValue(365), std::nullopt);
    EXPECT_EQ(spin->GetValue(), 365);
    EXPECT_EQ(text->GetValue(), "365");
    wxKeyEvent up2(wxEVT_CHAR);
    up2.m_keyCode = WXK_UP;
    Send(up2, text);  // at the maximum: nothing moves
    EXPECT_EQ(text->GetValue(), "365");
}
