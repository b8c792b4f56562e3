// The rendered home screen: pixels of the composite at the places the panel geometry gives,
// for every screen profile, plus the motion rules (page slides, item walks, focus bars).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Artwork.h"
#include "FakeTextPainter.h"
#include "ScreenFixtures.h"
#include "ScreenMonitor.h"
#include "ScreenRenderer.h"

namespace glx::test {
namespace {

using namespace glx::designer;
using namespace glx::Common;
using json = nlohmann::json;

// Pixel probes compare against this value to decide whether the icon layer covers a point, so it
// has to differ from the wallpaper, the background and the title ink.
constexpr Pixel ICON_COLOUR = MakePixel(250, 0, 250);
constexpr Pixel WALLPAPER_COLOUR = MakePixel(10, 200, 30);

// Fills a w by h picture with one pixel value and hands it out as the shared PlainImage that the
// icon and wallpaper loaders return; the renderer later scales or rejects it by its size.
ImageRef SolidImage(int w, int h, Pixel p) {
    RgbaPicture pic(w, h, p, false);
    return std::make_shared<PlainImage>(pic.ToPlain());
}

// One screen profile as the model is loaded with it: version picks the profile JSON, panelType
// goes to SetPanelType and grid to SetGridArray.
struct ProfileCase {
    const char* version;
    const char* panelType;
    const char* grid;
};
// Tests index this table directly: 1 is the G2 4*3 profile, 2 the G2 3*2, 3 the G2.5 4*3 and 4 the
// G2.5 3*2, so reordering it changes what those tests check. The G1 entry uses the G2 panel type.
const ProfileCase PROFILES[] = {{"G1", "G2", "4*3"},
                                {"G2", "G2", "4*3"},
                                {"G2_7inch", "G2", "3*2"},
                                {"G2.5", "G2.5", "4*3"},
                                {"G25_7inch", "G2.5", "3*2"}};

class ScreenRendererTest : public ::testing::Test {
protected:
    // Each frame the renderer waits for during an animation bumps the counter instead of waiting,
    // so slides finish at once and their steps can be counted.
    ScreenRendererTest() {
        renderer.SetFrameWait([this] { ++frames; });
    }

    // The loaders read the fixture's members when called, not when built, so a test may fill icons
    // or wallpaper at any time before Load or SetWallpaper. Members are built in declaration
    // order, so everything these lambdas read exists before renderer is built from them.
    RendererSources Sources() {
        RendererSources s;
        s.loadIcon = [this](const std::string& name) -> ImageResult {
            auto it = icons.find(name);
            // An unlisted icon name yields no image and a file_not_found word, which the renderer
            // reports and answers with the unknown icon.
            if (it == icons.end()) return {nullptr, WordRef("file_not_found")};
            return {it->second, std::nullopt};
        };
        // The file name is ignored: every wallpaper request returns the one picture, or fails
        // while none is set.
        s.loadWallpaper = [this](const std::string&) -> ImageResult {
            if (!wallpaper) return {nullptr, WordRef("file_not_found")};
            return {wallpaper, std::nullopt};
        };
        s.wallpaperConfig = [this] { return wallpaperCfg; };
        // Keeps only the error id, or "?" for an empty error, in the order the renderer reports
        // them.
        s.reportError = [this](const ErrorInfo& e) { reported.push_back(e ? e->id : "?"); };
        return s;
    }

    // Panel type and grid go to the model before Load is called with the version's profile and the
    // page layout. ASSERT_FALSE leaves only this helper on failure; the calling test keeps
    // running.
    void Load(const ProfileCase& c, std::vector<std::vector<json>> pages) {
        model.SetPanelType(c.panelType);
        model.SetGridArray(c.grid);
        ScreenLoadResult r = model.Load(ProfileJson(c.version), Layout(std::move(pages)));
        ASSERT_FALSE(r.error) << c.version << ": " << r.error->id;
    }
    const ScreenProfile& Profile() const { return model.Look()->profile; }
    const GridRecord& Grid() const { return Profile().itemGrid; }
    // A layer that does not exist counts as off.
    bool On(const std::string& name) { return renderer.Canvas().IsLayerOn(name).value_or(false); }
    // Reads the last composite; after a change made outside an animation, the tests repaint before
    // reading, as after FocusOff.
    Pixel At(int x, int y) { return renderer.Canvas().Buffer().At(x, y); }
    ScreenRect LayerRect(const std::string& name) {
        // On an error the failure is recorded but the rect is still returned, so the caller's
        // comparisons go on.
        auto [rect, err] = renderer.Canvas().GetLayerRect(name);
        EXPECT_FALSE(err) << *err;
        return rect;
    }

    // Keyed by file name; in these tests item n looks up iconN.png.
    std::map<std::string, ImageRef> icons;
    ImageRef wallpaper;
    json wallpaperCfg;
    std::vector<std::string> reported;
    int frames = 0;

