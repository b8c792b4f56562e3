// Text drawing for the designer's pictures, behind an interface.
//
// Titles and widget placeholders are drawn with the system's fonts, which only the toolkit can
// reach; everything around the text (line breaking, masks, alpha) is plain picture work that
// the command line and the tests run without a display. The toolkit form lives in
// TextPainter_ui; tests may use a fixed-pitch fake.
#pragma once

#include <string>
#include <vector>

#include "RgbaPicture.h"

namespace glx::designer {

struct TextFont {
    std::string face;
    int pointSize = 0;
    bool bold = false;
    bool operator==(const TextFont&) const = default;
};

// One piece of text and the top-left corner of its extent.
struct TextRun {
    std::string text;  // UTF-8
    int x = 0;
    int y = 0;
};

class TextPainter {
public:
    virtual ~TextPainter() = default;
    // Width and height of the text's full extent in the font.
    virtual ScreenSize GetTextSize(const std::string& text, const TextFont& font) = 0;
    // Draws every run in `colour`, smoothed against the pixels already there; alpha values of
    // `target` stay as they are.
    virtual void DrawText(RgbaPicture& target, const std::vector<TextRun>& runs, const TextFont& font, Rgb colour) = 0;
};

}  // namespace glx::designer
