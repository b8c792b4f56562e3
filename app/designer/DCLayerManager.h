// The layered canvas: named pictures painted bottom to top into one off-screen picture.
//
// The designer's canvas, the guide panel's pictures and every image preview box own one. There is
// no scene graph and no dirty rectangle: every visual change is a change of a layer's picture,
// position, visibility or place in the list, followed by a full repaint. A repaint therefore has
// to be cheap whatever the layer count: layers are culled by rectangle before any pixel is read,
// layers hidden under an opaque layer above them are skipped row band by row band, opaque rows
// are copied whole and only the see-through parts of a row are blended.
//
// Plain class, no toolkit: the window that shows the canvas copies `RePaint`'s picture to the
// screen; the command line and the tests read its pixels directly.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "RgbaPicture.h"
#include "UtilFileSystem.h"  // ErrorText

namespace glx::designer {

// One layer of the canvas.
struct CanvasLayer {
    std::string name;
    bool on = true;
    PictureRef bitmap;
    ScreenPoint dest;    // canvas position of the visible part; may lie off the canvas
    ScreenPoint src;     // top-left of the visible part inside the bitmap
    ScreenSize visible;  // never more than the bitmap size
};

// What CreateLayerByProfile builds a layer from: `bmp`, or what `creator` returns.
struct LayerProfile {
    std::string name;
    PictureRef bmp;
    std::function<PictureRef()> creator;
    bool isOn = false;
    int destX = 0;
    int destY = 0;
};

class DCLayerManager {
public:
    DCLayerManager(int width, int height);
    DCLayerManager(const DCLayerManager&) = delete;
    DCLayerManager& operator=(const DCLayerManager&) = delete;

    // Every operation below returns null on success or an error text (a missing name gives
    // `Layer "name" not existed` and changes nothing).

    // Removes every layer but those in `keep` (which keep their order); all without a list.
    ErrorText ClearAllLayer(const std::optional<std::vector<std::string>>& keep = std::nullopt);
    std::vector<std::string> GetLayerNameList() const;
    // (destination x, destination y, bitmap width, bitmap height).
    std::pair<ScreenRect, ErrorText> GetLayerRect(std::string_view name) const;
    // Adds the layer, places it when a destination coordinate is non-zero and switches it on or
    // off; returns its picture.
    std::pair<PictureRef, ErrorText> CreateLayerByProfile(const LayerProfile& profile);
    // A new layer on top, on, at (0, 0), showing the whole picture.
    ErrorText AddLayer(const std::string& name, PictureRef bitmap);
    // New picture, same place and order; with `autoResize` the visible size follows the picture,
    // otherwise it is cut to it.
    ErrorText UpdateLayer(std::string_view name, PictureRef bitmap, bool autoResize);
    ErrorText DeleteLayer(std::string_view name);
    ErrorText TurnOnLayer(std::string_view name);
    ErrorText TurnOffLayer(std::string_view name);
    ErrorText SetLayerDstX(std::string_view name, int x);
    ErrorText SetLayerDstY(std::string_view name, int y);
    ErrorText SetLayerDstOffset(std::string_view name, int x, int y);
    ErrorText AdjustLayerDstOffset(std::string_view name, int dx, int dy);
    // Refused unless 0 <= x < bitmap width and 0 <= y < bitmap height.
    ErrorText SetLayerSrcOffset(std::string_view name, int x, int y);
    ErrorText SetLayerVisibleRect(std::string_view name, int width, int height);
    // delta -1: to the top (bottom); otherwise one place up (down). Nothing at the end already.
    ErrorText PushLayerUp(std::string_view name, int delta);
    ErrorText PushLayerDown(std::string_view name, int delta);

    // Name of the topmost layer that is on and whose destination rectangle of visible size holds
    // the point; nullopt when none.
    std::optional<std::string> HitTestByRect(int x, int y) const;
    // New size; the canvas is emptied of every layer and its buffer made anew.
    void ResizeCanvas(int width, int height);
    ScreenSize GetCanvasSize() const { return m_size; }
    // nullopt for a missing name.
    std::optional<bool> IsLayerOn(std::string_view name) const;
    // Null for a missing name.
    const CanvasLayer* FindLayer(std::string_view name) const;
    size_t LayerCount() const { return m_order.size(); }

    // Paints every layer that is on, bottom to top, over what `target` holds.
    void PaintTo(RgbaPicture& target) const;
    // The immediate repaint: the canvas buffer cleared to black (where no opaque layer covers
    // it anyway) with every layer painted over it. A picture handed to a layer must not change
    // afterwards (UpdateLayer replaces it): the repaint reuses what it painted from it.
    const RgbaPicture& RePaint();
    // The picture of the last repaint.
    const RgbaPicture& Buffer() const { return m_buffer; }

private:
    // Finds a layer that is about to change and marks its place in the list changed.
    CanvasLayer* Find(std::string_view name);
    size_t PositionOf(const CanvasLayer* layer) const;
    void Touch(size_t position);
    // Paints the layers from list position `start` on. With `snapshot`, the picture as it stands
    // once every layer below position `snapAt` is painted goes there; lower layers are then
    // painted whole even where a layer at or above `snapAt` hides them.
    void Paint(RgbaPicture& target, size_t start, bool clearUncovered, RgbaPicture* snapshot, size_t snapAt) const;

    ScreenSize m_size;
    RgbaPicture m_buffer;
    // The layers that stayed as they were at the last repaint are usually the ones that stay so
    // at the next (the fixed chrome under sliding pages, everything under a dragged item), so the
    // composite of those bottom layers is kept and a repaint starts from it. `m_cacheLen` bottom
    // layers are in `m_cache` (0: none); `m_dirtyFrom` is the lowest list position changed since
    // the last repaint.
    RgbaPicture m_cache;
    size_t m_cacheLen = 0;
    size_t m_dirtyFrom = 0;
    std::vector<std::unique_ptr<CanvasLayer>> m_order;  // bottom first
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, CanvasLayer*, NameHash, std::equal_to<>> m_byName;
};

}  // namespace glx::designer
