// The designer canvas's full repaint against one plain copy of a canvas-sized picture.
//
// The layer set is the one a five-page G2.5 configuration with 60 items and a wallpaper gives,
// built straight from layers: background, wallpaper, over-mask (off), both banners, the grid
// picture (off on G2.5), five balls and the current mark, the focus bars, 60 cell pictures and,
// per item, icon background, icon and a two-line title, pages side by side with page 2 shown.
// Targets: repaint <= 8 ms and <= 4 x the plain copy; a drag step (one item's three layers
// moved, then a repaint) within the same bound. The full repaint is measured with nothing to
// reuse; slides, drags and unchanged repaints start from the kept composite of the layers below
// the lowest change.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

#include "Artwork.h"
#include "DCLayerManager.h"
#include "PanelProfile.h"
#include "PlainImage.h"
#include "ScreenNames.h"

using namespace glx;
using namespace glx::designer;

namespace {

PictureRef Art(std::string_view name) {
    const std::string* png = FindArtwork(name);
    if (!png) throw std::runtime_error("no artwork " + std::string(name));
    auto [img, err] = UtilPng::Decode(*png);
    if (!img) throw std::runtime_error(err.value_or("decode"));
    return RgbaPicture::FromPlain(*img);
}

// A photo-like opaque wallpaper: every pixel different, so nothing compresses it away.
PictureRef Wallpaper(int w, int h) {
    auto pic = std::make_shared<RgbaPicture>(w, h);
    std::mt19937 rng(7);
    for (int y = 0; y < h; ++y) {
        Pixel* row = pic->MutableRow(y);
        for (int x = 0; x < w; ++x) row[x] = MakePixel((x * 255) / w, (y * 255) / h, rng() & 0xFF);
    }
    return pic;
}

// A title as the text drawing leaves it: see-through except for glyph strokes with soft edges.
PictureRef Title(int w, int h, int seed) {
    auto pic = std::make_shared<RgbaPicture>(w, h, MakePixel(0, 0, 0, 0), true);
    std::mt19937 rng(static_cast<unsigned>(seed));
    const int lineH = 17;
    for (int line = 0; line < 2 && (line + 1) * lineH <= h; ++line) {
        const int chars = 8 + static_cast<int>(rng() % 10);
        const int x0 = (w - chars * 9) / 2;
        for (int c = 0; c < chars; ++c)
            for (int y = 3; y < 14; ++y)
                for (int x = 1; x < 7; ++x) {
                    if (rng() % 3 == 0) continue;
                    const unsigned a = (x == 1 || x == 6) ? 96 : 255;
                    pic->Set(x0 + c * 9 + x, line * lineH + y, MakePixel(0, 0, 0, a));
                }
    }
    return pic;
}

struct Scene {
    DCLayerManager lm{Common::LCD_WIDTH_G2, Common::LCD_HEIGHT_G2};
    RgbaPicture plain{Common::LCD_WIDTH_G2, Common::LCD_HEIGHT_G2};
    std::string dragged;
    std::vector<std::string> moving;  // the layers that slide with the pages

