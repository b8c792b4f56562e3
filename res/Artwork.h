// The program's built-in pictures: app icons, chrome images, guider icons and the program icon,
// embedded as PNG bytes at build time.
//
// The pictures are drawn by the build (tools/artgen) at the exact sizes the code names, or taken
// from a folder of the maker's artwork when the build names one (GLX_ARTWORK_DIR). Names are the
// resource names the code uses ("ResGrid", "btn_radio_on", "icon_quick_copy"); a trailing ".png"
// is accepted too, so icon-store style names ("icon_quick_copy.png", "unknown.png") work as they
// stand. No image library is linked here: callers decode the bytes themselves.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace glx {

// The PNG bytes of a picture, or null when the program has none of that name.
const std::string* FindArtwork(std::string_view name);
// Every picture name, sorted, without ".png".
std::vector<std::string> ArtworkNames();

// Pictures of the main window's guide panels: 40 x 40 item icons (drawn to sit in a 30-pixel
// item row) and the 244 x 1 separator line.
inline constexpr int GUIDER_ICON_SIZE = 40;
inline constexpr std::array<std::string_view, 11> GUIDER_ICON_NAMES{
    "icon_networkimport", "icon_localimport", "icon_networkexport", "icon_localexport",
    "icon_background",    "icon_addapps",     "icon_addbookmark",   "icon_functionpriority",
    "icon_install",       "icon_uninstall",   "icon_settings"};
inline constexpr std::string_view GUIDER_LINE_NAME = "line";
inline constexpr int GUIDER_LINE_WIDTH = 244;
inline constexpr int GUIDER_LINE_HEIGHT = 1;

// The program icon, square, in these sizes.
inline constexpr std::array<int, 4> PROGRAM_ICON_SIZES{16, 32, 48, 256};
inline std::string ProgramIconName(int size) {
    return "app_icon_" + std::to_string(size);
}

// The reserved icons of the icon store, 74 x 74.
inline constexpr std::string_view UNKNOWN_ARTWORK_NAME = "unknown";
inline constexpr std::string_view FOLDER_ARTWORK_NAME = "folder";

}  // namespace glx
