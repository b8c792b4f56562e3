/*
 * Turns a screen look and its items into named layers of one layer manager and moves those layers
 * when pages change or items slide. CreateBasicLayers builds the background, wallpaper and
 * overmask; CreateConfigLayers stores the look, resets the current page and records which layers
 * stay fixed; item layers are then built per item id through PutItemLayers. Most methods return
 * early while no look is stored, so CreateConfigLayers has to run before cell or item layers are
 * made. Page switches shift every layer outside m_fixed across the strip. Each Repaint composites
 * the canvas, counts the repaint and hands the result to the sink.
 */
#include "ScreenRenderer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

#include "Artwork.h"
#include "ScreenNames.h"
#include "UtilDebug.h"
#include "UtilGraphic.h"
#include "WallpaperPlacement.h"

namespace glx::designer {

using namespace glx::Common;
using json = nlohmann::json;

namespace {

// Lets HideFocus turn off all four focus bars in one loop.
constexpr const char* LAYER_FOCUS_BARS[] = {LAYER_FOCUS_TOP, LAYER_FOCUS_BOTTOM, LAYER_FOCUS_LEFT, LAYER_FOCUS_RIGHT};

// Page 2 gives "layer_item_ball_2"; the same name is used to create the ball, to mark it fixed and
// to toggle it in SwitchPage.
std::string BallName(int page) {
    return std::string(LAYER_BALL_) + std::to_string(page);
}

// Accepts only an array of exactly four integers, taken in ScreenRect's member order; three
// numbers or a float give nullopt, so SetWallpaper falls back to the whole page.
std::optional<ScreenRect> RectOfJson(const json& v) {
    if (!v.is_array() || v.size() != 4) return std::nullopt;
    for (const json& n : v)
        if (!n.is_number_integer()) return std::nullopt;
    return ScreenRect{v[0].get<int>(), v[1].get<int>(), v[2].get<int>(), v[3].get<int>()};
}

// Returns the fallback when config is not an object, the key is missing or its value is not a
// string; {"layout": 5} gives "center" for the layout key.
std::string TextField(const json& config, const char* key, const char* fallback) {
    if (config.is_object()) {
        auto it = config.find(key);
        if (it != config.end() && it->is_string()) return it->get<std::string>();
    }
    return fallback;
}

// A see-through 1 x 1 picture: the title of an item whose icon leaves no room for one.
PictureRef EmptyTitle() {
    // Function-local static, built on first use, so every titleless item shares one picture.
    static const PictureRef empty = std::make_shared<RgbaPicture>(1, 1, MakePixel(0, 0, 0, 0), true);
    return empty;
}

}  // namespace

// The canvas starts at the initial LCD size until CreateBasicLayers resizes it; the default frame
// wait sleeps ANIMATION_STEP (6) ms per slide frame and can be replaced through SetFrameWait.
ScreenRenderer::ScreenRenderer(TextPainter& painter, RendererSources sources)
    : m_painter(painter), m_src(std::move(sources)), m_canvas(LCD_WIDTH_INIT, LCD_HEIGHT_INIT) {
    m_frameWait = [] { std::this_thread::sleep_for(std::chrono::milliseconds(ANIMATION_STEP)); };
}

// Page 1, cell 5 gives "layer_grid_1_5"; the underscore keeps page 1 cell 12 apart from page 11
// cell 2.
std::string ScreenRenderer::CellLayerName(int page, int cell) {
    return std::string(LAYER_GRID_) + std::to_string(page) + "_" + std::to_string(cell);
}
// Item layers are keyed only by item id, so id 42 owns "layer_item_icon_42" and two items with the
// same id would share layers.
std::string ScreenRenderer::IconLayerName(std::int64_t id) {
    return std::string(LAYER_ICON_) + std::to_string(id);
}
std::string ScreenRenderer::IconBgLayerName(std::int64_t id) {
    return std::string(LAYER_ICON_BG_) + std::to_string(id);
}
std::string ScreenRenderer::TextLayerName(std::int64_t id) {
    return std::string(LAYER_TEXT_) + std::to_string(id);
}

// Each name is decoded once and cached in m_art. A missing or undecodable picture is logged and
// replaced by a blank picture of the chrome size, or an APP_ICON_STD_SIZE square; the blank is
// cached too, so the error is logged once per name.
PictureRef ScreenRenderer::Art(std::string_view name) {
    auto it = m_art.find(std::string(name));
    if (it != m_art.end()) return it->second;
    PictureRef pic;
    if (const std::string* png = FindArtwork(name)) pic = UtilGraphic::PictureFromPng(*png).first;
    if (!pic) {
        // The build draws every named picture; a missing one still keeps its place and size.
        GLX_ERR("No built-in picture \"%s\".", std::string(name));
        const ChromeImage* chrome = FindChromeImage(name);
        pic = std::make_shared<RgbaPicture>(chrome ? chrome->width : APP_ICON_STD_SIZE,
                                            chrome ? chrome->height : APP_ICON_STD_SIZE);
    }
    m_art.emplace(std::string(name), pic);
    return pic;
}

bool ScreenRenderer::Is3x2() const {
    // False before any look is stored.
    return m_look && m_look->gridArray == GRID_ARRAY_COL3_ROW2;
}

int ScreenRenderer::IconTopMargin() const {
    // The 7-inch top margin applies only to 3 x 2 grids that are not G2.5.
    return (!IsG25() && Is3x2()) ? ICON_TOP_MARGIN_7INCH : ICON_TOP_MARGIN;
}

// ---- Basic and configuration layers ------------------------------------------------------------

void ScreenRenderer::CreateBasicLayers(ScreenSize canvasSize) {
    // The three basic layers are deleted first so that a second call re-adds them from nothing at
    // the new size.
    if (m_canvas.GetCanvasSize() != canvasSize) m_canvas.ResizeCanvas(canvasSize.width, canvasSize.height);
    for (const char* name : {LAYER_BACKGROUND, LAYER_WALLPAPER, LAYER_OVERMASK}) m_canvas.DeleteLayer(name);
    const int w = canvasSize.width, h = canvasSize.height;
    // The background is an opaque fill; the wallpaper stays blank and off until SetWallpaper, and
    // the overmask is black at OVERMASK_ALPHA and off until loading or lifting turns it on.
    m_canvas.AddLayer(LAYER_BACKGROUND, std::make_shared<RgbaPicture>(w, h, MakePixel(BACKGROUND_COLOR), false));
    m_canvas.AddLayer(LAYER_WALLPAPER, std::make_shared<RgbaPicture>(w, h));
    m_canvas.TurnOffLayer(LAYER_WALLPAPER);
    m_canvas.AddLayer(LAYER_OVERMASK, std::make_shared<RgbaPicture>(w, h, MakePixel(0, 0, 0, OVERMASK_ALPHA), true));
    m_canvas.TurnOffLayer(LAYER_OVERMASK);
    Repaint();
}

void ScreenRenderer::ShowLoadingLook() {
    // Raising the background and then the overmask to the top (-1) covers whatever is built while
    // loading; FinishLoad lowers the background again and hides the mask.
    m_canvas.PushLayerUp(LAYER_BACKGROUND, -1);
    m_canvas.PushLayerUp(LAYER_OVERMASK, -1);
    m_canvas.TurnOnLayer(LAYER_OVERMASK);
    Repaint();
}

void ScreenRenderer::ClearToBasicLayers() {
    // Only canvas layers change here; m_look, m_fixed and m_current are left as they are until
    // CreateConfigLayers resets them.
    m_canvas.ClearAllLayer(std::vector<std::string>{LAYER_BACKGROUND, LAYER_WALLPAPER, LAYER_OVERMASK});
}

void ScreenRenderer::ResizeDesigner(ScreenSize canvasSize) {
    // Only the canvas size changes; no layer is rebuilt or moved.
    m_canvas.ResizeCanvas(canvasSize.width, canvasSize.height);
}

void ScreenRenderer::CreateConfigLayers(const ScreenLook& look) {
    // Storing the look and resetting to page 0 must come first, since the balls, mark and cell
    // offsets below all assume page 0 is current.
    m_look = look;
    m_current = 0;
    m_fixed.clear();
    for (const char* name : FIXED_LAYER_LIST) m_fixed.insert(name);

    const ScreenProfile& prof = look.profile;
    if (auto decorators = CreateDecoratorLayer(prof)) {
        for (const DecoratorLayer& d : *decorators) {
            m_canvas.CreateLayerByProfile({d.layerName, Art(d.image.name), {}, d.on, d.pos.x, d.pos.y});
            m_fixed.insert(d.layerName);
        }
    }
    const ChromeImage grid = SelectGridBackground(look.gridArray, look.panelType);
    m_canvas.CreateLayerByProfile({LAYER_ITEM_GRID, Art(grid.name), {}, true, prof.itemGrid.left, prof.itemGrid.top});

    // Balls exist for every MAX_SCREEN_COUNT slot but are shown only for 0 < i < pages; ball 0
    // stays off because the current mark covers it. With maxCount 3, balls 1 and 2 are on and the
    // rest are off.
    const int pages = std::min(prof.maxCount, MAX_SCREEN_COUNT);
    for (int i = 0; i < MAX_SCREEN_COUNT; ++i) {
        const ScreenPoint at = GetPageBallPosition(prof, i, look.panelType);
        m_canvas.CreateLayerByProfile({BallName(i), Art(IMG_BALL_OFF.name), {}, 0 < i && i < pages, at.x, at.y});
        m_fixed.insert(BallName(i));
    }
    const ScreenPoint mark = GetPageBallPosition(prof, 0, look.panelType);
    m_canvas.CreateLayerByProfile({LAYER_MARK_NOW, Art(IMG_BALL_ON.name), {}, true, mark.x, mark.y});
    m_fixed.insert(LAYER_MARK_NOW);

    // Each focus bar picture is made once at its largest size, the whole grid plus a frame on each
    // side, and ShowFocus crops it with a visible rect; top and bottom share one picture, left and
    // right the other.
    const ScreenRect whole = GetWholeGridRect(prof.itemGrid);
    const int fh = prof.itemGrid.frameH, fv = prof.itemGrid.frameV;
    const PictureRef across = UtilGraphic::CreateSingleColorBmp(whole.width + 2 * fh, fv, FOCUS_FRAME_COLOR);
    const PictureRef down = UtilGraphic::CreateSingleColorBmp(fh, whole.height + 2 * fv, FOCUS_FRAME_COLOR);
    m_canvas.CreateLayerByProfile({LAYER_FOCUS_TOP, across, {}, false, 0, 0});
    m_canvas.CreateLayerByProfile({LAYER_FOCUS_BOTTOM, across, {}, false, 0, 0});
    m_canvas.CreateLayerByProfile({LAYER_FOCUS_LEFT, down, {}, false, 0, 0});
    m_canvas.CreateLayerByProfile({LAYER_FOCUS_RIGHT, down, {}, false, 0, 0});
}

// Replaces the single grid picture with one empty-cell layer per cell. Cells are placed on the
// strip relative to the current page: page 2 while page 0 is current, with an 800 px page, lands
// at x + 1600, off the canvas to the right. These layers are not fixed, so they slide with their
// page.
void ScreenRenderer::CreateCellLayers(int page) {
    if (!m_look) return;
    m_canvas.TurnOffLayer(LAYER_ITEM_GRID);
    const PictureRef empty = Art(SelectEmptyCellImage(m_look->gridArray).name);
    const int offset = (page - m_current) * PageWidth();
    const GridRecord& grid = Grid();
    for (int i = 0; i < grid.rows * grid.cols; ++i) {
        const ScreenRect cell = GetCellRect(grid, i);
        m_canvas.CreateLayerByProfile({CellLayerName(page, i), empty, {}, true, offset + cell.x, cell.y});
    }
}

void ScreenRenderer::SetCellImage(int page, int cell, bool occupied) {
    if (!m_look) return;
    // Called from PutItemLayers on G2.5 so that a cell holding an app-like item shows the occupied
    // picture.
    const ChromeImage img =
        occupied ? SelectOccupiedCellImage(m_look->gridArray) : SelectEmptyCellImage(m_look->gridArray);
    m_canvas.UpdateLayer(CellLayerName(page, cell), Art(img.name), true);
}

// Returns nullopt both on success and when no wallpaper is configured. A loader error is passed on
// as it is, other failures become INTERNAL_ERROR, and any exception thrown while reading the
// config or building the picture is caught and turned into INTERNAL_ERROR.
ErrorInfo ScreenRenderer::SetWallpaper(bool repaint) {
    try {
        const json config = m_src.wallpaperConfig ? m_src.wallpaperConfig() : json();
        if (!config.is_object()) {
            GLX_DBG("No wallpaper configured.");
            return std::nullopt;
        }
        const std::string file = TextField(config, "filename", "wallpaper.png");
        ImageResult loaded = m_src.loadWallpaper ? m_src.loadWallpaper(file) : ImageResult{};
        if (loaded.second || !loaded.first) {
            GLX_ERR("Failed in loading wallpaper image.");
            return loaded.second ? loaded.second : WordRef(INTERNAL_ERROR);
        }
        const ScreenProfile& prof = m_look->profile;
        // On G2.5 the default scope starts LCD_V_OFFSET_G25 down from the top of the page.
        const int top = IsG25() ? LCD_V_OFFSET_G25 : 0;
        const ScreenRect scope = RectOfJson(config.value("scope", json()))
                                     .value_or(ScreenRect{0, top, prof.virtualSize.width, prof.virtualSize.height});
        const std::string layout = CapitalizeLayoutName(TextField(config, "layout", "center"));
        // MakePreviewInfo, at scale 1, yields the fitted bitmap plus where it goes on the canvas
        // and which part of it shows.
        auto [info, err] = MakePreviewInfo(loaded.first, layout, scope, 1);
        if (err || !info || !info->bitmap) return err ? err : WordRef(INTERNAL_ERROR);
        PictureRef pic = RgbaPicture::FromPlain(*info->bitmap);
        if (!pic) return WordRef(INTERNAL_ERROR);
        m_canvas.UpdateLayer(LAYER_WALLPAPER, pic, true);
        m_canvas.SetLayerDstOffset(LAYER_WALLPAPER, info->destination.x, info->destination.y);
        // A rejected source offset is only logged; the wallpaper is still shown.
        if (ErrorText e = m_canvas.SetLayerSrcOffset(LAYER_WALLPAPER, info->source.x, info->source.y))
            GLX_WRN("%s", *e);
        // Clips the wallpaper to the scope size, so any part of the image beyond the scope is not
        // drawn.
        m_canvas.SetLayerVisibleRect(LAYER_WALLPAPER, scope.width, scope.height);
        m_canvas.TurnOnLayer(LAYER_WALLPAPER);
        if (repaint) Repaint();
        return std::nullopt;
    } catch (const std::exception& ex) {
        GLX_ERR("Failed in setting the wallpaper: %s", ex.what());
        return WordRef(INTERNAL_ERROR);
    }
}

// ---- Item pictures -------------------------------------------------------------------------------

PictureRef ScreenRenderer::BuildIcon(const ScreenItem& item) {
    // Choice order: the item's own icon from the store, then the folder artwork for a folder
    // without an icon, then the unknown artwork. A load failure or a size that cannot be scaled is
    // reported through reportError, yet the item is still drawn with the fallback.
    PictureRef pic;
    if (item.icon && !item.icon->empty()) {
        ImageResult loaded = m_src.loadIcon ? m_src.loadIcon(*item.icon) : ImageResult{};
        if (loaded.second || !loaded.first) {
            GLX_ERR("Failed in loading icon \"%s\" of item %d.", *item.icon, item.id);
            if (m_src.reportError) m_src.reportError(loaded.second ? loaded.second : WordRef(INTERNAL_ERROR));
        } else {
            pic = RgbaPicture::FromPlain(*loaded.first);
            if (ErrorInfo bad = pic ? UtilGraphic::IsScalingFeasible(*pic, APP_ICON_STD_SIZE, APP_ICON_STD_SIZE)
                                    : ErrorInfo(WordRef(INTERNAL_ERROR))) {
                if (m_src.reportError) m_src.reportError(bad);
                pic.reset();
            }
        }
    } else if (item.type == ITEM_TYPE_FOLDER) {
        pic = Art(FOLDER_ARTWORK_NAME);
    }
    if (!pic) pic = Art(UNKNOWN_ARTWORK_NAME);

    // The size is read before the downscale, so the 3 x 2 enlargement below is worked out from the
    // loaded size, not from the clamped one.
    const int loadedW = pic->Width(), loadedH = pic->Height();
    if (loadedW > APP_ICON_STD_SIZE || loadedH > APP_ICON_STD_SIZE)
        pic = UtilGraphic::ScaleImage(pic, APP_ICON_STD_SIZE, APP_ICON_STD_SIZE, true, true);
    if (Is3x2()) {
        pic = UtilGraphic::ScaleImage(pic, static_cast<int>(loadedW * APP_ICON_7INCH_ENLARGE_RATIO),
                                      static_cast<int>(loadedH * APP_ICON_7INCH_ENLARGE_RATIO), true, true);
    }
    return pic;
}

// The span size is cols * width + (cols - 1) * marginH: two 100 px columns with a 10 px margin
// give 210 px. G2.5 trims a margin from each side, other panels scale by WIDGET_SIZE_RATIO, and
// the result is kept at least 1 x 1.
PictureRef ScreenRenderer::BuildPlaceholder(const ScreenItem& item) {
    const GridRecord& g = Grid();
    int w = item.span.cols * g.width + (item.span.cols - 1) * g.marginH;
    int h = item.span.rows * g.height + (item.span.rows - 1) * g.marginV;
    if (IsG25()) {
        w -= 2 * WIDGET_ICON_MARGIN_G25;
        h -= 2 * WIDGET_ICON_MARGIN_G25;
    } else {
        w = static_cast<int>(w * WIDGET_SIZE_RATIO);
        h = static_cast<int>(h * WIDGET_SIZE_RATIO);
    }
    RgbaPicture pic(std::max(w, 1), std::max(h, 1));
    const TextFont font{IsG25() ? ITEM_FONT_FACE_NAME_G25 : ITEM_FONT_FACE_NAME, ITEM_FONT_SIZE, false};
    const std::vector<std::string> lines{item.IsLargeApp() ? APP_NAME_HEADER : WIDGET_NAME_HEADER, item.Title()};
    // The first line's height is used for both lines; the block is centred vertically and each
    // line is centred horizontally on its own width.
    const int lineH = m_painter.GetTextSize(lines.front(), font).height;
    const int block =
        static_cast<int>(lines.size()) * lineH + (static_cast<int>(lines.size()) - 1) * WIDGET_LINE_MARGIN;
    int y = (pic.Height() - block) / 2;
    std::vector<TextRun> runs;
    for (const std::string& line : lines) {
        const int lw = m_painter.GetTextSize(line, font).width;
        runs.push_back({line, (pic.Width() - lw) / 2, y});
        y += lineH + WIDGET_LINE_MARGIN;
    }
    m_painter.DrawText(pic, runs, font, {255, 255, 255});
    // White text is drawn first, then the whole picture is set to WIDGET_BMP_ALPHA.
    return UtilGraphic::SetBmpAlpha(pic, WIDGET_BMP_ALPHA).first;
}

PictureRef ScreenRenderer::BuildTitle(const ScreenItem& item, int iconHeight) {
    const ScreenSize span = GetSpanSize(Grid(), item.span.rows, item.span.cols);
    int w = span.width;
    // The title gets the span height left below the icon and its margins; on G2.5 3 x 2 grids the
    // width is fixed at LCD_GRID_WIDTH_G25.
    int h = (!IsG25() && Is3x2()) ? span.height - iconHeight - ICON_TOP_MARGIN_7INCH - ICON_BOTTON_MARGIN_7INCH
                                  : span.height - iconHeight - ICON_TOP_MARGIN;
    if (IsG25() && Is3x2()) w = LCD_GRID_WIDTH_G25;
    // A large icon on a 3 x 2 grid leaves no room for a title; the item is drawn without one.
    if (w <= 0 || h <= 0) return EmptyTitle();

    const bool g25 = IsG25();
    const TextFont font{g25 ? ITEM_FONT_FACE_NAME_G25 : ITEM_FONT_FACE_NAME, ITEM_FONT_SIZE, false};
    // Folder titles keep ITEM_TEXT_COLOR even on G2.5.
    const Rgb colour = g25 && item.type != ITEM_TYPE_FOLDER ? ITEM_TEXT_COLOR_G25 : ITEM_TEXT_COLOR;
    const int gapCap = g25 ? 0 : -1;
    const std::string text = item.Title();
    // The text is tried as multi-line first with its boolean option on, then with it off, and
    // finally replaced by a single "..." if neither fits.
    auto [pic, err] = UtilGraphic::CreateMLineAlphaText(m_painter, text, font, w, h, colour, 255, 0, true, gapCap);
    if (err)
        std::tie(pic, err) =
            UtilGraphic::CreateMLineAlphaText(m_painter, text, font, w, h, colour, 255, 0, false, gapCap);
    if (err) {
        GLX_WRN("Title of item %d does not fit its %d x %d area: %s", item.id, w, h, *err);
        std::tie(pic, err) = UtilGraphic::CreateAlphaText(m_painter, "...", font, colour);
    }
    return pic ? pic : EmptyTitle();
}

// Widgets get only a placeholder, with no title and no icon background; G2.5 items other than
// folders also get an icon background. The title area depends on the built icon's height, so the
// icon has to be built first.
ScreenRenderer::ItemPictures ScreenRenderer::BuildItemPictures(const ScreenItem& item) {
    ItemPictures out;
    if (item.type == ITEM_TYPE_WIDGET) {
        out.icon = BuildPlaceholder(item);
        return out;
    }
    if (IsG25() && item.type != ITEM_TYPE_FOLDER) out.iconBg = Art(SelectIconBackground(m_look->gridArray).name);
    out.icon = BuildIcon(item);
    out.title = BuildTitle(item, out.icon->Height());
    return out;
}

// The icon is centred in the span and sits IconTopMargin below the item top: a 120 px span with a
// 72 px icon gives x = pageOffset + rect.x + 24.
ScreenPoint ScreenRenderer::IconTarget(const ScreenItem& item, int pageOffset, int iconWidth) const {
    const ScreenSize span = GetSpanSize(Grid(), item.span.rows, item.span.cols);
    return {pageOffset + item.rect.x + (span.width - iconWidth) / 2, item.rect.y + IconTopMargin()};
}

// Does nothing without an icon layer. The background goes to the cell origin, and the title sits
// just below the icon, centred in the span for multi-column items or in one cell width otherwise.
void ScreenRenderer::PlaceItem(const ScreenItem& item, int pageOffset) {
    const CanvasLayer* icon = m_canvas.FindLayer(IconLayerName(item.id));
    if (!icon) return;
    const ScreenPoint at = IconTarget(item, pageOffset, icon->bitmap->Width());
    m_canvas.SetLayerDstOffset(IconLayerName(item.id), at.x, at.y);
    m_canvas.SetLayerDstOffset(IconBgLayerName(item.id), pageOffset + item.rect.x, item.rect.y);
    if (const CanvasLayer* title = m_canvas.FindLayer(TextLayerName(item.id))) {
        const ScreenSize span = GetSpanSize(Grid(), item.span.rows, item.span.cols);
        const int w = item.span.cols > 1 ? span.width : Grid().width;
        m_canvas.SetLayerDstOffset(TextLayerName(item.id), pageOffset + item.rect.x + (w - title->bitmap->Width()) / 2,
                                   at.y + icon->bitmap->Height());
    }
}

// Shared by create (redraw false) and redraw (true). The G2.5 page comes from the offset: current
// page 1, pageOffset 1600 and page width 800 give page 3.
ErrorInfo ScreenRenderer::PutItemLayers(const ScreenItem& item, int pageOffset, bool redraw) {
    if (!m_look) return WordRef(INTERNAL_ERROR);
    try {
        if (IsG25()) {
            const int page = m_current + (PageWidth() > 0 ? pageOffset / PageWidth() : 0);
            SetCellImage(page, item.position, item.IsAppLike());
        }
        ItemPictures pics = BuildItemPictures(item);
        const std::pair<std::string, PictureRef> parts[] = {{IconBgLayerName(item.id), pics.iconBg},
                                                            {IconLayerName(item.id), pics.icon},
                                                            {TextLayerName(item.id), pics.title}};
        // A part with no picture deletes any layer left from before, so an item redrawn as a
        // widget loses its old title and background layers.
        for (const auto& [name, pic] : parts) {
            const bool exists = m_canvas.FindLayer(name) != nullptr;
            if (!pic) {
                if (exists) m_canvas.DeleteLayer(name);
                continue;
            }
            ErrorText err = (redraw && exists) ? m_canvas.UpdateLayer(name, pic, true) : m_canvas.AddLayer(name, pic);
            if (err) {
                GLX_ERR("Failed in building the layers of item %d: %s", item.id, *err);
                return WordRef(INTERNAL_ERROR);
            }
        }
        // Positions are set only after all three layers exist, since PlaceItem reads the built
        // icon and title sizes.
        PlaceItem(item, pageOffset);
        return std::nullopt;
    } catch (const std::exception& ex) {
        GLX_ERR("Failed in building the layers of item %d: %s", item.id, ex.what());
        return WordRef(INTERNAL_ERROR);
    }
}

ErrorInfo ScreenRenderer::CreateItemLayers(const ScreenItem& item, int pageOffset, bool repaint) {
    ErrorInfo err = PutItemLayers(item, pageOffset, false);
    // Repaints only on success and only when asked.
    if (!err && repaint) Repaint();
    return err;
}

ErrorInfo ScreenRenderer::RedrawItemLayers(const ScreenItem& item, int pageOffset) {
    ErrorInfo err = PutItemLayers(item, pageOffset, true);
    // Unlike CreateItemLayers, always repaints on success.
    if (!err) Repaint();
    return err;
}

void ScreenRenderer::DeleteItemLayers(const ScreenItem& item) {
    m_canvas.DeleteLayer(IconBgLayerName(item.id));
    m_canvas.DeleteLayer(IconLayerName(item.id));
    m_canvas.DeleteLayer(TextLayerName(item.id));
}

// ---- Motion -------------------------------------------------------------------------------------

std::vector<int> ScreenRenderer::SlideSteps(int delta, bool animate) {
    const int steps = animate ? ANIMATION_DURATION / ANIMATION_STEP : 1;
    const int unit = static_cast<int>(std::floor(static_cast<double>(delta) / steps));
    const int rest = delta - unit * steps;
    std::vector<int> list(static_cast<size_t>(steps), unit);
    if (rest > 0) list.push_back(rest);
    return list;
}

void ScreenRenderer::MoveAllPages(int delta, bool animate) {
    std::vector<std::string> moving;
    // Names are collected once before moving, so every frame shifts the same layers: cells, items,
    // focus bars and anything else not in m_fixed.
    for (std::string& name : m_canvas.GetLayerNameList())
        if (!m_fixed.contains(name)) moving.push_back(std::move(name));
    for (int step : SlideSteps(delta, animate)) {
        for (const std::string& name : moving) m_canvas.AdjustLayerDstOffset(name, step, 0);
        Repaint();
        if (m_frameWait) m_frameWait();
    }
}

// `slid` is how far the pages were already dragged: going from 0 to 1 with an 800 px page after
// 300 px gives sign -1 and a move of -500. The new page's ball is hidden under the mark and the
// old page's ball is shown again.
void ScreenRenderer::SwitchPage(int from, int to, int slid, bool animate) {
    if (!m_look) return;
    if (from != to) HideFocus();
    m_canvas.TurnOffLayer(BallName(to));
    m_canvas.TurnOnLayer(BallName(from));
    m_canvas.SetLayerDstX(LAYER_MARK_NOW, GetPageBallPosition(m_look->profile, to, m_look->panelType).x);
    m_current = to;
    const int sign = from > to ? 1 : -1;
    MoveAllPages(sign * (PageWidth() * std::abs(from - to) - slid), animate);
}

void ScreenRenderer::ShiftItemLayers(const ScreenItem& item, int dx, int dy) {
    m_canvas.AdjustLayerDstOffset(IconBgLayerName(item.id), dx, dy);
    m_canvas.AdjustLayerDstOffset(IconLayerName(item.id), dx, dy);
    m_canvas.AdjustLayerDstOffset(TextLayerName(item.id), dx, dy);
}

// True when no existing layer of the item overlaps the canvas; a missing layer counts as off
// canvas.
bool ScreenRenderer::ItemOffCanvas(const ScreenItem& item) const {
    const ScreenSize size = m_canvas.GetCanvasSize();
    for (const std::string& name : {IconBgLayerName(item.id), IconLayerName(item.id), TextLayerName(item.id)}) {
        const CanvasLayer* l = m_canvas.FindLayer(name);
        if (!l) continue;
        if (l->dest.x < size.width && l->dest.x + l->visible.width > 0 && l->dest.y < size.height &&
            l->dest.y + l->visible.height > 0)
            return false;
    }
    return true;
}

// The item's layers are raised so they draw above the others while moving; without animation they
// jump straight to the target.
void ScreenRenderer::AnimateItem(const ScreenItem& item, int pageOffset, bool animate) {
    if (!m_look) return;
    const std::string iconName = IconLayerName(item.id);
    for (const std::string& name : {IconBgLayerName(item.id), iconName, TextLayerName(item.id)})
        m_canvas.PushLayerUp(name, -1);
    const CanvasLayer* icon = m_canvas.FindLayer(iconName);
    if (!icon) return;
    const ScreenPoint target = IconTarget(item, pageOffset, icon->bitmap->Width());
    const ScreenPoint start = icon->dest;
    if (!animate) {
        ShiftItemLayers(item, target.x - start.x, target.y - start.y);
        return;
    }
    // Bresenham walk, one pixel per step along the longer axis, stopping one step short.
    const int dx = std::abs(target.x - start.x), dy = std::abs(target.y - start.y);
    const int sx = start.x < target.x ? 1 : -1, sy = start.y < target.y ? 1 : -1;
    const int steps = std::max(dx, dy);
    int err = dx - dy;
    for (int i = 0; i < steps; ++i) {
        int mx = 0, my = 0;
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            mx = sx;
        }
        if (e2 < dx) {
            err += dx;
            my = sy;
        }
        // The last step is skipped; the snap below puts the icon exactly on the target instead.
        if (i == steps - 1) break;
        ShiftItemLayers(item, mx, my);
        // Repaints every SWAP_ANIMATION_FRAMES-th step, and never while the item is entirely off
        // the canvas.
        if (i % SWAP_ANIMATION_FRAMES == 0 && !ItemOffCanvas(item)) Repaint();
    }
    // Looked up again after the shifts. The icon snaps to the target, the title moves by the same
    // remainder and the background is set back to the cell origin.
    icon = m_canvas.FindLayer(iconName);
    if (icon->dest != target) {
        const int rx = target.x - icon->dest.x, ry = target.y - icon->dest.y;
        m_canvas.SetLayerDstOffset(iconName, target.x, target.y);
        m_canvas.AdjustLayerDstOffset(TextLayerName(item.id), rx, ry);
        m_canvas.SetLayerDstOffset(IconBgLayerName(item.id), pageOffset + item.rect.x, item.rect.y);
    }
}

