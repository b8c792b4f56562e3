/*
 * Pixel work for the designer: resampling, alpha setting, text pictures, rectangles, PNG decoding
 * and UTF-8 splitting. Text pictures start as a mask with the text drawn in white through a
 * TextPainter. Without a background colour, TextFromCoverage turns the mask's brightness into
 * alpha. With one, the text is drawn on that colour, and WhitenMask plus SetAlphaByMask give every
 * touched pixel the text alpha. For several lines, PutTextInRect breaks the text and works out the
 * line gap, and DrawMultilineText places the lines. The alpha functions work on a copy and return
 * it or an error text.
 */
#include "UtilGraphic.h"

#include <algorithm>
#include <cmath>

#include "ScreenNames.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "WallpaperPlacement.h"  // GetScaleSize
#include "WordingNames.h"

namespace glx::designer {

namespace {

// Used both as the fill for whitened mask pixels and as the colour a mask pixel must match to
// count as text.
inline constexpr Pixel PIXEL_WHITE = MakePixel(255, 255, 255);

// Floor division for a positive divisor: centring a line wider than its area moves it left by
// the rounded-down half, as the integer division of the layout rules does.
int FloorDiv(int a, int b) {
    int q = a / b;
    // C++ division truncates toward zero. For example, FloorDiv(-5, 2) starts at -2 with remainder
    // -1, and is lowered to -3.
    if (a % b != 0 && a < 0) --q;
    return q;
}

bool AlphaInRange(int a) {
    return 0 <= a && a <= 255;
}

// One source index along an axis and its share of a destination pixel; along one axis the shares
// of a destination pixel add up to 1.
struct Tap {
    int src = 0;
    float weight = 0.0f;
};

// Source pixels and weights for every destination pixel along one axis.
std::vector<std::vector<Tap>> AxisTaps(int srcLen, int dstLen, bool highQuality) {
    // Both lengths must be positive: dstLen is a divisor, and srcLen - 1 is used as the last
    // index.
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(dstLen));
    const double scale = static_cast<double>(srcLen) / dstLen;
    for (int d = 0; d < dstLen; ++d) {
        auto& t = taps[static_cast<size_t>(d)];
        if (!highQuality) {
            // Nearest pixel by centre. Shrinking 4 to 2 gives scale 2, so pixel 0 takes source 1
            // and pixel 1 takes source 3.
            t.push_back({std::min(srcLen - 1, static_cast<int>((d + 0.5) * scale)), 1.0f});
        } else if (dstLen < srcLen) {  // shrinking: the average of the covered area
            // Shrinking 3 to 2 gives scale 1.5. Pixel 0 covers [0, 1.5): source 0 gets weight
            // 1/1.5 ≈ 0.667 and source 1 gets 0.5/1.5 ≈ 0.333.
            const double from = d * scale, to = (d + 1) * scale;
            for (int s = static_cast<int>(std::floor(from)); s < srcLen && s < to; ++s) {
                const double cover = std::min<double>(s + 1, to) - std::max<double>(s, from);
                if (cover > 0) t.push_back({s, static_cast<float>(cover / scale)});
            }
        } else {  // enlarging: linear between the two nearest pixel centres
            // Enlarging 2 to 4 gives scale 0.5. Pixel 1 has centre 0.25, so 0.75 goes to source 0
            // and 0.25 to source 1. Equal lengths land here too, with f = 0, and copy one to one.
            const double centre = (d + 0.5) * scale - 0.5;
            int s0 = static_cast<int>(std::floor(centre));
            double f = centre - s0;
            // Destination pixels before the first source centre, such as pixel 0 above with centre
            // -0.25, take the first pixel whole.
            if (s0 < 0) {
                s0 = 0;
                f = 0;
            }
            // Past the last centre only the last pixel is used, so s0 + 1 never leaves the row.
            if (s0 >= srcLen - 1) {
                s0 = srcLen - 1;
                f = 0;
            }
            t.push_back({s0, static_cast<float>(1.0 - f)});
            if (f > 0) t.push_back({s0 + 1, static_cast<float>(f)});
        }
    }
    return taps;
}

// Rounds half up; in double, v + 0.5 is exact (in float, 0.49999997 + 0.5 would round up to 1).
unsigned ToByte(float v) {
    // Written as !(v > 0) so NaN also gives 0.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): v > 0, and v + 0.5 is exact in double
    return static_cast<unsigned>(static_cast<double>(v) + 0.5);
}

// Each output row sums its vertical taps. For each, the horizontal taps are applied to that source
// row, so the cost is the product of both tap counts per pixel.
PictureRef Resample(const RgbaPicture& src, int w, int h, bool highQuality) {
    const auto xs = AxisTaps(src.Width(), w, highQuality);
    const auto ys = AxisTaps(src.Height(), h, highQuality);
    auto out = std::make_shared<RgbaPicture>(w, h, PIXEL_BLACK, src.HasAlpha());
    // Colours weighted by alpha, so the colour of see-through pixels never bleeds into an edge.
    std::vector<float> rowBuf(static_cast<size_t>(w) * 4), acc(static_cast<size_t>(w) * 4);
    for (int y = 0; y < h; ++y) {
        // The accumulator is per output row and must start at zero for each.
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (const Tap& ty : ys[static_cast<size_t>(y)]) {
            const Pixel* row = src.Row(ty.src);
            for (int x = 0; x < w; ++x) {
                float r = 0, g = 0, b = 0, a = 0;
                for (const Tap& tx : xs[static_cast<size_t>(x)]) {
                    const Pixel p = row[tx.src];
                    // Weight times alpha as a fraction of 255. The colour sums are premultiplied,
                    // and a also sums the weighted alpha.
                    const float pa = tx.weight * static_cast<float>(PixelA(p)) / 255.0f;
                    r += pa * static_cast<float>(PixelR(p));
                    g += pa * static_cast<float>(PixelG(p));
                    b += pa * static_cast<float>(PixelB(p));
                    a += pa;
                }
                float* o = &acc[static_cast<size_t>(x) * 4];
                o[0] += ty.weight * r;
                o[1] += ty.weight * g;
                o[2] += ty.weight * b;
                o[3] += ty.weight * a;
            }
        }
        Pixel* dst = out->MutableRow(y);
        for (int x = 0; x < w; ++x) {
            const float* o = &acc[static_cast<size_t>(x) * 4];
            // Nothing opaque was covered: transparent black, or plain black for pictures without
            // alpha.
            if (o[3] <= 0.0f) {
                dst[x] = src.HasAlpha() ? MakePixel(0, 0, 0, 0) : PIXEL_BLACK;
                continue;
            }
            // Since each axis's weights sum to 1, o[3] is the weighted mean alpha as a fraction.
            // Dividing the colour sums by it undoes the premultiplication.
            const unsigned a = src.HasAlpha() ? ToByte(o[3] * 255.0f) : 255;
            dst[x] = MakePixel(ToByte(o[0] / o[3]), ToByte(o[1] / o[3]), ToByte(o[2] / o[3]), a);
        }
    }
    return out;
}

// Smoothed edge pixels of white text on black count as text: every pixel whose three channels
// are all above zero becomes pure white.
void WhitenMask(RgbaPicture& mask) {
    for (int y = 0; y < mask.Height(); ++y) {
        Pixel* row = mask.MutableRow(y);
        for (int x = 0; x < mask.Width(); ++x) {
            const Pixel p = row[x];
            if (PixelR(p) && PixelG(p) && PixelB(p)) row[x] = PIXEL_WHITE;
        }
    }
}

// Text without a background colour, from its white-on-black mask: every pixel the text touches
// is the text colour, its alpha the share of the pixel the glyphs cover. Smoothed edges keep the
// text's colour and only thin out, so white titles stay white at their edges on a light screen
// instead of carrying the black they were drawn against. Pixels the text leaves alone are
// black with `backAlpha`; partly covered pixels lay the text over that.
PictureRef TextFromCoverage(const RgbaPicture& mask, Rgb fore, int foreAlpha, int backAlpha) {
    // Starts as untouched pixels, so only pixels the text covers need writing.
    auto out = std::make_shared<RgbaPicture>(mask.Width(), mask.Height(),
                                             MakePixel(0, 0, 0, static_cast<unsigned>(backAlpha)), true);
    const unsigned fa = static_cast<unsigned>(foreAlpha), ba = static_cast<unsigned>(backAlpha);
    for (int y = 0; y < mask.Height(); ++y) {
        const Pixel* m = mask.Row(y);
        Pixel* row = out->MutableRow(y);
        for (int x = 0; x < mask.Width(); ++x) {
            // The brightest channel of the white-on-something mask is the coverage, from 0 to 255.
            const unsigned cover = std::max({PixelR(m[x]), PixelG(m[x]), PixelB(m[x])});
            if (cover == 0) continue;
            // Text share ts = fa * cover / 255; alpha = ts + ba * (255 - ts) / 255, and the colour
            // is the text's share of it (the background being black).
            const unsigned ts = (fa * cover + 127) / 255;
            const unsigned a = ts + (ba * (255 - ts) + 127) / 255;
            // Only possible when both the text share and backAlpha round to 0. Skipping it keeps
            // ch from dividing by zero.
            if (a == 0) continue;
            auto ch = [&](unsigned c) { return (c * ts + a / 2) / a; };
            row[x] = MakePixel(ch(fore.r), ch(fore.g), ch(fore.b), a);
        }
    }
    return out;
}

}  // namespace

