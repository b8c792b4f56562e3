// A canvas picture as a toolkit bitmap, for the windows that show one.
#pragma once

#include <wx/bitmap.h>

#include "RgbaPicture.h"

namespace glx::designer {

// The picture's colours as an opaque 24-bit bitmap (a composite has nothing behind it).
wxBitmap BitmapOfPicture(const RgbaPicture& picture);

}  // namespace glx::designer