// The bars frame r from outside: r {100, 50, 80, 60} with fh 2 and fv 3 puts the top bar at (98,
// 47), 84 x 3, and the right bar at (180, 47), 2 x 66.
void ScreenRenderer::ShowFocus(const ScreenRect& r) {
    if (!m_look) return;
    const int fh = Grid().frameH, fv = Grid().frameV;
    struct Bar {
        const char* name;
        ScreenRect at;
    };
    const Bar bars[] = {{LAYER_FOCUS_TOP, {r.x - fh, r.y - fv, r.width + 2 * fh, fv}},
                        {LAYER_FOCUS_BOTTOM, {r.x - fh, r.y + r.height, r.width + 2 * fh, fv}},
                        {LAYER_FOCUS_LEFT, {r.x - fh, r.y - fv, fh, r.height + 2 * fv}},
                        {LAYER_FOCUS_RIGHT, {r.x + r.width, r.y - fv, fh, r.height + 2 * fv}}};
    for (const Bar& b : bars) {
        m_canvas.SetLayerDstOffset(b.name, b.at.x, b.at.y);
        m_canvas.SetLayerVisibleRect(b.name, b.at.width, b.at.height);
        m_canvas.TurnOnLayer(b.name);
    }
}

void ScreenRenderer::HideFocus() {
    for (const char* name : LAYER_FOCUS_BARS) m_canvas.TurnOffLayer(name);
}