// The target sizes W and H are the ones tested; with keepRatio the fitted size must keep both
// sides at one pixel or more.
bool UtilGraphic::IsScaleOK(int w, int h, int W, int H, bool keepRatio) {
    if (w == W && h == H) return true;
    // Checked after the equal-size case, so a 0×0 picture still matches a 0×0 target.
    if (W == 0 || H == 0) return false;
    if (!keepRatio) return true;
    // The same fit without filling that ScaleImage uses, so a picture too thin for the target
    // scales to zero and is refused.
    const ScreenSize fit = GetScaleSize(w, h, W, H, true, false);
    return fit.width > 0 && fit.height > 0;
}

ErrorInfo UtilGraphic::IsScalingFeasible(const RgbaPicture& picture, int maxW, int maxH) {
    const int w = picture.Width(), h = picture.Height();
    GLX_DBG("Checking the picture size %d x %d against %d x %d.", w, h, maxW, maxH);
    // A picture that already fits needs no scaling.
    if (w <= maxW && h <= maxH) return std::nullopt;
    if (IsScaleOK(w, h, maxW, maxH, true)) return std::nullopt;
    return WordRef(WordingNameList::MSG_POPUP::invalid_image_size);
}

PictureRef UtilGraphic::ScaleImage(const PictureRef& picture, int W, int H, bool highQuality, bool keepRatio,
                                   bool toFill) {
    // Nothing to do, so the same shared picture is returned and no copy is made.
    if (!picture || picture->IsEmpty() || W == 0 || H == 0) return picture;
    const ScreenSize size = GetScaleSize(picture->Width(), picture->Height(), W, H, keepRatio, toFill);
    // The input is also returned unchanged when the fitted size equals its own or collapses to
    // zero on a side.
    if (size == picture->Size() || size.width <= 0 || size.height <= 0) return picture;
    return Resample(*picture, size.width, size.height, highQuality);
}

