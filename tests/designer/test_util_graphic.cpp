// Picture operations: scaling rules and results, alpha by rectangle and mask, text in rectangles.
#include <gtest/gtest.h>

#include "FakeTextPainter.h"
#include "PanelProfile.h"
#include "ScreenNames.h"
#include "UtilGraphic.h"

using namespace glx;
using namespace glx::designer;
using glx::test::FakeTextPainter;

namespace {

// With the fake painter these tests count 8 pixels per character and 17 per line.
const TextFont FONT{"Tahoma", 14};

}  // namespace

// IsScaleOK(w, h, W, H, keep): a zero target fails, stretching succeeds, and keeping the ratio
// fails once a side would become 0, as 2000 by 1 into 74 by 74 gives 74 by 0.
TEST(UtilGraphicScaleTest, FeasibilityFollowsTheFitSize) {
    struct Case {
        int w, h, W, H;
        bool keep, ok;
    };
    const std::vector<Case> cases{
        {74, 74, 74, 74, true, true},    // same size
        {10, 10, 0, 74, false, false},   // empty target
        {2000, 1, 74, 74, false, true},  // stretching is always possible
        {2000, 1, 74, 74, true, false},  // height would become 0
        {144, 144, 74, 74, true, true}, {1, 2000, 74, 74, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " into " << c.W << "x" << c.H);
        EXPECT_EQ(UtilGraphic::IsScaleOK(c.w, c.h, c.W, c.H, c.keep), c.ok);
    }
    // IsScalingFeasible keeps the ratio: 1024 by 512 becomes 74 by 37 and passes, while 2000 by 1
    // gives the invalid_image_size word.
    EXPECT_EQ(UtilGraphic::IsScalingFeasible(RgbaPicture(2000, 1), 74, 74), WordRef("invalid_image_size"));
    EXPECT_EQ(UtilGraphic::IsScalingFeasible(RgbaPicture(10, 10), 74, 74), std::nullopt);
    EXPECT_EQ(UtilGraphic::IsScalingFeasible(RgbaPicture(1024, 512), 74, 74), std::nullopt);
}

TEST(UtilGraphicScaleTest, SizesOfFitFillStretchAndTheIconEnlargement) {
    const PictureRef wide = std::make_shared<RgbaPicture>(800, 400);
    // 800 by 400 into 1024 by 560: fit takes the smaller factor, 1.28, for 1024 by 512; fill takes
    // the larger, 1.4, for 1120 by 560; without ratio keeping the picture is stretched to the
    // target.
    EXPECT_EQ(UtilGraphic::ScaleImage(wide, 1024, 560, true, true, false)->Size(), (ScreenSize{1024, 512}));
    EXPECT_EQ(UtilGraphic::ScaleImage(wide, 1024, 560, true, true, true)->Size(), (ScreenSize{1120, 560}));
    EXPECT_EQ(UtilGraphic::ScaleImage(wide, 1024, 560)->Size(), (ScreenSize{1024, 560}));
    // A zero side or an unchanged size returns the very same picture object.
    EXPECT_EQ(UtilGraphic::ScaleImage(wide, 0, 560), wide);
    EXPECT_EQ(UtilGraphic::ScaleImage(wide, 800, 400), wide);

    // Icons on a 3 x 2 grid: first into 74 x 74 when larger, then 1.5 times the size as loaded.
    for (const int side : {100, 74, 72}) {
        SCOPED_TRACE(side);
        PictureRef icon = std::make_shared<RgbaPicture>(side, side);
        const int loaded = side;
        // Only icons larger than APP_ICON_STD_SIZE are brought down first.
        if (side > Common::APP_ICON_STD_SIZE)
            icon = UtilGraphic::ScaleImage(icon, Common::APP_ICON_STD_SIZE, Common::APP_ICON_STD_SIZE, true, true);
        // The enlargement starts from the loaded side and is truncated: 100 gives 150 even though
        // the picture was held to 74.
        const int big = static_cast<int>(loaded * Common::APP_ICON_7INCH_ENLARGE_RATIO);
        icon = UtilGraphic::ScaleImage(icon, big, big, true, true);
        EXPECT_EQ(icon->Size(), (ScreenSize{big, big}));
    }
}

