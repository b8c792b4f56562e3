// A guide panel (see GuiderPanel_ui.h).
#include "GuiderPanel_ui.h"

#include <wx/dcclient.h>

#include <algorithm>

#include "Artwork.h"
#include "PictureBitmap_ui.h"
#include "TextPainter_ui.h"
#include "UtilDebug.h"
#include "UtilGraphic.h"

namespace glx {

using namespace designer;

namespace {

// Fixed canvas layer keys, one of each per panel. The functions below add the item index to a
// prefix, so every item gets its own icon, text and separator layer, e.g. "guider_icon_2".
constexpr const char* LAYER_HEADER_BG = "guider_header_bg";
constexpr const char* LAYER_HEADER_TEXT = "guider_header_text";
constexpr const char* LAYER_BODY_BG = "guider_body_bg";
constexpr const char* LAYER_HOVER = "guider_hover";

std::string IconLayer(size_t i) {
    return "guider_icon_" + std::to_string(i);
}
std::string TextLayer(size_t i) {
    return "guider_text_" + std::to_string(i);
}
std::string SepaLayer(size_t i) {
    return "guider_sepa_" + std::to_string(i);
}

// Looks the name up in the artwork set and decodes it as PNG. A missing name and a decode failure
// are both logged and return null, so callers must check the result.
PictureRef Artwork(std::string_view name) {
    const std::string* png = FindArtwork(name);
    if (!png) {
        GLX_ERR("No picture \"%s\" for the guider.", std::string(name));
        return nullptr;
    }
    auto [pic, err] = UtilGraphic::PictureFromPng(*png);
    if (err) GLX_ERR("Picture \"%s\" of the guider cannot be decoded: %s", std::string(name), *err);
    return pic;
}

// Where a picture of `size` goes in a space: start, centre (the guider's vertical rule) or stop.
int AlignCentre(int position, int space, int size, int margin) {
    // Integer halving: position 30, space 40, size 16 gives 30 + 12 = 42. A picture taller than
    // the space gets a negative share and starts above `position`.
    return position + (space - size) / 2 + margin;
}

}  // namespace

GuiderPanel::GuiderPanel(wxWindow* parent, MainGuider::Look look, ClickHandler onClick)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(MainGuider::GUIDER_WIDTH, 0)),
      m_look(std::move(look)),
      m_onClick(std::move(onClick)),
      m_painter(std::make_unique<ToolkitTextPainter>()),
      m_canvas(MainGuider::GUIDER_WIDTH, 1) {
    // With the paint background style nothing erases the window, so OnPaint's blit of the composed
    // bitmap is the only drawing.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &GuiderPanel::OnPaint, this);
    Bind(wxEVT_MOTION, [this](wxMouseEvent& ev) { HoverAt(ev.GetY()); });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) { Leave(); });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& ev) {
        ClickAt(ev.GetY());
        ev.Skip();  // the focus goes to the panel, so its keys reach the designer
    });
}

int GuiderPanel::PanelHeight(const std::optional<MainGuider::GroupSpec>& spec, const MainGuider::Look& look) {
    // An absent or empty group measures 0, and SetGuiderSpec hides the panel at that height.
    // Example: header 30, item 40, three items without an end separator and line height 1 give 30
    // + 120 + 2 = 152, plus each item's delta.
    if (!spec || spec->items.empty()) return 0;
    const int n = static_cast<int>(spec->items.size());
    int h = look.headerHeight + look.itemHeight * n;
    h += GUIDER_LINE_HEIGHT * (spec->endSeparator ? n : n - 1);
    for (const MainGuider::ItemSpec& item : spec->items) h += item.heightDelta;
    return h;
}

int GuiderPanel::BandHeight(size_t i) const {
    // Precondition: m_spec holds more than i items. The band is the look's common item height plus
    // this item's own delta.
    return m_look.itemHeight + m_spec->items[i].heightDelta;
}