    Scene() {
        using namespace Common;
        const ScreenProfile& prof = *FindScreenProfile(ZANDOR_VERSION_G25);
        const GridRecord& g = prof.item_grid;
        const int pageW = prof.virtual_size.width;
        const int current = MAX_SCREEN_COUNT / 2;
        auto add = [&](const std::string& name, PictureRef pic, int x, int y, bool on = true) {
            if (lm.AddLayer(name, std::move(pic)) || lm.SetLayerDstOffset(name, x, y))
                throw std::runtime_error("layer " + name);
            if (!on) lm.TurnOffLayer(name);
        };
        add(LAYER_BACKGROUND, std::make_shared<RgbaPicture>(1024, 600, MakePixel(BACKGROUND_COLOR), false), 0, 0);
        add(LAYER_WALLPAPER, Wallpaper(prof.virtual_size.width, prof.virtual_size.height), 0, LCD_V_OFFSET_G25);
        add(LAYER_OVERMASK, std::make_shared<RgbaPicture>(1024, 600, MakePixel(0, 0, 0, OVERMASK_ALPHA), true), 0, 0,
            false);
        for (const Decorator& d : prof.decorator)
            add(LAYER_DECORATOR_ + d.name, Art(d.image.name), d.pos.x,
                d.pos.y == DECORATOR_ALIGN_BOTTOM ? prof.virtual_size.height - d.image.height : d.pos.y);
        add(LAYER_ITEM_GRID, Art(IMG_GRID_G25.name), g.left, g.top, false);
        const PictureRef ballOff = Art(IMG_BALL_OFF.name);
        for (int i = 0; i < MAX_SCREEN_COUNT; ++i) {
            const ScreenPoint p = GetPageBallPosition(prof, i, PANEL_TYPE_G25);
            add(LAYER_BALL_ + std::to_string(i), ballOff, p.x, p.y, i != current);
        }
        const ScreenPoint mark = GetPageBallPosition(prof, current, PANEL_TYPE_G25);
        add(LAYER_MARK_NOW, Art(IMG_BALL_ON.name), mark.x, mark.y);
        const ScreenRect whole = GetWholeGridRect(g);
        const Pixel focus = MakePixel(FOCUS_FRAME_COLOR);
        const PictureRef barH = std::make_shared<RgbaPicture>(whole.width + 2 * g.frame_h, g.frame_v, focus, false);
        const PictureRef barV = std::make_shared<RgbaPicture>(g.frame_h, whole.height + 2 * g.frame_v, focus, false);
        // The focus frame around cell 5 of the shown page.
        const ScreenRect fc = GetCellRect(g, 5);
        add(LAYER_FOCUS_TOP, barH, fc.x - g.frame_h, fc.y - g.frame_v);
        add(LAYER_FOCUS_BOTTOM, barH, fc.x - g.frame_h, fc.y + fc.height);
        add(LAYER_FOCUS_LEFT, barV, fc.x - g.frame_h, fc.y - g.frame_v);
        add(LAYER_FOCUS_RIGHT, barV, fc.x + fc.width, fc.y - g.frame_v);
        lm.SetLayerVisibleRect(LAYER_FOCUS_TOP, fc.width + 2 * g.frame_h, g.frame_v);
        lm.SetLayerVisibleRect(LAYER_FOCUS_BOTTOM, fc.width + 2 * g.frame_h, g.frame_v);
        lm.SetLayerVisibleRect(LAYER_FOCUS_LEFT, g.frame_h, fc.height + 2 * g.frame_v);
        lm.SetLayerVisibleRect(LAYER_FOCUS_RIGHT, g.frame_h, fc.height + 2 * g.frame_v);
        const size_t firstMoving = lm.LayerCount() - 4;

        // Cells: every cell of every page holds an app (60 items on 5 x 12 cells).
        const PictureRef occupied = Art(IMG_ONE_R_GRID_G25.name);
        const PictureRef iconBg = Art(IMG_ICON_BG_G25.name);
        const std::array<std::string_view, 6> icons{"icon_quick_copy",  "icon_quick_scanner", "icon_quick_fax",
                                                    "icon_web_browser", "icon_scan_to_me",    "unknown"};
        std::vector<PictureRef> iconPics;
        for (std::string_view n : icons) iconPics.push_back(Art(n));
        const int cells = g.rows * g.cols;
        for (int p = 0; p < MAX_SCREEN_COUNT; ++p)
            for (int i = 0; i < cells; ++i) {
                const ScreenRect c = GetCellRect(g, i);
                add(LAYER_GRID_ + std::to_string(p) + "_" + std::to_string(i), occupied, (p - current) * pageW + c.x,
                    c.y);
            }
        int id = 0;
        for (int p = 0; p < MAX_SCREEN_COUNT; ++p)
            for (int i = 0; i < cells; ++i, ++id) {
                const ScreenRect c = GetCellRect(g, i);
                const int off = (p - current) * pageW;
                const PictureRef& icon = iconPics[static_cast<size_t>(id) % iconPics.size()];
                const int iy = c.y + ICON_TOP_MARGIN;
                add(LAYER_ICON_BG_ + std::to_string(id), iconBg, off + c.x, c.y);
                add(LAYER_ICON_ + std::to_string(id), icon, off + c.x + (c.width - icon->Width()) / 2, iy);
                add(LAYER_TEXT_ + std::to_string(id), Title(c.width, c.height - icon->Height() - ICON_TOP_MARGIN, id),
                    off + c.x, iy + icon->Height());
            }
        dragged = std::to_string(current * cells + 5);
        const std::vector<std::string> all = lm.GetLayerNameList();
        moving.assign(all.begin() + static_cast<std::ptrdiff_t>(firstMoving), all.end());

        // The plain copy's source: any canvas-sized picture.
        for (int y = 0; y < plain.Height(); ++y) {
            Pixel* row = plain.MutableRow(y);
            for (int x = 0; x < plain.Width(); ++x) row[x] = MakePixel(x, y, x ^ y);
        }
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_PlainBlit(benchmark::State& state) {
    Scene& s = TheScene();
    RgbaPicture target(s.plain.Width(), s.plain.Height());
    for (auto _ : state) {
        for (int y = 0; y < target.Height(); ++y)
            std::memcpy(target.MutableRow(y), s.plain.Row(y), static_cast<size_t>(target.Width()) * sizeof(Pixel));
        benchmark::DoNotOptimize(target.Row(0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainBlit)->Unit(benchmark::kMicrosecond);

// Every layer composited anew: a layer at the bottom changes before each repaint, so nothing
// painted before can be reused.
void BM_FullRepaint(benchmark::State& state) {
    Scene& s = TheScene();
    state.counters["layers"] = static_cast<double>(s.lm.LayerCount());
    for (auto _ : state) {
        s.lm.TurnOnLayer(LAYER_BACKGROUND);
        const RgbaPicture& out = s.lm.RePaint();
        benchmark::DoNotOptimize(out.Row(0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

// A repaint with nothing changed (the window's own paint requests).
void BM_RepaintUnchanged(benchmark::State& state) {
    Scene& s = TheScene();
    for (auto _ : state) {
        const RgbaPicture& out = s.lm.RePaint();
        benchmark::DoNotOptimize(out.Row(0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RepaintUnchanged)->Unit(benchmark::kMicrosecond);

// One frame of a page slide: every layer but the fixed ones moves by a tenth of a page.
void BM_PageSlideStep(benchmark::State& state) {
    Scene& s = TheScene();
    int dir = -205, step = 0, moved = 0;
    for (auto _ : state) {
        for (const std::string& n : s.moving) s.lm.AdjustLayerDstOffset(n, dir, 0);
        moved += dir;
        if (++step == 5) {
            step = 0;
            dir = -dir;
        }
        const RgbaPicture& out = s.lm.RePaint();
        benchmark::DoNotOptimize(out.Row(0));
        benchmark::ClobberMemory();
    }
    for (const std::string& n : s.moving) s.lm.AdjustLayerDstOffset(n, -moved, 0);
}
BENCHMARK(BM_PageSlideStep)->Unit(benchmark::kMicrosecond);

// The over-mask on top with one item above it, as while an item is dragged.
void BM_DragStep(benchmark::State& state) {
    Scene& s = TheScene();
    s.lm.PushLayerUp(LAYER_OVERMASK, -1);
    s.lm.TurnOnLayer(LAYER_OVERMASK);
    const std::string names[3] = {LAYER_ICON_BG_ + s.dragged, LAYER_ICON_ + s.dragged, LAYER_TEXT_ + s.dragged};
    for (const std::string& n : names) s.lm.PushLayerUp(n, -1);
    int dir = 1, step = 0;
    for (auto _ : state) {
        for (const std::string& n : names) s.lm.AdjustLayerDstOffset(n, dir, dir);
        if (++step == 50) {
            step = 0;
            dir = -dir;
        }
        const RgbaPicture& out = s.lm.RePaint();
        benchmark::DoNotOptimize(out.Row(0));
        benchmark::ClobberMemory();
    }
    s.lm.TurnOffLayer(LAYER_OVERMASK);
    s.lm.PushLayerDown(LAYER_OVERMASK, -1);
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
