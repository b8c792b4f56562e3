// A guide panel chip of the main window (see MainGuiderPanel_ui.h).
#include "MainGuiderPanel_ui.h"

#include <wx/defs.h>

#include "UtilDebug.h"
#include "WindowRef_ui.h"

namespace glx {

// Built on the first call and returned by reference, so every guide panel hands the monitor the
// same map of Delete and the four arrow keys.
const std::map<int, bool>& MainGuiderPanel::DesignerKeys() {
    static const std::map<int, bool> keys = {
        {WXK_DELETE, false}, {WXK_LEFT, false}, {WXK_RIGHT, false}, {WXK_UP, false}, {WXK_DOWN, false}};
    return keys;
}

MainGuiderPanel::MainGuiderPanel(wxWindow* parent, const std::string& chipId, ClickHandler onClick)
    : GuiderPanel(parent, MainGuider::Look{}, std::move(onClick)), mixinChip(chipId) {}

bool MainGuiderPanel::DefineInterface(ChipInterface& itf) {
    // Optional: a board without a keyboard monitor still boots, and PowerOn then only logs.
    itf.ConsumeOptional(API_REGISTER_KEYBOARD_MONITOR, m_registerKeys);
    return true;
}

void MainGuiderPanel::PowerOn() {
    if (!m_registerKeys) {
        GLX_DBG("No keyboard monitor for %s.", GetChipId());
        return;
    }
    // Registered under this panel's chip id, with its own window as the focus target.
    m_registerKeys(GetChipId(), ToRef(static_cast<wxWindow*>(this)), DesignerKeys());
}

}  // namespace glx
