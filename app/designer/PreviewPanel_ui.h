// The image preview box of the editors: one picture on a plain background, shrunk to fit and
// placed by alignment, painted through its own layered canvas.
//
// A plain window, not a chip. Owners bind the double-click on the box themselves.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "DCLayerManager.h"

namespace glx::designer {

class PreviewPanel : public wxPanel {
public:
    // Every box of the program uses grid size 0 and the designer background colour: a solid
    // background. (A non-zero grid size is accepted and drawn the same.)
    PreviewPanel(wxWindow* parent, const wxPoint& pos, const wxSize& size, int gridSize = 0,
                 Rgb background = Common::BACKGROUND_COLOR);

    // Shows the picture (null empties the box). Alignment per axis: 0 centred, negative at the
    // left / top, positive at the right / bottom. Pictures larger than the box are shrunk to fit
    // it keeping their proportions; smaller ones are never enlarged.
    void SetPreviewImage(const PictureRef& picture, int xAlign = 0, int yAlign = 0);
    bool IsPreviewOn() const;
    // The box's canvas, as last painted.
    const DCLayerManager& Canvas() const { return m_canvas; }

private:
    void RepaintNow();
    void OnPaint(wxPaintEvent& event);

    DCLayerManager m_canvas;
    ScreenSize m_box;
    wxBitmap m_shown;
};

}  // namespace glx::designer
