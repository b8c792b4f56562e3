/*
 * Keeps a time of day in m_time and shows it in the box in one fixed form, so the text is always
 * written from the value rather than edited freely. Digits, Backspace and Delete edit the text in
 * place through helper functions, and the result is parsed back. The arrow keys and a bound spin
 * button step the field under the cursor, and Tab moves between fields before leaving the box.
 * Text that gets in another way is taken when it parses and restored otherwise.
 */
#include "TimeBox_ui.h"

#include <wx/spinbutt.h>

#include "GuiCommon_ui.h"
#include "UtilDebug.h"

namespace glx {

namespace {
// The spin button only signals direction; it is kept far from its limits so that it never
// stops sending.
constexpr int SPIN_RANGE = 10000;
}  // namespace

TimeBox::TimeBox(wxWindow* parent, wxWindowID id, const std::string& value, const wxPoint& pos, const wxSize& size,
                 long style, bool showSeconds)
    : wxTextCtrl(parent, id, wxEmptyString, pos, size, style ? style : wxTE_PROCESS_TAB), m_showSeconds(showSeconds) {
    if (auto t = ParseTimeText(value))
        m_time = *t;
    else
        GLX_WRN("Time box value \"%s\" is no time; 00:00 is used.", value);
    // ChangeValue in ShowTime sends no text event, so writing the value never reaches OnText.
    ShowTime(0);
    Bind(wxEVT_CHAR, &TimeBox::OnChar, this);
    Bind(wxEVT_TEXT, &TimeBox::OnText, this);
    Bind(wxEVT_KILL_FOCUS, &TimeBox::OnKillFocus, this);
}

bool TimeBox::SetTimeText(const std::string& text) {
    auto t = ParseTimeText(text);
    if (!t) return false;
    SetTime(*t);
    return true;
}

void TimeBox::SetTime(const TimeOfDay& t) {
    m_time = t;
    if (!m_showSeconds) m_time.second = 0;
    ShowTime(GetInsertionPoint());
}

void TimeBox::ShowTime(long cursor) {
    std::string text = GetTimeText();
    ChangeValue(ToWx(text));
    // The cursor is clamped to the new text's length, since the old position may lie past its end.
    SetInsertionPoint(std::min<long>(cursor, static_cast<long>(text.size())));
}

void TimeBox::BindSpinButton(wxSpinButton* spin) {
    if (!spin) return;
    m_spin = spin;
    spin->SetRange(-SPIN_RANGE, SPIN_RANGE);
    spin->SetValue(0);
    spin->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent& ev) { OnSpin(ev, +1); });
    spin->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent& ev) { OnSpin(ev, -1); });
}

void TimeBox::OnSpin(wxSpinEvent& ev, int delta) {
    StepCurrentField(delta);
    // After 5001 steps up the position is above 5000, so it is reset to 0 once the spin event is
    // done.
    if (m_spin && std::abs(ev.GetPosition()) > SPIN_RANGE / 2) {
        CallAfter([this] {
            if (m_spin) m_spin->SetValue(0);
        });
    }
}

void TimeBox::StepCurrentField(int delta) {
    long cursor = GetInsertionPoint();
    m_time = StepTimeField(m_time, TimeFieldAt(cursor, m_showSeconds), delta);
    ShowTime(cursor);
}

void TimeBox::OnChar(wxKeyEvent& ev) {
    int key = ev.GetKeyCode();
    long cursor = GetInsertionPoint();
    std::string text = FromWx(GetValue());
    // A digit with a modifier falls through to the switch and is swallowed there.
    if (key >= '0' && key <= '9' && !ev.HasAnyModifiers()) {
        if (auto edit = TypeTimeDigit(text, cursor, static_cast<char>(key))) {
            m_time = *ParseTimeText(edit->text);
            ShowTime(edit->cursor);
        } else {
            // A digit the form cannot take leaves the text as it is and rings the bell.
            wxBell();
        }
        return;
    }
    switch (key) {
        case WXK_UP:
        case WXK_NUMPAD_UP:
            StepCurrentField(+1);
            return;
        case WXK_DOWN:
        case WXK_NUMPAD_DOWN:
            StepCurrentField(-1);
            return;
        case WXK_BACK:
        case WXK_DELETE:
        case WXK_NUMPAD_DELETE:
            if (auto edit = ClearTimeDigit(text, cursor, key == WXK_BACK)) {
                m_time = *ParseTimeText(edit->text);
                ShowTime(edit->cursor);
            }
            return;
        case WXK_TAB: {
            int field = static_cast<int>(TimeFieldAt(cursor, m_showSeconds));
            int last = m_showSeconds ? 2 : 1;
            int next = field + (ev.ShiftDown() ? -1 : 1);
            // Fields start every 3 characters: with seconds shown, Tab from the minutes puts the
            // cursor at 6; without them it leaves the box.
            if (next < 0 || next > last) {
                Navigate(ev.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
            } else {
                SetInsertionPoint(next * 3);
            }
            return;
        }
        case WXK_LEFT:
        case WXK_RIGHT:
        case WXK_HOME:
        case WXK_END:
        case WXK_NUMPAD_LEFT:
        case WXK_NUMPAD_RIGHT:
        case WXK_CONTROL_C:
            ev.Skip();
            return;
        default:
            return;  // anything else would break the form
    }
}

void TimeBox::OnText(wxCommandEvent& ev) {
    ev.Skip();
    // Only text that did not come from the key handler gets here (pasting, dropping).
    if (auto t = ParseTimeText(FromWx(GetValue()))) {
        m_time = *t;
        if (!m_showSeconds) m_time.second = 0;
        return;
    }
    GLX_WRN("Time box text \"%s\" is no time; %s is restored.", FromWx(GetValue()), GetTimeText());
    // The last good time is written back after the current text event has finished.
    CallAfter([this] { ShowTime(0); });
}

void TimeBox::OnKillFocus(wxFocusEvent& ev) {
    ev.Skip();
    // Writes an accepted paste such as "7:05" in the box's own form.
    if (FromWx(GetValue()) != GetTimeText()) ShowTime(0);
}

}  // namespace glx
