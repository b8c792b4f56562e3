// Titles drawn with the toolkit's fonts: sizes, smoothing masks and wrapping on a real display.
#include <gtest/gtest.h>

#include "PanelProfile.h"
#include "TextPainter_ui.h"
#include "UtilGraphic.h"

using namespace glx;
using namespace glx::designer;

namespace {

// The title font G2.5 items use.
const TextFont TITLE{Common::ITEM_FONT_FACE_NAME_G25, Common::ITEM_FONT_SIZE};

// Counts only fully opaque pixels; partly covered edge pixels are left out.
int OpaqueCount(const RgbaPicture& pic) {
    int n = 0;
    for (Pixel p : pic.Pixels()) n += PixelA(p) == 255;
    return n;
}

}  // namespace

// Real toolkit fonts give sizes that are compared with one another rather than with fixed numbers,
// apart from a line taller than 8.
TEST(ToolkitTextPainterTest, LongerTextIsWiderAndLinesHaveHeight) {
    ToolkitTextPainter p;
    const ScreenSize one = p.GetTextSize("Copy", TITLE);
    const ScreenSize two = p.GetTextSize("Copy Copy", TITLE);
    EXPECT_GT(one.width, 0);
    EXPECT_GT(one.height, 8);
    EXPECT_GT(two.width, one.width);
    EXPECT_EQ(two.height, one.height);
    EXPECT_GT(p.GetTextSize("\xE5\xA4\x8D\xE5\x8D\xB0", TITLE).width, 0);  // Chinese title
}

TEST(ToolkitTextPainterTest, AlphaTextShowsOnlyTheGlyphs) {
    ToolkitTextPainter p;
    auto [pic, err] = UtilGraphic::CreateAlphaText(p, "Scanner", TITLE, Common::ITEM_TEXT_COLOR_G25);
    ASSERT_FALSE(err);
    const int opaque = OpaqueCount(*pic);
    EXPECT_GT(opaque, 20);
    // Fewer than half the pixels are opaque, so the background around the glyphs is see-through.
    EXPECT_LT(opaque, pic->Width() * pic->Height() / 2);
    // Every shown pixel is drawn in the text colour (black on black stays black).
    for (Pixel px : pic->Pixels())
        if (PixelA(px) == 255) {
            // With alpha masked off, every opaque pixel must be colour zero.
            ASSERT_EQ(px & 0x00FFFFFFu, 0u);
        }
}

TEST(ToolkitTextPainterTest, TitleWrapsIntoItsArea) {
    ToolkitTextPainter p;
    // The area left in a G2.5 cell under a 74-pixel icon and its top margin.
    const int w = Common::LCD_GRID_WIDTH_G25, h = Common::LCD_GRID_HEIGHT_G25 - 74 - Common::ICON_TOP_MARGIN;
    const auto fit = UtilGraphic::PutTextInRect(p, "Address Book Management", TITLE, w, h);
    ASSERT_TRUE(fit.has_value());
    EXPECT_GE(fit->first.size(), 2u);
    // Drawn into the same area with alpha 255, background 0 and the gap capped at 0; the picture
    // is exactly the area's size.
    auto [pic, err] = UtilGraphic::CreateMLineAlphaText(p, "Address Book Management", TITLE, w, h,
                                                        Common::ITEM_TEXT_COLOR, 255, 0, true, 0);
    ASSERT_FALSE(err);
    EXPECT_EQ(pic->Size(), (ScreenSize{w, h}));
    EXPECT_GT(OpaqueCount(*pic), 40);
}
