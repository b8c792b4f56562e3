// Screen profiles and grid geometry: the table of the five panel versions and the arithmetic on it.
#include "PanelProfile.h"

#include "UtilDebug.h"

namespace glx::Common {

namespace {

// "div" and "mod" of the geometry rules round towards minus infinity, so a negative index or
// offset still maps onto the grid the way the rules describe.
int FloorDiv(int a, int b) {
    // C++ integer division truncates towards zero, so the quotient is stepped down one when a
    // remainder exists and the signs differ: -1 / 4 truncates to 0, remainder -1, signs differ,
    // giving -1.
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
// Built on FloorDiv, so the result takes the sign of b: FloorMod(-1, 4) = -1 - (-1) * 4 = 3, which
// is how index -1 lands in the last column.
int FloorMod(int a, int b) {
    return a - FloorDiv(a, b) * b;
}

// The messager's y is DECORATOR_ALIGN_BOTTOM, a marker that CreateDecoratorLayer resolves against
// the page height: 600 - 40 = 560 on the 1024 x 600 G1 page.
std::vector<Decorator> G1Decorators() {
    return {{DECORATOR_TOP_BANNER, IMG_G1_BANNER_TOP, {0, 0}},
            {DECORATOR_MESSAGER, IMG_G1_MESSAGER, {0, DECORATOR_ALIGN_BOTTOM}}};
}

// Every version after G1 shares the G2 chrome: banners at the canvas top and right under the
// 560-pixel G2 page. A G2.5 page (520 high) starts below its 40-pixel status strip, so the same
// two banners frame it as well.
std::vector<Decorator> G2Decorators() {
    return {{DECORATOR_TOP_BANNER, IMG_G2_BANNER_TOP, {0, 0}},
            {DECORATOR_BOTTOM_BANNER, IMG_G2_BANNER_BOTTOM, {0, LCD_V_HEIGHT_G2}}};
}

// All five profiles share the 1024 x 600 canvas and differ in page size, grid record and chrome;
// each version string appears once, so FindScreenProfile's first match is the only match.
std::array<ScreenProfile, 5> MakeProfiles() {
    const ScreenSize canvas{LCD_WIDTH_G2, LCD_HEIGHT_G2};
    return {{
        {ZANDOR_VERSION_G1, canvas, {LCD_WIDTH_G1, LCD_HEIGHT_G1}, MAX_SCREEN_COUNT, SK_ITEM_GRID_G1, G1Decorators()},
        {ZANDOR_VERSION_G2, canvas, {LCD_WIDTH_G2, LCD_V_HEIGHT_G2}, MAX_SCREEN_COUNT, SK_ITEM_GRID_G2, G2Decorators()},
        {ZANDOR_VERSION_G2_7INCH,
         canvas,
         {LCD_WIDTH_G2, LCD_V_HEIGHT_G2},
         MAX_SCREEN_COUNT,
         SK_ITEM_GRID_7INCH,
         G2Decorators()},
        {ZANDOR_VERSION_G25,
         canvas,
         {LCD_V_WIDTH_G25, LCD_V_HEIGHT_G25},
         MAX_SCREEN_COUNT,
         SK_ITEM_GRID_G25,
         G2Decorators()},
        {ZANDOR_VERSION_G25_7INCH,
         canvas,
         {LCD_V_WIDTH_G25, LCD_V_HEIGHT_G25},
         MAX_SCREEN_COUNT,
         SK_ITEM_GRID_G25_7INCH,
         G2Decorators()},
    }};
}

// Exact comparison: any other text, the empty string included, is treated as the 4 x 3 layout by
// every caller.
bool Is3x2(std::string_view gridArray) {
    return gridArray == GRID_ARRAY_COL3_ROW2;
}
bool IsG25(std::string_view panelType) {
    return panelType == PANEL_TYPE_G25;
}

nlohmann::json PairJson(int a, int b) {
    return nlohmann::json::array({a, b});
}

// Reads a [a, b] pair of integers.
bool ReadPair(const nlohmann::json& v, int& a, int& b) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer()) return false;
    a = v[0].get<int>();
    b = v[1].get<int>();
    return true;
}

bool ReadInt(const nlohmann::json& obj, const char* key, int& out) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number_integer()) return false;
    out = it->get<int>();
    return true;
}

}  // namespace

// Linear search of the two-entry map by display kind, e.g. "HXPanelG2.5" gives "G2.5"; unmatched
// text yields nullopt.
std::optional<std::string> PanelTypeFromDisplayKind(std::string_view displayKind) {
    for (const auto& [type, kind] : PANEL_STR_MAP)
        if (kind == displayKind) return std::string(type);
    return std::nullopt;
}

