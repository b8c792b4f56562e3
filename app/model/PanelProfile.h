// Panel versions, screen profiles and the grid geometry every designer part draws and places by.
//
// The designer paints the device's home screen at its real pixel size, so every placement rule
// starts from one of five screen profiles: page size, grid record, chrome decorators. Which
// profile applies follows from the preference file's generation plus the two values decided
// while raw data loads (panel type and grid array); consumers keep those two values themselves.
// Everything here is constant data and pure functions; pictures are named, not drawn: the
// canvas code turns a ChromeImage name into pixels.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace glx {

struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

struct ScreenSize {
    int width = 0;
    int height = 0;
    bool operator==(const ScreenSize&) const = default;
};

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
    // Half-open on both axes, so neighbouring cells never share a pixel.
    bool Contains(int px, int py) const { return x <= px && px < x + width && y <= py && py < y + height; }
};

struct Rgb {
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
    bool operator==(const Rgb&) const = default;
};

// A built-in picture of the program: its resource name and its fixed size.
struct ChromeImage {
    std::string_view name;
    int width = 0;
    int height = 0;
    ScreenSize Size() const { return {width, height}; }
    bool operator==(const ChromeImage&) const = default;
};

// The item grid of one profile; all values in pixels or counts.
struct GridRecord {
    int left = 0;
    int top = 0;
    int width = 0;   // one cell
    int height = 0;  // one cell
    int rows = 0;
    int cols = 0;
    int marginH = 0;  // gap between two columns
    int marginV = 0;  // gap between two rows
    int frameH = 0;   // left and right focus-bar thickness
    int frameV = 0;   // top and bottom focus-bar thickness
    bool operator==(const GridRecord&) const = default;
};

// A banner or strip painted above the wallpaper. y == DECORATOR_ALIGN_BOTTOM puts the picture's
// bottom edge on the page's bottom edge.
struct Decorator {
    std::string name;
    ChromeImage image;
    ScreenPoint pos;
    bool operator==(const Decorator&) const = default;
};

struct ScreenProfile {
    std::string version;     // one of the ZANDOR_VERSION_* values
    ScreenSize screenSize;   // designer canvas
    ScreenSize virtualSize;  // one home-screen page
    int maxCount = 0;        // pages
    GridRecord itemGrid;
    std::vector<Decorator> decorator;
    bool operator==(const ScreenProfile&) const = default;
};

// Rows and columns of a grid array ("4*3" or "3*2").
struct GridShape {
    int rows = 0;
    int cols = 0;
    int Cells() const { return rows * cols; }
    bool operator==(const GridShape&) const = default;
};

// The canvas layer that shows one decorator (the layer manager paints it; see the layered canvas).
struct DecoratorLayer {
    std::string layerName;  // "layer_decorator_" + decorator name
    ChromeImage image;
    ScreenPoint pos;
    bool on = true;
    bool operator==(const DecoratorLayer&) const = default;
};

