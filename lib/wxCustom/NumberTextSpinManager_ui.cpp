/*
 * Keeps a text field and a spin button showing one integer within the spin button's limits, with
 * m_lastGood as the value both show. Keys are filtered in OnChar, the arrow keys and the spin
 * button change the value through Show, and leaving the field hands the text to CommitText. The
 * focus and spin handlers run inside Guarded, which logs and reports an exception instead of
 * letting it leave the handler.
 */
#include "NumberTextSpinManager_ui.h"

#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "GuiValueText.h"
#include "UtilDebug.h"

namespace glx {

NumberTextSpinManager::NumberTextSpinManager(std::string name, wxWindow* parent, wxTextCtrl* text, wxSpinButton* spin,
                                             SafeRunFn safeRun, std::string unit, ReportErrorFn reportError)
    : m_name(std::move(name)),
      m_parent(parent),
      m_text(text),
      m_spin(spin),
      m_safeRun(std::move(safeRun)),
      m_unit(std::move(unit)),
      m_reportError(std::move(reportError)) {
    // Without both controls nothing is bound and the limits stay 0 to 0.
    if (!text || !spin) {
        GLX_ERR("Number field \"%s\" needs a text field and a spin button.", m_name);
        return;
    }
    m_min = spin->GetMin();
    m_max = spin->GetMax();
    m_lastGood = spin->GetValue();
    m_maxChars = DigitCount(m_max);
    // Limiting the length to the digit count of the maximum stops longer numbers being typed, e.g.
    // 3 characters for a maximum of 250.
    text->SetMaxLength(static_cast<unsigned long>(m_maxChars));
    text->ChangeValue(ToWx(std::to_string(m_lastGood)));
    text->Bind(wxEVT_CHAR, &NumberTextSpinManager::OnChar, this);
    text->Bind(wxEVT_KILL_FOCUS, &NumberTextSpinManager::OnKillFocus, this);
    spin->Bind(wxEVT_SPIN, &NumberTextSpinManager::OnSpin, this);
}

NumberTextSpinManager::~NumberTextSpinManager() {
    if (m_text) {
        m_text->Unbind(wxEVT_CHAR, &NumberTextSpinManager::OnChar, this);
        m_text->Unbind(wxEVT_KILL_FOCUS, &NumberTextSpinManager::OnKillFocus, this);
    }
    if (m_spin) m_spin->Unbind(wxEVT_SPIN, &NumberTextSpinManager::OnSpin, this);
}

std::string NumberTextSpinManager::ScopeText() const {
    return Format("%s must be between %d and %d%s inclusive.", m_name, m_min, m_max,
                  m_unit.empty() ? std::string() : " " + m_unit);
}

WordRef NumberTextSpinManager::ScopeError() const {
    return WordRef{WordingNameList::MSG_POPUP::scope_warning, {m_name, std::to_string(m_min), std::to_string(m_max)}};
}

void NumberTextSpinManager::Show(int value) {
    m_lastGood = value;
    if (m_spin) m_spin->SetValue(value);
    if (m_text) m_text->ChangeValue(ToWx(std::to_string(value)));
}

ErrorInfo NumberTextSpinManager::SetSpinTextValue(int value) {
    if (value < m_min || value > m_max) {
        UtilDebug::ERR(ScopeText());
        return ScopeError();
    }
    Show(value);
    return std::nullopt;
}

void NumberTextSpinManager::Guarded(const std::function<void()>& fn) {
    if (m_safeRun) {
        m_safeRun(fn);
        return;
    }
    try {
        fn();
    } catch (...) {
        UtilDebug::ERR(UtilDebug::GetExceptionMsg());
        if (m_reportError) m_reportError(WordRef{WordingNameList::MSG_POPUP::internal_error, {}});
    }
}

void NumberTextSpinManager::CommitText() {
    // A call made while a commit is running, such as one from a focus change during the error
    // report, returns at once.
    if (!m_text || m_committing) return;
    m_committing = true;
    std::string typed = FromWx(m_text->GetValue());
    NumberCommit result = ResolveNumberText(typed, m_min, m_max, m_lastGood);
    if (result.refused) {
        UtilDebug::WRN(ScopeText());
        if (m_reportError) m_reportError(ScopeError());
        wxWeakRef<wxTextCtrl> text = m_text;
        // Focus is put back after the current focus change has finished; the weak copy lets the
        // deferred call do nothing if the field is gone by then.
        m_text->CallAfter([text] {
            if (text) text->SetFocus();
        });
    }
    Show(result.value);
    m_committing = false;
}

void NumberTextSpinManager::OnChar(wxKeyEvent& ev) {
    int key = ev.GetKeyCode();
    if (!IsAcceptedNumberKey(key)) {
        GLX_DBG("Key code %d is ignored.", key);
        // Returning without Skip swallows the key, so the field never sees it.
        return;
    }
    if (key == WXK_UP || key == WXK_DOWN) {
        int next = m_lastGood + (key == WXK_UP ? 1 : -1);
        // The spin button's value is the base when it exists; a step past either limit is dropped,
        // e.g. Up at the maximum does nothing.
        if (m_spin) next = m_spin->GetValue() + (key == WXK_UP ? 1 : -1);
        if (next >= m_min && next <= m_max) SetSpinTextValue(next);
        return;
    }
    ev.Skip();
}

void NumberTextSpinManager::OnKillFocus(wxFocusEvent& ev) {
    ev.Skip();
    Guarded([this] { CommitText(); });
}

void NumberTextSpinManager::OnSpin(wxSpinEvent& ev) {
    ev.Skip();
    Guarded([this] {
        if (m_spin) Show(m_spin->GetValue());
    });
}

}  // namespace glx
