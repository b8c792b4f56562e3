// What the screen model asks of the pictures that show it.
//
// The model decides where items sit and which page is shown; turning that into layers (chrome,
// grid, balls, focus bars, an icon, icon background and title per item, the G2.5 cell pictures)
// is the renderer's work. The model never holds the canvas: it calls these operations, each
// naming items by their record, and the renderer keeps its own layer names. A page offset is
// the horizontal distance of the item's page from the page shown now (page - current page)
// times the page width, so items of the current page sit at offset 0.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ErrorInfo.h"
#include "PanelProfile.h"

namespace glx {

struct ScreenItem;

// What the chrome of a loaded configuration depends on.
struct ScreenLook {
    ScreenProfile profile;
    std::string panelType;  // "G2" or "G2.5"
    std::string gridArray;  // "4*3" or "3*2"
    bool IsG25() const;
    bool operator==(const ScreenLook&) const = default;
};

class ScreenView {
public:
    virtual ~ScreenView() = default;

    // Background, blank wallpaper and over-mask at the canvas size, then a repaint.
    virtual void CreateBasicLayers(ScreenSize canvasSize) = 0;
    // Grey background dimmed by the mask over everything, until a configuration is rendered.
    virtual void ShowLoadingLook() = 0;
    // Removes every layer except background, wallpaper and over-mask.
    virtual void ClearToBasicLayers() = 0;
    // Resizes the designer to the canvas size of a profile; this empties the canvas.
    virtual void ResizeDesigner(ScreenSize canvasSize) = 0;
    // Decorators, grid background, page balls, current-page mark and hidden focus bars.
    virtual void CreateConfigLayers(const ScreenLook& look) = 0;
    // The G2.5 per-cell pictures of one page (the whole-grid picture goes off).
    virtual void CreateCellLayers(int page) = 0;
    // Sets one G2.5 cell picture of a page to the occupied or the empty image.
    virtual void SetCellImage(int page, int cell, bool occupied) = 0;
    // The wallpaper of the configuration set; null or the error info of the failure.
    virtual ErrorInfo SetWallpaper(bool repaint) = 0;

    // Icon (or widget placeholder), icon background and title of an item at its rectangle.
    virtual ErrorInfo CreateItemLayers(const ScreenItem& item, int pageOffset, bool repaint) = 0;
    // New pictures for an edited item, placed again.
    virtual ErrorInfo RedrawItemLayers(const ScreenItem& item, int pageOffset) = 0;
    virtual void DeleteItemLayers(const ScreenItem& item) = 0;
    // Brings an item's layers from where they are to its rectangle on the page at `pageOffset`.
    virtual void AnimateItem(const ScreenItem& item, int pageOffset, bool animate) = 0;

    // Slides from page `from` to page `to` (balls and mark follow), `slid` pixels already travelled.
    virtual void SwitchPage(int from, int to, int slid, bool animate) = 0;
    // The four focus bars around a rectangle of the current page, or hidden.
    virtual void ShowFocus(const ScreenRect& rect) = 0;
    virtual void HideFocus() = 0;
    // End of a load: background to the bottom, over-mask off, repaint.
    virtual void FinishLoad() = 0;
    virtual void Repaint() = 0;

    // ---- What dragging on the canvas asks of the layers ----
    // A view that cannot answer these keeps the defaults, which log and refuse: dragging then
    // starts nothing and a drop leaves the item where it was.
    // Name of the layer that shows an item's icon (or widget placeholder).
    virtual std::string ItemIconLayer(const ScreenItem& item) const;
    // The layers that stay put while the pages slide.
    virtual std::vector<std::string> FixedLayerNames() const;
    // Where a layer stands on the canvas (destination and picture size); nullopt when missing.
    virtual std::optional<ScreenRect> LayerRect(const std::string& layer) const;
    // Over-mask to the top and on, then the item's icon background, icon and title to the top;
    // returns the layers that move with the icon (background and title, those it has).
    virtual std::vector<std::string> LiftItem(const ScreenItem& item);
    // Over-mask off: the lifted item is down again.
    virtual void EndLift();
    // Every layer that slides moves back by -delta, animated (a slide that reached no page).
    virtual void SlideBack(int delta);
};

}  // namespace glx
