/*
 * Saves and restores a window's position, size and visibility as a JSON object, checking positions
 * against the displays present at that moment. GetWindowInfo passes the position through
 * PositionToSave, so a window lying off every screen is saved at a fixed point. SetWindowInfo
 * reads each requested key, sets the size first, then passes the position through
 * PositionToRestore using that new size. The window pointer is held raw and is not owned.
 */
#include "WindowPosSizeManager_ui.h"

#include <wx/display.h>
#include <wx/window.h>

#include "UtilDebug.h"

namespace glx {

namespace {

// Looks for the display that reports itself as primary; if none does, display 0 is used.
wxRect PrimaryScreen() {
    wxDisplay primary(0u);
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        wxDisplay d(i);
        if (d.IsPrimary()) return d.GetGeometry();
    }
    return primary.GetGeometry();
}

bool IntersectsSomeScreen(const wxRect& r) {
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
        if (wxDisplay(i).GetGeometry().Intersects(r)) return true;
    return false;
}

bool InsideOneScreen(const wxRect& r) {
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
        if (wxDisplay(i).GetGeometry().Contains(r)) return true;
    return false;
}

bool ReadPair(const nlohmann::json& info, const char* key, int& a, int& b) {
    auto it = info.find(key);
    if (it == info.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
        return false;
    // The pair must have exactly two numeric entries; numbers stored as floating point are
    // converted to int by get.
    a = (*it)[0].get<int>();
    b = (*it)[1].get<int>();
    return true;
}

}  // namespace

WindowPosSizeManager::WindowPosSizeManager(wxWindow* window, bool needPos, bool needSize, bool needVisible,
                                           bool fixOutside)
    : m_window(window),
      m_needPos(needPos),
      m_needSize(needSize),
      m_needVisible(needVisible),
      m_fixOutside(fixOutside) {}

wxPoint WindowPosSizeManager::PositionToSave(const wxPoint& pos, const wxSize& size) {
    // With one screen at the origin this is: x < -width, y < -height, x >= screen width or
    // y >= screen height.
    wxRect r(pos, wxSize(std::max(1, size.x), std::max(1, size.y)));
    // Width and height were raised to at least 1 so a zero-sized window still has an area that can
    // touch a screen. For example, on one 1920 x 1080 screen an 800 x 600 window at (-900, 50)
    // ends at x = -101, touches nothing and is saved as (10, 10).
    if (IntersectsSomeScreen(r)) return pos;
    return {OFF_SCREEN_POS, OFF_SCREEN_POS};
}

wxPoint WindowPosSizeManager::PositionToRestore(const wxPoint& pos, const wxSize& size, bool fixOutside) {
    wxPoint p = pos;
    wxRect r(p, size);
    // Restoring needs the whole window on a single screen, which is stricter than the intersection
    // test used when saving.
    bool inside = InsideOneScreen(r);
    if (fixOutside && !inside) {
        wxRect screen = PrimaryScreen();
        // Centring example: an 800 x 600 window on a 1920 x 1080 primary screen at the origin goes
        // to (560, 240).
        if (size.x <= screen.width && size.y <= screen.height)
            p = wxPoint(screen.x + (screen.width - size.x) / 2, screen.y + (screen.height - size.y) / 2);
        else
            p = wxPoint(FALLBACK_POS, FALLBACK_POS);
        inside = InsideOneScreen(wxRect(p, size));
    }
    // Negative coordinates are fine only on a screen placed left of or above the primary one.
    if ((p.x < 0 || p.y < 0) && !inside) p = wxPoint(FALLBACK_POS, FALLBACK_POS);
    return p;
}

nlohmann::json WindowPosSizeManager::GetWindowInfo() const {
    nlohmann::json info = nlohmann::json::object();
    if (!m_window) return info;
    if (m_needPos) {
        wxPoint p = PositionToSave(m_window->GetPosition(), m_window->GetSize());
        // The stored position may be the off-screen marker rather than where the window really is.
        info["pos"] = {p.x, p.y};
    }
    if (m_needSize) {
        wxSize s = m_window->GetSize();
        info["size"] = {s.x, s.y};
    }
    if (m_needVisible) info["visible"] = m_window->IsShown();
    return info;
}

void WindowPosSizeManager::SetWindowInfo(const nlohmann::json& info) {
    if (!m_window || !info.is_object()) return;
    int a = 0, b = 0;
    // Size is applied before position so PositionToRestore judges the restored size; a width or
    // height of zero or less skips the size.
    if (m_needSize && ReadPair(info, "size", a, b) && a > 0 && b > 0) m_window->SetSize(wxSize(a, b));
    if (m_needPos && ReadPair(info, "pos", a, b)) {
        wxPoint p = PositionToRestore(wxPoint(a, b), m_window->GetSize(), m_fixOutside);
        // The debug line is written only when the remembered position had to be changed.
        if (p != wxPoint(a, b)) GLX_DBG("Remembered position (%d, %d) moved to (%d, %d).", a, b, p.x, p.y);
        m_window->Move(p);
    }
    if (m_needVisible) {
        auto it = info.find("visible");
        // Visibility changes only for a real boolean; a missing or other-typed value leaves the
        // window as it is.
        if (it != info.end() && it->is_boolean()) m_window->Show(it->get<bool>());
    }
}

void WindowPosSizeManager::SetDefaultWindowPos(int x, int y) {
    if (m_window) m_window->Move(x, y);
}

}  // namespace glx
