/*
 * Checks the bundled artwork against every picture the configuration code refers to by name.
 * EveryNamedPicture gathers each name from the tables along with the size its declaration gives
 * and whether icon checks apply. The first test looks each name up with FindArtwork, decodes it
 * with UtilPng::Decode, compares sizes, and passes icons through OpaqueStats. The later tests
 * require banners to be fully opaque and grid backgrounds to be transparent between cells, and
 * they pin down how the lookup treats names with and without ".png".
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Artwork.h"
#include "BuiltinApps.h"
#include "LaunchIntent.h"
#include "PanelProfile.h"
#include "PlainImage.h"
#include "WorkAreaNames.h"

using namespace glx;

namespace {

// One picture to check: the name it is looked up by, the width and height it must decode at, and
// whether the icon checks apply.
struct Wanted {
    std::string name;  // as the code names it
    int width;
    int height;
    bool icon;  // an icon must show something: opaque pixels in more than one colour
};

// Chrome images and the guider line get only the size check; every other source here is an icon.
// The same name may appear more than once, and each entry is checked on its own.
std::vector<Wanted> EveryNamedPicture() {
    std::vector<Wanted> all;
    for (const ChromeImage& im : Common::CHROME_IMAGES)
        all.push_back({std::string(im.name), im.width, im.height, false});
    for (const BrowserInfo& b : Common::SHORTCUT_INFO_MAP)
        all.push_back({std::string(b.dftIconData.name), b.dftIconData.width, b.dftIconData.height, true});
    for (const ChromeImage& im :
         {Common::IMG_USER_GUIDE, Common::IMG_USER_TOOLS, Common::IMG_LEGACY_ADDRESS, Common::IMG_ADDRESS})
        all.push_back({std::string(im.name), im.width, im.height, true});
    for (const ClassicAttr& a : Common::CLASSIC_DEFAULT_ATTR_MAP)
        if (a.iconImage) all.push_back({std::string(a.iconImage->name), a.iconImage->width, a.iconImage->height, true});
    // The table names its icons as icon-store files; those without a size of their own are
    // standard app icons, the rest must agree with the size their resource declares.
    for (const BuiltinApp& app : Common::BUILT_IN_APP_TABLE) {
        // Example: an app whose iconImage equals the IMG_USER_TOOLS name plus ".png" takes that
        // image's width for both sides; any other app stays at APP_ICON_STD_SIZE.
        int size = Common::APP_ICON_STD_SIZE;
        for (const ChromeImage& im :
             {Common::IMG_USER_GUIDE, Common::IMG_USER_TOOLS, Common::IMG_LEGACY_ADDRESS, Common::IMG_ADDRESS})
            if (std::string(im.name) + ".png" == app.iconImage) size = im.width;
        all.push_back({std::string(app.iconImage), size, size, true});
    }
    // The reserved unknown and folder icons have no table row, so they are checked at the standard
    // app icon size.
    for (const char* reserved : {Common::UNKNOWN_ICON_NAME, Common::FOLDER_ICON_NAME})
        all.push_back({reserved, Common::APP_ICON_STD_SIZE, Common::APP_ICON_STD_SIZE, true});
    for (std::string_view n : GUIDER_ICON_NAMES)
        all.push_back({std::string(n), GUIDER_ICON_SIZE, GUIDER_ICON_SIZE, true});
    all.push_back({std::string(GUIDER_LINE_NAME), GUIDER_LINE_WIDTH, GUIDER_LINE_HEIGHT, false});
    // ProgramIconName gives one name per size, so each listed size is checked as its own square
    // picture.
    for (int size : PROGRAM_ICON_SIZES) all.push_back({ProgramIconName(size), size, size, true});
    return all;
}

// Fully opaque pixels and distinct opaque colours of a picture.
std::pair<size_t, size_t> OpaqueStats(const PlainImage& im) {
    // A picture without an alpha channel counts every pixel as opaque.
    size_t opaque = 0;
    std::set<int> colours;
    // The pixel count is computed in size_t rather than int.
    for (size_t i = 0; i < static_cast<size_t>(im.width) * im.height; ++i) {
        if (im.HasAlpha() && im.alpha[i] != 255) continue;
        ++opaque;
        // Packs the three rgb bytes of pixel i into one 24-bit key; for example, bytes 1, 2, 3
        // give 0x010203.
        colours.insert(im.rgb[i * 3] << 16 | im.rgb[i * 3 + 1] << 8 | im.rgb[i * 3 + 2]);
    }
    return {opaque, colours.size()};
}

}  // namespace

TEST(Artwork, EveryPictureTheCodeNamesDecodesAtItsDeclaredSize) {
    for (const Wanted& w : EveryNamedPicture()) {
        SCOPED_TRACE(w.name);
        const std::string* png = FindArtwork(w.name);
        ASSERT_NE(png, nullptr);
        auto [image, error] = UtilPng::Decode(*png);
        ASSERT_TRUE(image) << error.value_or("");
        EXPECT_EQ(image->width, w.width);
        EXPECT_EQ(image->height, w.height);
        if (w.icon) {
            auto [opaque, colours] = OpaqueStats(*image);
            // Integer division: a 64x64 icon would need more than 1024 fully opaque pixels.
            EXPECT_GT(opaque, static_cast<size_t>(w.width * w.height / 4));  // a tile, not a speck
            EXPECT_GT(colours, 1u);                                          // a pictogram on it
        }
    }
}

TEST(Artwork, BannersAreOpaqueAndGridBackgroundsShowTheirCellsOnly) {
    for (const ChromeImage& im : {Common::IMG_G2_BANNER_TOP, Common::IMG_G2_BANNER_BOTTOM}) {
        SCOPED_TRACE(std::string(im.name));
        auto [image, error] = UtilPng::Decode(*FindArtwork(im.name));
        ASSERT_TRUE(image) << error.value_or("");
        // Fully opaque means that every pixel has alpha 255, so the opaque count must equal width
        // times height.
        EXPECT_EQ(OpaqueStats(*image).first, static_cast<size_t>(im.width * im.height));
    }
    // The gap between two cells stays see-through; the inside of a cell edge does not.
    struct Case {
        ChromeImage image;
        GridRecord grid;
    };
    // Each grid background is paired with the grid record whose cell width, height and marginH lay
    // out its cells.
    const Case cases[] = {{Common::IMG_GRID, Common::SK_ITEM_GRID_G2},
                          {Common::IMG_GRID_7INCH, Common::SK_ITEM_GRID_7INCH},
                          {Common::IMG_GRID_G25, Common::SK_ITEM_GRID_G25},
                          {Common::IMG_GRID_7INCH_G25, Common::SK_ITEM_GRID_G25_7INCH}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.image.name));
        const auto decoded = UtilPng::Decode(*FindArtwork(c.image.name));
        const auto& image = decoded.first;
        ASSERT_TRUE(image && image->HasAlpha()) << decoded.second.value_or("");
        // Alpha is stored row-major, one byte per pixel.
        auto alphaAt = [&](int x, int y) { return image->alpha[static_cast<size_t>(y) * image->width + x]; };
        // Example: with cell width 100 and marginH 20, column 0 covers x 0..99 and column 1 starts
        // at 120, so gapX is 110.
        const int gapX = c.grid.width + c.grid.marginH / 2;  // between columns 0 and 1
        const int midY = c.grid.height / 2;
        EXPECT_EQ(alphaAt(gapX, midY), 0);
        EXPECT_GT(alphaAt(1, midY), 64);                                  // left edge of cell 0
        // One pixel inside the left edge of column 1, which starts at width + marginH.
        EXPECT_GT(alphaAt(c.grid.width + c.grid.marginH + 1, midY), 64);  // left edge of cell 1
        EXPECT_LT(alphaAt(c.grid.width / 2, midY), 64);                   // cell middle: a faint fill
    }
}

TEST(Artwork, LookupTakesIconStoreNamesAndRefusesUnknownOnes) {
    // The same stored string is returned whether or not the name ends in ".png", so both forms
    // compare equal as pointers.
    ASSERT_NE(FindArtwork("unknown.png"), nullptr);
    EXPECT_EQ(FindArtwork("unknown.png"), FindArtwork("unknown"));
    EXPECT_EQ(FindArtwork("no_such_picture"), nullptr);
    EXPECT_EQ(FindArtwork(""), nullptr);
    EXPECT_EQ(FindArtwork(".png"), nullptr);
    // Names are listed in sorted order and without the ".png" suffix that lookups accept.
    const auto names = ArtworkNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const std::string& n : names) EXPECT_EQ(n.find(".png"), std::string::npos) << n;
}
