/*
 * Shows one image aligned in a fixed box over a solid background, through its own canvas of two
 * layers: the background and a preview layer that is switched off while there is no image. Every
 * change repaints the canvas at once into a cached bitmap, and the paint handler only draws that
 * bitmap.
 */
#include "PreviewPanel_ui.h"

#include "PictureBitmap_ui.h"

#include <wx/dcclient.h>
#include <wx/image.h>

#include "ScreenNames.h"
#include "UtilDebug.h"
#include "UtilGraphic.h"

namespace glx::designer {

namespace {

// Where a side of `len` goes in a box side of `box`.
int Align(int box, int len, int align) {
    if (align < 0) return 0;
    if (align > 0) return box - len;
    const int d = box - len;
    // A negative difference rounds toward minus infinity: box 10 and len 13 give d = -3 and -((3 +
    // 1) / 2) = -2, where d / 2 would give -1.
    return d >= 0 ? d / 2 : -((-d + 1) / 2);  // rounded down, as the layout rules divide
}

}  // namespace

PreviewPanel::PreviewPanel(wxWindow* parent, const wxPoint& pos, const wxSize& size, int /*gridSize*/, Rgb background)
    : wxPanel(parent, wxID_ANY, pos, size),
      m_canvas(size.GetWidth(), size.GetHeight()),
      m_box{size.GetWidth(), size.GetHeight()} {
    // The paint handler draws the whole bitmap, so the toolkit does not erase the background
    // first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_canvas.AddLayer(LAYER_PREVIEW_BACKGROUND,
                      UtilGraphic::CreateSingleColorBmp(m_box.width, m_box.height, background));
    m_canvas.AddLayer(LAYER_PREVIEW, std::make_shared<RgbaPicture>(m_box.width, m_box.height));
    m_canvas.TurnOffLayer(LAYER_PREVIEW);
    Bind(wxEVT_PAINT, &PreviewPanel::OnPaint, this);
    RepaintNow();
}

void PreviewPanel::SetPreviewImage(const PictureRef& picture, int xAlign, int yAlign) {
    if (!picture || picture->IsEmpty()) {
        // With no image, the layer is reset to a blank box-size picture at (0, 0) and hidden, so
        // only the background shows.
        m_canvas.UpdateLayer(LAYER_PREVIEW, std::make_shared<RgbaPicture>(m_box.width, m_box.height), true);
        m_canvas.SetLayerDstOffset(LAYER_PREVIEW, 0, 0);
        m_canvas.TurnOffLayer(LAYER_PREVIEW);
        RepaintNow();
        return;
    }
    PictureRef shown = picture;
    if (shown->Width() > m_box.width || shown->Height() > m_box.height) {
        // Only images larger than the box are scaled; when scaling is refused, the image keeps its
        // size and is placed by the alignment, and the canvas cuts it at the box edges.
        if (UtilGraphic::IsScaleOK(shown->Width(), shown->Height(), m_box.width, m_box.height, true)) {
            shown = UtilGraphic::ScaleImage(shown, m_box.width, m_box.height, true, true);
        } else {
            GLX_WRN("Invalid size to scale: %d x %d.", shown->Width(), shown->Height());
        }
    }
    m_canvas.UpdateLayer(LAYER_PREVIEW, shown, true);
    m_canvas.SetLayerDstOffset(LAYER_PREVIEW, Align(m_box.width, shown->Width(), xAlign),
                               Align(m_box.height, shown->Height(), yAlign));
    m_canvas.TurnOnLayer(LAYER_PREVIEW);
    RepaintNow();
}

bool PreviewPanel::IsPreviewOn() const {
    return m_canvas.IsLayerOn(LAYER_PREVIEW).value_or(false);
}

void PreviewPanel::RepaintNow() {
    // The picture is converted here once per change, so a paint event, however often it comes,
    // only draws the cached bitmap.
    m_shown = BitmapOfPicture(m_canvas.RePaint());
    Refresh(false);
    Update();
}

void PreviewPanel::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (m_shown.IsOk()) dc.DrawBitmap(m_shown, 0, 0);
}

}  // namespace glx::designer
