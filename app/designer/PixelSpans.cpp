#include "PixelSpans.h"

#include <algorithm>

// Where the loader can pick a function version by processor, the blend also comes in an AVX2
// build (twice the lanes); elsewhere the baseline vector code serves.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define GLX_BLEND_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define GLX_BLEND_CLONES
#endif

namespace glx::designer {

GLX_BLEND_CLONES void BlendSpanOver(Pixel* dst, const Pixel* src, int n) {
    int i = 0;
#if defined(__GNUC__)
    // Red and blue (then green and alpha) of each pixel sit in the two 16-bit halves of its word,
    // so one 16-bit multiply treats two channels: no shuffles, only what every x86-64 has.
    using U32x8 = std::uint32_t __attribute__((vector_size(32)));
    using U16x16 = std::uint16_t __attribute__((vector_size(32)));
    const U32x8 lowBytes = U32x8{} + 0x00FF00FFu;
    const U16x16 full = U16x16{} + 255;
    const U16x16 half = U16x16{} + 128;
    // One step of eight pixels; a macro, so that every build of the function inlines it.
#define GLX_BLEND8(DST, SRC)                                                                                         \
    do {                                                                                                             \
        U32x8 s, d;                                                                                                  \
        std::memcpy(&s, (SRC), 32);                                                                                  \
        std::memcpy(&d, (DST), 32);                                                                                  \
        const U32x8 a32 = s >> 24;                                                                                   \
        const U16x16 a = reinterpret_cast<U16x16>(a32 | (a32 << 16));                                                \
        const U16x16 na = full - a;                                                                                  \
        U16x16 rb = reinterpret_cast<U16x16>(s & lowBytes) * a + reinterpret_cast<U16x16>(d & lowBytes) * na + half; \
        U16x16 ga = reinterpret_cast<U16x16>((s >> 8) & lowBytes) * a +                                              \
                    reinterpret_cast<U16x16>((d >> 8) & lowBytes) * na + half;                                       \
        /* (v + v / 256) / 256 is round(x / 255) exactly for v = x + 128, x <= 255 * 255. */                         \
        rb = (rb + (rb >> 8)) >> 8;                                                                                  \
        ga = (ga + (ga >> 8)) >> 8;                                                                                  \
        const U32x8 r = reinterpret_cast<U32x8>(rb) | (reinterpret_cast<U32x8>(ga) << 8) | PIXEL_ALPHA_MASK;         \
        std::memcpy((DST), &r, 32);                                                                                  \
    } while (false)
    for (; i + 8 <= n; i += 8) GLX_BLEND8(dst + i, src + i);
    // A row's last few pixels go through the same lanes, padded with see-through pixels: per-pixel
    // code for them would cost as much as the rest of a short row.
    if (i < n) {
        Pixel ts[8] = {}, td[8] = {};
        const size_t bytes = static_cast<size_t>(n - i) * sizeof(Pixel);
        std::memcpy(ts, src + i, bytes);
        std::memcpy(td, dst + i, bytes);
        GLX_BLEND8(td, ts);
        std::memcpy(dst + i, td, bytes);
        return;
    }
#undef GLX_BLEND8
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

GLX_BLEND_CLONES void BlendConstOver(Pixel* dst, Pixel p, int n) {
    const unsigned a = PixelA(p), na = 255 - a;
    if (a == 0) return;
    int i = 0;
#if defined(__GNUC__)
    using U32x8 = std::uint32_t __attribute__((vector_size(32)));
    using U16x16 = std::uint16_t __attribute__((vector_size(32)));
    if (a == 255) {
        // The flat opaque middle of an icon background: eight pixels a store.
        const U32x8 pv = U32x8{} + p;
        for (; i + 8 <= n; i += 8) std::memcpy(dst + i, &pv, 32);
        std::fill_n(dst + i, n - i, p);
        return;
    }
#else
    if (a == 255) {
        std::fill_n(dst, n, p);
        return;
    }
#endif
#if defined(__GNUC__)
    const U32x8 lowBytes = U32x8{} + 0x00FF00FFu;
    const U16x16 nav = U16x16{} + static_cast<std::uint16_t>(na);
    // The source's share with the rounding half, worked out once for the whole span.
    const U16x16 rbSrc = reinterpret_cast<U16x16>(U32x8{} + (((PixelR(p) * a + 128) | ((PixelB(p) * a + 128) << 16))));
    const U16x16 gSrc = reinterpret_cast<U16x16>(U32x8{} + (PixelG(p) * a + 128));
    auto blend8 = [&](Pixel* at) {
        U32x8 d;
        std::memcpy(&d, at, 32);
        U16x16 rb = reinterpret_cast<U16x16>(d & lowBytes) * nav + rbSrc;
        U16x16 g = reinterpret_cast<U16x16>((d >> 8) & lowBytes) * nav + gSrc;
        rb = (rb + (rb >> 8)) >> 8;
        g = (g + (g >> 8)) >> 8;
        const U32x8 r = (reinterpret_cast<U32x8>(rb) | (reinterpret_cast<U32x8>(g) << 8) | PIXEL_ALPHA_MASK);
        std::memcpy(at, &r, 32);
    };
    for (; i + 8 <= n; i += 8) blend8(dst + i);
    // The last few pixels of a run through the same lanes, as in BlendSpanOver.
    if (i < n) {
        Pixel td[8] = {};
        const size_t bytes = static_cast<size_t>(n - i) * sizeof(Pixel);
        std::memcpy(td, dst + i, bytes);
        blend8(td);
        std::memcpy(dst + i, td, bytes);
        return;
    }
#endif
    for (; i < n; ++i) {
        const Pixel d = dst[i];
        auto ch = [&](unsigned sc, unsigned dc) {
            const unsigned v = sc * a + dc * na + 128;
            return (v + (v >> 8)) >> 8;
        };
        dst[i] = MakePixel(ch(PixelR(p), PixelR(d)), ch(PixelG(p), PixelG(d)), ch(PixelB(p), PixelB(d)), 255);
    }
}

}  // namespace glx::designer