// Entry 1 is the G2.5 pair and entry 0 the G2 pair, so any type other than "G2.5" maps to the G2
// display kind.
std::string DisplayKindOfPanelType(std::string_view panelType) {
    return std::string(IsG25(panelType) ? PANEL_STR_MAP[1].second : PANEL_STR_MAP[0].second);
}

std::string NormalizeGridArray(std::string_view gridArray) {
    return Is3x2(gridArray) ? GRID_ARRAY_COL3_ROW2 : GRID_ARRAY_COL4_ROW3;
}

// Rows come first: "3*2" (three columns, two rows) gives rows 2, cols 3.
GridShape GridShapeOfArray(std::string_view gridArray) {
    if (Is3x2(gridArray)) return {LCD_GRID_ROWS_7INCH, LCD_GRID_COLS_7INCH};
    return {LCD_GRID_ROWS, LCD_GRID_COLS};
}

// The 3 x 2 array overrides the file generation entirely, so a G1 file on a G2 panel with "3*2"
// yields "G2_7inch"; csvVersion is returned unchecked only for 4 x 3 on a non-G2.5 panel, and
// FindScreenProfile gives null if it is no known version.
std::string SelectProfileVersion(std::string_view csvVersion, std::string_view gridArray, std::string_view panelType) {
    if (Is3x2(gridArray)) return IsG25(panelType) ? ZANDOR_VERSION_G25_7INCH : ZANDOR_VERSION_G2_7INCH;
    if (IsG25(panelType)) return ZANDOR_VERSION_G25;
    return std::string(csvVersion);
}

// The function-local static is built on first call and lives for the program, so pointers from
// FindScreenProfile stay valid.
const std::array<ScreenProfile, 5>& AllScreenProfiles() {
    static const std::array<ScreenProfile, 5> profiles = MakeProfiles();
    return profiles;
}

const ScreenProfile* FindScreenProfile(std::string_view version) {
    for (const ScreenProfile& p : AllScreenProfiles())
        if (p.version == version) return &p;
    return nullptr;
}

// Sizes become [width, height] pairs and each decorator becomes [name, image name, [x, y]]; the
// picture's size is not written, since ScreenProfileFromJson recovers it by looking the name up.
nlohmann::json ScreenProfileToJson(const ScreenProfile& profile) {
    const GridRecord& g = profile.itemGrid;
    nlohmann::json grid = {{GK_LEFT, g.left},        {GK_TOP, g.top},          {GK_WIDTH, g.width},
                           {GK_HEIGHT, g.height},    {GK_ROWS, g.rows},        {GK_COLS, g.cols},
                           {GK_MARGIN_H, g.marginH}, {GK_MARGIN_V, g.marginV}, {GK_FRAME_H, g.frameH},
                           {GK_FRAME_V, g.frameV}};
    nlohmann::json decorators = nlohmann::json::array();
    for (const Decorator& d : profile.decorator)
        decorators.push_back(nlohmann::json::array({d.name, std::string(d.image.name), PairJson(d.pos.x, d.pos.y)}));
    return {{SK_VERSION, profile.version},
            {SK_SIZE, PairJson(profile.screenSize.width, profile.screenSize.height)},
            {SK_V_SIZE, PairJson(profile.virtualSize.width, profile.virtualSize.height)},
            {SK_MAX_COUNT, profile.maxCount},
            {SK_ITEM_GRID, grid},
            {SK_DECORATOR, decorators}};
}

