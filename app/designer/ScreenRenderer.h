// The screen model's pictures: turns loaded pages into canvas layers and moves them.
//
// Everything the dealer sees of a configuration is built here from the panel geometry: chrome
// and grid, page balls and the current-page mark, G2.5 cell pictures, wallpaper, and for each
// item its icon (or widget placeholder), icon background and title. Pages lie side by side on
// one strip; only the current page falls inside the canvas, and a page switch slides every
// layer that is not fixed chrome.
//
// Plain class without the toolkit: the designer window shows `Canvas()`'s repaint, while the
// command line and the tests read its pixels. Text goes through a TextPainter; icons and the
// wallpaper come from the work area through `RendererSources`.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "DCLayerManager.h"
#include "ErrorInfo.h"
#include "WorkAreaNames.h"  // ImageResult
#include "ScreenModel.h"
#include "ScreenView.h"
#include "TextPainter.h"

namespace glx::designer {

// Page slide: ANIMATION_DURATION div ANIMATION_STEP frames, ANIMATION_STEP ms apart.
inline constexpr int ANIMATION_DURATION = 60;
inline constexpr int ANIMATION_STEP = 6;
// An item sliding into place repaints on every this-many pixel steps.
inline constexpr int SWAP_ANIMATION_FRAMES = 16;

// Where the renderer's pictures and reports come from.
struct RendererSources {
    // The work area's icon and wallpaper stores, by store name.
    std::function<ImageResult(const std::string&)> loadIcon;
    std::function<ImageResult(const std::string&)> loadWallpaper;
    // The configuration's "wallpaper" value ({"layout", "scope", "filename"}); null: none.
    std::function<nlohmann::json()> wallpaperConfig;
    // An item whose icon cannot be drawn is reported here (the designer's error parent).
    std::function<void(const ErrorInfo&)> reportError;
};

class ScreenRenderer final : public ScreenView {
public:
    ScreenRenderer(TextPainter& painter, RendererSources sources);

    DCLayerManager& Canvas() { return m_canvas; }
    const DCLayerManager& Canvas() const { return m_canvas; }
    // Called after every repaint with the composite (the window copies it to the screen).
    void SetRepaintSink(std::function<void(const RgbaPicture&)> sink) { m_sink = std::move(sink); }
    // Waits between two frames of a page slide; sleeps ANIMATION_STEP ms unless replaced.
    void SetFrameWait(std::function<void()> wait) { m_frameWait = std::move(wait); }
    int RepaintCount() const { return m_repaints; }
    int CurrentPage() const { return m_current; }

    // The horizontal steps a slide of `delta` pixels takes.
    static std::vector<int> SlideSteps(int delta, bool animate);
    // The layers that stay put while pages slide; empty before the first configuration.
    const std::unordered_set<std::string>& FixedLayers() const { return m_fixed; }

    static std::string CellLayerName(int page, int cell);
    static std::string IconLayerName(std::int64_t id);
    static std::string IconBgLayerName(std::int64_t id);
    static std::string TextLayerName(std::int64_t id);

    // ScreenView
    void CreateBasicLayers(ScreenSize canvasSize) override;
    void ShowLoadingLook() override;
    void ClearToBasicLayers() override;
    void ResizeDesigner(ScreenSize canvasSize) override;
    void CreateConfigLayers(const ScreenLook& look) override;
    void CreateCellLayers(int page) override;
    void SetCellImage(int page, int cell, bool occupied) override;
    ErrorInfo SetWallpaper(bool repaint) override;
    ErrorInfo CreateItemLayers(const ScreenItem& item, int pageOffset, bool repaint) override;
    ErrorInfo RedrawItemLayers(const ScreenItem& item, int pageOffset) override;
    void DeleteItemLayers(const ScreenItem& item) override;
    void AnimateItem(const ScreenItem& item, int pageOffset, bool animate) override;
    void SwitchPage(int from, int to, int slid, bool animate) override;
    void ShowFocus(const ScreenRect& rect) override;
    void HideFocus() override;
    void FinishLoad() override;
    void Repaint() override;
    std::string ItemIconLayer(const ScreenItem& item) const override;
    std::vector<std::string> FixedLayerNames() const override;
    std::optional<ScreenRect> LayerRect(const std::string& layer) const override;
    std::vector<std::string> LiftItem(const ScreenItem& item) override;
    void EndLift() override;
    void SlideBack(int delta) override;

private:
    // The pictures of one item, before they go onto the canvas.
    struct ItemPictures {
        PictureRef iconBg;  // G2.5 app-like items only
        PictureRef icon;    // icon or widget placeholder
        PictureRef title;   // none for widgets
    };

    bool IsG25() const { return m_look && m_look->IsG25(); }
    bool Is3x2() const;
    const GridRecord& Grid() const { return m_look->profile.itemGrid; }
    int PageWidth() const { return m_look ? m_look->profile.virtualSize.width : 0; }
    int IconTopMargin() const;

    ItemPictures BuildItemPictures(const ScreenItem& item);
    PictureRef BuildIcon(const ScreenItem& item);
    PictureRef BuildPlaceholder(const ScreenItem& item);
    PictureRef BuildTitle(const ScreenItem& item, int iconHeight);
    // Icon position of an item on the page at `pageOffset`.
    ScreenPoint IconTarget(const ScreenItem& item, int pageOffset, int iconWidth) const;
    void PlaceItem(const ScreenItem& item, int pageOffset);
    ErrorInfo PutItemLayers(const ScreenItem& item, int pageOffset, bool redraw);
    void MoveAllPages(int delta, bool animate);
    void ShiftItemLayers(const ScreenItem& item, int dx, int dy);
    bool ItemOffCanvas(const ScreenItem& item) const;

    TextPainter& m_painter;
    RendererSources m_src;
    DCLayerManager m_canvas;
    std::function<void(const RgbaPicture&)> m_sink;
    std::function<void()> m_frameWait;
    int m_repaints = 0;

    std::optional<ScreenLook> m_look;
    int m_current = 0;
    std::unordered_set<std::string> m_fixed;
    std::map<std::string, PictureRef> m_art;  // decoded built-in pictures by name
    PictureRef Art(std::string_view name);
};

}  // namespace glx::designer
