// Pages drawn by `glx-cli render` for every panel profile, checked pixel by pixel at the places
// the panel geometry gives: the grey background, a grid cell, an item's icon, the page balls and
// the wallpaper's placement.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BuiltinApps.h"
#include "LauncherDbWriter.h"
#include "PanelProfile.h"
#include "PictureFixtures.h"
#include "PlainImage.h"
#include "PrefCsvWriter.h"
#include "TestFiles.h"
#include "UtilJson.h"

using namespace glx;
using namespace glx::test;

namespace {

struct Rgb8 {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb8&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb8& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb8 At(const PlainImage& img, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 3;
    return {img.rgb[i], img.rgb[i + 1], img.rgb[i + 2]};
}

constexpr unsigned char ICON_SHADE = 17;
constexpr int WP_W = 120, WP_H = 60;  // a wallpaper smaller than every page, placed centred

struct Profile {
    const char* name;
    bool g1;
};
const Profile PROFILES[] = {{"G1", true}, {"G2", false}, {"G2_7inch", false}, {"G2.5", false}, {"G25_7inch", false}};

// One app in the first cell with a flat icon, and a wallpaper of one grey shade.
std::string DeviceFile(bool g1, unsigned char wallpaperShade) {
    const std::string db =
        LauncherDbWriter::Current()
            .Add(FavoriteRow::App(17, 0, 0, 0, "Quick Copy", std::string(Common::QUICK_COPY_INTENT))
                     .Icon(SolidPng(Common::APP_ICON_STD_SIZE, Common::APP_ICON_STD_SIZE, ICON_SHADE, true)))
            .Build();
    const std::string wp = SolidPng(WP_W, WP_H, wallpaperShade);
    if (g1) {
        PrefCsvWriter w = PrefCsvWriter::G1();
        w.Section("#general", {{"2", "10200000", "0"}});  // G1 exports name the home screen here too
        w.Section("#home", {{"11", "52001", B64(db)}, {"11", "52005", B64(wp)}});
        return w.Build();
    }
    PrefCsvWriter w = PrefCsvWriter::G2();
    w.Section("#general", {{"2", "100141", "1"}});
    w.Section("# home screen 10200000", {{"11", "10200000", B64(db)}, {"11", "10200005", B64(wp)}});
    return w.Build();
}

struct Rendered {
    int status = -1;
    std::string err;
    nlohmann::json listing;
    std::vector<PlainImage> pages;
};

Rendered Render(const TempDir& dir, const Profile& p, unsigned char wallpaperShade) {
    const std::string tag = std::string(p.name) + "_" + std::to_string(wallpaperShade);
    const std::string csv = dir / (tag + ".csv"), out = dir / tag;
    WriteAll(csv, DeviceFile(p.g1, wallpaperShade));
    // A G1 file names its panel by its own layout; the G2 generation serves four panels.
    const std::string panel = p.g1 ? "" : std::string(" --panel ") + p.name;
    const std::string cmd = std::string(GLX_CLI_BIN) + " render '" + csv + "'" + panel + " --out '" + out + "' 2> '" +
                            (dir / "err.txt") + "' > /dev/null";
    Rendered r;
    const int st = std::system(cmd.c_str());
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = ReadAll(dir / "err.txt");
    if (r.status != 0) return r;
    r.listing = UtilJson::LoadFromString(ReadAll(out + "/render.json")).first;
    for (int page = 1; page <= Common::MAX_SCREEN_COUNT; ++page) {
        auto [img, err] = UtilPng::Decode(ReadAll(out + "/page" + std::to_string(page) + ".png"));
        if (!img) break;
        r.pages.push_back(*img);
    }
    return r;
}

}  // namespace

TEST(CliRender, EveryProfileDrawsItsPagesWhereTheGeometrySays) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "drawing titles needs a display (run under xvfb-run)";
    TempDir dir;
    for (const Profile& p : PROFILES) {
        SCOPED_TRACE(p.name);
        const Rendered dark = Render(dir, p, 40), light = Render(dir, p, 160);
        ASSERT_EQ(dark.status, 0) << dark.err;
        ASSERT_EQ(light.status, 0) << light.err;
        ASSERT_EQ(dark.pages.size(), static_cast<size_t>(Common::MAX_SCREEN_COUNT));

        const ScreenProfile& prof = *Common::FindScreenProfile(p.name);
        const std::string panelType = dark.listing["panel_type"];
        const bool g25 = panelType == Common::PANEL_TYPE_G25, wide = dark.listing["grid_array"] == "3*2";
        const GridRecord& grid = prof.itemGrid;
        const PlainImage& first = dark.pages[0];
        ASSERT_EQ(first.width, prof.screenSize.width);
        ASSERT_EQ(first.height, prof.screenSize.height);

        // The icon: the item's cell, centred, below the top margin, at 74 (111 on a 3 x 2 grid).
        const int iconSize = wide ? 111 : Common::APP_ICON_STD_SIZE;
        const ScreenRect cell0 = Common::GetCellRect(grid, 0);
        const int iconTop = (!g25 && wide) ? Common::ICON_TOP_MARGIN_7INCH : Common::ICON_TOP_MARGIN;
        const ScreenRect icon{cell0.x + (cell0.width - iconSize) / 2, cell0.y + iconTop, iconSize, iconSize};
        ASSERT_EQ(dark.listing["items"].size(), 1u);
        EXPECT_EQ(dark.listing["items"][0]["icon_rect"],
                  nlohmann::json::array({icon.x, icon.y, icon.width, icon.height}));
        const Rgb8 ink{ICON_SHADE, ICON_SHADE, ICON_SHADE};
        for (auto [x, y] : std::array<std::pair<int, int>, 3>{{{icon.x, icon.y},
                                                               {icon.x + iconSize - 1, icon.y + iconSize - 1},
                                                               {icon.x + iconSize / 2, icon.y + 20}}})
            EXPECT_EQ(At(first, x, y), ink) << x << "," << y;
        EXPECT_NE(At(first, icon.x - 1, icon.y + 20), ink);
        EXPECT_NE(At(dark.pages[1], icon.x + iconSize / 2, icon.y + 20), ink);  // page 2 has no item

        // The background shows left of the grid, halfway down the page; a grid cell lightens it.
        const int pageTop = g25 ? Common::LCD_V_OFFSET_G25 : 0;
        const Rgb8 grey{Common::BACKGROUND_COLOR.r, Common::BACKGROUND_COLOR.g, Common::BACKGROUND_COLOR.b};
        const int midY = pageTop + prof.virtualSize.height / 2;
        ASSERT_GT(grid.left, 1);
        EXPECT_EQ(At(first, 1, midY), grey);
        EXPECT_EQ(At(first, grid.left - 1, Common::GetCellRect(grid, grid.cols).y + 5), grey);
        const ScreenRect last = Common::GetCellRect(grid, grid.rows * grid.cols - 1);
        const Rgb8 inCell = At(first, last.x + last.width / 2, last.y + last.height - 6);
        EXPECT_GT(inCell.g, grey.g) << inCell;

        // The wallpaper: exactly the pixels of the centred WP_W x WP_H rectangle change with its
        // shade (the grid may tint them, nothing opaque covers them).
        const ScreenRect wp{(prof.virtualSize.width - WP_W) / 2, pageTop + (prof.virtualSize.height - WP_H) / 2, WP_W,
                            WP_H};
        int x0 = first.width, y0 = first.height, x1 = -1, y1 = -1;
        for (int y = 0; y < first.height; ++y)
            for (int x = 0; x < first.width; ++x)
                if (!(At(first, x, y) == At(light.pages[0], x, y))) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        EXPECT_EQ((ScreenRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1}), wp);
        EXPECT_GT(At(light.pages[0], wp.x + 2, wp.y + 2).g, At(first, wp.x + 2, wp.y + 2).g);

        // The balls: at each ball's place the current page's mark differs from the plain ball the
        // other pages show there, and the plain balls match one another.
        for (int b = 0; b < Common::MAX_SCREEN_COUNT; ++b) {
            SCOPED_TRACE(b);
            const ScreenPoint at = Common::GetPageBallPosition(prof, b, panelType);
            const int cx = at.x + Common::IMG_BALL_ON.width / 2, cy = at.y + Common::IMG_BALL_ON.height / 2;
            const int other = (b + 1) % Common::MAX_SCREEN_COUNT, third = (b + 2) % Common::MAX_SCREEN_COUNT;
            EXPECT_NE(At(dark.pages[static_cast<size_t>(b)], cx, cy),
                      At(dark.pages[static_cast<size_t>(other)], cx, cy));
            EXPECT_EQ(At(dark.pages[static_cast<size_t>(other)], cx, cy),
                      At(dark.pages[static_cast<size_t>(third)], cx, cy));
        }
    }
}
