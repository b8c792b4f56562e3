// The inner loops of compositing: one row span of a layer over the canvas.
//
// These run for every visible pixel of every layer at every repaint (a page slide is ten
// repaints in 60 ms), so they are written for speed: whole words, no per-pixel branches, and on
// compilers with vector types eight pixels per step in 16-bit lanes. The result is exact:
// round((src * a + dst * (255 - a)) / 255) per channel, so alpha 255 gives the source and alpha
// 0 the destination bit for bit.
#pragma once

#include <cstdint>
#include <cstring>

#include "RgbaPicture.h"

namespace glx::designer {

// dst = src over dst for n pixels; the result is opaque (the canvas has no see-through pixels).
void BlendSpanOver(Pixel* dst, const Pixel* src, int n);

// dst = p over dst for n pixels, p the same for all of them.
void BlendConstOver(Pixel* dst, Pixel p, int n);

inline void CopySpan(Pixel* dst, const Pixel* src, int n) {
    std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(Pixel));
}

}  // namespace glx::designer