TEST(UtilGraphicScaleTest, ColoursKeepAndSeeThroughPixelsDoNotBleed) {
    // Left half opaque red, right half see-through green.
    auto pic = std::make_shared<RgbaPicture>(4, 2, MakePixel(0, 255, 0, 0), true);
    pic->FillRect({0, 0, 2, 2}, MakePixel(255, 0, 0, 255));
    // Colour comes only from opaque pixels while alpha is averaged: half the pixels at 255 and
    // half at 0 give red at alpha 128, with no green mixed in.
    const PictureRef half = UtilGraphic::ScaleImage(pic, 1, 1);
    ASSERT_EQ(half->Size(), (ScreenSize{1, 1}));
    EXPECT_EQ(half->At(0, 0), MakePixel(255, 0, 0, 128));

    // A picture without alpha, scaled up or down, keeps exactly its one colour and gets no alpha
    // channel.
    const PictureRef grey = std::make_shared<RgbaPicture>(7, 5, MakePixel(Common::BACKGROUND_COLOR), false);
    for (const auto& [w, h] : {std::pair{3, 2}, std::pair{20, 11}}) {
        const PictureRef out = UtilGraphic::ScaleImage(grey, w, h);
        EXPECT_FALSE(out->HasAlpha());
        for (Pixel p : out->Pixels()) ASSERT_EQ(p, MakePixel(Common::BACKGROUND_COLOR));
    }
    // Low quality takes the nearest pixel.
    EXPECT_EQ(UtilGraphic::ScaleImage(pic, 2, 1, false)->At(0, 0), MakePixel(255, 0, 0, 255));
}

TEST(UtilGraphicAlphaTest, AlphaForAllOrByRectangle) {
    RgbaPicture icon(20, 20, MakePixel(9, 9, 9, 200), true);
    icon.FillRect({0, 0, 20, 3}, MakePixel(0, 0, 0, 0));
    // With the last argument true, pixels already at alpha 0 stay at 0 and the rest take 102;
    // colour is kept.
    auto [dim, err] = UtilGraphic::SetBmpAlpha(icon, 102, std::nullopt, -1, true);
    ASSERT_FALSE(err);
    EXPECT_EQ(PixelA(dim->At(5, 1)), 0u);
    EXPECT_EQ(dim->At(5, 10), MakePixel(9, 9, 9, 102));

    RgbaPicture opaque(200, 100);  // no alpha channel yet
    // Alpha 255 inside the rect and 0 outside, and the picture gains an alpha channel; inside
    // covers 100 × 50 = 5000 pixels.
    auto [framed, err2] = UtilGraphic::SetBmpAlpha(opaque, 255, ScreenRect{10, 10, 100, 50}, 0);
    ASSERT_FALSE(err2);
    EXPECT_TRUE(framed->HasAlpha());
    int shown = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool inside = x >= 10 && x < 110 && y >= 10 && y < 60;
            ASSERT_EQ(PixelA(framed->At(x, y)), inside ? 255u : 0u) << x << ", " << y;
            shown += inside;
        }
    EXPECT_EQ(shown, 5000);

    // Other alpha -1 keeps the pixels outside.
    auto [keep, err3] = UtilGraphic::SetBmpAlpha(icon, 50, ScreenRect{0, 10, 20, 10});
    ASSERT_FALSE(err3);
    EXPECT_EQ(PixelA(keep->At(0, 5)), 200u);
    EXPECT_EQ(PixelA(keep->At(0, 15)), 50u);

    // Alpha must lie from 0 to 255; -1 is refused as alpha even though, as the outside alpha, it
    // keeps the pixels.
    EXPECT_EQ(UtilGraphic::SetBmpAlpha(icon, 256).second, "Invalid alpha value \"256\"");
    EXPECT_EQ(UtilGraphic::SetBmpAlpha(icon, -1).second, "Invalid alpha value \"-1\"");
    // A rect running past the right edge, 15 + 6 = 21 > 20, gives an error and no picture.
    EXPECT_TRUE(UtilGraphic::SetBmpAlpha(icon, 10, ScreenRect{15, 0, 6, 5}).second.has_value());
    EXPECT_EQ(UtilGraphic::SetBmpAlpha(icon, 10, ScreenRect{15, 0, 6, 5}).first, nullptr);
}

TEST(UtilGraphicAlphaTest, MaskWhiteGivesForegroundAlpha) {
    RgbaPicture pic(3, 1, MakePixel(10, 20, 30), false);
    RgbaPicture mask(3, 1);
    // Only pure white in the mask gives the foreground alpha; 254 in one channel, or black, gives
    // the background alpha. Colours are kept.
    mask.Set(0, 0, MakePixel(255, 255, 255));
    mask.Set(1, 0, MakePixel(255, 255, 254));
    auto [out, err] = UtilGraphic::SetAlphaByMask(pic, mask, 200, 7);
    ASSERT_FALSE(err);
    EXPECT_EQ(out->At(0, 0), MakePixel(10, 20, 30, 200));
    EXPECT_EQ(out->At(1, 0), MakePixel(10, 20, 30, 7));
    EXPECT_EQ(out->At(2, 0), MakePixel(10, 20, 30, 7));
    // Mask and picture must be the same size.
    EXPECT_EQ(UtilGraphic::SetAlphaByMask(pic, RgbaPicture(3, 2), 255, 0).second,
              "bmp and mask bmp not in the same size");
}