PictureResult UtilGraphic::SetBmpAlpha(const RgbaPicture& picture, int alpha, std::optional<ScreenRect> rect,
                                       int otherAlpha, bool exceptZero) {
    // -1 is allowed only for otherAlpha, where it means the pixels outside the rectangle keep
    // their alpha.
    if (!AlphaInRange(alpha)) return {nullptr, Format(ERR_INVALID_ALPHA, alpha)};
    if (otherAlpha != -1 && !AlphaInRange(otherAlpha)) return {nullptr, Format(ERR_INVALID_ALPHA, otherAlpha)};
    const int W = picture.Width(), H = picture.Height();
    // The rectangle must lie wholly inside the picture. In a 10×10 picture, {8, 0, 3, 1} is
    // refused because 8 + 3 > 10.
    if (rect && (rect->x < 0 || rect->y < 0 || rect->width < 0 || rect->height < 0 || rect->x + rect->width > W ||
                 rect->y + rect->height > H))
        return {nullptr, Format(ERR_ALPHA_RECT_OUTSIDE, rect->x, rect->y, rect->width, rect->height, W, H)};

    // The caller's picture is untouched, and the copy always carries an alpha channel afterwards.
    auto out = std::make_shared<RgbaPicture>(picture);
    out->SetHasAlpha(true);
    // With exceptZero, fully transparent pixels stay transparent, so cut-out areas survive a fade.
    auto set = [exceptZero](Pixel& p, int a) {
        if (!(exceptZero && PixelA(p) == 0)) p = WithAlpha(p, static_cast<unsigned>(a));
    };
    // With no rectangle, the whole picture is inside and otherAlpha never applies.
    const ScreenRect inside = rect.value_or(ScreenRect{0, 0, W, H});
    for (int y = 0; y < H; ++y) {
        Pixel* row = out->MutableRow(y);
        for (int x = 0; x < W; ++x) {
            if (inside.Contains(x, y)) {
                set(row[x], alpha);
            } else if (otherAlpha != -1) {
                set(row[x], otherAlpha);
            }
        }
    }
    return {out, std::nullopt};
}

