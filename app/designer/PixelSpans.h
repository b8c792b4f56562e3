// The inner loops of compositing: one row span of a layer over the canvas.
//
// These run for every visible pixel of every layer at every repaint (a page slide is ten
// repaints in 60 ms), so they are written for speed: whole words, no per-pixel branches, and on
// compilers with vector types four pixels per step in 16-bit lanes. The result is exact:
// round((src * a + dst * (255 - a)) / 255) per channel, so alpha 255 gives the source and alpha
// 0 the destination bit for bit.
#pragma once

#include <cstdint>
#include <cstring>

#include "RgbaPicture.h"

namespace glx::designer {

// dst = src over dst for n pixels; the result is opaque (the canvas has no see-through pixels).
inline void BlendSpanOver(Pixel* dst, const Pixel* src, int n) {
    int i = 0;
#if defined(__GNUC__) && (defined(__clang__) || __GNUC__ >= 12)
    using U8x16 = std::uint8_t __attribute__((vector_size(16)));
    using U16x16 = std::uint16_t __attribute__((vector_size(32)));
    const U16x16 full = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    const U16x16 half = {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128};
    const U8x16 opaque = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    for (; i + 4 <= n; i += 4) {
        U8x16 s8, d8;
        std::memcpy(&s8, src + i, 16);
        std::memcpy(&d8, dst + i, 16);
        const U16x16 s = __builtin_convertvector(s8, U16x16);
        const U16x16 d = __builtin_convertvector(d8, U16x16);
        const U16x16 a = __builtin_shufflevector(s, s, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
        U16x16 v = s * a + d * (full - a) + half;
        v = (v + (v >> 8)) >> 8;
        const U8x16 r = __builtin_convertvector(v, U8x16) | opaque;
        std::memcpy(dst + i, &r, 16);
    }
#endif
    for (; i < n; ++i) {
        const Pixel s = src[i], d = dst[i];
        const unsigned a = PixelA(s), na = 255 - a;
        auto ch = [&](unsigned sc, unsigned dc) {
            const unsigned v = sc * a + dc * na + 128;
            return (v + (v >> 8)) >> 8;
        };
        dst[i] = MakePixel(ch(PixelR(s), PixelR(d)), ch(PixelG(s), PixelG(d)), ch(PixelB(s), PixelB(d)), 255);
    }
}

inline void CopySpan(Pixel* dst, const Pixel* src, int n) {
    std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(Pixel));
}

}  // namespace glx::designer