// A missing version key leaves the version empty rather than failing, but a non-string version
// fails; max_count is read from the profile object itself, the ten grid values from the nested
// grid object.
std::optional<ScreenProfile> ScreenProfileFromJson(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    ScreenProfile p;
    if (auto it = value.find(SK_VERSION); it != value.end()) {
        if (!it->is_string()) return std::nullopt;
        p.version = it->get<std::string>();
    }
    auto size = value.find(SK_SIZE);
    auto vsize = value.find(SK_V_SIZE);
    auto grid = value.find(SK_ITEM_GRID);
    if (size == value.end() || vsize == value.end() || grid == value.end() || !grid->is_object()) return std::nullopt;
    if (!ReadPair(*size, p.screenSize.width, p.screenSize.height)) return std::nullopt;
    if (!ReadPair(*vsize, p.virtualSize.width, p.virtualSize.height)) return std::nullopt;
    if (!ReadInt(value, SK_MAX_COUNT, p.maxCount)) return std::nullopt;
    GridRecord& g = p.itemGrid;
    if (!ReadInt(*grid, GK_LEFT, g.left) || !ReadInt(*grid, GK_TOP, g.top) || !ReadInt(*grid, GK_WIDTH, g.width) ||
        !ReadInt(*grid, GK_HEIGHT, g.height) || !ReadInt(*grid, GK_ROWS, g.rows) || !ReadInt(*grid, GK_COLS, g.cols) ||
        !ReadInt(*grid, GK_MARGIN_H, g.marginH) || !ReadInt(*grid, GK_MARGIN_V, g.marginV) ||
        !ReadInt(*grid, GK_FRAME_H, g.frameH) || !ReadInt(*grid, GK_FRAME_V, g.frameV))
        return std::nullopt;
    // A grid without cells would make every cell lookup divide by zero.
    if (g.rows < 1 || g.cols < 1) return std::nullopt;
    // A profile without decorators is valid; it simply draws no chrome.
    if (auto it = value.find(SK_DECORATOR); it != value.end() && !it->is_null()) {
        // A null decorator value was accepted above as "none"; any other non-array value rejects
        // the whole profile.
        if (!it->is_array()) return std::nullopt;
        for (const auto& d : *it) {
            if (!d.is_array() || d.size() != 3 || !d[0].is_string() || !d[1].is_string()) return std::nullopt;
            // Only names in CHROME_IMAGES resolve, which restores the width and height the JSON
            // form leaves out.
            const ChromeImage* img = FindChromeImage(d[1].get<std::string>());
            if (img == nullptr) return std::nullopt;
            Decorator dec{d[0].get<std::string>(), *img, {}};
            if (!ReadPair(d[2], dec.pos.x, dec.pos.y)) return std::nullopt;
            p.decorator.push_back(std::move(dec));
        }
    }
    return p;
}

const ChromeImage* FindChromeImage(std::string_view name) {
    for (const ChromeImage& img : CHROME_IMAGES)
        if (img.name == name) return &img;
    return nullptr;
}

// G1, G2 and any unrecognised version fall through to the 4 x 3 picture.
ChromeImage GridBackgroundOfVersion(std::string_view version) {
    if (version == ZANDOR_VERSION_G2_7INCH) return IMG_GRID_7INCH;
    if (version == ZANDOR_VERSION_G25) return IMG_GRID_G25;
    if (version == ZANDOR_VERSION_G25_7INCH) return IMG_GRID_7INCH_G25;
    return IMG_GRID;
}

ChromeImage SelectGridBackground(std::string_view gridArray, std::string_view panelType) {
    if (Is3x2(gridArray)) return IsG25(panelType) ? IMG_GRID_7INCH_G25 : IMG_GRID_7INCH;
    return IsG25(panelType) ? IMG_GRID_G25 : IMG_GRID;
}

// Chooses on the grid array alone; the panel type plays no part here.
ChromeImage SelectEmptyCellImage(std::string_view gridArray) {
    return Is3x2(gridArray) ? IMG_ONE_GRID_7INCH_G25 : IMG_ONE_GRID_G25;
}

ChromeImage SelectOccupiedCellImage(std::string_view gridArray) {
    return Is3x2(gridArray) ? IMG_ONE_R_GRID_7INCH_G25 : IMG_ONE_R_GRID_G25;
}

ChromeImage SelectIconBackground(std::string_view gridArray) {
    return Is3x2(gridArray) ? IMG_ICON_BG_7INCH_G25 : IMG_ICON_BG_G25;
}

// With 4 columns, index 5 gives (1, 1) and index -1 gives (-1, 3).
std::pair<int, int> GetRowColByIndex(const GridRecord& grid, int index) {
    return {FloorDiv(index, grid.cols), FloorMod(index, grid.cols)};
}

// Inverse of GetRowColByIndex with no range check; an out-of-grid row or column yields an
// out-of-grid index.
int GetIndexByRowCol(const GridRecord& grid, int row, int col) {
    return row * grid.cols + col;
}

// Each step adds one cell plus one gap: G2 grid, index 5 is row 1, col 1, so x = 89 + 210 = 299, y
// = 58 + 154 = 212, size 206 x 150.
ScreenRect GetCellRect(const GridRecord& grid, int index) {
    auto [row, col] = GetRowColByIndex(grid, index);
    return {grid.left + col * (grid.width + grid.marginH), grid.top + row * (grid.height + grid.marginV), grid.width,
            grid.height};
}

// On the G2 grid this spans 4 columns and 3 rows: 3 * 210 + 206 = 836 wide, 2 * 154 + 150 = 458
// high, the size of the 4 x 3 grid picture.
ScreenRect GetWholeGridRect(const GridRecord& grid) {
    ScreenSize s = GetSpanSize(grid, grid.rows, grid.cols);
    return {grid.left, grid.top, s.width, s.height};
}

