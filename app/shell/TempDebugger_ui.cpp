/*
 * Builds a hidden check menu on the panel announced by EVT_TEMP_DEBUG_PANEL_READY. The menu pops
 * up on a right click that falls in a vertical band, whose top follows the extended-features mode.
 * Toggling the item stores the new state, which the provided query returns, and fires
 * EVT_TELVO_LOG_SWITCHED, through the safe-run service when one is consumed.
 */
#include "TempDebugger_ui.h"

#include "WindowRef_ui.h"

#include <filesystem>

#include "Common.h"

namespace glx {

namespace {
// Pixel sizes of the panel's header and item rows; together they fix the band where the menu
// opens.
constexpr int HEADER_HEIGHT = 27;
constexpr int ITEM_ROW_HEIGHT = 30;
constexpr int ITEM_MARGIN = 0;
}  // namespace

TempDebugger::TempDebugger(const std::string& chipId) : mixinChip(chipId) {}

TempDebugger::~TempDebugger() {
    delete m_menu;
}

bool TempDebugger::DefineInterface(ChipInterface& itf) {
    itf.Provide(API_IS_TELVO_LOG_ON, std::function<bool()>([this] { return m_telvoLogOn; }));
    itf.Consume(API_SAFE_RUN, m_safeRun);
    itf.Handle(EVT_BOOT_DONE, "OnBootDone", std::function<void()>([] {}));
    itf.Handle(EVT_TEMP_DEBUG_PANEL_READY, "OnPanelReady",
               std::function<void(WindowRef)>([this](WindowRef panel) { OnPanelReady(ToWindow(panel)); }));
    itf.Handle(EVT_SWITCH_EXTENDED_FEATURES, this, &TempDebugger::OnExtendedFeatures, "OnExtendedFeatures");
    itf.Fires(EVT_TELVO_LOG_SWITCHED);
    return true;
}

// A null panel is ignored. The old menu is deleted before a new one is made, so a repeated ready
// event leaves only one menu. On any exception the panel pointer is cleared, so OnContextMenu
// returns at once.
void TempDebugger::OnPanelReady(wxWindow* panel) {
    if (!panel) return;
    try {
        delete m_menu;
        m_menu = new wxMenu();
        m_menu->AppendCheckItem(HIDDEN_MENU_ID_TELVO_LOG, "Operation Log Support");
        m_menu->Check(HIDDEN_MENU_ID_TELVO_LOG, m_telvoLogOn);
        m_menu->Bind(wxEVT_MENU, &TempDebugger::OnMenuItem, this, HIDDEN_MENU_ID_TELVO_LOG);
        m_panel = panel;
        m_panel->Bind(wxEVT_CONTEXT_MENU, &TempDebugger::OnContextMenu, this);
    } catch (...) {
        UtilDebug::ERR("Failed in building the hidden menu: " + UtilDebug::GetExceptionMsg());
        m_panel = nullptr;
    }
}

void TempDebugger::OnExtendedFeatures(const std::string& mode) {
    // Example: "All" gives 3 rows, so the top is 27 + 3*30 + 3*0 = 117. Any other mode gives 2
    // rows and a top of 87, which is also the starting value.
    int rows = mode == "All" ? 3 : 2;
    m_bandTop = HEADER_HEIGHT + rows * ITEM_ROW_HEIGHT + rows * ITEM_MARGIN;
}

bool TempDebugger::ShouldPopup(int y, const std::string& flagFile) const {
    std::error_code ec;
    if (!std::filesystem::exists(flagFile, ec)) {
        UtilDebug::DBG("No debug flag. Ignore context menu.");
        return false;
    }
    // Both ends are inclusive: with the top at 87, the band runs from y = 87 to y = 117.
    return y >= m_bandTop && y <= m_bandTop + ITEM_ROW_HEIGHT + ITEM_MARGIN;
}

void TempDebugger::OnContextMenu(wxContextMenuEvent& ev) {
    UtilDebug::DBG("Context menu event.");
    if (!m_panel || !m_menu) return;
    wxPoint pos = m_panel->ScreenToClient(ev.GetPosition());
    // A menu opened from the keyboard carries wxDefaultPosition, so the mouse position is used
    // instead.
    if (ev.GetPosition() == wxDefaultPosition) pos = m_panel->ScreenToClient(wxGetMousePosition());
    if (!ShouldPopup(pos.y, Common::DEBUG_FLAG_FILE)) return;
    UtilDebug::DBG("Item context menu popup.");
    // Syncs the check mark with the stored state before each popup.
    m_menu->Check(HIDDEN_MENU_ID_TELVO_LOG, m_telvoLogOn);
    m_panel->PopupMenu(m_menu, pos);
}

void TempDebugger::OnMenuItem(wxCommandEvent& ev) {
    bool checked = ev.IsChecked();
    auto body = [this, checked] {
        UtilDebug::DBG("TELVO log support flag is triggered.");
        m_telvoLogOn = checked;
        UtilDebug::DBG(Format("TELVO log switch: %s.", m_telvoLogOn));
        Fire(EVT_TELVO_LOG_SWITCHED, m_telvoLogOn);
    };
    if (m_safeRun)
        m_safeRun(body);
    else
        body();
}

}  // namespace glx
