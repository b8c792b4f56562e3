// Pictures: decoding icons and wallpapers as devices and save files hand them over, encoding
// the decoded picture again, and the wallpaper fitting and scaling that follows a decode.
#include <algorithm>
#include <cstdint>
#include <string>

#include "DataParser.h"
#include "FuzzSupport.h"
#include "PlainImage.h"

using namespace glx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    const std::string_view png(reinterpret_cast<const char*>(data), size);
    auto [image, err] = UtilPng::Decode(png);
    GLX_FUZZ_CHECK(!image == err.has_value(), "a picture or an error");
    if (!image) return 0;
    GLX_FUZZ_CHECK(image->IsValid(), "a decoded picture is whole");

    auto [again, eerr] = UtilPng::Encode(*image);
    GLX_FUZZ_CHECK(!eerr, "a decoded picture encodes");
    auto [back, derr] = UtilPng::Decode(again);
    GLX_FUZZ_CHECK(back && back->width == image->width && back->height == image->height && back->rgb == image->rgb &&
                       back->alpha == image->alpha,
                   "an encoded picture decodes to the same pixels");

    // As a wallpaper on pages of a few sizes; large pictures only on the smallest page.
    const int side = std::max(image->width, image->height);
    for (int page : {side > 512 ? 8 : 480, 8, 1}) {
        auto fit = DataParser::FitWallpaperSize(image->width, image->height, page, page * 3 / 4 + 1);
        if (!fit) continue;
        GLX_FUZZ_CHECK(
            fit->width >= 1 && fit->height >= 1 && fit->width <= image->width && fit->height <= image->height,
            "a fitted wallpaper is never larger");
        ImageRef scaled = DataParser::ScaleImage(*image, fit->width, fit->height);
        GLX_FUZZ_CHECK(scaled && scaled->IsValid() && scaled->width == fit->width && scaled->height == fit->height &&
                           scaled->HasAlpha() == image->HasAlpha(),
                       "a scaled wallpaper has the size asked for");
    }
    return 0;
}
