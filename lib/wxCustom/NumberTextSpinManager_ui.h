// A digits-only text field paired with a spin button: the field shows the number, the button
// steps it, and leaving the field checks what was typed against the button's limits.
//
// The limits and the first value are read from the spin button at construction. A value
// outside the limits, and text that is no number at all (which can only get in by pasting),
// is refused with a scope warning and the last good value comes back.
#pragma once

#include <wx/weakref.h>

#include <string>

#include "GuiCommon_ui.h"

class wxWindow;
class wxTextCtrl;
class wxSpinButton;
class wxKeyEvent;
class wxFocusEvent;
class wxSpinEvent;

namespace glx {

class NumberTextSpinManager {
public:
    // `name` fills the scope warning; `unit`, when given, is added to the logged warning.
    // Without `safeRun` the handlers guard themselves.
    NumberTextSpinManager(std::string name, wxWindow* parent, wxTextCtrl* text, wxSpinButton* spin,
                          SafeRunFn safeRun = {}, std::string unit = {}, ReportErrorFn reportError = {});
    ~NumberTextSpinManager();
    NumberTextSpinManager(const NumberTextSpinManager&) = delete;
    NumberTextSpinManager& operator=(const NumberTextSpinManager&) = delete;

    void SetSpinTextName(const std::string& name) { m_name = name; }
    const std::string& GetSpinTextName() const { return m_name; }
    // Null, or ("scope_warning", name, minimum, maximum) with nothing changed.
    ErrorInfo SetSpinTextValue(int value);

    // What leaving the text field does: takes the typed value or refuses it (see above).
    void CommitText();

    int GetValue() const { return m_lastGood; }
    int GetMinimum() const { return m_min; }
    int GetMaximum() const { return m_max; }
    // Characters the text field accepts: the digits of the maximum.
    int GetMaxChars() const { return m_maxChars; }

private:
    void Guarded(const std::function<void()>& fn);
    WordRef ScopeError() const;
    std::string ScopeText() const;
    void Show(int value);
    void OnChar(wxKeyEvent& ev);
    void OnKillFocus(wxFocusEvent& ev);
    void OnSpin(wxSpinEvent& ev);

    std::string m_name;
    [[maybe_unused]] wxWindow* m_parent;  // the window the pair lives in
    wxWeakRef<wxTextCtrl> m_text;
    wxWeakRef<wxSpinButton> m_spin;
    SafeRunFn m_safeRun;
    std::string m_unit;
    ReportErrorFn m_reportError;
    int m_min = 0;
    int m_max = 0;
    int m_lastGood = 0;
    int m_maxChars = 0;
    bool m_committing = false;
};

}  // namespace glx