void ScreenRenderer::FinishLoad() {
    // Undoes ShowLoadingLook: the background goes back to the bottom and the mask is hidden.
    m_canvas.PushLayerDown(LAYER_BACKGROUND, -1);
    m_canvas.TurnOffLayer(LAYER_OVERMASK);
    Repaint();
}

void ScreenRenderer::Repaint() {
    // Each composite is counted and handed to the sink when one is set.
    const RgbaPicture& shown = m_canvas.RePaint();
    ++m_repaints;
    if (m_sink) m_sink(shown);
}

// ---- Dragging -----------------------------------------------------------------------------------

std::string ScreenRenderer::ItemIconLayer(const ScreenItem& item) const {
    return IconLayerName(item.id);
}

std::vector<std::string> ScreenRenderer::FixedLayerNames() const {
    // In canvas order, so that the answer is the same from one call to the next.
    std::vector<std::string> names;
    for (std::string& name : m_canvas.GetLayerNameList())
        if (m_fixed.contains(name)) names.push_back(std::move(name));
    return names;
}

std::optional<ScreenRect> ScreenRenderer::LayerRect(const std::string& layer) const {
    // Any error from the canvas, such as an unknown layer name, becomes nullopt.
    auto [rect, err] = m_canvas.GetLayerRect(layer);
    if (err) return std::nullopt;
    return rect;
}

