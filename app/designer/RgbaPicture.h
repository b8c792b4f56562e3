// The designer's in-memory picture: what canvas layers hold and what the canvas paints into.
//
// Every pixel is one 32-bit word, colour and alpha together, so the compositing loops read one
// word per pixel and copy opaque rows with memcpy. A picture made without an alpha channel keeps
// every alpha at 255, which is what "no alpha channel" means when it is painted; the flag is
// kept only so that a work-area picture without alpha goes back out without one.
//
// Layers share their pictures as `PictureRef` (pointer to const). A picture's coverage (which
// part of each row is see-through, which is opaque) is worked out once on first request, so a
// picture shown by many layers (page balls, cell images) is scanned once.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "PanelProfile.h"  // ScreenRect, ScreenSize, Rgb
#include "PlainImage.h"

namespace glx::designer {

static_assert(std::endian::native == std::endian::little, "pixel words are laid out R, G, B, A in memory");

// R, G, B, A bytes in memory order.
using Pixel = std::uint32_t;

constexpr Pixel MakePixel(unsigned r, unsigned g, unsigned b, unsigned a = 255) {
    return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16) | ((a & 0xFFu) << 24);
}
constexpr Pixel MakePixel(Rgb c, unsigned a = 255) {
    return MakePixel(c.r, c.g, c.b, a);
}
constexpr unsigned PixelR(Pixel p) {
    return p & 0xFFu;
}
constexpr unsigned PixelG(Pixel p) {
    return (p >> 8) & 0xFFu;
}
constexpr unsigned PixelB(Pixel p) {
    return (p >> 16) & 0xFFu;
}
constexpr unsigned PixelA(Pixel p) {
    return p >> 24;
}
constexpr Pixel WithAlpha(Pixel p, unsigned a) {
    return (p & 0x00FFFFFFu) | ((a & 0xFFu) << 24);
}
inline constexpr Pixel PIXEL_ALPHA_MASK = 0xFF000000u;
inline constexpr Pixel PIXEL_BLACK = MakePixel(0, 0, 0);

// Per row: the columns outside [begin, end) are fully see-through; `opaque` says every pixel
// inside is fully opaque. A row with begin == end shows nothing. [runBegin, runEnd) is the
// row's longest run of one pixel value when it is long enough to be worth treating apart (flat
// fills of cell pictures, the gaps between the words of a title); empty otherwise.
struct RowCoverage {
    int begin = 0;
    int end = 0;
    bool opaque = false;
    int runBegin = 0;
    int runEnd = 0;
    Pixel runPixel = 0;
};

struct PictureCoverage {
    std::vector<RowCoverage> rows;
    bool opaque = false;  // every pixel has alpha 255
};

class RgbaPicture {
public:
    RgbaPicture() = default;
    // Black and without alpha channel, as a newly created bitmap is.
    RgbaPicture(int width, int height);
    // Every pixel `fill`; with `withAlpha` false the fill's alpha is forced to 255.
    RgbaPicture(int width, int height, Pixel fill, bool withAlpha);

    RgbaPicture(const RgbaPicture& other);
    RgbaPicture& operator=(const RgbaPicture& other);
    RgbaPicture(RgbaPicture&&) noexcept = default;
    RgbaPicture& operator=(RgbaPicture&&) noexcept = default;

    // Null for a picture whose planes do not match its size.
    static std::shared_ptr<RgbaPicture> FromPlain(const PlainImage& image);
    // The work-area form: an alpha plane exactly when this picture has an alpha channel.
    PlainImage ToPlain() const;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    ScreenSize Size() const { return {m_width, m_height}; }
    bool IsEmpty() const { return m_width <= 0 || m_height <= 0; }

    bool HasAlpha() const { return m_hasAlpha; }
    // Gives the picture an alpha channel (all pixels keep their alpha, 255 when it had none),
    // or takes it away (every alpha becomes 255).
    void SetHasAlpha(bool on);

    Pixel At(int x, int y) const { return m_pixels[Index(x, y)]; }
    void Set(int x, int y, Pixel p) {
        m_cov.reset();
        m_pixels[Index(x, y)] = m_hasAlpha ? p : (p | PIXEL_ALPHA_MASK);
    }
    const Pixel* Row(int y) const { return m_pixels.data() + Index(0, y); }
    // Writers through this pointer keep alpha 255 on a picture without alpha channel.
    Pixel* MutableRow(int y) {
        m_cov.reset();
        return m_pixels.data() + Index(0, y);
    }
    const std::vector<Pixel>& Pixels() const { return m_pixels; }

    void Fill(Pixel p);
    // The part of `rect` inside the picture gets `p`.
    void FillRect(const ScreenRect& rect, Pixel p);

    // Worked out on first request and kept until the pixels change; not safe to ask from two
    // threads at once for the same picture.
    const PictureCoverage& Coverage() const;

    bool operator==(const RgbaPicture& other) const {
        return m_width == other.m_width && m_height == other.m_height && m_hasAlpha == other.m_hasAlpha &&
               m_pixels == other.m_pixels;
    }

private:
    size_t Index(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
    }

    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;
    std::vector<Pixel> m_pixels;
    mutable std::shared_ptr<const PictureCoverage> m_cov;
};

using PictureRef = std::shared_ptr<const RgbaPicture>;

}  // namespace glx::designer
