/*
 * Works out how a wallpaper picture sits in a screen scope and builds page pictures from that
 * placement. MakePreviewInfo shrinks the picture by the preview ratio and sizes it for the layout
 * with GetScaleSize and IsScalingFeasible. It records where the bitmap lands in the scope
 * (destination) and which bitmap pixel is drawn there first (source). ComposePageImage copies that
 * placement onto a transparent page and marks each copied pixel opaque; FindOpaqueRegion and
 * CropImage then find and cut out that opaque block.
 */
#include "WallpaperPlacement.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>

#include "DataParser.h"
#include "StrFormat.h"
#include "UtilDebug.h"

namespace glx {

namespace {

// Floor division for a positive divisor: -1 div 2 is -1, not 0 as C++ division gives.
int FloorDiv(int a, int b) {
    int q = a / b;
    // C++ truncates toward zero: for a = -3 and b = 2, q is -1 with remainder -1, so q becomes -2.
    if (a % b != 0 && a < 0) --q;
    return q;
}

ImageRef Scaled(const ImageRef& picture, ScreenSize size) {
    // An unchanged size hands back the same reference instead of scaling.
    if (size.width == picture->width && size.height == picture->height) return picture;
    return DataParser::ScaleImage(*picture, size.width, size.height);
}

// A bitmap of w x h covered with copies of the picture from the top-left corner.
ImageRef Tiled(const PlainImage& p, int w, int h) {
    auto out = std::make_shared<PlainImage>();
    out->width = w;
    out->height = h;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    out->rgb.resize(n * 3);
    if (p.HasAlpha()) out->alpha.resize(n);
    for (int y = 0; y < h; ++y) {
        // The modulo wraps rows and columns: with a 3-row picture, output row 7 reads source row
        // 1. The picture must have nonzero sides, which MakePreviewInfo checks first.
        const size_t srcRow = static_cast<size_t>(y % p.height) * static_cast<size_t>(p.width);
        const size_t dstRow = static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) {
            const size_t s = srcRow + static_cast<size_t>(x % p.width);
            const size_t d = dstRow + static_cast<size_t>(x);
            std::copy_n(&p.rgb[s * 3], 3, &out->rgb[d * 3]);
            if (p.HasAlpha()) out->alpha[d] = p.alpha[s];
        }
    }
    return out;
}

PreviewInfoResult Fail(const std::string& why) {
    // The detail goes only to the log; the caller sees the generic INTERNAL_ERROR word.
    GLX_ERR("Failed in placing the wallpaper: %s", why);
    return {std::nullopt, WordRef(INTERNAL_ERROR)};
}

}  // namespace