TEST(UtilGraphicTextTest, LinesBreakAtSpacesThenBetweenCharacters) {
    FakeTextPainter p;
    struct Case {
        const char* what;
        std::string text;
        int w, h;
        bool spaces;
        std::optional<std::vector<std::string>> lines;
        int gap;
    };
    // The gap is the spare height shared between lines, rounded down: three 17-pixel lines in 60
    // leave 9, so 4 each; two lines in 60 leave 26; one line has gap 0. 51 > 50 fails,
    // Supercalifra is 12 × 8 = 96 ≤ 100, and 23 characters broken between characters need two
    // lines, 34 > 30.
    const std::vector<Case> cases{
        {"one line", "Copy", 100, 40, true, std::vector<std::string>{"Copy"}, 0},
        {"broken at spaces", "Address Book Management", 100, 60, true,
         std::vector<std::string>{"Address", "Book", "Management"}, 4},
        {"two lines spread", "Address Book", 70, 60, true, std::vector<std::string>{"Address", "Book"}, 26},
        {"a word wider than the area", "Supercalifragilistic", 100, 60, true, std::nullopt, 0},
        {"the same word between characters", "Supercalifragilistic", 100, 60, false,
         std::vector<std::string>{"Supercalifra", "gilistic"}, 26},
        {"lines taller than the area", "Address Book Management", 100, 50, true, std::nullopt, 0},
        {"too tall between characters too", "Address Book Management", 100, 30, false, std::nullopt, 0},
        {"line feeds start lines", "Fax\nScan", 200, 40, true, std::vector<std::string>{"Fax", "Scan"}, 6},
        {"double space keeps an empty word", "a  b", 24, 60, true, std::vector<std::string>{"a ", "b"}, 26},
        {"characters, not bytes", "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C", 16, 40, false,
         std::vector<std::string>{"\xE4\xBD\xA0\xE5\xA5\xBD", "\xE4\xB8\x96\xE7\x95\x8C"}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With spaces set to false, lines may break between any two characters.
        const auto got = UtilGraphic::PutTextInRect(p, c.text, FONT, c.w, c.h, c.spaces);
        ASSERT_EQ(got.has_value(), c.lines.has_value());
        if (!got) continue;
        EXPECT_EQ(got->first, *c.lines);
        EXPECT_EQ(got->second, c.gap);
    }
}

TEST(UtilGraphicTextTest, MultilineTextIsCentredAndSeeThroughAroundTheGlyphs) {
    FakeTextPainter p;
    const Rgb black = Common::ITEM_TEXT_COLOR_G25;
    // Gap capped at 0: lines packed at the top, as titles on a G2.5 panel.
    auto [title, err] = UtilGraphic::CreateMLineAlphaText(p, "Address Book", FONT, 100, 60, black, 255, 0, true, 0);
    ASSERT_FALSE(err);
    ASSERT_EQ(title->Size(), (ScreenSize{100, 60}));
    ASSERT_EQ(p.drawn.size(), 2u);  // two lines, drawn once: the mask gives colour and alpha
    // "Address" is 56 wide: x = (100 - 56) div 2 = 22; "Book" at (100 - 32) div 2 = 34, y 17.
    EXPECT_EQ(p.drawn[0].x, 22);
    EXPECT_EQ(p.drawn[0].y, 0);
    EXPECT_EQ(p.drawn[1].x, 34);
    EXPECT_EQ(p.drawn[1].y, 17);
    EXPECT_EQ(title->At(23, 3), MakePixel(0, 0, 0, 255));
    EXPECT_EQ(PixelA(title->At(22, 3)), 0u);
    EXPECT_EQ(PixelA(title->At(50, 40)), 0u);

    // White text: the smoothed column (half covered) is white at half alpha, never the grey it
    // was drawn as against black.
    auto [white, err2] = UtilGraphic::CreateMLineAlphaText(p, "Fax", FONT, 60, 30, Common::ITEM_TEXT_COLOR);
    ASSERT_FALSE(err2);
    // Fax is 3 × 8 = 24 wide, so x0 = 18.
    const int x0 = (60 - 24) / 2;
    EXPECT_EQ(white->At(x0 + 1, 5), MakePixel(255, 255, 255, 255));
    EXPECT_EQ(white->At(x0 + 6, 5), MakePixel(255, 255, 255, 128));
    EXPECT_EQ(PixelA(white->At(x0 + 7, 5)), 0u);
    // With a see-through background of its own the edge lies over it: darker, as it should.
    auto [veiled, err4] = UtilGraphic::CreateMLineAlphaText(p, "Fax", FONT, 60, 30, Common::ITEM_TEXT_COLOR, 255, 100);
    ASSERT_FALSE(err4);
    // The expected values are white at half coverage over black at alpha 100: alpha 128 + 100 ×
    // 127 / 255 ≈ 178, colour 255 × 128 / 178 ≈ 183.
    EXPECT_EQ(veiled->At(x0 + 7, 5), MakePixel(0, 0, 0, 100));
    EXPECT_EQ(veiled->At(x0 + 6, 5), MakePixel(183, 183, 183, 178));

    // Text that is too long gives an error text and still a blank picture of the area's size.
    auto [blank, err3] = UtilGraphic::CreateMLineAlphaText(p, "Supercalifragilistic", FONT, 100, 16, black);
    EXPECT_EQ(err3, "Too long text to put in the rect.");
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->Size(), (ScreenSize{100, 16}));
}

