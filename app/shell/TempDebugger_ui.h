// Hidden switch for posting operation logs, for service staff.
//
// A right-click menu on the App Management guide panel, shown only while the debug flag file
// "__dbg_flag__.txt" exists in the working folder and only inside the panel's menu band.
// The switch starts on at every run and is never remembered.
#pragma once

#include <wx/menu.h>
#include <wx/window.h>

#include "Board.h"
#include "ChipNames.h"

namespace glx {

class TempDebugger : public mixinChip {
public:
    static constexpr int HIDDEN_MENU_ID_TELVO_LOG = 9002;

    explicit TempDebugger(const std::string& chipId);
    ~TempDebugger() override;
    bool DefineInterface(ChipInterface& itf) override;

    bool IsTelvoLogOn() const { return m_telvoLogOn; }
    // Top of the band (in panel pixels) where the menu opens: below the header and the item rows.
    int GetMenuBandTop() const { return m_bandTop; }
    // Decides whether a right click at panel position `y` opens the menu.
    bool ShouldPopup(int y, const std::string& flagFile) const;

private:
    void OnPanelReady(wxWindow* panel);
    void OnExtendedFeatures(const std::string& mode);
    void OnContextMenu(wxContextMenuEvent& ev);
    void OnMenuItem(wxCommandEvent& ev);

    std::function<bool(const std::function<void()>&)> m_safeRun;
    wxWindow* m_panel = nullptr;
    wxMenu* m_menu = nullptr;
    bool m_telvoLogOn = true;
    int m_bandTop = 87;
};

}  // namespace glx
