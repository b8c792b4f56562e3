// Where a wallpaper picture goes inside its scope, for each of the five layouts.
//
// The wallpaper editor's preview, the designer's canvas and the configuration manager (which
// composes the page image a device receives) must place the picture identically, or the device
// shows something else than the designer did. They all go through this one function. It works on
// plain pictures so that the configuration core can call it from a worker thread without the GUI
// library; it keeps no state and never changes the picture it is given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ErrorInfo.h"
#include "PanelProfile.h"
#include "PlainImage.h"

namespace glx {

namespace Common {
// The five layouts as the placement takes them (the configuration stores them in lower case).
inline constexpr const char* WP_LAYOUT_CENTER = "Center";
inline constexpr const char* WP_LAYOUT_STRETCH = "Stretch";
inline constexpr const char* WP_LAYOUT_FIT = "Fit";
inline constexpr const char* WP_LAYOUT_FILL = "Fill";
inline constexpr const char* WP_LAYOUT_TILE = "Tile";
}  // namespace Common

// What to show: `bitmap`, whose area starting at `source` goes to `destination` on the canvas.
// At most the scope's width x height of it is visible.
struct PreviewInfo {
    ImageRef bitmap;
    ScreenPoint destination;
    ScreenPoint source;
};

// (info, null) or (null, error info).
using PreviewInfoResult = std::pair<std::optional<PreviewInfo>, ErrorInfo>;

// "center" -> "Center": the form the placement takes.
std::string CapitalizeLayoutName(std::string_view layout);

// Size a picture of w x h takes when scaled towards W x H: the target itself without `keepRatio`,
// else the largest size inside it (`toFill` false) or the smallest size covering it (`toFill`
// true) with the picture's proportions, sides truncated. Unchanged when W or H is 0.
ScreenSize GetScaleSize(int w, int h, int W, int H, bool keepRatio, bool toFill);

// True when a picture of w x h may be scaled into maxW x maxH keeping its proportions: it already
// fits, or no side of the fitting size becomes 0.
bool IsScalingFeasible(int w, int h, int maxW, int maxH);

// Places `picture` in `scope` with one of the layouts "Center", "Stretch", "Fit", "Fill" and
// "Tile". A ratio other than 1 first shrinks the picture to (width div ratio, height div ratio).
// Any other layout name, an empty picture or scope, or a ratio below 1 gives internal_error.
PreviewInfoResult MakePreviewInfo(const ImageRef& picture, const std::string& layout, const ScreenRect& scope,
                                  int ratio = 1);

// The region of the first run of fully opaque pixels per row, from the first row having one down
// to the first row without; null when no pixel is fully opaque. A picture without alpha is
// opaque throughout.
std::optional<ScreenRect> FindOpaqueRegion(const PlainImage& image);
// The area (x, y, w, h) of the picture; null when it leaves the picture.
ImageRef CropImage(const PlainImage& image, const ScreenRect& area);
// The page picture (W x H, see-through where nothing is placed) that shows the placed picture
// as the canvas does: at most the scope's size of it, the page starting `topOffset` pixels below
// the canvas top. Placed pixels are opaque.
ImageRef ComposePageImage(const PreviewInfo& info, const ScreenRect& scope, int W, int H, int topOffset);

}  // namespace glx
