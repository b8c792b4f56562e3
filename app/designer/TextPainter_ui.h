// Text drawing with the toolkit's fonts, for the designer's pictures.
//
// Each call draws into a 24-bit toolkit bitmap made from the picture's colours and copies the
// colours back, so text is smoothed against what the picture already shows and the picture's
// alpha values are left for the caller (the mask step) to set.
#pragma once

#include "TextPainter.h"

namespace glx::designer {

class ToolkitTextPainter : public TextPainter {
public:
    ScreenSize GetTextSize(const std::string& text, const TextFont& font) override;
    void DrawText(RgbaPicture& target, const std::vector<TextRun>& runs, const TextFont& font, Rgb colour) override;
};

}  // namespace glx::designer