std::vector<std::string> ScreenRenderer::LiftItem(const ScreenItem& item) {
    // The mask is raised and shown first so that the item layers raised after it stack above it,
    // bottom to top: background, icon, title. The returned group holds only the background and
    // title layers that exist, not the icon.
    m_canvas.PushLayerUp(LAYER_OVERMASK, -1);
    m_canvas.TurnOnLayer(LAYER_OVERMASK);
    std::vector<std::string> group;
    const std::string bg = IconBgLayerName(item.id), title = TextLayerName(item.id);
    if (m_canvas.FindLayer(bg)) {
        m_canvas.PushLayerUp(bg, -1);
        group.push_back(bg);
    }
    m_canvas.PushLayerUp(IconLayerName(item.id), -1);
    if (m_canvas.FindLayer(title)) {
        m_canvas.PushLayerUp(title, -1);
        group.push_back(title);
    }
    return group;
}

void ScreenRenderer::EndLift() {
    // Only hides the mask; the lifted layers keep their raised order.
    m_canvas.TurnOffLayer(LAYER_OVERMASK);
}

void ScreenRenderer::SlideBack(int delta) {
    // Animates the pages back the other way: SlideBack(120) after a 120 px drag moves every layer
    // outside m_fixed by -120.
    MoveAllPages(-delta, true);
}

}  // namespace glx::designer
