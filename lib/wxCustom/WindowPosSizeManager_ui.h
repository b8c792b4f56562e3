// Window position memory: what a window remembers of its place between runs, and how a
// remembered place is brought back without leaving the window out of reach.
//
// The information is a JSON object with "pos" [x, y], "size" [w, h] and "visible" as asked
// for. Screens are the displays the system has now; a place remembered on a display that
// has gone is moved onto the primary display.
#pragma once

#include <wx/gdicmn.h>

#include <nlohmann/json.hpp>

class wxWindow;

namespace glx {

class WindowPosSizeManager {
public:
    static constexpr int OFF_SCREEN_POS = 10;  // a position off every screen is saved as (10, 10)
    static constexpr int FALLBACK_POS = 100;   // too big to centre, or negative: (100, 100)

    explicit WindowPosSizeManager(wxWindow* window, bool needPos = true, bool needSize = true, bool needVisible = false,
                                  bool fixOutside = false);

    nlohmann::json GetWindowInfo() const;
    // Applies what the map holds (keys that are missing or malformed are skipped).
    void SetWindowInfo(const nlohmann::json& info);
    void SetDefaultWindowPos(int x, int y);

    // The position `pos` of a window of `size` as it is saved: off every screen gives (10, 10).
    static wxPoint PositionToSave(const wxPoint& pos, const wxSize& size);
    // The position a remembered `pos` is moved to. With `fixOutside`, a window not wholly on
    // one screen is centred on the primary screen when it fits there, else put at (100, 100).
    static wxPoint PositionToRestore(const wxPoint& pos, const wxSize& size, bool fixOutside);

private:
    wxWindow* m_window;
    bool m_needPos, m_needSize, m_needVisible, m_fixOutside;
};

}  // namespace glx
