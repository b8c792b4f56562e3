// Placing a wallpaper picture in its scope: the integer rules every view of the wallpaper shares.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WallpaperPlacement.h"

using namespace glx;

namespace {

// A picture whose every pixel tells where it came from: red = x mod 256, green = y mod 256.
ImageRef Picture(int w, int h) {
    auto img = std::make_shared<PlainImage>();
    img->width = w;
    img->height = h;
    img->rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t p = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
            img->rgb[p] = static_cast<unsigned char>(x % 256);
            img->rgb[p + 1] = static_cast<unsigned char>(y % 256);
        }
    return img;
}

std::pair<int, int> Origin(const PlainImage& img, int x, int y) {
    const size_t p = (static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 3;
    return {img.rgb[p], img.rgb[p + 1]};
}

}  // namespace

TEST(WallpaperPlacement, EachLayoutPlacesThePictureByTheIntegerRules) {
    struct Case {
        const char* layout;
        int pw, ph;
        ScreenRect scope;
        ScreenSize bitmap;
        ScreenPoint dest, src;
    };
    const ScreenRect page{0, 0, 1024, 560};
    const Case cases[] = {
        // Larger than the scope: centred by floor division, so an odd overhang of 1 starts at 1.
        {"Center", 1100, 600, page, {1100, 600}, {0, 0}, {38, 20}},
        {"Center", 1025, 560, page, {1025, 560}, {0, 0}, {1, 0}},
        // Smaller than an offset scope.
        {"Center", 800, 400, {100, 50, 900, 500}, {800, 400}, {150, 100}, {0, 0}},
        {"Stretch", 300, 200, {10, 40, 1024, 520}, {1024, 520}, {10, 40}, {0, 0}},
        {"Stretch", 2000, 1000, page, {1024, 560}, {0, 0}, {0, 0}},
        {"Fit", 800, 400, page, {1024, 512}, {0, 24}, {0, 0}},
        {"Fit", 2000, 1000, page, {1024, 512}, {0, 24}, {0, 0}},
        // A side of the fitting size would be 0: shown unscaled, centred.
        {"Fit", 2000, 1, {0, 0, 74, 74}, {2000, 1}, {0, 36}, {963, 0}},
        {"Fill", 800, 400, page, {1120, 560}, {0, 0}, {48, 0}},
        {"Fill", 2000, 1000, page, {2000, 1000}, {0, 0}, {488, 220}},
        {"Tile", 300, 200, page, {1024, 560}, {0, 0}, {0, 0}},
        {"Tile", 2000, 1000, {5, 6, 100, 50}, {100, 50}, {5, 6}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << " " << c.pw << "x" << c.ph << " in " << c.scope.width << "x"
                                        << c.scope.height);
        auto [info, err] = MakePreviewInfo(Picture(c.pw, c.ph), c.layout, c.scope);
        ASSERT_FALSE(err);
        ASSERT_TRUE(info && info->bitmap);
        EXPECT_EQ((ScreenSize{info->bitmap->width, info->bitmap->height}), c.bitmap);
        EXPECT_EQ(info->destination, c.dest);
        EXPECT_EQ(info->source, c.src);
    }
}

TEST(WallpaperPlacement, TileRepeatsFromTheTopLeftAndCutsTheLastCopies) {
    auto [info, err] = MakePreviewInfo(Picture(300, 200), "Tile", {0, 0, 1024, 560});
    ASSERT_TRUE(info);
    // Column 3, row 2: the fourth and third copies, cut at the scope's edge.
    EXPECT_EQ(Origin(*info->bitmap, 950, 450), std::make_pair(50, 50));
    EXPECT_EQ(Origin(*info->bitmap, 1023, 559), std::make_pair(123, 159));
}

TEST(WallpaperPlacement, RatioShrinksFirstAndBadInputIsAnInternalError) {
    auto [info, err] = MakePreviewInfo(Picture(800, 400), "Center", {0, 0, 1024, 560}, 2);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->bitmap->width, 400);
    EXPECT_EQ(info->destination, (ScreenPoint{312, 180}));

    const ErrorInfo internal = WordRef(INTERNAL_ERROR);
    EXPECT_EQ(MakePreviewInfo(Picture(10, 10), "center", {0, 0, 10, 10}).second, internal);  // lower case
    EXPECT_EQ(MakePreviewInfo(nullptr, "Center", {0, 0, 10, 10}).second, internal);
    EXPECT_EQ(MakePreviewInfo(Picture(10, 10), "Center", {0, 0, 0, 10}).second, internal);
    EXPECT_EQ(MakePreviewInfo(Picture(10, 10), "Center", {0, 0, 10, 10}, 0).second, internal);
    EXPECT_EQ(CapitalizeLayoutName("stretch"), "Stretch");
}