void GuiderPanel::SetGuiderSpec(const std::optional<MainGuider::GroupSpec>& spec) {
    m_spec = spec;
    // Any hover index points into the old item list, so it is cleared before the rebuild.
    m_hovered.reset();
    const int height = PanelHeight(m_spec, m_look);
    SetSize(wxSize(height > 0 ? MainGuider::GUIDER_WIDTH : 0, height));
    Show(height > 0);
    // The canvas stays at least 1 pixel tall, even while the panel is hidden at height 0.
    m_canvas.ResizeCanvas(MainGuider::GUIDER_WIDTH, std::max(height, 1));
    m_enabled.clear();
    m_bandTop.clear();
    if (height == 0) return;

    const int width = MainGuider::GUIDER_WIDTH;
    const size_t n = m_spec->items.size();
    m_canvas.AddLayer(LAYER_HEADER_BG, UtilGraphic::CreateSingleColorBmp(width, m_look.headerHeight, m_look.headerBg));
    m_canvas.AddLayer(LAYER_HEADER_TEXT, std::make_shared<RgbaPicture>(1, 1));

    // Body height counts n - 1 separators whatever endSeparator says, plus each delta. The body
    // layer sits just under the header.
    int bodyHeight = m_look.itemHeight * static_cast<int>(n) + GUIDER_LINE_HEIGHT * static_cast<int>(n - 1);
    int largestDelta = 0;
    for (const MainGuider::ItemSpec& item : m_spec->items) {
        bodyHeight += item.heightDelta;
        largestDelta = std::max(largestDelta, item.heightDelta);
    }
    m_canvas.CreateLayerByProfile({LAYER_BODY_BG,
                                   UtilGraphic::CreateSingleColorBmp(width, bodyHeight, m_look.bodyBg),
                                   {},
                                   true,
                                   0,
                                   m_look.headerHeight});
    // The hover layer is as tall as the tallest band, with largestDelta kept at 0 or more, and it
    // starts hidden. HoverAt moves it and clips it to the hovered band.
    m_canvas.CreateLayerByProfile(
        {LAYER_HOVER,
         UtilGraphic::CreateSingleColorBmp(width, m_look.itemHeight + largestDelta, m_look.focusBg),
         {},
         false,
         0,
         0});

    PictureRef line = Artwork(GUIDER_LINE_NAME);
    int y = m_look.headerHeight;
    // Records each band's top, counting the separators drawn above it, and adds the placeholder
    // icon and text layers that DrawItem fills. A separator follows each item but the last, or the
    // last too with endSeparator, and only when the line picture loaded.
    for (size_t i = 0; i < n; ++i) {
        m_enabled.push_back(m_spec->items[i].enabled);
        m_bandTop.push_back(y);
        m_canvas.AddLayer(IconLayer(i), std::make_shared<RgbaPicture>(1, 1));
        m_canvas.AddLayer(TextLayer(i), std::make_shared<RgbaPicture>(1, 1));
        y += BandHeight(i);
        if ((i + 1 < n || m_spec->endSeparator) && line) {
            m_canvas.AddLayer(SepaLayer(i), line);
            m_canvas.SetLayerDstOffset(SepaLayer(i), 0, y);
            y += GUIDER_LINE_HEIGHT;
        }
    }
    // Passing the stored spec itself satisfies the item-count check, so header and all items get
    // drawn.
    SetGuiderSpecText(*m_spec);
}

void GuiderPanel::SetGuiderSpecText(const MainGuider::GroupSpec& spec) {
    // Only a group with the same item count is accepted. Only the header and the item texts are
    // taken from `spec`.
    if (!m_spec || spec.items.size() != m_spec->items.size()) {
        GLX_ERR("Guider texts for another panel ignored.");
        return;
    }
    m_spec->header = spec.header;
    for (size_t i = 0; i < spec.items.size(); ++i) m_spec->items[i].text = spec.items[i].text;

    const TextFont font{m_look.fontFace, m_look.headerFontSize, false};
    auto [header, err] =
        UtilGraphic::CreateAlphaText(*m_painter, m_spec->header, font, m_look.headerFg, m_look.headerBg, 255, 0);
    // The header is centred within the header height at the look's left margin. If rendering
    // fails, the earlier header layer stays.
    if (header) {
        m_canvas.UpdateLayer(LAYER_HEADER_TEXT, header, true);
        m_canvas.SetLayerDstOffset(LAYER_HEADER_TEXT, m_look.headerLeftMargin,
                                   AlignCentre(0, m_look.headerHeight, header->Height(), 0));
    } else {
        GLX_ERR("Guider header \"%s\" cannot be drawn: %s", m_spec->header, err.value_or(""));
    }
    for (size_t i = 0; i < m_spec->items.size(); ++i) DrawItem(i);
    RepaintNow();
}

// Fills one item's icon and text layers inside the band that starts at the top SetGuiderSpec
// recorded. A disabled item uses the look's disabledAlpha for both icon and text; an enabled one
// uses 255.
void GuiderPanel::DrawItem(size_t i) {
    const MainGuider::ItemSpec& item = m_spec->items[i];
    const int band = BandHeight(i), top = m_bandTop[i];
    const int alpha = m_enabled[i] ? 255 : m_look.disabledAlpha;
    int textX = m_look.itemLeftMargin;
    if (PictureRef icon = Artwork(item.icon)) {
        // Fading can return null. The item is then drawn without an icon, and its text starts at
        // the left margin.
        if (!m_enabled[i]) icon = UtilGraphic::SetBmpAlpha(*icon, alpha, std::nullopt, -1, true).first;
        if (icon) {
            m_canvas.UpdateLayer(IconLayer(i), icon, true);
            m_canvas.SetLayerDstOffset(IconLayer(i), m_look.itemLeftMargin, AlignCentre(top, band, icon->Height(), 0));
            textX += icon->Width() + m_look.innerMargin;
        }
    }
    const TextFont font{m_look.fontFace, m_look.itemFontSize, true};
    auto [text, err] =
        UtilGraphic::CreateAlphaText(*m_painter, item.text, font, m_look.itemFg, m_look.bodyBg, alpha, 0);
    if (!text) {
        GLX_ERR("Guider item \"%s\" cannot be drawn: %s", item.text, err.value_or(""));
        return;
    }
    m_canvas.UpdateLayer(TextLayer(i), text, true);
    m_canvas.SetLayerDstOffset(TextLayer(i), textX, AlignCentre(top, band, text->Height(), 0));
}