    // Installed by scope for the fixture's lifetime; the drag tests read the statuses the model
    // shows through it.
    std::shared_ptr<ScriptedUserServices> user = ScriptedUserServices::Make();
    ScopedUserServices scope{user};
    // painter, renderer and model are built in this order because each later one takes the one
    // before it.
    FakeTextPainter painter;
    ScreenRenderer renderer{painter, Sources()};
    ScreenModel model{renderer};
};

// Every profile: wallpaper, icon, title, balls and mark where the geometry puts them.
TEST_F(ScreenRendererTest, EveryProfileDrawsThePageAtItsGeometry) {
    // One fixture serves every profile, so each pass sets the icon and wallpaper again and boots
    // and reloads the model.
    for (const ProfileCase& c : PROFILES) {
        SCOPED_TRACE(c.version);
        // The G2.5 panel type and the 3*2 grid each change the expected geometry below.
        const bool g25 = std::string(c.panelType) == "G2.5", wide = std::string(c.grid) == "3*2";
        icons["icon1.png"] = SolidImage(74, 74, ICON_COLOUR);
        wallpaper = SolidImage(64, 64, WALLPAPER_COLOUR);
        wallpaperCfg = {{"filename", "wallpaper.png"}, {"layout", "center"}, {"scope", nullptr}};
        model.Boot();
        // Three pages with the item on the last; the model opens on page 2, so this page and its
        // item are on the canvas.
        Load(c, {{}, {}, {ItemCfg(1, "app", 0, 0, 1, 1, APP_INTENT, "Scan to Mail")}});

        const ScreenProfile& prof = Profile();
        EXPECT_EQ(renderer.Canvas().GetCanvasSize(), prof.screenSize);
        EXPECT_EQ(model.CurrentPage(), 2);
        EXPECT_EQ(On(LAYER_OVERMASK), false);

        // Icon: 74 x 74 (111 x 111 on a 3 x 2 grid), centred in its cell below the top margin.
        const int iconSize = wide ? 111 : 74;
        // Cell 0 is the item's cell on the current page.
        const ScreenRect cell = GetCellRect(Grid(), 0);
        // The 7-inch margin applies only to a G2 panel with a 3*2 grid; a G2.5 3*2 grid keeps
        // ICON_TOP_MARGIN.
        const int top = (!g25 && wide) ? ICON_TOP_MARGIN_7INCH : ICON_TOP_MARGIN;
        // Centred horizontally with integer division: a 256-wide cell and a 74-pixel icon give x =
        // cell.x + 91.
        const ScreenRect icon{cell.x + (cell.width - iconSize) / 2, cell.y + top, iconSize, iconSize};
        EXPECT_EQ(LayerRect(ScreenRenderer::IconLayerName(1)), icon);
        // Both opposite corners are icon coloured while the pixels just left of and just below the
        // icon are not, so the rect is exact with no overhang.
        EXPECT_EQ(At(icon.x, icon.y), ICON_COLOUR);
        EXPECT_EQ(At(icon.x + iconSize - 1, icon.y + iconSize - 1), ICON_COLOUR);
        EXPECT_NE(At(icon.x - 1, icon.y), ICON_COLOUR);
        EXPECT_NE(At(icon.x, icon.y + iconSize), ICON_COLOUR);

        // Title right under the icon, with text in the panel type's colour.
        const ScreenRect title = LayerRect(ScreenRenderer::TextLayerName(1));
        EXPECT_EQ(title.y, icon.y + iconSize);
        EXPECT_EQ(title.x, cell.x + (cell.width - title.width) / 2);
        // G2.5 titles use ITEM_TEXT_COLOR_G25, the others ITEM_TEXT_COLOR.
        const Pixel ink = MakePixel(g25 ? ITEM_TEXT_COLOR_G25 : ITEM_TEXT_COLOR);
        // At least one pixel of the title area must be exactly the ink colour; both loops stop at
        // the first one found.
        bool inked = false;
        for (int y = title.y; y < title.y + title.height && !inked; ++y)
            for (int x = title.x; x < title.x + title.width && !inked; ++x) inked = At(x, y) == ink;
        EXPECT_TRUE(inked);

        // The centred wallpaper shows in the middle of the page, the grey background at its side.
        const int pageTop = g25 ? LCD_V_OFFSET_G25 : 0;
        // Half the 64-pixel wallpaper is taken off the page centre: a 1024 by 600 page gives x 480
        // and y pageTop + 268.
        const int cx = prof.virtualSize.width / 2 - 32, cy = pageTop + prof.virtualSize.height / 2 - 32;
        EXPECT_EQ(LayerRect(LAYER_WALLPAPER), (ScreenRect{cx, cy, 64, 64}));
        // x 20 lies left of the centred wallpaper at a height it covers, so the background colour
        // must show there.
        EXPECT_EQ(At(20, cy + 10), MakePixel(BACKGROUND_COLOR));

        // Balls: the middle page's ball gives way to the mark, the others are on.
        for (int i = 0; i < MAX_SCREEN_COUNT; ++i)
            EXPECT_EQ(On(std::string(LAYER_BALL_) + std::to_string(i)), i != 2) << i;
        // The mark takes ball 2's position and the size of IMG_BALL_ON.
        const ScreenPoint ball2 = GetPageBallPosition(prof, 2, c.panelType);
        EXPECT_EQ(LayerRect(LAYER_MARK_NOW), (ScreenRect{ball2.x, ball2.y, IMG_BALL_ON.width, IMG_BALL_ON.height}));
        // The artwork is decoded straight from its PNG and one inner pixel compared, so the mark
        // shows that artwork unscaled at the ball's position.
        const RgbaPicture markArt = *UtilGraphic::PictureFromPng(*FindArtwork(IMG_BALL_ON.name)).first;
        EXPECT_EQ(At(ball2.x + 17, ball2.y + 17), markArt.At(17, 17));

        // G2.5 cell pictures: the item's cell shows occupied, the others empty; G2 the whole grid.
        EXPECT_EQ(On(LAYER_ITEM_GRID), !g25);
        if (g25) {
            // The item's background layer starts at the cell's corner, not at the icon's offset.
            const ScreenRect bg = LayerRect(ScreenRenderer::IconBgLayerName(1));
            EXPECT_EQ(bg.x, cell.x);
            EXPECT_EQ(bg.y, cell.y);
            // Cell 0 holds the item and cell 1 is empty on page 2, so their layers must hold
            // different bitmaps.
            EXPECT_NE(renderer.Canvas().FindLayer(ScreenRenderer::CellLayerName(2, 0))->bitmap,
                      renderer.Canvas().FindLayer(ScreenRenderer::CellLayerName(2, 1))->bitmap);
        }
    }
}

// A one-page G2 layout; the expected x is a fixed number, so it checks GetPageBallPosition's
// result as well as the renderer's use of it.
TEST_F(ScreenRendererTest, MarkOfTheMiddlePageSitsAt756) {
    Load(PROFILES[1], {{}});
    EXPECT_EQ(LayerRect(LAYER_MARK_NOW).x, 756);
}

// The step is the distance divided by ten, rounded down, and the eleventh step is what is left,
// always 0 to 9: -2048 / 10 = -204.8 floors to -205, and -2048 - 10 × -205 = +2.
TEST_F(ScreenRendererTest, SlideStepsSpreadTheRestOverOneExtraStep) {
    std::vector<int> left(10, -205);
    left.push_back(2);
    EXPECT_EQ(ScreenRenderer::SlideSteps(-2048, true), left);
    // 1 gives a step of 0 ten times and the whole distance in the last step.
    std::vector<int> one(10, 0);
    one.push_back(1);
    EXPECT_EQ(ScreenRenderer::SlideSteps(1, true), one);
    EXPECT_EQ(ScreenRenderer::SlideSteps(-1024, true).size(), 11u);
    // 1024 gives steps of 102 and a rest of 4.
    std::vector<int> right(10, 102);
    right.push_back(4);
    EXPECT_EQ(ScreenRenderer::SlideSteps(1024, true), right);
    // Without animation the whole distance is one step.
    EXPECT_EQ(ScreenRenderer::SlideSteps(-3072, false), std::vector<int>{-3072});
}

TEST_F(ScreenRendererTest, PageSlideMovesPagesButNotTheChrome) {
    icons["icon1.png"] = SolidImage(74, 74, ICON_COLOUR);
    wallpaper = SolidImage(64, 64, WALLPAPER_COLOUR);
    wallpaperCfg = {{"filename", "wallpaper.png"}, {"layout", "center"}};
    // Four pages with the item on page 3 while page 2 is current, so the icon lies one page width,
    // 1024, right of its cell.
    Load(PROFILES[1], {{}, {}, {}, {ItemCfg(1, "app", 0, 0)}});
    const ScreenRect wp = LayerRect(LAYER_WALLPAPER);
    const ScreenRect icon = LayerRect(ScreenRenderer::IconLayerName(1));
    EXPECT_EQ(icon.x, GetCellRect(Grid(), 0).x + 1024 + (Grid().width - 74) / 2);

    // Frames and repaints are counted only from the switch on.
    frames = 0;
    const int before = renderer.RepaintCount();
    // Animated switch from page 2 to 3 with nothing travelled yet: the pages move -1024 in the
    // SlideSteps steps, one frame and one repaint per step.
    model.SwitchToPage(3, 0, true);
    EXPECT_EQ(frames, 11);  // -1024 in ten steps of -103 and one of +6
    EXPECT_EQ(renderer.RepaintCount() - before, 11);
    // The page's items end exactly one page width to the left, and the icon is drawn there.
    EXPECT_EQ(LayerRect(ScreenRenderer::IconLayerName(1)).x, icon.x - 1024);
    EXPECT_EQ(At(icon.x - 1024, icon.y), ICON_COLOUR);
    // Wallpaper and mark do not slide with the pages: the wallpaper stays, the mark jumps to ball
    // 3, ball 3 goes off and ball 2 comes back on.
    EXPECT_EQ(LayerRect(LAYER_WALLPAPER), wp);
    EXPECT_EQ(LayerRect(LAYER_MARK_NOW).x, GetPageBallPosition(Profile(), 3, "G2").x);
    EXPECT_EQ(On(std::string(LAYER_BALL_) + "3"), false);
    EXPECT_EQ(On(std::string(LAYER_BALL_) + "2"), true);

    // A slide already half done by a drag travels only the rest.
    model.SwitchToPage(2, 300, false);
    // From page 3 the pages move back by 1024 - 300 = 724, so the icon ends 300 short of its
    // page-2 place, at icon.x - 300.
    EXPECT_EQ(LayerRect(ScreenRenderer::IconLayerName(1)).x, icon.x - 300);
}

// Expected sizes per profile and span; the last case is spelt out as 3 × 274 + 2 × 26 - 20 = 854
// wide and 2 × 174 + 30 - 20 = 358 high.
TEST_F(ScreenRendererTest, WidgetPlaceholderSizes) {
    struct Case {
        ProfileCase profile;
        int rows, cols, w, h;
    };
    const Case cases[] = {{PROFILES[1], 2, 1, 164, 243},
                          {PROFILES[3], 2, 1, 186, 265},
                          {PROFILES[1], 1, 1, 164, 120},
                          {PROFILES[4], 2, 3, 3 * 274 + 2 * 26 - 20, 2 * 174 + 30 - 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.version);
        // A widget of c.rows by c.cols on cell 0 of a one-page layout, shown without animation.
        Load(c.profile, {{ItemCfg(5, "widget", 0, 0, c.rows, c.cols)}});
        model.SwitchToPage(0, 0, false);
        const ScreenRect r = LayerRect(ScreenRenderer::IconLayerName(5));
        EXPECT_EQ(r.width, c.w);
        EXPECT_EQ(r.height, c.h);
        // Widgets get no title layer.
        EXPECT_EQ(renderer.Canvas().FindLayer(ScreenRenderer::TextLayerName(5)), nullptr);
        // The placeholder is centred horizontally in the width its span covers; only that width is
        // used.
        const ScreenRect span{0, 0, GetSpanSize(Grid(), c.rows, c.cols).width, 0};
        EXPECT_EQ(r.x, GetCellRect(Grid(), 0).x + (span.width - c.w) / 2);
        // The placeholder bitmap's top-left pixel carries WIDGET_BMP_ALPHA.
        EXPECT_EQ(PixelA(renderer.Canvas().FindLayer(ScreenRenderer::IconLayerName(5))->bitmap->At(0, 0)),
                  static_cast<unsigned>(WIDGET_BMP_ALPHA));
    }
}

// On a 3 x 2 grid the icon is first held to 74 x 74, then enlarged to 1.5 times its loaded size.
TEST_F(ScreenRendererTest, IconSizesOnTheWideGrid) {
    struct Case {
        int w, h, out_w, out_h;
    };
    // The output follows the loaded size, not the 74 the icon was held to: 100 is held to 74 and
    // then enlarged to 1.5 × 100 = 150, and 148 by 74 gives 222 by 111, keeping its ratio.
    const Case cases[] = {{100, 100, 150, 150}, {74, 74, 111, 111}, {72, 72, 108, 108}, {148, 74, 222, 111}};
    for (const Case& c : cases) {
        icons["icon1.png"] = SolidImage(c.w, c.h, ICON_COLOUR);
        // Each case reloads the same fixture, replacing the earlier layout.
        Load(PROFILES[2], {{ItemCfg(1, "app", 0, 0)}});
        const ScreenRect r = LayerRect(ScreenRenderer::IconLayerName(1));
        EXPECT_EQ(r.width, c.out_w) << c.w;
        EXPECT_EQ(r.height, c.out_h) << c.w;
    }
    // Held to 74 x 74 on a 4 x 3 grid.
    icons["icon1.png"] = SolidImage(144, 144, ICON_COLOUR);
    // The 4*3 grid does no enlarging: 144 is only brought down to 74.
    Load(PROFILES[1], {{ItemCfg(1, "app", 0, 0)}});
    EXPECT_EQ(LayerRect(ScreenRenderer::IconLayerName(1)).width, 74);
}

// A large icon on a 3 x 2 grid leaves no room for a title: the item gets an empty one and the
// load goes on.
TEST_F(ScreenRendererTest, LargeIconOnWideG25GridKeepsRendering) {
    // On this 3*2 grid a 144-pixel icon becomes 1.5 × 144 = 216 wide, which leaves no room for a
    // title under it.
    icons["icon1.png"] = SolidImage(144, 144, ICON_COLOUR);
    icons["icon2.png"] = SolidImage(144, 144, ICON_COLOUR);
    // The load still ends on page 2 with the loading mask off.
    Load(PROFILES[4], {{ItemCfg(1, "app", 0, 0), ItemCfg(2, "app", 0, 1)}, {}, {}});
    EXPECT_EQ(model.CurrentPage(), 2);
    EXPECT_EQ(On(LAYER_OVERMASK), false);
    for (int id : {1, 2}) {
        EXPECT_EQ(LayerRect(ScreenRenderer::IconLayerName(id)).width, 216);
        const ScreenRect t = LayerRect(ScreenRenderer::TextLayerName(id));
        // An empty title is a 1 by 1 layer.
        EXPECT_EQ(t.width, 1);
        EXPECT_EQ(t.height, 1);
    }
    // AddItem's result is expected empty: another app with the large icon is still added.
    model.SwitchToPage(0, 0, false);
    AppInfo app;
    app.name = "Big";
    app.type = "app";
    app.intent = "#Intent;action=android.intent.action.MAIN;component=com.example.big/.Main;end";
    app.icon = "icon1.png";
    EXPECT_FALSE(model.AddItem(app));
}

// An icon that cannot be loaded or fails the 74 x 74 test is drawn as the unknown icon.
TEST_F(ScreenRendererTest, UndrawableIconsGetTheUnknownIcon) {
    // icon1.png is not listed, so item 1 fails to load; icon2.png loads but cannot keep its ratio
    // in 74 by 74, since its height would become 0.
    icons["icon2.png"] = SolidImage(2000, 1, ICON_COLOUR);
    Load(PROFILES[1], {{ItemCfg(1, "app", 0, 0), ItemCfg(2, "app", 0, 1)}});
    model.SwitchToPage(0, 0, false);
    const RgbaPicture unknown = *UtilGraphic::PictureFromPng(*FindArtwork(UNKNOWN_ARTWORK_NAME)).first;
    for (int id : {1, 2}) {
        const CanvasLayer* icon = renderer.Canvas().FindLayer(ScreenRenderer::IconLayerName(id));
        ASSERT_NE(icon, nullptr);
        // Both icons are exactly the unknown artwork, and both items still get a title layer.
        EXPECT_EQ(*icon->bitmap, unknown);
        EXPECT_NE(renderer.Canvas().FindLayer(ScreenRenderer::TextLayerName(id)), nullptr);
    }
    // Errors are reported in item order, one per item.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], "file_not_found");
    EXPECT_EQ(reported[1], "invalid_image_size");
}

TEST_F(ScreenRendererTest, TitlesWrapOrShrinkToEllipsis) {
    icons["icon1.png"] = SolidImage(74, 74, ICON_COLOUR);
    // 30 characters of 8 pixels do not fit one 206-pixel line: two lines, broken at a space.
    const std::string longWord(60, 'W');
    // Item 3's 400 characters do not fit even when broken between characters.
    Load(PROFILES[1], {{ItemCfg(1, "app", 0, 0, 1, 1, APP_INTENT, "Scanner Settings Advanced Mode"),
                        ItemCfg(2, "app", 0, 1, 1, 1, APP_INTENT, longWord),
                        ItemCfg(3, "app", 0, 2, 1, 1, APP_INTENT, std::string(400, 'W'))}});
    // At spaces first, between characters when no space helps, "..." when nothing fits.
    EXPECT_EQ(LayerRect(ScreenRenderer::TextLayerName(1)).width, Grid().width);
    EXPECT_EQ(LayerRect(ScreenRenderer::TextLayerName(2)).width, Grid().width);
    EXPECT_EQ(LayerRect(ScreenRenderer::TextLayerName(3)).width, 3 * FakeTextPainter::CHAR_W);
    // painter.drawn holds every run drawn so far in this test; the lambda asks whether one matches
    // a text exactly.
    auto drew = [&](const std::string& text) {
        for (const TextRun& r : painter.drawn)
            if (r.text == text) return true;
        return false;
    };
    EXPECT_TRUE(drew("Scanner Settings"));
    EXPECT_TRUE(drew("Advanced Mode"));
    // 25 × 8 = 200 fits the 206-pixel line and 26 × 8 = 208 does not, so the long word is cut into
    // runs of 25.
    EXPECT_TRUE(drew(std::string(25, 'W')));
    EXPECT_TRUE(drew("..."));
}

// White titles on a light screen: the smoothed edges of the glyphs may only lighten what lies
// beneath, never leave a dark rim from the black they were drawn against.
TEST_F(ScreenRendererTest, WhiteTitleEdgesOnlyLightenALightScreen) {
    // The wallpaper is LCD_WIDTH_INIT by LCD_HEIGHT_INIT and centred, so this light grey lies
    // under the title.
    const Pixel light = MakePixel(225, 225, 225);
    icons["icon1.png"] = SolidImage(74, 74, ICON_COLOUR);
    wallpaper = SolidImage(LCD_WIDTH_INIT, LCD_HEIGHT_INIT, light);
    wallpaperCfg = {{"filename", "wallpaper.png"}, {"layout", "center"}, {"scope", nullptr}};
    model.Boot();
    Load(PROFILES[1], {{}, {}, {ItemCfg(1, "app", 0, 0, 1, 1, APP_INTENT, "Scan to Mail")}});
    const std::string name = ScreenRenderer::TextLayerName(1);
    const ScreenRect title = LayerRect(name);
    // with is its own object declared by value, so the second RePaint cannot change it; without is
    // a reference, read only after the last repaint.
    const RgbaPicture with = renderer.Canvas().RePaint();
    // TurnOffLayer returns an error, expected empty here.
    ASSERT_FALSE(renderer.Canvas().TurnOffLayer(name));
    const RgbaPicture& without = renderer.Canvas().RePaint();

    int lightBeneath = 0, edges = 0;
    for (int y = title.y; y < title.y + title.height; ++y) {
        for (int x = title.x; x < title.x + title.width; ++x) {
            const Pixel w = with.At(x, y), b = without.At(x, y);
            // A green channel of 200 or more counts as light beneath.
            if (PixelG(b) >= 200) ++lightBeneath;
            // Every channel may only grow where the title is drawn over the screen.
            ASSERT_GE(PixelR(w), PixelR(b)) << x << "," << y;
            ASSERT_GE(PixelG(w), PixelG(b)) << x << "," << y;
            ASSERT_GE(PixelB(w), PixelB(b)) << x << "," << y;
            // Pixels that changed but are not the full text colour are smoothed edges.
            if (w != b && w != MakePixel(ITEM_TEXT_COLOR)) ++edges;
        }
    }
    EXPECT_GT(lightBeneath, title.width * title.height / 2);  // the case this is about
    EXPECT_GT(edges, 0);                                      // smoothed pixels were seen
}

TEST_F(ScreenRendererTest, FocusBarsFrameTheItem) {
    icons["icon1.png"] = SolidImage(74, 74, ICON_COLOUR);
    Load(PROFILES[1], {{}, {}, {ItemCfg(1, "widget", 1, 1, 2, 2)}});
    // FocusItemAt focuses the item under the point; the expectations below take cell 5 as the
    // widget's first cell.
    const ScreenPoint p = CellCentre(5);
    model.FocusItemAt(p.x, p.y);
    const ScreenRect cell = GetCellRect(Grid(), 5);
    const ScreenSize span = GetSpanSize(Grid(), 2, 2);
    // frameH is the thickness the bars reach beyond the span on the left and right, frameV above
    // and below.
    const int fh = Grid().frameH, fv = Grid().frameV;
    const Pixel bar = MakePixel(FOCUS_FRAME_COLOR);
    // The top bar runs from fh left of the span to fh right of it over the fv rows above; the side
    // bars fill the fh columns beside the span.
    EXPECT_EQ(At(cell.x - fh, cell.y - fv), bar);
    EXPECT_EQ(At(cell.x + span.width + fh - 1, cell.y - 1), bar);
    EXPECT_EQ(At(cell.x - 1, cell.y + span.height + fv - 1), bar);
    EXPECT_EQ(At(cell.x + span.width, cell.y + span.height - 1), bar);
    // The pixel just beyond a bar's end is not bar coloured.
    EXPECT_NE(At(cell.x - fh - 1, cell.y - fv), bar);
    EXPECT_NE(At(cell.x + span.width + fh, cell.y), bar);
    EXPECT_EQ(LayerRect(LAYER_FOCUS_TOP).width, GetWholeGridRect(Grid()).width + 2 * fh);  // bitmap size
    // The composite is repainted before the same pixel is read again.
    model.FocusOff();
    renderer.Repaint();
    EXPECT_NE(At(cell.x - fh, cell.y - fv), bar);
}

TEST_F(ScreenRendererTest, LoadingLookDimsTheGreyBackgroundOverEverything) {
    icons["icon1.png"] = SolidImage(74, 74, ICON_COLOUR);
    Load(PROFILES[1], {{}, {}, {ItemCfg(1, "app", 0, 0)}});
    // The loading mask covers the whole canvas, icons included.
    model.ShowLoadingLook();
    const ScreenRect icon = LayerRect(ScreenRenderer::IconLayerName(1));
    // Only the red channel is checked: 204 dimmed by the mask, 204 × (255 - OVERMASK_ALPHA) / 255,
    // within one step for rounding.
    const unsigned dim = PixelR(At(icon.x, icon.y));
    EXPECT_NEAR(dim, 204.0 * (255 - OVERMASK_ALPHA) / 255, 1);
    // The icon pixel equals a corner pixel, so nothing of the icon shows through the mask.
    EXPECT_EQ(At(icon.x, icon.y), At(5, 5));
}

// The walk repaints every 16th pixel step while the item shows, never while it is off the canvas.
TEST_F(ScreenRendererTest, ItemWalkRepaintsEverySixteenthStepOnCanvasOnly) {
    icons["icon1.png"] = SolidImage(74, 74, ICON_COLOUR);
    // Item 1 on the current page 2 and item 2 on page 3, beside it.
    Load(PROFILES[1], {{}, {}, {ItemCfg(1, "app", 0, 0)}, {ItemCfg(2, "app", 0, 0)}});
    const ScreenItem* item = model.FindItem(1);
    const std::string icon = ScreenRenderer::IconLayerName(1);
    const ScreenRect target = LayerRect(icon);
    // Icon and title are both pushed 100 right and 40 down from their place; AnimateItem walks
    // them back.
    renderer.Canvas().AdjustLayerDstOffset(icon, 100, 40);
    renderer.Canvas().AdjustLayerDstOffset(ScreenRenderer::TextLayerName(1), 100, 40);
    int before = renderer.RepaintCount();
    // Item 1 is walked with 0 as the second argument; item 2 below is walked with 1024, one page
    // width.
    renderer.AnimateItem(*item, 0, true);
    EXPECT_EQ(renderer.RepaintCount() - before, 7);  // steps 0, 16, ..., 96 of 99
    // The walk ends exactly at the item's place, with the title right under the icon.
    EXPECT_EQ(LayerRect(icon), target);
    EXPECT_EQ(LayerRect(ScreenRenderer::TextLayerName(1)).y, target.y + target.height);
    // The walked item's title ends as the last, topmost layer.
    EXPECT_EQ(renderer.Canvas().GetLayerNameList().back(), ScreenRenderer::TextLayerName(1));

    // Item 2 lies on the next page, wholly off the canvas.
    const ScreenItem* other = model.FindItem(2);
    const std::string icon2 = ScreenRenderer::IconLayerName(2);
    const ScreenRect target2 = LayerRect(icon2);
    // Pushed 200 right; walking it back repaints nothing, yet its layers still end at their place.
    renderer.Canvas().AdjustLayerDstOffset(icon2, 200, 0);
    renderer.Canvas().AdjustLayerDstOffset(ScreenRenderer::TextLayerName(2), 200, 0);
    before = renderer.RepaintCount();
    renderer.AnimateItem(*other, 1024, true);
    EXPECT_EQ(renderer.RepaintCount(), before);
    EXPECT_EQ(LayerRect(icon2), target2);
}

TEST_F(ScreenRendererTest, MissingWallpaperIsReportedAndKeepsTheLayerOff) {
    // No wallpaper picture is set, so the load cannot find gone.png.
    wallpaperCfg = {{"filename", "gone.png"}, {"layout", "stretch"}};
    Load(PROFILES[1], {{}});
    EXPECT_EQ(On(LAYER_WALLPAPER), false);
    // SetWallpaper returns an error while the loader fails, and an empty result once a picture is
    // there.
    EXPECT_TRUE(model.SetWallpaper(true));
    wallpaper = SolidImage(10, 10, WALLPAPER_COLOUR);
    EXPECT_FALSE(model.SetWallpaper(true));
    EXPECT_EQ(On(LAYER_WALLPAPER), true);
    // A 10 by 10 picture stretched over the page covers a point far beyond its own size.
    EXPECT_EQ(At(40, 300), WALLPAPER_COLOUR);  // stretched over the whole page
}

// The mouse on the rendered canvas: the dragger and the monitor wired to the model the way the
// designer panel wires them, so the layers the renderer names are the ones that move.
class RenderedDragTest : public ScreenRendererTest {
protected:
    // Two apps on cells 0 and 1 of page 2, with icons of different colours so that a swap shows in
    // the pixels.
    void SetUp() override {
        icons["icon1.png"] = SolidImage(74, 74, ICON_COLOUR);
        icons["icon2.png"] = SolidImage(74, 74, MakePixel(0, 0, 250));
        Load(PROFILES[1], {{}, {}, {ItemCfg(1, "app", 0, 0), ItemCfg(2, "app", 0, 1)}});
        // The dragger repaints through the renderer and keeps dragged layers within the grid rect.
        dragger.SetRepaint([this] { renderer.Repaint(); });
        dragger.SetLimitRect(*model.GetGridRect());
    }
    // Routes the monitor's questions and events to the model.
    mixinScreenMonitor::Screen Screen() {
        mixinScreenMonitor::Screen s;
        s.isDragOk = [this](const std::string& l) { return model.IsDragOk(l); };
        s.getDragArgs = [this](int x, int y) { return model.GetDragArgs(x, y); };
        s.fixedLayers = [this] { return model.GetFixedLayers(); };
        s.gridRect = [this] { return *model.GetGridRect(); };
        s.clickedDown = [this](const std::string&, int x, int y) { model.ClickedDown(x, y); };
        s.clickedUp = [this](const std::optional<std::string>& l, int, int) { model.ClickedUp(l); };
        // LiftItem gives the item's layer names, appended to the group the dragger moves together.
        s.moveItemBegan = [this](const std::string& l, std::vector<std::string>& g) {
            auto moving = model.LiftItem(l);
            g.insert(g.end(), moving.begin(), moving.end());
        };
        s.moveItemEnded = [this](const std::string& l) { model.DropItem(l); };
        s.slideEnded = [this](int d) { model.FinishSlide(d); };
        return s;
    }
    // Press, four queued motions flushed at once, then release at the target. Each motion lies i/4
    // of the way in integer division: from x 100 to 400 the motions are at 175, 250, 325 and 400.
    void Drag(ScreenPoint from, ScreenPoint to, bool shift) {
        MouseInput press{from.x, from.y, true, false, shift};
        dragger.OnPress(press);
        // Several steps, as a hand moves, coalesced into one flush.
        for (int i = 1; i <= 4; ++i)
            dragger.QueueMotion({from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4, true, true});
        dragger.FlushMotion();
        dragger.OnRelease({to.x, to.y, false, false});
    }
    // 40 below the cell's top, not the cell's vertical centre.
    ScreenPoint CellCentre(int cell) {
        const ScreenRect r = GetCellRect(Grid(), cell);
        return {r.x + r.width / 2, r.y + 40};
    }