TEST(UtilGraphicTextTest, VerticalCentringUsesTheFirstLineHeight) {
    FakeTextPainter p;
    RgbaPicture target(101, 100);
    UtilGraphic::DrawMultilineText(p, target, {"--- Widget ---", "Clock"}, FONT, Common::ITEM_TEXT_COLOR, 0,
                                   Common::WIDGET_LINE_MARGIN, -1, -1);
    ASSERT_EQ(p.drawn.size(), 2u);
    // (100 - (2 * 17 + 10)) div 2 = 28; the second line 17 + 10 lower.
    EXPECT_EQ(p.drawn[0].y, 28);
    EXPECT_EQ(p.drawn[1].y, 55);
    EXPECT_EQ(p.drawn[0].x, -6);  // (101 - 112) div 2: wider than the picture, rounded down
    // Clock is 5 × 8 = 40 wide: (101 - 40) div 2 = 30.
    EXPECT_EQ(p.drawn[1].x, 30);
}

TEST(UtilGraphicTextTest, SingleLineTextWithMarginAndBackground) {
    FakeTextPainter p;
    // The margin of 3 widens the picture on both sides: Hi is 16 wide and the picture 22 by 17.
    auto [pic, err] = UtilGraphic::CreateAlphaText(p, "Hi", FONT, {255, 255, 255}, Rgb{0, 0, 255}, 255, 0, 3);
    ASSERT_FALSE(err);
    EXPECT_EQ(pic->Size(), (ScreenSize{16 + 6, 17}));
    EXPECT_EQ(pic->At(3 + 1, 3), MakePixel(255, 255, 255, 255));
    EXPECT_EQ(pic->At(0, 0), MakePixel(0, 0, 255, 0));  // background colour, see-through
    // Empty text is an error.
    EXPECT_TRUE(UtilGraphic::CreateAlphaText(p, "", FONT, {0, 0, 0}).second.has_value());
}

TEST(UtilGraphicDrawTest, RectanglesAndSingleColourPictures) {
    RgbaPicture pic(10, 10);
    // The first colour fills and the second borders: the border takes the rect's edge pixels, 2 to
    // 6 across and 2 to 5 down, and pixels outside stay black.
    UtilGraphic::DrawRectangle(pic, {2, 2, 5, 4}, {1, 1, 1}, {9, 9, 9});
    EXPECT_EQ(pic.At(2, 2), MakePixel(9, 9, 9));
    EXPECT_EQ(pic.At(6, 5), MakePixel(9, 9, 9));
    EXPECT_EQ(pic.At(3, 3), MakePixel(1, 1, 1));
    EXPECT_EQ(pic.At(7, 3), PIXEL_BLACK);

    const PictureRef bar = UtilGraphic::CreateSingleColorBmp(892, 4, Common::FOCUS_FRAME_COLOR);
    EXPECT_EQ(bar->Size(), (ScreenSize{892, 4}));
    // A single-colour bar has no alpha and counts as opaque.
    EXPECT_FALSE(bar->HasAlpha());
    EXPECT_EQ(bar->At(891, 3), MakePixel(Common::FOCUS_FRAME_COLOR));
    EXPECT_TRUE(bar->Coverage().opaque);

    // Bytes that are not a PNG give an error.
    EXPECT_TRUE(UtilGraphic::PictureFromPng("not a png").second.has_value());
}