PictureResult UtilGraphic::SetAlphaByMask(const RgbaPicture& picture, const RgbaPicture& mask, int foreAlpha,
                                          int backAlpha) {
    // Compared pixel for pixel, so the sizes must be equal.
    if (picture.Size() != mask.Size()) return {nullptr, std::string(ERR_MASK_SIZE)};
    if (!AlphaInRange(foreAlpha)) return {nullptr, Format(ERR_INVALID_ALPHA, foreAlpha)};
    if (!AlphaInRange(backAlpha)) return {nullptr, Format(ERR_INVALID_ALPHA, backAlpha)};
    auto out = std::make_shared<RgbaPicture>(picture);
    out->SetHasAlpha(true);
    for (int y = 0; y < out->Height(); ++y) {
        Pixel* row = out->MutableRow(y);
        const Pixel* m = mask.Row(y);
        for (int x = 0; x < out->Width(); ++x) {
            // A pixel counts as text only when the bits under 0x00FFFFFF equal white's. Grey edge
            // pixels count as background unless WhitenMask ran first.
            const bool text = (m[x] & 0x00FFFFFFu) == (PIXEL_WHITE & 0x00FFFFFFu);
            row[x] = WithAlpha(row[x], static_cast<unsigned>(text ? foreAlpha : backAlpha));
        }
    }
    return {out, std::nullopt};
}

PictureResult UtilGraphic::CreateAlphaText(TextPainter& painter, const std::string& text, const TextFont& font,
                                           Rgb fore, std::optional<Rgb> back, int foreAlpha, int backAlpha,
                                           int margin) {
    const ScreenSize size = painter.GetTextSize(text, font);
    // The margin widens the picture on both sides, while the height is the text's own.
    const int w = size.width + 2 * margin, h = size.height;
    if (w <= 0 || h <= 0) return {nullptr, Format(ERR_TEXT_SIZE, w, h)};
    if (!AlphaInRange(foreAlpha)) return {nullptr, Format(ERR_INVALID_ALPHA, foreAlpha)};
    if (!AlphaInRange(backAlpha)) return {nullptr, Format(ERR_INVALID_ALPHA, backAlpha)};
    // The text starts at x = margin, leaving equal empty strips left and right.
    const std::vector<TextRun> runs{{text, margin, 0}};
    RgbaPicture mask(w, h);
    painter.DrawText(mask, runs, font, Rgb{255, 255, 255});
    // Without a background the mask alone is enough: coverage becomes alpha.
    if (!back) return {TextFromCoverage(mask, fore, foreAlpha, backAlpha), std::nullopt};
    // On a background colour the smoothed edges are drawn against it and shown whole.
    RgbaPicture bmp(w, h);
    // The text is drawn over the background colour, so its smoothed edges blend with that colour.
    bmp.Fill(MakePixel(*back));
    painter.DrawText(bmp, runs, font, fore);
    // Whitening after both draws leaves the colour picture alone. Every touched mask pixel then
    // takes foreAlpha in SetAlphaByMask.
    WhitenMask(mask);
    return SetAlphaByMask(bmp, mask, foreAlpha, backAlpha);
}

