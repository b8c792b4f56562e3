// Screen profiles and grid geometry: the five versions' numbers, cell arithmetic, span checks,
// page balls, decorators and the profile's map form.
#include <gtest/gtest.h>

#include "PanelProfile.h"

namespace glx {
namespace {

using namespace Common;

// One expected profile: its version name, page size, item grid, the rectangle the grid covers, the
// y of the page balls, the panel type the balls are computed for, and the grid background picture.
struct ProfileRow {
    const char* version;
    ScreenSize page;
    GridRecord grid;
    ScreenRect wholeGrid;
    int ballY;
    const char* panelType;  // the panel type this version is shown on
    ChromeImage gridImage;
};

// The numbers the device draws with, written out rather than taken from the constants, so a
// mistyped constant shows up here.
const ProfileRow PROFILES[] = {
    {"G1", {1024, 600}, {94, 76, 206, 150, 3, 4, 4, 4, 4, 4}, {94, 76, 836, 458}, 551, "G2", IMG_GRID},
    {"G2", {1024, 560}, {89, 58, 206, 150, 3, 4, 4, 4, 4, 4}, {89, 58, 836, 458}, 522, "G2", IMG_GRID},
    {"G2_7inch", {1024, 560}, {89, 58, 276, 227, 2, 3, 4, 4, 4, 4}, {89, 58, 836, 458}, 522, "G2", IMG_GRID_7INCH},
    {"G2.5", {1024, 520}, {70, 79, 206, 131, 3, 4, 20, 23, 4, 4}, {70, 79, 884, 439}, 523, "G2.5", IMG_GRID_G25},
    {"G25_7inch",
     {1024, 520},
     {75, 115, 274, 174, 2, 3, 26, 30, 4, 4},
     {75, 115, 874, 378},
     510,
     "G2.5",
     IMG_GRID_7INCH_G25},
};

// Each table row is checked against the profile found by its name. All profiles share the 1024 x
// 600 screen and a count of 5; page size and grid differ.
TEST(PanelProfile, FiveProfilesCarryTheDeviceGeometry) {
    ASSERT_EQ(AllScreenProfiles().size(), 5u);
    for (const ProfileRow& row : PROFILES) {
        SCOPED_TRACE(row.version);
        const ScreenProfile* p = FindScreenProfile(row.version);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->version, row.version);
        EXPECT_EQ(p->screenSize, (ScreenSize{1024, 600}));
        EXPECT_EQ(p->virtualSize, row.page);
        EXPECT_EQ(p->maxCount, 5);
        EXPECT_EQ(p->itemGrid, row.grid);
        // The whole grid is the cells plus the gaps between them. For G2 that is 4 x 206 + 3 x 4 =
        // 836 wide and 3 x 150 + 2 x 4 = 458 high; with the G2.5 gaps of 20 and 23 it is 884 x
        // 439.
        EXPECT_EQ(GetWholeGridRect(p->itemGrid), row.wholeGrid);
        // The grid background is drawn at the grid's top-left and must cover it exactly.
        EXPECT_EQ(GridBackgroundOfVersion(row.version), row.gridImage);
        EXPECT_EQ(row.gridImage.Size(), (ScreenSize{row.wholeGrid.width, row.wholeGrid.height}));
        // Balls step 62 pixels to the right from x 632; only their y depends on the version.
        for (int page = 0; page < 5; ++page)
            EXPECT_EQ(GetPageBallPosition(*p, page, row.panelType), (ScreenPoint{632 + 62 * page, row.ballY}))
                << "page " << page;
    }
    EXPECT_EQ(FindScreenProfile("G3"), nullptr);
    EXPECT_EQ(FindScreenProfile(""), nullptr);
}

TEST(PanelProfile, PageBallsOfAG25PageOnAG2PanelTypeLoseTheStatusStrip) {
    // Without the 40-pixel strip the G2.5 page leaves less room below the grid (518 + (520 - 518 - 32) div 2).
    EXPECT_EQ(GetPageBallPosition(*FindScreenProfile("G2.5"), 0, "G2"), (ScreenPoint{632, 503}));
}

TEST(PanelProfile, DecoratorsAndTheirLayers) {
    const ScreenProfile& g1 = *FindScreenProfile("G1");
    ASSERT_EQ(g1.decorator.size(), 2u);
    // Bottom alignment is stored as a marker y value, not a pixel position; CreateDecoratorLayer
    // turns it into one.
    EXPECT_EQ(g1.decorator[1].pos, (ScreenPoint{0, DECORATOR_ALIGN_BOTTOM}));

    auto layers = CreateDecoratorLayer(g1);
    ASSERT_TRUE(layers.has_value());
    ASSERT_EQ(layers->size(), 2u);
    EXPECT_EQ((*layers)[0], (DecoratorLayer{"layer_decorator_top_banner", IMG_G1_BANNER_TOP, {0, 0}, true}));
    // The bottom-aligned message strip sits on the page's bottom edge: 600 - 40.
    EXPECT_EQ((*layers)[1], (DecoratorLayer{"layer_decorator_messager", IMG_G1_MESSAGER, {0, 560}, true}));

    for (const char* version : {"G2", "G2_7inch", "G2.5", "G25_7inch"}) {
        SCOPED_TRACE(version);
        auto l = CreateDecoratorLayer(*FindScreenProfile(version));
        ASSERT_TRUE(l.has_value());
        ASSERT_EQ(l->size(), 2u);
        EXPECT_EQ((*l)[0], (DecoratorLayer{"layer_decorator_top_banner", IMG_G2_BANNER_TOP, {0, 0}, true}));
        // The G2 bottom banner is expected at y 560 in all four versions, although the G2.5 pages
        // are only 520 high.
        EXPECT_EQ((*l)[1], (DecoratorLayer{"layer_decorator_bottom_banner", IMG_G2_BANNER_BOTTOM, {0, 560}, true}));
    }

    ScreenProfile bare = g1;
    bare.decorator.clear();
    // A profile without decorators gives no layer list at all, rather than an empty one.
    EXPECT_FALSE(CreateDecoratorLayer(bare).has_value());
}

TEST(PanelProfile, ProfileVersionFollowsGridArrayThenPanelType) {
    struct Case {
        const char* csv;
        const char* grid;
        const char* panel;
        const char* expected;
    } cases[] = {
        {"G1", "4*3", "G2", "G1"},     {"G2", "4*3", "G2", "G2"},          {"G1", "3*2", "G2", "G2_7inch"},
        {"G1", "4*3", "G2.5", "G2.5"}, {"G2", "3*2", "G2.5", "G25_7inch"}, {"G1", "3*2", "G2.5", "G25_7inch"},
        {"G2", "", "G2", "G2"},        {"G2", "3x2", "G2", "G2"},  // anything but "3*2" is 4 x 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.csv) + " " + c.grid + " " + c.panel);
        EXPECT_EQ(SelectProfileVersion(c.csv, c.grid, c.panel), c.expected);
    }
}

TEST(PanelProfile, PanelTypeGridArrayAndChromeChoice) {
    EXPECT_EQ(PanelTypeFromDisplayKind("HXPanelG2"), "G2");
    EXPECT_EQ(PanelTypeFromDisplayKind("HXPanelG2.5"), "G2.5");
    EXPECT_FALSE(PanelTypeFromDisplayKind("HXPanelG3").has_value());
    EXPECT_FALSE(PanelTypeFromDisplayKind("G2.5").has_value());
    EXPECT_EQ(DisplayKindOfPanelType("G2.5"), "HXPanelG2.5");
    EXPECT_EQ(DisplayKindOfPanelType("G2"), "HXPanelG2");

    EXPECT_EQ(NormalizeGridArray("3*2"), "3*2");
    EXPECT_EQ(NormalizeGridArray("4*3"), "4*3");
    // Only the exact string "3*2" is kept; anything else, even with a trailing blank, becomes
    // "4*3".
    EXPECT_EQ(NormalizeGridArray("3*2 "), "4*3");
    // GridShape holds rows, then columns: "3*2" is 3 columns by 2 rows, and the default is 4
    // columns by 3 rows.
    EXPECT_EQ(GridShapeOfArray("3*2"), (GridShape{2, 3}));
    EXPECT_EQ(GridShapeOfArray("nonsense"), (GridShape{3, 4}));

    EXPECT_EQ(SelectGridBackground("4*3", "G2"), IMG_GRID);
    EXPECT_EQ(SelectGridBackground("3*2", "G2"), IMG_GRID_7INCH);
    EXPECT_EQ(SelectGridBackground("4*3", "G2.5"), IMG_GRID_G25);
    EXPECT_EQ(SelectGridBackground("3*2", "G2.5"), IMG_GRID_7INCH_G25);
    // The G2.5 per-cell pictures are exactly one cell of their grid.
    EXPECT_EQ(SelectEmptyCellImage("4*3").Size(), (ScreenSize{206, 131}));
    EXPECT_EQ(SelectOccupiedCellImage("3*2").Size(), (ScreenSize{274, 174}));
    EXPECT_EQ(SelectIconBackground("3*2").Size(), (ScreenSize{274, 174}));
    EXPECT_NE(SelectEmptyCellImage("4*3"), SelectOccupiedCellImage("4*3"));
}

// Cell i sits at row i / cols and column i % cols, and each step adds the cell size plus the gap.
// G2 cell 5 is row 1, column 1: 89 + 210 and 58 + 154. On the 3-column 7-inch G2.5 grid, cell 4 is
// also row 1, column 1: 75 + 274 + 26 and 115 + 174 + 30.
TEST(PanelGeometry, CellRectanglesStepByCellPlusMargin) {
    const GridRecord& g2 = SK_ITEM_GRID_G2;
    EXPECT_EQ(GetCellRect(g2, 0), (ScreenRect{89, 58, 206, 150}));
    EXPECT_EQ(GetCellRect(g2, 5), (ScreenRect{89 + 210, 58 + 154, 206, 150}));
    EXPECT_EQ(GetCellRect(g2, 11), (ScreenRect{89 + 3 * 210, 58 + 2 * 154, 206, 150}));
    EXPECT_EQ(GetCellRect(SK_ITEM_GRID_G25_7INCH, 4), (ScreenRect{75 + 300, 115 + 204, 274, 174}));

    // Index 7 on 4 columns is row 1, column 3; on the 3-column grid it is row 2, column 1; and row
    // 1, column 2 there is 1 x 3 + 2 = 5.
    EXPECT_EQ(GetRowColByIndex(g2, 7), std::make_pair(1, 3));
    EXPECT_EQ(GetRowColByIndex(SK_ITEM_GRID_7INCH, 7), std::make_pair(2, 1));
    EXPECT_EQ(GetIndexByRowCol(SK_ITEM_GRID_7INCH, 1, 2), 5);

    // Span sizes include the gaps they cover; a 2 x 1 widget on G2 is 206 x 304.
    EXPECT_EQ(GetSpanSize(g2, 1, 1), (ScreenSize{206, 150}));
    EXPECT_EQ(GetSpanSize(g2, 2, 1), (ScreenSize{206, 304}));
    // Two G2.5 cells cover one gap each way: 2 x 206 + 20 = 432 and 2 x 131 + 23 = 285.
    EXPECT_EQ(GetSpanSize(SK_ITEM_GRID_G25, 2, 2), (ScreenSize{432, 285}));
}

// In every profile, both corner pixels of each cell map back to its index, row and column convert
// both ways, and points just outside the whole grid give -1.
TEST(PanelGeometry, PointLookupRoundTripsAndLeavesGapsEmpty) {
    for (const ScreenProfile& p : AllScreenProfiles()) {
        SCOPED_TRACE(p.version);
        const GridRecord& g = p.itemGrid;
        for (int i = 0; i < g.rows * g.cols; ++i) {
            ScreenRect r = GetCellRect(g, i);
            EXPECT_EQ(GetCellIndexAtPoint(g, r.x, r.y), i);
            EXPECT_EQ(GetCellIndexAtPoint(g, r.x + r.width - 1, r.y + r.height - 1), i);
            auto [row, col] = GetRowColByIndex(g, i);
            EXPECT_EQ(GetIndexByRowCol(g, row, col), i);
        }
        ScreenRect whole = GetWholeGridRect(g);
        EXPECT_EQ(GetCellIndexAtPoint(g, whole.x - 1, whole.y), -1);
        EXPECT_EQ(GetCellIndexAtPoint(g, whole.x + whole.width, whole.y), -1);
        EXPECT_EQ(GetCellIndexAtPoint(g, whole.x, whole.y + whole.height), -1);
    }
    // The right edge of a cell is exclusive and the 4-pixel gap after it belongs to nobody.
    EXPECT_EQ(GetCellIndexAtPoint(SK_ITEM_GRID_G2, 89 + 206, 100), -1);
    EXPECT_EQ(GetCellIndexAtPoint(SK_ITEM_GRID_G2, 89 + 209, 100), -1);
    // 89 + 210 is the first pixel of cell 1, after 206 cell pixels and 4 gap pixels.
    EXPECT_EQ(GetCellIndexAtPoint(SK_ITEM_GRID_G2, 89 + 210, 100), 1);
    // A point that is inside a G2 cell falls into the 20-pixel gap of the G2.5 grid.
    EXPECT_EQ(GetCellIndexAtPoint(SK_ITEM_GRID_G2, 290, 100), 0);
    // G2.5 cell 0 covers x 70 to 275 and cell 1 starts at 296, so x 290 is in the gap.
    EXPECT_EQ(GetCellIndexAtPoint(SK_ITEM_GRID_G25, 290, 100), -1);
    // y 220 lies between the end of row 0 at 209 and the start of row 1 at 233.
    EXPECT_EQ(GetCellIndexAtPoint(SK_ITEM_GRID_G25, 100, 79 + 131 + 10), -1);
}

// GetSpanCells gives the cells a span covers, row by row, or nothing when the span does not fit
// wholly inside the grid. The position is a cell index and the span is given as rows, then
// columns.
TEST(PanelGeometry, SpansMustFitTheGrid) {
    const GridShape big{3, 4};
    const GridShape small{2, 3};
    struct Case {
        GridShape shape;
        int pos, rows, cols;
        std::optional<std::vector<int>> cells;
    } cases[] = {
        {big, 0, 1, 1, std::vector<int>{0}},
        {big, 0, 2, 2, std::vector<int>{0, 1, 4, 5}},
        {big, 0, 3, 4, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {big, 6, 2, 1, std::vector<int>{6, 10}},
        {big, 11, 1, 1, std::vector<int>{11}},
        {big, 0, 0, 1, std::nullopt},  // an empty span would fit on any occupied cell
        {big, 0, 1, 0, std::nullopt},
        {big, 0, -1, 1, std::nullopt},
        {big, 0, 4, 1, std::nullopt},   // taller than the grid
        {big, 0, 1, 5, std::nullopt},   // wider than the grid
        {big, 3, 1, 2, std::nullopt},   // would wrap into the next row
        {big, 11, 1, 2, std::nullopt},  // row 2, column 3 with two columns
        {big, 8, 2, 1, std::nullopt},   // a large app on the bottom row
        {big, 12, 1, 1, std::nullopt},
        {big, -1, 1, 1, std::nullopt},
        {small, 0, 2, 1, std::vector<int>{0, 3}},
        {small, 3, 2, 1, std::nullopt},
        {small, 1, 2, 2, std::vector<int>{1, 2, 4, 5}},
        {small, 0, 1, 4, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shape.cols << "x" << c.shape.rows << " pos " << c.pos << " span " << c.rows
                                        << "x" << c.cols);
        // For example, the big grid at pos 6 with a 2 x 1 span starts at row 1, column 2; the
        // second row is 4 cells on, so the result is {6, 10}.
        EXPECT_EQ(GetSpanCells(c.shape, c.pos, c.rows, c.cols), c.cells);
    }
    // IsSpanValid checks the span size against the grid shape alone: 3 x 4 fills the big grid, 3
    // rows exceed the 2-row grid, and zero columns never count.
    EXPECT_TRUE(IsSpanValid(big, 3, 4));
    EXPECT_FALSE(IsSpanValid(small, 3, 1));
    EXPECT_FALSE(IsSpanValid(big, 1, 0));
}

TEST(PanelProfile, MapFormRoundTripsAndRefusesBrokenProfiles) {
    for (const ScreenProfile& p : AllScreenProfiles()) {
        SCOPED_TRACE(p.version);
        nlohmann::json j = ScreenProfileToJson(p);
        // Sizes are stored as two-element arrays under fixed key names, and the grid's fields
        // under item_grid.
        EXPECT_EQ(j["screen_vitual_size"], nlohmann::json::array({p.virtualSize.width, p.virtualSize.height}));
        EXPECT_EQ(j["item_grid"]["margin_h"], p.itemGrid.marginH);
        EXPECT_EQ(ScreenProfileFromJson(j), p);
        // Survives a trip through text, as the configuration set may hold it.
        EXPECT_EQ(ScreenProfileFromJson(nlohmann::json::parse(j.dump())), p);
    }
    const nlohmann::json good = ScreenProfileToJson(*FindScreenProfile("G1"));
    // Bottom alignment appears as y -1 in the map form, with the decorator's role name and picture
    // name before the position.
    EXPECT_EQ(good["decorator"][1], nlohmann::json::array({"messager", "G1Messager", nlohmann::json::array({0, -1})}));

    // Copies the valid G1 map, applies one edit and reports whether the result still parses.
    auto broken = [&](auto&& edit) {
        nlohmann::json j = good;
        edit(j);
        return ScreenProfileFromJson(j).has_value();
    };
    // A missing or wrongly typed grid field, a zero column count, a one-element size or an unknown
    // picture name each rejects the whole profile.
    EXPECT_FALSE(broken([](nlohmann::json& j) { j.erase("item_grid"); }));
    EXPECT_FALSE(broken([](nlohmann::json& j) { j["item_grid"].erase("frame_v"); }));
    EXPECT_FALSE(broken([](nlohmann::json& j) { j["item_grid"]["cols"] = 0; }));
    EXPECT_FALSE(broken([](nlohmann::json& j) { j["item_grid"]["left"] = "94"; }));
    EXPECT_FALSE(broken([](nlohmann::json& j) { j["screen_size"] = nlohmann::json::array({1024}); }));
    EXPECT_FALSE(broken([](nlohmann::json& j) { j["decorator"][0][1] = "NoSuchPicture"; }));
    EXPECT_FALSE(ScreenProfileFromJson(nlohmann::json()).has_value());
    // The decorator list is optional; without it the profile still parses.
    EXPECT_TRUE(broken([](nlohmann::json& j) { j.erase("decorator"); }));
}

}  // namespace
}  // namespace glx