namespace Common {

// Panel versions: the geometry generation of a configuration.
inline constexpr const char* ZANDOR_VERSION_G1 = "G1";
inline constexpr const char* ZANDOR_VERSION_G2 = "G2";
inline constexpr const char* ZANDOR_VERSION_G2_7INCH = "G2_7inch";
inline constexpr const char* ZANDOR_VERSION_G25 = "G2.5";
inline constexpr const char* ZANDOR_VERSION_G25_7INCH = "G25_7inch";

// Panel types are the G2 and G2.5 version names; nothing else is ever decided.
inline constexpr const char* PANEL_TYPE_G2 = ZANDOR_VERSION_G2;
inline constexpr const char* PANEL_TYPE_G25 = ZANDOR_VERSION_G25;
inline constexpr const char* PANEL_TYPE_DEFAULT = PANEL_TYPE_G2;
// Panel type -> the display-kind text the device reports (and the save file stores).
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 2> PANEL_STR_MAP{{
    {"G2", "HXPanelG2"},
    {"G2.5", "HXPanelG2.5"},
}};

inline constexpr const char* GRID_ARRAY_COL4_ROW3 = "4*3";
inline constexpr const char* GRID_ARRAY_COL3_ROW2 = "3*2";
inline constexpr const char* GRID_ARRAY_DEFAULT = GRID_ARRAY_COL4_ROW3;

// Profile map keys.
inline constexpr const char* SK_SIZE = "screen_size";
inline constexpr const char* SK_V_SIZE = "screen_vitual_size";  // the device-era spelling is the key
inline constexpr const char* SK_MAX_COUNT = "max_count";
inline constexpr const char* SK_ITEM_GRID = "item_grid";
inline constexpr const char* SK_DECORATOR = "decorator";
inline constexpr const char* SK_VERSION = "version";
// Grid record keys.
inline constexpr const char* GK_LEFT = "left";
inline constexpr const char* GK_TOP = "top";
inline constexpr const char* GK_WIDTH = "width";
inline constexpr const char* GK_HEIGHT = "height";
inline constexpr const char* GK_ROWS = "rows";
inline constexpr const char* GK_COLS = "cols";
inline constexpr const char* GK_MARGIN_H = "margin_h";
inline constexpr const char* GK_MARGIN_V = "margin_v";
inline constexpr const char* GK_FRAME_H = "frame_h";
inline constexpr const char* GK_FRAME_V = "frame_v";

inline constexpr int MAX_SCREEN_COUNT = 5;
inline constexpr int DECORATOR_ALIGN_BOTTOM = -1;

// Screen and grid constants.
inline constexpr int LCD_WIDTH_INIT = 1024;
inline constexpr int LCD_HEIGHT_INIT = 600;
inline constexpr int LCD_WIDTH_G1 = 1024;
inline constexpr int LCD_HEIGHT_G1 = 600;
inline constexpr int LCD_GRID_LEFT_G1 = 94;
inline constexpr int LCD_GRID_TOP_G1 = 76;
inline constexpr int LCD_GRID_WIDTH_G1 = 206;
inline constexpr int LCD_GRID_HEIGHT_G1 = 150;
inline constexpr int LCD_WIDTH_G2 = LCD_WIDTH_G1;
inline constexpr int LCD_HEIGHT_G2 = LCD_HEIGHT_G1;
inline constexpr int LCD_V_HEIGHT_G2 = 560;
inline constexpr int LCD_GRID_LEFT_G2 = 89;
inline constexpr int LCD_GRID_TOP_G2 = 58;
inline constexpr int LCD_GRID_WIDTH_G2 = 206;
inline constexpr int LCD_GRID_HEIGHT_G2 = 150;
inline constexpr int LCD_GRID_ROWS = 3;
inline constexpr int LCD_GRID_COLS = 4;
inline constexpr int LCD_GRID_MARGIN_H = 4;
inline constexpr int LCD_GRID_MARGIN_V = 4;
inline constexpr int LCD_GRID_FRAME_H = 4;
inline constexpr int LCD_GRID_FRAME_V = 4;
inline constexpr int LCD_GRID_WIDTH_G2_7INCH = 276;
inline constexpr int LCD_GRID_HEIGHT_G2_7INCH = 227;
inline constexpr int LCD_GRID_ROWS_7INCH = 2;
inline constexpr int LCD_GRID_COLS_7INCH = 3;
inline constexpr int LCD_V_WIDTH_G25 = 1024;
inline constexpr int LCD_V_HEIGHT_G25 = 520;
// Height of the G2.5 status strip above the page; only page balls and the wallpaper scope use it.
inline constexpr int LCD_V_OFFSET_G25 = 40;
inline constexpr int LCD_GRID_LEFT_G25 = 70;
inline constexpr int LCD_GRID_TOP_G25 = 79;
inline constexpr int LCD_GRID_WIDTH_G25 = 206;
inline constexpr int LCD_GRID_HEIGHT_G25 = 131;
inline constexpr int LCD_GRID_MARGIN_H_G25 = 20;
inline constexpr int LCD_GRID_MARGIN_V_G25 = 23;
inline constexpr int LCD_GRID_LEFT_G25_7INCH = 75;
inline constexpr int LCD_GRID_TOP_G25_7INCH = 115;
inline constexpr int LCD_GRID_WIDTH_G25_7INCH = 274;
inline constexpr int LCD_GRID_HEIGHT_G25_7INCH = 174;
inline constexpr int LCD_GRID_MARGIN_H_G25_7INCH = 26;
inline constexpr int LCD_GRID_MARGIN_V_G25_7INCH = 30;

// The grid records of the five versions ("item_grid" is the key; these are the values).
inline constexpr GridRecord SK_ITEM_GRID_G1{LCD_GRID_LEFT_G1, LCD_GRID_TOP_G1, LCD_GRID_WIDTH_G1, LCD_GRID_HEIGHT_G1,
                                            LCD_GRID_ROWS,    LCD_GRID_COLS,   LCD_GRID_MARGIN_H, LCD_GRID_MARGIN_V,
                                            LCD_GRID_FRAME_H, LCD_GRID_FRAME_V};
inline constexpr GridRecord SK_ITEM_GRID_G2{LCD_GRID_LEFT_G2, LCD_GRID_TOP_G2, LCD_GRID_WIDTH_G2, LCD_GRID_HEIGHT_G2,
                                            LCD_GRID_ROWS,    LCD_GRID_COLS,   LCD_GRID_MARGIN_H, LCD_GRID_MARGIN_V,
                                            LCD_GRID_FRAME_H, LCD_GRID_FRAME_V};
inline constexpr GridRecord SK_ITEM_GRID_7INCH{
    LCD_GRID_LEFT_G2,    LCD_GRID_TOP_G2,   LCD_GRID_WIDTH_G2_7INCH, LCD_GRID_HEIGHT_G2_7INCH, LCD_GRID_ROWS_7INCH,
    LCD_GRID_COLS_7INCH, LCD_GRID_MARGIN_H, LCD_GRID_MARGIN_V,       LCD_GRID_FRAME_H,         LCD_GRID_FRAME_V};
inline constexpr GridRecord SK_ITEM_GRID_G25{
    LCD_GRID_LEFT_G25, LCD_GRID_TOP_G25,      LCD_GRID_WIDTH_G25,    LCD_GRID_HEIGHT_G25, LCD_GRID_ROWS,
    LCD_GRID_COLS,     LCD_GRID_MARGIN_H_G25, LCD_GRID_MARGIN_V_G25, LCD_GRID_FRAME_H,    LCD_GRID_FRAME_V};
inline constexpr GridRecord SK_ITEM_GRID_G25_7INCH{
    LCD_GRID_LEFT_G25_7INCH, LCD_GRID_TOP_G25_7INCH, LCD_GRID_WIDTH_G25_7INCH,    LCD_GRID_HEIGHT_G25_7INCH,
    LCD_GRID_ROWS_7INCH,     LCD_GRID_COLS_7INCH,    LCD_GRID_MARGIN_H_G25_7INCH, LCD_GRID_MARGIN_V_G25_7INCH,
    LCD_GRID_FRAME_H,        LCD_GRID_FRAME_V};

// Built-in chrome pictures (artwork is embedded elsewhere; only names and sizes are fixed).
inline constexpr ChromeImage IMG_G1_BANNER_TOP{"G1BannerTop", 1024, 40};
inline constexpr ChromeImage IMG_G1_MESSAGER{"G1Messager", 570, 40};
inline constexpr ChromeImage IMG_G2_BANNER_TOP{"G2BannerTop", 1024, 40};
inline constexpr ChromeImage IMG_G2_BANNER_BOTTOM{"G2BannerBottom", 1024, 40};
inline constexpr ChromeImage IMG_GRID{"ResGrid", 836, 458};
inline constexpr ChromeImage IMG_GRID_7INCH{"ResGrid7Inch", 836, 458};
inline constexpr ChromeImage IMG_GRID_G25{"ResGridG25", 884, 439};
inline constexpr ChromeImage IMG_GRID_7INCH_G25{"ResGrid7InchG25", 874, 378};
inline constexpr ChromeImage IMG_ONE_GRID_G25{"ResOneGridG25", 206, 131};
inline constexpr ChromeImage IMG_ONE_GRID_7INCH_G25{"ResOneGrid7inchG25", 274, 174};
inline constexpr ChromeImage IMG_ONE_R_GRID_G25{"ResOneRGridG25", 206, 131};
inline constexpr ChromeImage IMG_ONE_R_GRID_7INCH_G25{"ResOneRGrid7inchG25", 274, 174};
inline constexpr ChromeImage IMG_ICON_BG_G25{"ResIconBgG25", 206, 131};
inline constexpr ChromeImage IMG_ICON_BG_7INCH_G25{"ResIconBg7InchG25", 274, 174};
inline constexpr ChromeImage IMG_BALL_OFF{"btn_radio_off", 34, 34};
inline constexpr ChromeImage IMG_BALL_ON{"btn_radio_on", 34, 34};
inline constexpr std::array<ChromeImage, 16> CHROME_IMAGES{
    IMG_G1_BANNER_TOP, IMG_G1_MESSAGER,        IMG_G2_BANNER_TOP,  IMG_G2_BANNER_BOTTOM,
    IMG_GRID,          IMG_GRID_7INCH,         IMG_GRID_G25,       IMG_GRID_7INCH_G25,
    IMG_ONE_GRID_G25,  IMG_ONE_GRID_7INCH_G25, IMG_ONE_R_GRID_G25, IMG_ONE_R_GRID_7INCH_G25,
    IMG_ICON_BG_G25,   IMG_ICON_BG_7INCH_G25,  IMG_BALL_OFF,       IMG_BALL_ON};

inline constexpr const char* DECORATOR_TOP_BANNER = "top_banner";
inline constexpr const char* DECORATOR_BOTTOM_BANNER = "bottom_banner";
inline constexpr const char* DECORATOR_MESSAGER = "messager";
inline constexpr const char* LAYER_DECORATOR_ = "layer_decorator_";

// Item drawing constants.
inline constexpr int ITEM_FONT_SIZE = 14;
inline constexpr const char* ITEM_FONT_FACE_NAME = "Impact";
inline constexpr const char* ITEM_FONT_FACE_NAME_G25 = "Tahoma";
inline constexpr Rgb ITEM_TEXT_COLOR{255, 255, 255};
inline constexpr Rgb ITEM_TEXT_COLOR_G25{0, 0, 0};
inline constexpr int APP_ICON_STD_SIZE = 74;
inline constexpr double APP_ICON_7INCH_ENLARGE_RATIO = 1.5;
inline constexpr int APP_ICON_PREVIEW_SIZE = 128;
inline constexpr int ICON_TOP_MARGIN = 10;
inline constexpr int ICON_TOP_MARGIN_7INCH = 24;
inline constexpr int ICON_BOTTON_MARGIN_7INCH = 30;
inline constexpr int WIDGET_ICON_MARGIN_G25 = 10;
inline constexpr double WIDGET_SIZE_RATIO = 0.8;  // widget placeholder on G1/G2
inline constexpr int WIDGET_LINE_MARGIN = 10;
inline constexpr int WIDGET_BMP_ALPHA = 150;
inline constexpr Rgb BACKGROUND_COLOR{204, 204, 204};
inline constexpr Rgb FOCUS_FRAME_COLOR{46, 142, 223};
inline constexpr int OVERMASK_ALPHA = 158;
inline constexpr int SCREEN_BALL_LEFT = 260;
inline constexpr int SCREEN_BALL_SIZE = 32;
inline constexpr int SCREEN_BALL_MARGIN = 30;

// --- Panel type, grid array, profile choice -------------------------------------------------

// The panel type of a display-kind text; nullopt for a text the program does not know (the
// caller then keeps "G2").
std::optional<std::string> PanelTypeFromDisplayKind(std::string_view displayKind);
// The display-kind text of a panel type; a type other than "G2.5" counts as "G2".
std::string DisplayKindOfPanelType(std::string_view panelType);
// Any grid array other than "3*2" is read as "4*3".
std::string NormalizeGridArray(std::string_view gridArray);
GridShape GridShapeOfArray(std::string_view gridArray);

// The profile version for a preference file of generation `csvVersion` ("G1"/"G2") under the
// last decided grid array and panel type.
std::string SelectProfileVersion(std::string_view csvVersion, std::string_view gridArray, std::string_view panelType);
// Null for an unknown version.
const ScreenProfile* FindScreenProfile(std::string_view version);
const std::array<ScreenProfile, 5>& AllScreenProfiles();

// The profile map of the configuration set, and back. FromJson gives nullopt for anything that
// is not a complete profile (missing keys, wrong types, unknown decorator picture).
nlohmann::json ScreenProfileToJson(const ScreenProfile& profile);
std::optional<ScreenProfile> ScreenProfileFromJson(const nlohmann::json& value);

// --- Chrome picture choice --------------------------------------------------------------------

// Null for an unknown resource name.
const ChromeImage* FindChromeImage(std::string_view name);
// The whole-grid background of a profile version (G1 and G2 share the 4 x 3 picture).
ChromeImage GridBackgroundOfVersion(std::string_view version);
// The whole-grid background as the canvas chooses it from the decided values.
ChromeImage SelectGridBackground(std::string_view gridArray, std::string_view panelType);
// G2.5 per-cell pictures: empty (or widget/folder) cell, cell under an app-like item, icon background.
ChromeImage SelectEmptyCellImage(std::string_view gridArray);
ChromeImage SelectOccupiedCellImage(std::string_view gridArray);
ChromeImage SelectIconBackground(std::string_view gridArray);

// --- Geometry -----------------------------------------------------------------------------------

// (row, column) of a cell index; floor division, so -1 gives (-1, cols - 1).
std::pair<int, int> GetRowColByIndex(const GridRecord& grid, int index);
int GetIndexByRowCol(const GridRecord& grid, int row, int col);
ScreenRect GetCellRect(const GridRecord& grid, int index);
ScreenRect GetWholeGridRect(const GridRecord& grid);
ScreenSize GetSpanSize(const GridRecord& grid, int rowSpan, int colSpan);
// The cell whose rectangle holds the point, -1 when none does (gaps belong to no cell).
int GetCellIndexAtPoint(const GridRecord& grid, int x, int y);

// A span is usable on a grid when 1 <= rows <= grid rows and 1 <= cols <= grid cols.
bool IsSpanValid(const GridShape& shape, int rowSpan, int colSpan);
// The cells an item with top-left cell `pos` covers, row-major with `pos` first; nullopt when
// the span is invalid or any cell falls off the grid (below the last row or past the last column).
std::optional<std::vector<int>> GetSpanCells(const GridShape& shape, int pos, int rowSpan, int colSpan);

// Top-left of the ball of page `page` (0-based). The G2.5 status strip shifts the row down.
ScreenPoint GetPageBallPosition(const ScreenProfile& profile, int page, std::string_view panelType);

// The decorator layers of a profile in list order; nullopt (logged) when it has none.
std::optional<std::vector<DecoratorLayer>> CreateDecoratorLayer(const ScreenProfile& profile);

}  // namespace Common
}  // namespace glx
