// Picture operations every designer picture is built from: scaling with or without proportions,
// alpha values set by rectangle or by mask, text turned into pictures whose background is
// see-through (one line, or wrapped into a rectangle), filled rectangles and embedded pictures.
//
// Stateless and without the toolkit: text goes through a TextPainter, so the command line and
// the tests draw titles too. Pictures are never changed in place; every operation returns a new
// one, since layers share theirs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ErrorInfo.h"
#include "RgbaPicture.h"
#include "TextPainter.h"
#include "UtilFileSystem.h"  // ErrorText

namespace glx::designer {

using PictureResult = std::pair<PictureRef, ErrorText>;

class UtilGraphic {
public:
    // --- Scaling (the size rule is GetScaleSize, shared with the wallpaper placement) ---------

    // True when (w, h) already is (W, H); false when W or H is 0; true without keep-ratio;
    // otherwise false exactly when a side of the fitting size would be 0.
    static bool IsScaleOK(int w, int h, int W, int H, bool keepRatio);
    // Null when the picture fits (w <= maxW and h <= maxH) or can be shrunk into the box keeping
    // its proportions; invalid_image_size otherwise. Logs what it compares.
    static ErrorInfo IsScalingFeasible(const RgbaPicture& picture, int maxW, int maxH);
    // The picture resampled towards W x H by the size rule; the same picture when W or H is 0 or
    // the rule gives its own size. High quality averages the covered area when shrinking and
    // interpolates when enlarging (colours weighted by alpha); low quality takes the nearest pixel.
    static PictureRef ScaleImage(const PictureRef& picture, int W, int H, bool highQuality = true,
                                 bool keepRatio = false, bool toFill = false);

    // --- Alpha -----------------------------------------------------------------------------------

    // Every pixel (or every pixel of `rect`) gets `alpha`; with `otherAlpha` other than -1 the
    // pixels outside `rect` first get that; with `exceptZero` fully see-through pixels stay so.
    // A picture without alpha channel gets one. Errors: alpha outside 0..255, `rect` outside.
    static PictureResult SetBmpAlpha(const RgbaPicture& picture, int alpha,
                                     std::optional<ScreenRect> rect = std::nullopt, int otherAlpha = -1,
                                     bool exceptZero = false);
    // Pixels whose mask pixel is pure white get `foreAlpha`, all others `backAlpha`.
    static PictureResult SetAlphaByMask(const RgbaPicture& picture, const RgbaPicture& mask, int foreAlpha,
                                        int backAlpha);

    // --- Text ------------------------------------------------------------------------------------

    // One line of text, (width + 2 * margin) x height. Without a background colour the text is
    // `fore` throughout, with `foreAlpha` thinned by how much of each pixel the glyphs cover, and
    // the rest has `backAlpha`. With one, text pixels (smoothed edges included) get `foreAlpha`
    // and the rest `backAlpha`, so the background colour only tints the smoothed edges.
    static PictureResult CreateAlphaText(TextPainter& painter, const std::string& text, const TextFont& font, Rgb fore,
                                         std::optional<Rgb> back = std::nullopt, int foreAlpha = 255, int backAlpha = 0,
                                         int margin = 0);
    // The text broken into lines that fit `width` (at spaces, or between characters), spread over
    // `height`: (lines, gap between lines); nullopt when it does not fit.
    static std::optional<std::pair<std::vector<std::string>, int>> PutTextInRect(TextPainter& painter,
                                                                                 const std::string& text,
                                                                                 const TextFont& font, int width,
                                                                                 int height, bool wrapAtSpaces = true);
    // Draws the lines one under another from y (vertically centred for -1), each at x
    // (horizontally centred for -1).
    static void DrawMultilineText(TextPainter& painter, RgbaPicture& target, const std::vector<std::string>& lines,
                                  const TextFont& font, Rgb colour, int margin, int lineGap, int x = -1, int y = 0);
    // The text wrapped into width x height, lines centred from the top with the gap capped at
    // `largestGap` (-1: no cap), alpha as for text without background colour. When it does not fit: a blank picture of
    // the size and "Too long text to put in the rect.".
    static PictureResult CreateMLineAlphaText(TextPainter& painter, const std::string& text, const TextFont& font,
                                              int width, int height, Rgb fore, int foreAlpha = 255, int backAlpha = 0,
                                              bool wrapAtSpaces = true, int largestGap = -1);

    // --- Drawing and resources -----------------------------------------------------------------

    // A filled rectangle with a one-pixel border of `line`, clipped to the picture.
    static void DrawRectangle(RgbaPicture& target, const ScreenRect& rect, Rgb fill, Rgb line);
    static PictureRef CreateSingleColorBmp(int width, int height, Rgb colour);
    // An embedded or stored PNG as a picture.
    static PictureResult PictureFromPng(std::string_view png);

    // UTF-8 text split into characters (a broken sequence counts byte by byte).
    static std::vector<std::string> SplitCharacters(const std::string& text);
};

}  // namespace glx::designer