std::string CapitalizeLayoutName(std::string_view layout) {
    std::string out(layout);
    // Only the first byte changes ("fit" gives "Fit"); the unsigned char cast keeps toupper
    // defined for bytes above 127.
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

ScreenSize GetScaleSize(int w, int h, int W, int H, bool keepRatio, bool toFill) {
    if (w == W && h == H) return {w, h};
    if (!keepRatio) return {W, H};
    // A zero target or a nonpositive source side gives the source size back unchanged, avoiding a
    // division by zero below.
    if (W == 0 || H == 0 || w <= 0 || h <= 0) return {w, h};
    // rW = w / W and rH = h / H, compared exactly: fit takes the full width when rW >= rH, fill
    // when rW < rH.
    const std::int64_t w64 = w, h64 = h, W64 = W, H64 = H;
    // Cross-multiplied in 64 bits, so there is no int overflow and no float rounding. For 400x200
    // into 200x200: 80000 >= 40000, so fit gives {200, 100} and fill gives {400, 200}; the
    // divisions truncate.
    const bool widthRatioLarger = w64 * H64 >= h64 * W64;
    if (toFill ? !widthRatioLarger : widthRatioLarger) return {W, static_cast<int>(h64 * W64 / w64)};
    return {static_cast<int>(w64 * H64 / h64), H};
}

bool IsScalingFeasible(int w, int h, int maxW, int maxH) {
    if (w <= maxW && h <= maxH) return true;
    // A picture that already fits passes even with nonpositive limits. Otherwise, for 10000x1 into
    // 100x100, fit yields height 0, so scaling is reported infeasible.
    if (maxW <= 0 || maxH <= 0) return false;
    const ScreenSize fit = GetScaleSize(w, h, maxW, maxH, true, false);
    return fit.width > 0 && fit.height > 0;
}

PreviewInfoResult MakePreviewInfo(const ImageRef& picture, const std::string& layout, const ScreenRect& scope,
                                  int ratio) {
    try {
        if (!picture || !picture->IsValid()) return Fail("no picture");
        if (scope.width <= 0 || scope.height <= 0)
            return Fail(Format("empty scope %d x %d", scope.width, scope.height));
        if (ratio < 1) return Fail(Format("invalid ratio %d", ratio));

        ImageRef pic = picture;
        if (ratio != 1) {
            // Integer division shrinks the picture: 1000x600 at ratio 4 becomes 250x150. A ratio
            // larger than a side leaves 0 and fails.
            const ScreenSize small{pic->width / ratio, pic->height / ratio};
            if (small.width <= 0 || small.height <= 0) return Fail(Format("ratio %d leaves no picture", ratio));
            pic = Scaled(pic, small);
        }
        const int sw = scope.width, sh = scope.height;

        ImageRef b;
        // Center, fit and fill are centred in the scope; stretch and tile start at its top-left.
        bool centred = true;
        if (layout == Common::WP_LAYOUT_CENTER) {
            b = pic;
        } else if (layout == Common::WP_LAYOUT_STRETCH) {
            b = Scaled(pic, {sw, sh});
            centred = false;
        } else if (layout == Common::WP_LAYOUT_FIT) {
            if (IsScalingFeasible(pic->width, pic->height, sw, sh)) {
                b = Scaled(pic, GetScaleSize(pic->width, pic->height, sw, sh, true, false));
            } else {
                GLX_WRN("Failed in wallpaper preview by Fit.");
                // Fit that would collapse a side falls back to the unscaled picture, with a
                // warning instead of a failure.
                b = pic;
            }
        } else if (layout == Common::WP_LAYOUT_FILL) {
            if (pic->width >= sw && pic->height >= sh) {
                // Fill never shrinks a picture that already covers the scope; centring then crops
                // the overflow on each side.
                b = pic;
            } else if (IsScalingFeasible(pic->width, pic->height, sw, sh)) {
                b = Scaled(pic, GetScaleSize(pic->width, pic->height, sw, sh, true, true));
            } else {
                GLX_WRN("Failed in wallpaper preview by Fill.");
                b = pic;
            }
        } else if (layout == Common::WP_LAYOUT_TILE) {
            b = Tiled(*pic, sw, sh);
            centred = false;
        } else {
            return Fail(Format("unknown layout \"%s\"", layout));
        }
        if (!b) return Fail("scaling gave no picture");

        // A bitmap wider than the scope gives a negative offset: scope 100 and bitmap 103 give
        // FloorDiv(-3, 2) = -2. A narrower bitmap of 97 gives 1.
        const int x = centred ? FloorDiv(sw - b->width, 2) : 0;
        const int y = centred ? FloorDiv(sh - b->height, 2) : 0;
        PreviewInfo info;
        info.bitmap = std::move(b);
        // A negative offset is clamped to the scope edge and moved into source instead. From -2,
        // destination stays scope.x and the source column becomes 2.
        info.destination = {scope.x + std::max(x, 0), scope.y + std::max(y, 0)};
        info.source = {std::max(-x, 0), std::max(-y, 0)};
        return {std::move(info), std::nullopt};
    } catch (...) {
        return Fail(UtilDebug::GetExceptionMsg());
    }
}

// ---- Page pictures --------------------------------------------------------------------------------

std::optional<ScreenRect> FindOpaqueRegion(const PlainImage& image) {
    if (!image.IsValid()) return std::nullopt;
    // Without alpha, every pixel counts as opaque.
    if (!image.HasAlpha()) return ScreenRect{0, 0, image.width, image.height};
    std::optional<ScreenRect> region;
    for (int y = 0; y < image.height; ++y) {
        const unsigned char* row = &image.alpha[static_cast<size_t>(y) * static_cast<size_t>(image.width)];
        int x = 0;
        while (x < image.width && row[x] != 255) ++x;
        if (x == image.width) {
            if (region) break;
            continue;
        }
        if (region) {
            ++region->height;
            continue;
        }
        int end = x;
        while (end < image.width && row[end] == 255) ++end;
        region = ScreenRect{x, y, end - x, 1};
    }
    return region;
}

ImageRef CropImage(const PlainImage& image, const ScreenRect& area) {
    // An empty area or one reaching outside the image gives null instead of a partial crop.
    if (!image.IsValid() || area.x < 0 || area.y < 0 || area.width <= 0 || area.height <= 0 ||
        area.x + area.width > image.width || area.y + area.height > image.height)
        return nullptr;
    auto out = std::make_shared<PlainImage>();
    out->width = area.width;
    out->height = area.height;
    out->rgb.resize(static_cast<size_t>(area.width) * static_cast<size_t>(area.height) * 3);
    if (image.HasAlpha()) out->alpha.resize(static_cast<size_t>(area.width) * static_cast<size_t>(area.height));
    for (int y = 0; y < area.height; ++y) {
        const size_t src =
            static_cast<size_t>(area.y + y) * static_cast<size_t>(image.width) + static_cast<size_t>(area.x);
        const size_t dst = static_cast<size_t>(y) * static_cast<size_t>(area.width);
        std::copy_n(&image.rgb[src * 3], static_cast<size_t>(area.width) * 3, &out->rgb[dst * 3]);
        // Alpha is copied only when the source has it, matching the buffers sized above.
        if (image.HasAlpha()) std::copy_n(&image.alpha[src], static_cast<size_t>(area.width), &out->alpha[dst]);
    }
    return out;
}

ImageRef ComposePageImage(const PreviewInfo& info, const ScreenRect& scope, int W, int H, int topOffset) {
    const PlainImage& b = *info.bitmap;
    // At most a scope-sized block of the bitmap is copied, starting at info.source. info.bitmap
    // must be non-null.
    const int copyW = std::min(scope.width, b.width), copyH = std::min(scope.height, b.height);
    // Destination is in scope coordinates shifted up by topOffset: destination y 300 with
    // topOffset 200 lands on page row 100.
    const int destX = info.destination.x, destY = info.destination.y - topOffset;
    auto page = std::make_shared<PlainImage>();
    page->width = W;
    page->height = H;
    page->rgb.assign(static_cast<size_t>(W) * static_cast<size_t>(H) * 3, 0);
    // The page starts black and fully transparent, so only copied pixels become opaque.
    page->alpha.assign(static_cast<size_t>(W) * static_cast<size_t>(H), 0);
    for (int y = 0; y < copyH; ++y) {
        const int sy = info.source.y + y, dy = destY + y;
        // Rows and columns falling outside the bitmap or the page are skipped, not clipped with an
        // error.
        if (sy < 0 || sy >= b.height || dy < 0 || dy >= H) continue;
        for (int x = 0; x < copyW; ++x) {
            const int sx = info.source.x + x, dx = destX + x;
            if (sx < 0 || sx >= b.width || dx < 0 || dx >= W) continue;
            const size_t s = static_cast<size_t>(sy) * static_cast<size_t>(b.width) + static_cast<size_t>(sx);
            const size_t d = static_cast<size_t>(dy) * static_cast<size_t>(W) + static_cast<size_t>(dx);
            std::copy_n(&b.rgb[s * 3], 3, &page->rgb[d * 3]);
            // Copied pixels are marked fully opaque whatever the bitmap's own alpha, so
            // FindOpaqueRegion later finds exactly the copied block.
            page->alpha[d] = 255;
        }
    }
    return page;
}

}  // namespace glx
