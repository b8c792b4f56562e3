/*
 * Measures and draws text through wxWidgets memory device contexts. ToolkitFont maps a TextFont to
 * a modern-family font, falling back to the normal font's size when pointSize is zero or less.
 * GetTextSize measures in a throwaway 1×1 bitmap. DrawText goes picture → wxImage → bitmap → drawn
 * runs → image → picture.
 */
#include "TextPainter_ui.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/image.h>

namespace glx::designer {

namespace {

wxFont ToolkitFont(const TextFont& font) {
    wxFontInfo info(font.pointSize > 0 ? font.pointSize : wxNORMAL_FONT->GetPointSize());
    info.Family(wxFONTFAMILY_MODERN).Bold(font.bold);
    if (!font.face.empty()) info.FaceName(wxString::FromUTF8(font.face));
    return wxFont(info);
}

}  // namespace

ScreenSize ToolkitTextPainter::GetTextSize(const std::string& text, const TextFont& font) {
    wxBitmap one(1, 1, 24);
    wxMemoryDC dc(one);
    dc.SetFont(ToolkitFont(font));
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(wxString::FromUTF8(text), &w, &h);
    return {w, h};
}

void ToolkitTextPainter::DrawText(RgbaPicture& target, const std::vector<TextRun>& runs, const TextFont& font,
                                  Rgb colour) {
    if (target.IsEmpty() || runs.empty()) return;
    const int w = target.Width(), h = target.Height();
    // Left uninitialised because the loop below writes every byte.
    wxImage img(w, h, false);
    unsigned char* rgb = img.GetData();
    for (int y = 0; y < h; ++y) {
        const Pixel* row = target.Row(y);
        for (int x = 0; x < w; ++x, rgb += 3) {
            rgb[0] = static_cast<unsigned char>(PixelR(row[x]));
            rgb[1] = static_cast<unsigned char>(PixelG(row[x]));
            rgb[2] = static_cast<unsigned char>(PixelB(row[x]));
        }
    }
    wxBitmap bmp(img, 24);
    {
        wxMemoryDC dc(bmp);
        dc.SetFont(ToolkitFont(font));
        dc.SetTextForeground(wxColour(colour.r, colour.g, colour.b));
        // Only the glyphs are painted, never a box behind each run.
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        for (const TextRun& run : runs) dc.DrawText(wxString::FromUTF8(run.text), run.x, run.y);
        // The bitmap is released from the DC before conversion so the drawing is complete in it.
        dc.SelectObject(wxNullBitmap);
    }
    const wxImage out = bmp.ConvertToImage();
    const unsigned char* src = out.GetData();
    for (int y = 0; y < h; ++y) {
        Pixel* row = target.MutableRow(y);
        // The converted data is packed RGB, three bytes per pixel with no row padding, matching
        // the copy-in loop.
        for (int x = 0; x < w; ++x, src += 3) row[x] = MakePixel(src[0], src[1], src[2], PixelA(row[x]));
    }
}

}  // namespace glx::designer