std::optional<std::pair<std::vector<std::string>, int>> UtilGraphic::PutTextInRect(TextPainter& painter,
                                                                                   const std::string& text,
                                                                                   const TextFont& font, int width,
                                                                                   int height, bool wrapAtSpaces) {
    // Every line is taken to be as high as a single space in the font.
    const int lineH = painter.GetTextSize(" ", font).height;
    const std::string sep = wrapAtSpaces ? " " : "";
    // Without wrapping at spaces, characters join with no separator and cost nothing extra.
    const int sepW = wrapAtSpaces ? painter.GetTextSize(sep, font).width : 0;

    std::vector<std::string> lines;
    size_t partStart = 0;
    // Counting up to size() inclusive gives a trailing newline its own empty part. "ab\n" yields
    // "ab" and then "".
    while (partStart <= text.size()) {
        const size_t nl = text.find('\n', partStart);
        const std::string part = text.substr(partStart, nl == std::string::npos ? std::string::npos : nl - partStart);
        partStart = nl == std::string::npos ? text.size() + 1 : nl + 1;

        std::vector<std::string> tokens;
        // Runs of spaces leave empty tokens, each of which still costs a separator width.
        if (wrapAtSpaces) {
            size_t from = 0;
            while (true) {
                const size_t sp = part.find(' ', from);
                tokens.push_back(part.substr(from, sp == std::string::npos ? std::string::npos : sp - from));
                if (sp == std::string::npos) break;
                from = sp + 1;
            }
        } else {
            // Whole UTF-8 sequences, so a multi-byte character is never broken across lines.
            tokens = SplitCharacters(part);
        }

        std::vector<std::string> current;
        int running = 0;
        auto close = [&] {
            std::string line;
            for (size_t i = 0; i < current.size(); ++i) line += (i ? sep : std::string()) + current[i];
            lines.push_back(std::move(line));
            current.clear();
            running = 0;
        };
        for (size_t i = 0; i < tokens.size();) {
            // Each token is charged its width plus one separator, the first token on a line
            // included.
            running += sepW + painter.GetTextSize(tokens[i], font).width;
            if (running > width) {
                // A token that does not fit even on an empty line fails the whole layout.
                if (current.empty()) return std::nullopt;  // one word or character wider than the area
                close();
                // i is not advanced, so the token is measured again against the fresh line.
                continue;  // the same token again, on a new line
            }
            current.push_back(tokens[i]);
            ++i;
        }
        // An empty part still gives an empty line when wrapping at spaces, from its single ""
        // token. Without wrapping it gives no line, so empty text then fails at the check below.
        if (!current.empty()) close();
    }

    const int n = static_cast<int>(lines.size());
    // The product is taken in long long so a huge line count cannot overflow.
    if (n == 0 || static_cast<long long>(n) * lineH > height) return std::nullopt;
    // The spare height is spread evenly between the lines. With height 40, lineH 12 and 3 lines,
    // the gap is (40 - 36)/2 = 2.
    const int gap = n > 1 ? (height - n * lineH) / (n - 1) : 0;
    return std::make_pair(std::move(lines), gap);
}

void UtilGraphic::DrawMultilineText(TextPainter& painter, RgbaPicture& target, const std::vector<std::string>& lines,
                                    const TextFont& font, Rgb colour, int margin, int lineGap, int x, int y) {
    if (lines.empty()) return;
    const int n = static_cast<int>(lines.size());
    // Vertical centring counts every line as high as the first.
    const int h0 = painter.GetTextSize(lines.front(), font).height;
    // The block is centred with floor division, so text taller than the target starts above its
    // top.
    int top = y == -1 ? FloorDiv(target.Height() - (n * h0 + lineGap * (n - 1)), 2) : y;
    std::vector<TextRun> runs;
    runs.reserve(lines.size());
    for (const std::string& line : lines) {
        const ScreenSize sz = painter.GetTextSize(line, font);
        // Each line is centred in the width less both margins. In a target 100 wide with margin 0,
        // a 60-wide line starts at 20 and a 110-wide one at -5.
        const int left = x == -1 ? FloorDiv(target.Width() - 2 * margin - sz.width, 2) : x;
        runs.push_back({line, left, top});
        // Stepping uses each line's own height, unlike the centring above.
        top += sz.height + lineGap;
    }
    painter.DrawText(target, runs, font, colour);
}

