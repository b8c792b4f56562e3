// Text drawing without fonts, so titles and placeholders are drawn without a display.
#pragma once

#include <string>
#include <vector>

#include "TextPainter.h"
#include "UtilGraphic.h"

namespace glx::test {

using designer::MakePixel;
using designer::RgbaPicture;
using designer::TextFont;
using designer::TextPainter;
using designer::TextRun;
using designer::UtilGraphic;

// Fixed pitch: every character 8 pixels wide, lines 17 high. A glyph is a solid block with one
// smoothed column on its right, so masks see edge pixels too. Remembers what it drew.
class FakeTextPainter : public TextPainter {
public:
    static constexpr int CHAR_W = 8;
    static constexpr int LINE_H = 17;
    std::vector<TextRun> drawn;

    ScreenSize GetTextSize(const std::string& text, const TextFont&) override {
        return {static_cast<int>(UtilGraphic::SplitCharacters(text).size()) * CHAR_W, LINE_H};
    }
    void DrawText(RgbaPicture& target, const std::vector<TextRun>& runs, const TextFont&, Rgb colour) override {
        for (const TextRun& run : runs) {
            drawn.push_back(run);
            int x = run.x;
            for (const std::string& ch : UtilGraphic::SplitCharacters(run.text)) {
                if (ch != " ") {
                    target.FillRect({x + 1, run.y + 3, 5, 11}, MakePixel(colour));
                    const Rgb halfway{static_cast<unsigned char>(colour.r / 2 + 1),
                                      static_cast<unsigned char>(colour.g / 2 + 1),
                                      static_cast<unsigned char>(colour.b / 2 + 1)};
                    target.FillRect({x + 6, run.y + 3, 1, 11}, MakePixel(halfway));
                }
                x += CHAR_W;
            }
        }
    }
};

}  // namespace glx::test
