/*
 * Draws each page a loaded configuration can reach into an off-screen canvas, writes it as a PNG,
 * and writes render.json describing the profile, the pages written and where every item was drawn.
 * RenderPages builds a ScreenRenderer whose sources pull icons and the wallpaper from the
 * session's work area and send icon warnings to `warn`. A ScreenModel is loaded from the session's
 * "profile" and "layout" values and drives that renderer. Pages are handled in order: switch,
 * repaint, encode, write, then list that page's items. The listing grows across the loop and is
 * written last, so any failure returns one message before render.json exists.
 */
#include "PageRender.h"

#include <algorithm>
#include <filesystem>

#include "ConfigSession.h"
#include "ConsoleServices.h"
#include "ScreenModel.h"
#include "ScreenRenderer.h"
#include "UtilFileSystem.h"
#include "UtilJson.h"

namespace glx::cli {

namespace fs = std::filesystem;
using json = nlohmann::json;
using designer::CanvasLayer;
using designer::ScreenRenderer;

namespace {

// The listing's name inside the output folder, beside the page PNGs.
constexpr const char* RENDER_LISTING = "render.json";

// Every rectangle in the listing is an [x, y, width, height] array: a rectangle at 10,20 of 100 by
// 50 becomes [10, 20, 100, 50].
json RectJson(const ScreenRect& r) {
    return json::array({r.x, r.y, r.width, r.height});
}

// A layer's rectangle on its own page: the canvas shows that page while it is listed.
std::optional<ScreenRect> ShownRect(const designer::DCLayerManager& canvas, const std::string& name) {
    // A missing or switched-off layer gives no rectangle, so the caller leaves that key out of the
    // item's entry. The position is the layer's destination, and the size is only its visible
    // part.
    const CanvasLayer* l = canvas.FindLayer(name);
    if (!l || !l->on) return std::nullopt;
    return ScreenRect{l->dest.x, l->dest.y, l->visible.width, l->visible.height};
}

}  // namespace

// Page numbers are 1-based here, as in --page and in render.json: page 3 gives "page3.png".
std::string PageFileName(int page) {
    return "page" + std::to_string(page) + ".png";
}

StepErrors RenderPages(CliSession& session, designer::TextPainter& painter, const std::string& outDir,
                       std::optional<int> page, std::FILE* warn) {
    ConfigSession& core = session.Config();
    const json profile = session.Value("profile");
    const json layout = session.Value("layout");
    // A missing layout is accepted and loads as an empty array, but without a profile object
    // nothing can be laid out.
    if (!profile.is_object()) return {"The file holds no screen profile to draw its pages with."};

    designer::RendererSources sources;
    // The lambdas hold `core` and `session` by reference, and the renderer that keeps them lives
    // only inside this call.
    sources.loadIcon = [&core](const std::string& name) { return core.WorkArea().LoadIconImage(name); };
    sources.loadWallpaper = [&core](const std::string& name) { return core.WorkArea().LoadWpImage(name); };
    sources.wallpaperConfig = [&session] { return session.Value("wallpaper"); };
    // An icon that fails is only reported; the renderer goes on, and the run still succeeds.
    sources.reportError = [&session, warn](const ErrorInfo& err) {
        std::fprintf(warn, "warning: an icon could not be drawn (%s); the unknown icon stands in.\n",
                     session.Console().Text(err).c_str());
    };
    ScreenRenderer renderer(painter, std::move(sources));
    // Nobody watches the slide: no pause between its frames.
    renderer.SetFrameWait(nullptr);
    ScreenModel model(renderer);
    model.Boot();
    // Panel type and grid array come from the loaded file's facts, not from the profile value.
    model.SetPanelType(core.Facts().panelType);
    model.SetGridArray(core.Facts().gridArray);
    ScreenLoadResult loaded = model.Load(profile, layout.is_null() ? json::array() : layout);
    // The load's error is turned into text by the session's console, as the icon warnings are.
    if (loaded.error) return {"The pages could not be drawn: " + session.Console().Text(loaded.error)};

    // Only the first MAX_SCREEN_COUNT pages are drawn. With a limit of 5 and a model of 7 pages,
    // `reachable` is 5 and the listing gets "pages_not_drawn": 2.
    const int reachable = std::min<int>(static_cast<int>(model.Pages().size()), Common::MAX_SCREEN_COUNT);
    // A page beyond `reachable` is refused even when the model holds it, so the message gives the
    // count of pages that can be drawn.
    if (page && (*page < 1 || *page > reachable))
        return {"There is no page " + std::to_string(*page) + " (the configuration has " + std::to_string(reachable) +
                " pages)."};

    std::error_code ec;
    const fs::path dir = UtilFileSystem::ToPath(outDir);
    // create_directories also succeeds when the folder already exists; `ec` is set only when it
    // cannot be made.
    fs::create_directories(dir, ec);
    if (ec) return {"Cannot create the folder \"" + outDir + "\"."};

    // The load above succeeded, and the listing's header is taken from the model's look for that
    // load.
    const ScreenLook& look = *model.Look();
    json listing = {{"profile", look.profile.version},
                    {"panel_type", look.panelType},
                    {"grid_array", look.gridArray},
                    {"size", json::array({look.profile.screenSize.width, look.profile.screenSize.height})},
                    {"pages", json::array()},
                    {"items", json::array()}};
    if (model.Pages().size() > static_cast<size_t>(reachable))
        listing["pages_not_drawn"] = model.Pages().size() - static_cast<size_t>(reachable);

    for (int p = 0; p < reachable; ++p) {
        // With --page the loop still counts through every reachable index but draws only the
        // matching one.
        if (page && *page != p + 1) continue;
        // The focus is turned off before each switch, so no focus frame appears in the picture.
        model.FocusOff();
        model.SwitchToPage(p, 0, false);
        renderer.Repaint();
        // The canvas buffer is converted to a plain image and encoded. An error stops the run,
        // leaving only the pages written so far.
        auto [png, err] = UtilPng::Encode(renderer.Canvas().Buffer().ToPlain());
        if (err) return {"Cannot encode page " + std::to_string(p + 1) + ": " + *err};
        const fs::path file = dir / PageFileName(p + 1);
        // A non-empty result from WriteFile counts as a failure.
        if (UtilFileSystem::WriteFile(UtilFileSystem::FromPath(file), png, true))
            return {"Cannot write \"" + UtilFileSystem::FromPath(file) + "\"."};
        listing["pages"].push_back({{"page", p + 1}, {"file", PageFileName(p + 1)}});

        for (const CellEntry& e : model.Pages()[static_cast<size_t>(p)].cells) {
            // An item spanning several cells is listed once, from the cell it owns; cells whose
            // owner cannot be found are skipped.
            if (e.isSlave) continue;
            const ScreenItem* item = model.FindItem(e.owner);
            if (!item) continue;
            // The width and height come from the item's span on the profile's item grid, not from
            // the item's own rectangle; only the position comes from `item->rect`.
            const ScreenSize span = Common::GetSpanSize(look.profile.itemGrid, item->span.rows, item->span.cols);
            json entry = {
                {"page", p + 1},          {"cell", item->position},
                {"id", item->id},         {"type", item->type},
                {"title", item->Title()}, {"rect", RectJson({item->rect.x, item->rect.y, span.width, span.height})}};
            // The icon, icon background and title layers are found by the renderer's own naming
            // for this item's id, and each is listed only while that layer is on.
            const std::pair<const char*, std::string> layers[] = {
                {"icon_rect", ScreenRenderer::IconLayerName(item->id)},
                {"icon_bg_rect", ScreenRenderer::IconBgLayerName(item->id)},
                {"title_rect", ScreenRenderer::TextLayerName(item->id)}};
            for (const auto& [key, name] : layers)
                if (auto r = ShownRect(renderer.Canvas(), name)) entry[key] = RectJson(*r);
            listing["items"].push_back(std::move(entry));
        }
    }
    // The listing is written only after every page file succeeded, with a trailing newline.
    auto [text, jerr] = UtilJson::SaveToJsonString(listing);
    if (jerr) return {*jerr};
    const fs::path file = dir / RENDER_LISTING;
    if (UtilFileSystem::WriteFile(UtilFileSystem::FromPath(file), text + "\n", true))
        return {"Cannot write \"" + UtilFileSystem::FromPath(file) + "\"."};
    return {};
}

}  // namespace glx::cli