// n cells plus the n - 1 gaps between them; a span of 1 gives exactly one cell's size.
ScreenSize GetSpanSize(const GridRecord& grid, int rowSpan, int colSpan) {
    return {(colSpan - 1) * (grid.width + grid.marginH) + grid.width,
            (rowSpan - 1) * (grid.height + grid.marginV) + grid.height};
}

// Scans every cell in index order and returns the first whose half-open rectangle holds the point.
int GetCellIndexAtPoint(const GridRecord& grid, int x, int y) {
    const int cells = grid.rows * grid.cols;
    for (int i = 0; i < cells; ++i)
        if (GetCellRect(grid, i).Contains(x, y)) return i;
    return -1;
}

bool IsSpanValid(const GridShape& shape, int rowSpan, int colSpan) {
    return rowSpan >= 1 && rowSpan <= shape.rows && colSpan >= 1 && colSpan <= shape.cols;
}

// On a 3-row, 4-column shape, pos 2 with a 2 x 2 span gives {2, 3, 6, 7}; pos 3 with colSpan 2
// fails because 3 + 2 > 4.
std::optional<std::vector<int>> GetSpanCells(const GridShape& shape, int pos, int rowSpan, int colSpan) {
    if (!IsSpanValid(shape, rowSpan, colSpan)) return std::nullopt;
    const int total = shape.Cells();
    if (pos < 0 || pos >= total) return std::nullopt;
    // Past the last column or below the last row: the item would wrap or hang off the grid.
    if (pos % shape.cols + colSpan > shape.cols) return std::nullopt;
    // The first cell of the span's last row must still be inside the grid: pos 9 with rowSpan 2 on
    // 12 cells gives 13 and fails.
    if (pos + (rowSpan - 1) * shape.cols >= total) return std::nullopt;
    std::vector<int> cells;
    cells.reserve(static_cast<size_t>(rowSpan) * static_cast<size_t>(colSpan));
    for (int j = 0; j < rowSpan; ++j)
        for (int i = 0; i < colSpan; ++i) cells.push_back(pos + j * shape.cols + i);
    return cells;
}

// The ball row is centred across all MAX_SCREEN_COUNT balls and vertically in the strip between
// the grid bottom and the page bottom (plus the G2.5 strip offset).
ScreenPoint GetPageBallPosition(const ScreenProfile& profile, int page, std::string_view panelType) {
    const int n = MAX_SCREEN_COUNT;
    const int full = n * SCREEN_BALL_SIZE + (n - 1) * SCREEN_BALL_MARGIN;
    const int offset = IsG25(panelType) ? LCD_V_OFFSET_G25 : 0;
    const ScreenRect g = GetWholeGridRect(profile.itemGrid);
    const int gridBottom = g.y + g.height;
    // G2: grid bottom 58 + 458 = 516, so y = 516 + (560 - 516 - 32) / 2 = 522; G2.5: bottom 79 +
    // 439 = 518, so y = 518 + (520 + 40 - 518 - 32) / 2 = 523.
    const int y = gridBottom + FloorDiv(profile.virtualSize.height + offset - gridBottom - SCREEN_BALL_SIZE, 2);
    // Full row width 5 * 32 + 4 * 30 = 280, so on a 1024-wide page page 0 sits at 260 + 372 = 632
    // and each later page 62 further right.
    const int x = SCREEN_BALL_LEFT + FloorDiv(profile.virtualSize.width - full, 2) +
                  page * (SCREEN_BALL_SIZE + SCREEN_BALL_MARGIN);
    return {x, y};
}

std::optional<std::vector<DecoratorLayer>> CreateDecoratorLayer(const ScreenProfile& profile) {
    // No decorators yields nullopt rather than an empty list, so callers must test before
    // iterating.
    if (profile.decorator.empty()) {
        GLX_DBG("No decorators found.");
        return std::nullopt;
    }
    std::vector<DecoratorLayer> layers;
    layers.reserve(profile.decorator.size());
    for (const Decorator& d : profile.decorator) {
        ScreenPoint pos = d.pos;
        // Only the bottom-align marker is resolved; other y values are used as given.
        if (pos.y == DECORATOR_ALIGN_BOTTOM) pos.y = profile.virtualSize.height - d.image.height;
        // The layer name is the prefix plus the decorator name, e.g. "layer_decorator_top_banner",
        // and every layer starts switched on.
        layers.push_back({std::string(LAYER_DECORATOR_) + d.name, d.image, pos, true});
        GLX_DBG("Decorator layer profile \"%s\" created.", d.name);
    }
    return layers;
}

}  // namespace glx::Common
