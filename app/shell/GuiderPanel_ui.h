// A guide panel: a header over a list of icon-and-text items, drawn on its own layered canvas,
// with a hover bar, a faded look for disabled items and a click handler that gets the item's
// command id.
//
// The panel draws from a group record of the main window's guider (MainGuiderSpec.h) and the
// guider's look. Item bands are measured from the header bottom and follow one another without
// the separators in between, so an item with a height delta is hit over its whole band.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DCLayerManager.h"
#include "MainGuiderSpec.h"
#include "TextPainter.h"

namespace glx {

class GuiderPanel : public wxPanel {
public:
    using ClickHandler = std::function<void(int commandId)>;

    GuiderPanel(wxWindow* parent, MainGuider::Look look, ClickHandler onClick);

    // Builds the panel for `spec` (an empty group hides it at 0 x 0).
    void SetGuiderSpec(const std::optional<MainGuider::GroupSpec>& spec);
    // New header and item texts, drawn in place; items keep their enabled state.
    void SetGuiderSpecText(const MainGuider::GroupSpec& spec);
    void EnableItem(int commandId, bool enabled);
    std::optional<bool> IsItemEnabled(int commandId) const;

    // Height of a panel built for `spec`: header, items with their deltas and separators.
    static int PanelHeight(const std::optional<MainGuider::GroupSpec>& spec, const MainGuider::Look& look);
    int PanelHeight() const { return PanelHeight(m_spec, m_look); }
    // Index of the item whose band holds panel row `y`; nullopt on the header or below the items.
    std::optional<size_t> ItemAt(int y) const;
    // Panel row of the middle of an item's band; nullopt for an id the panel does not hold.
    std::optional<int> ItemMiddle(int commandId) const;

    // Pointer handling, in panel coordinates (the window's mouse events call these).
    void HoverAt(int y);
    void Leave();
    void ClickAt(int y);
    // Index of the item under the hover bar; nullopt while it is off.
    std::optional<size_t> Hovered() const { return m_hovered; }

    const designer::DCLayerManager& Canvas() const { return m_canvas; }

private:
    int BandHeight(size_t index) const;
    void DrawItem(size_t index);
    void RepaintNow();
    void OnPaint(wxPaintEvent& event);

    MainGuider::Look m_look;
    ClickHandler m_onClick;
    std::unique_ptr<designer::TextPainter> m_painter;
    designer::DCLayerManager m_canvas;
    std::optional<MainGuider::GroupSpec> m_spec;
    std::vector<bool> m_enabled;
    std::vector<int> m_bandTop;  // canvas y of each item's band
    std::optional<size_t> m_hovered;
    wxBitmap m_shown;
};

}  // namespace glx