void GuiderPanel::EnableItem(int commandId, bool enabled) {
    if (!m_spec) return;
    for (size_t i = 0; i < m_spec->items.size(); ++i) {
        // Only the first item with the id is changed. Setting the state it already has returns
        // without a redraw.
        if (m_spec->items[i].commandId != commandId) continue;
        if (m_enabled[i] == enabled) return;
        m_enabled[i] = enabled;
        // The hover bar is taken off a newly disabled item at once, rather than on the next mouse
        // move.
        if (!enabled && m_hovered == i) {
            m_hovered.reset();
            m_canvas.TurnOffLayer(LAYER_HOVER);
        }
        DrawItem(i);
        RepaintNow();
        return;
    }
    GLX_DBG("Invalid item id: %d.", commandId);
}

std::optional<bool> GuiderPanel::IsItemEnabled(int commandId) const {
    if (!m_spec) return std::nullopt;
    for (size_t i = 0; i < m_spec->items.size(); ++i)
        if (m_spec->items[i].commandId == commandId) return m_enabled[i];
    return std::nullopt;
}

std::optional<size_t> GuiderPanel::ItemAt(int y) const {
    // Walks bands down from the header bottom without counting separator rows. Example: header 30,
    // bands 40 and 50: y 69 is item 0, y 70 is item 1, y 120 is nullopt.
    if (!m_spec || y < m_look.headerHeight) return std::nullopt;
    int start = m_look.headerHeight;
    for (size_t i = 0; i < m_spec->items.size(); ++i) {
        const int h = BandHeight(i);
        if (y < start + h) return i;
        start += h;
    }
    return std::nullopt;
}

std::optional<int> GuiderPanel::ItemMiddle(int commandId) const {
    if (!m_spec) return std::nullopt;
    int start = m_look.headerHeight;
    for (size_t i = 0; i < m_spec->items.size(); ++i) {
        if (m_spec->items[i].commandId == commandId) return start + BandHeight(i) / 2;
        start += BandHeight(i);
    }
    return std::nullopt;
}

void GuiderPanel::HoverAt(int y) {
    std::optional<size_t> item = ItemAt(y);
    // A disabled item counts as no item, so the bar never lights it, and moving within one band
    // causes no repaint.
    if (item && !m_enabled[*item]) item.reset();
    if (item == m_hovered) return;
    m_hovered = item;
    if (!item) {
        m_canvas.TurnOffLayer(LAYER_HOVER);
    } else {
        int start = m_look.headerHeight;
        for (size_t i = 0; i < *item; ++i) start += BandHeight(i);
        // One pixel per separator above the item.
        m_canvas.SetLayerDstOffset(LAYER_HOVER, 0, start + static_cast<int>(*item) * GUIDER_LINE_HEIGHT);
        m_canvas.SetLayerVisibleRect(LAYER_HOVER, MainGuider::GUIDER_WIDTH, BandHeight(*item));
        m_canvas.TurnOnLayer(LAYER_HOVER);
    }
    RepaintNow();
}

void GuiderPanel::Leave() {
    if (!m_hovered) return;
    m_hovered.reset();
    m_canvas.TurnOffLayer(LAYER_HOVER);
    RepaintNow();
}

void GuiderPanel::ClickAt(int y) {
    // Header clicks are ignored silently, and rows past the last item only log a debug message.
    // Disabled items never reach the handler.
    if (!m_spec || y < m_look.headerHeight) return;
    const std::optional<size_t> item = ItemAt(y);
    if (!item) {
        GLX_DBG("The index is out of range.");
        return;
    }
    if (!m_enabled[*item]) return;
    if (m_onClick) m_onClick(m_spec->items[*item].commandId);
}

void GuiderPanel::RepaintNow() {
    // Composes the canvas layers into the bitmap OnPaint draws, then requests a repaint without
    // erasing the background.
    m_shown = BitmapOfPicture(m_canvas.RePaint());
    Refresh(false);
}

void GuiderPanel::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (m_shown.IsOk()) dc.DrawBitmap(m_shown, 0, 0);
}

}  // namespace glx
