// The time box: a 24-hour "HH:MM" or "HH:MM:SS" text field that always holds a valid time.
//
// Typing overwrites digits in place, Up and Down (or a bound spin button) step the field under
// the cursor, Tab moves between the fields before it leaves the box. Text that arrives another
// way (pasting) is taken when it reads as a time and otherwise replaced by the last good time.
#pragma once

#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <string>

#include "GuiValueText.h"

class wxSpinButton;
class wxSpinEvent;

namespace glx {

class TimeBox : public wxTextCtrl {
public:
    // `value` that does not read as a time gives 00:00. Style 0 means wxTE_PROCESS_TAB.
    TimeBox(wxWindow* parent, wxWindowID id, const std::string& value, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = 0, bool showSeconds = false);

    // False (and nothing changes) when the text is no valid time.
    bool SetTimeText(const std::string& text);
    std::string GetTimeText() const { return FormatTimeText(m_time, m_showSeconds); }
    TimeOfDay GetTime() const { return m_time; }
    void SetTime(const TimeOfDay& t);
    bool ShowsSeconds() const { return m_showSeconds; }

    // The spin button's arrows step the field the text cursor stands in.
    void BindSpinButton(wxSpinButton* spin);
    void StepCurrentField(int delta);

private:
    void ShowTime(long cursor);
    void OnChar(wxKeyEvent& ev);
    void OnText(wxCommandEvent& ev);
    void OnKillFocus(wxFocusEvent& ev);
    void OnSpin(wxSpinEvent& ev, int delta);

    TimeOfDay m_time;
    bool m_showSeconds;
    wxWeakRef<wxSpinButton> m_spin;
};

}  // namespace glx