PictureResult UtilGraphic::CreateMLineAlphaText(TextPainter& painter, const std::string& text, const TextFont& font,
                                                int width, int height, Rgb fore, int foreAlpha, int backAlpha,
                                                bool wrapAtSpaces, int largestGap) {
    RgbaPicture mask(width, height);
    auto fit = PutTextInRect(painter, text, font, width, height, wrapAtSpaces);
    // When the text does not fit, the blank mask is still returned, together with the error text.
    if (!fit || mask.IsEmpty()) return {std::make_shared<RgbaPicture>(std::move(mask)), std::string(ERR_TEXT_TOO_LONG)};
    // The alpha values are checked only once the text is known to fit.
    if (!AlphaInRange(foreAlpha)) return {nullptr, Format(ERR_INVALID_ALPHA, foreAlpha)};
    if (!AlphaInRange(backAlpha)) return {nullptr, Format(ERR_INVALID_ALPHA, backAlpha)};
    auto& [lines, gap] = *fit;
    // -1 leaves the spread gap uncapped; otherwise lines sit no farther apart than largestGap.
    if (largestGap != -1) gap = std::min(gap, largestGap);
    // The first line starts at the top, and each line is centred across the full width.
    DrawMultilineText(painter, mask, lines, font, Rgb{255, 255, 255}, 0, gap, -1, 0);
    return {TextFromCoverage(mask, fore, foreAlpha, backAlpha), std::nullopt};
}

void UtilGraphic::DrawRectangle(RgbaPicture& target, const ScreenRect& rect, Rgb fill, Rgb line) {
    // An empty or negative rectangle draws nothing.
    if (rect.width <= 0 || rect.height <= 0) return;
    const Pixel border = MakePixel(line);
    // The one-pixel border is drawn inside the rectangle over the fill, so a rectangle one pixel
    // wide is all border.
    target.FillRect(rect, MakePixel(fill));
    target.FillRect({rect.x, rect.y, rect.width, 1}, border);
    target.FillRect({rect.x, rect.y + rect.height - 1, rect.width, 1}, border);
    target.FillRect({rect.x, rect.y, 1, rect.height}, border);
    target.FillRect({rect.x + rect.width - 1, rect.y, 1, rect.height}, border);
}

PictureRef UtilGraphic::CreateSingleColorBmp(int width, int height, Rgb colour) {
    // Made without an alpha channel.
    return std::make_shared<RgbaPicture>(width, height, MakePixel(colour), false);
}

PictureResult UtilGraphic::PictureFromPng(std::string_view png) {
    auto [img, err] = UtilPng::Decode(png);
    // A fixed message stands in when the decoder gives no reason.
    if (!img) return {nullptr, err.value_or("No picture decoded.")};
    PictureRef pic = RgbaPicture::FromPlain(*img);
    if (!pic) return {nullptr, std::string("Decoded picture has no pixels.")};
    return {pic, std::nullopt};
}

std::vector<std::string> UtilGraphic::SplitCharacters(const std::string& text) {
    std::vector<std::string> out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    // Each byte lands in exactly one piece, so joining the pieces gives back the text.
    for (size_t i = 0; i < n;) {
        size_t len = 1;
        // Lead bytes F0–F7 start four-byte sequences, E0–EF three and C0–DF two. Everything else,
        // ASCII, stray continuation bytes and F8–FF, is one byte.
        if (s[i] >= 0xF0 && s[i] < 0xF8) {
            len = 4;
        } else if (s[i] >= 0xE0) {
            len = s[i] < 0xF0 ? 3 : 1;
        } else if (s[i] >= 0xC0) {
            len = 2;
        }
        // A sequence cut off by the end of the text, or followed by a byte that is not 10xxxxxx,
        // falls back to its lead byte alone. C3 A9 stays one piece, while C3 41 becomes C3 and
        // then 41.
        bool whole = i + len <= n;
        for (size_t k = 1; whole && k < len; ++k) whole = (s[i + k] & 0xC0) == 0x80;
        if (!whole) len = 1;
        out.emplace_back(text, i, len);
        i += len;
    }
    return out;
}

}  // namespace glx::designer