    DCCanvasDragger dragger{renderer.Canvas()};
    // Of the three scheduling callbacks, the first drops its task, the second runs it at once and
    // the third ignores the delay.
    mixinScreenMonitor monitor{
        renderer.Canvas(),
        dragger,
        Screen(),
        {[](mixinScreenMonitor::Task) {}, [](mixinScreenMonitor::Task t) { t(); }, [](std::chrono::milliseconds) {}}};
};

TEST_F(RenderedDragTest, ShiftDragSwapsTwoAppsAndUndimsTheCanvas) {
    const ScreenRect first = LayerRect(ScreenRenderer::IconLayerName(1));
    const ScreenRect second = LayerRect(ScreenRenderer::IconLayerName(2));
    // step is the distance between the two icons, so a drag by it brings item 1 onto cell 1.
    const int step = second.x - first.x;
    Drag(CellCentre(0), {CellCentre(0).x + step, CellCentre(0).y}, true);

    // With shift held the two apps swap positions and layer places, the mask goes off and the
    // status is move_item_ok.
    EXPECT_EQ(model.FindItem(1)->position, 1);
    EXPECT_EQ(model.FindItem(2)->position, 0);
    EXPECT_EQ(LayerRect(ScreenRenderer::IconLayerName(1)), second);
    EXPECT_EQ(LayerRect(ScreenRenderer::IconLayerName(2)), first);
    EXPECT_FALSE(On(LAYER_OVERMASK));
    EXPECT_EQ(At(second.x + 5, second.y + 5), ICON_COLOUR);
    ASSERT_FALSE(user->Statuses().empty());
    EXPECT_EQ(user->Statuses().back().id, "move_item_ok");
    // The lifted item's layers were raised above the mask and stay on top.
    const std::vector<std::string> names = renderer.Canvas().GetLayerNameList();
    EXPECT_EQ(names.back(), ScreenRenderer::TextLayerName(1));
}

TEST_F(RenderedDragTest, DropOutsideTheCellsFailsAndPutsTheItemBack) {
    const ScreenRect first = LayerRect(ScreenRenderer::IconLayerName(1));
    // Half way to the next cell: the icon lies in neither.
    Drag(CellCentre(0), {CellCentre(0).x + 100, CellCentre(0).y}, true);
    // The item keeps position 0, its layers go back and the status is can_not_move.
    EXPECT_EQ(model.FindItem(1)->position, 0);
    EXPECT_EQ(LayerRect(ScreenRenderer::IconLayerName(1)), first);
    EXPECT_EQ(user->Statuses().back().id, "can_not_move");
    EXPECT_FALSE(On(LAYER_OVERMASK));
}

TEST_F(RenderedDragTest, SlidesSwitchFromHalfAPageAndOtherwiseSlideBack) {
    const ScreenRect icon = LayerRect(ScreenRenderer::IconLayerName(1));
    const ScreenRect wp = LayerRect(LAYER_WALLPAPER);
    // Cell 5 is empty, so a press there drags the page instead of an item.
    const ScreenPoint free = CellCentre(5);
    // 300 is short of half the 1024 page width: the pages slide back and page 2 stays.
    Drag(free, {free.x - 300, free.y}, false);
    EXPECT_EQ(model.CurrentPage(), 2);
    EXPECT_EQ(LayerRect(ScreenRenderer::IconLayerName(1)), icon);

    // 520 passes half a page, so page 3 becomes current; the 30 pixels downward do not move
    // anything vertically.
    Drag(free, {free.x - 520, free.y + 30}, false);
    EXPECT_EQ(model.CurrentPage(), 3);
    EXPECT_EQ(LayerRect(ScreenRenderer::IconLayerName(1)).x, icon.x - 1024);
    EXPECT_EQ(LayerRect(ScreenRenderer::IconLayerName(1)).y, icon.y);  // slides never move vertically
    EXPECT_EQ(LayerRect(LAYER_WALLPAPER), wp);
    EXPECT_EQ(LayerRect(LAYER_MARK_NOW).x, GetPageBallPosition(Profile(), 3, "G2").x);
}

}  // namespace
}  // namespace glx::test
