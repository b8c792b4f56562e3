/*
 * Copies a picture's red, green and blue channels into a toolkit image and makes a 24-bit bitmap
 * of it, dropping alpha.
 */
#include "PictureBitmap_ui.h"

#include <wx/image.h>

namespace glx::designer {

wxBitmap BitmapOfPicture(const RgbaPicture& pic) {
    // An empty picture gives an invalid bitmap.
    if (pic.Width() <= 0 || pic.Height() <= 0) return wxBitmap();
    wxImage img(pic.Width(), pic.Height(), false);
    unsigned char* rgb = img.GetData();
    for (Pixel p : pic.Pixels()) {
        *rgb++ = static_cast<unsigned char>(PixelR(p));
        *rgb++ = static_cast<unsigned char>(PixelG(p));
        *rgb++ = static_cast<unsigned char>(PixelB(p));
    }
    return wxBitmap(img, 24);
}

}  // namespace glx::designer
