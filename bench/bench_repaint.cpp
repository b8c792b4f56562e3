// The designer canvas's full repaint against one plain copy of a canvas-sized picture.
//
// The layer set is the one the screen model and its renderer build for a five-page G2.5
// configuration with 60 items and a wallpaper: background, wallpaper, over-mask (off), both
// banners, the grid picture (off on G2.5), five balls and the current mark, the focus bars, 60
// cell pictures and, per item, icon background, icon and a two-line title, pages side by side
// with page 2 shown. Titles come from a fixed-pitch painter with soft glyph edges, so no display
// is needed. Targets: repaint <= 8 ms and <= 4 x the plain copy; a drag step (one item's three
// layers moved, then a repaint) within the same bound; load and first paint <= 1 s. The full
// repaint is measured with nothing to reuse; slides, drags and unchanged repaints start from the
// kept composite of the layers below the lowest change.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "Artwork.h"
#include "DCLayerManager.h"
#include "PanelProfile.h"
#include "PlainImage.h"
#include "ScreenModel.h"
#include "ScreenNames.h"
#include "ScreenRenderer.h"
#include "UtilGraphic.h"

using namespace glx;
using namespace glx::designer;
using json = nlohmann::json;

namespace {

ImageRef ArtImage(std::string_view name) {
    const std::string* png = FindArtwork(name);
    if (!png) throw std::runtime_error("no artwork " + std::string(name));
    auto [img, err] = UtilPng::Decode(*png);
    if (!img) throw std::runtime_error(err.value_or("decode"));
    return img;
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

// Fixed pitch, 8 x 17 per character: a glyph is a block with a soft column at each side, so the
// titles are see-through with smoothed strokes, as the toolkit's text leaves them.
class BenchTextPainter : public TextPainter {
public:
    ScreenSize GetTextSize(const std::string& text, const TextFont&) override {
        return {static_cast<int>(UtilGraphic::SplitCharacters(text).size()) * 8, 17};
    }
    void DrawText(RgbaPicture& target, const std::vector<TextRun>& runs, const TextFont&, Rgb colour) override {
        for (const TextRun& run : runs) {
            int x = run.x;
            for (const std::string& ch : UtilGraphic::SplitCharacters(run.text)) {
                if (ch != " ") {
                    target.FillRect({x + 2, run.y + 3, 4, 11}, MakePixel(colour));
                    const Pixel soft = MakePixel(colour.r / 2 + 64, colour.g / 2 + 64, colour.b / 2 + 64);
                    target.FillRect({x + 1, run.y + 3, 1, 11}, soft);
                    target.FillRect({x + 6, run.y + 3, 1, 11}, soft);
                }
                x += 8;
            }
        }
    }
};

const std::array<std::string_view, 6> ICON_NAMES{"icon_quick_copy",  "icon_quick_scanner", "icon_quick_fax",
                                                 "icon_web_browser", "icon_scan_to_me",    "unknown"};

// Five pages of twelve apps each, every one with an icon of the store and a two-line title.
json BenchLayout() {
    json pages = json::array();
    int id = 1;
    for (int p = 0; p < Common::MAX_SCREEN_COUNT; ++p) {
        json items = json::array();
        for (int i = 0; i < Common::LCD_GRID_ROWS * Common::LCD_GRID_COLS; ++i, ++id) {
            items.push_back({{"type", "app"},
                             {"screen_id", id},
                             {"text", "Application number " + std::to_string(id)},
                             {"icon", std::string(ICON_NAMES[static_cast<size_t>(id) % ICON_NAMES.size()])},
                             {"intent", "#Intent;component=com.example.app" + std::to_string(id) + "/.Main;end"},
                             {"position", json::array({i / Common::LCD_GRID_COLS, i % Common::LCD_GRID_COLS})},
                             {"span", json::array({1, 1})}});
        }
        pages.push_back({{"item_list", items}});
    }
    return pages;
}

// The pictures the work area would hand out.
struct BenchStore {
    std::map<std::string, ImageRef> icons;
    ImageRef wallpaper;
    BenchStore() {
        for (std::string_view n : ICON_NAMES) icons[std::string(n)] = ArtImage(n);
        const ScreenSize page = Common::FindScreenProfile(Common::ZANDOR_VERSION_G25)->virtualSize;
        wallpaper = std::make_shared<PlainImage>(Wallpaper(page.width, page.height)->ToPlain());
    }
    RendererSources Sources() const {
        RendererSources s;
        s.loadIcon = [this](const std::string& name) -> ImageResult { return {icons.at(name), std::nullopt}; };
        s.loadWallpaper = [this](const std::string&) -> ImageResult { return {wallpaper, std::nullopt}; };
        s.wallpaperConfig = [] {
            return json{{"filename", "wallpaper.png"},
                        {"layout", "stretch"},
                        {"scope", json::array({0, Common::LCD_V_OFFSET_G25, 1024, 520})}};
        };
        return s;
    }
};

// A model and renderer with the benchmark configuration loaded, page 2 shown.
struct Designer {
    BenchTextPainter painter;
    ScreenRenderer renderer;
    ScreenModel model{renderer};
    explicit Designer(const BenchStore& store) : renderer(painter, store.Sources()) {
        renderer.SetFrameWait(nullptr);
        model.Boot();
        model.SetPanelType(Common::PANEL_TYPE_G25);
        model.SetGridArray(Common::GRID_ARRAY_COL4_ROW3);
        const json profile = Common::ScreenProfileToJson(*Common::FindScreenProfile(Common::ZANDOR_VERSION_G25));
        if (ScreenLoadResult r = model.Load(profile, BenchLayout()); r.error)
            throw std::runtime_error("load: " + r.error->id);
    }
};

struct Scene {
    BenchStore store;
    Designer designer{store};
    DCLayerManager& lm = designer.renderer.Canvas();
    RgbaPicture plain{Common::LCD_WIDTH_G2, Common::LCD_HEIGHT_G2};
    std::int64_t dragged = 0;
    std::vector<std::string> moving;  // the layers that slide with the pages

    Scene() {
        using namespace Common;
        const GridRecord& g = FindScreenProfile(ZANDOR_VERSION_G25)->itemGrid;
        // The focus frame around cell 5 of the shown page.
        const ScreenRect fc = GetCellRect(g, 5);
        designer.model.FocusItemAt(fc.x + fc.width / 2, fc.y + fc.height / 2);
        const ScreenItem* item = designer.model.ItemAtPoint(fc.x + fc.width / 2, fc.y + fc.height / 2);
        if (!item) throw std::runtime_error("no item in cell 5");
        dragged = item->id;
        for (const std::string& n : lm.GetLayerNameList())
            if (!designer.renderer.FixedLayers().contains(n)) moving.push_back(n);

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
    const std::string names[3] = {ScreenRenderer::IconBgLayerName(s.dragged), ScreenRenderer::IconLayerName(s.dragged),
                                  ScreenRenderer::TextLayerName(s.dragged)};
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

// A load from the configuration's records to the first repaint: pictures decoded by the
// store, every layer built, the middle page shown.
void BM_LoadAndFirstPaint(benchmark::State& state) {
    const BenchStore& store = TheScene().store;
    for (auto _ : state) {
        Designer d(store);
        benchmark::DoNotOptimize(d.renderer.Canvas().Buffer().Row(0));
    }
}
BENCHMARK(BM_LoadAndFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
