// Pictures outside the GUI: the decoded form the work area's stores hold, and the PNG codec.
//
// The configuration core must not link the GUI library, yet it decodes device icons and
// wallpapers and hands them to the designer windows. A picture therefore travels as a plain
// record laid out the way the GUI library's own image keeps its pixels (RGB bytes plus an
// optional separate alpha plane), so the window side turns it into a bitmap with two copies.
// Stored pictures are shared as `ImageRef` (pointer to const): once stored, nobody changes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "UtilFileSystem.h"  // ErrorText

namespace glx {

struct PlainImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;    // width * height * 3, rows top to bottom
    std::vector<unsigned char> alpha;  // empty (opaque picture) or width * height; 0 = see-through

    bool HasAlpha() const { return !alpha.empty(); }
    // Sizes agree with the pixel planes.
    bool IsValid() const {
        if (width <= 0 || height <= 0) return false;
        const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
        return rgb.size() == n * 3 && (alpha.empty() || alpha.size() == n);
    }
};

using ImageRef = std::shared_ptr<const PlainImage>;

class UtilPng {
public:
    // Pictures larger than this are refused before any pixel memory is taken: a few bytes of
    // PNG header can announce gigabytes of pixels.
    static constexpr int MAX_SIDE = 16384;
    static constexpr size_t MAX_PIXELS = size_t{1} << 25;
    // Icons are at most this many pixels a side; a device's launcher shows them far smaller.
    static constexpr int MAX_ICON_SIDE = 1024;
    // Pixels one load of outside data may decode, all its pictures together: a few megabytes of
    // PNG can hold far more pixels than the program should hold in memory.
    static constexpr std::uint64_t MAX_LOAD_PIXELS = 64'000'000;

    // Width and height from the PNG header, without decoding anything; nullopt when the bytes
    // do not start like a PNG file.
    static std::optional<std::pair<std::uint32_t, std::uint32_t>> ReadSize(std::string_view png);
    // Any PNG colour type and bit depth; the result has an alpha plane exactly when the file
    // has an alpha channel or a transparent colour. A side over `maxSide` is refused before
    // decoding. (null, error text) on failure.
    static std::pair<ImageRef, ErrorText> Decode(std::string_view png, int maxSide = MAX_SIDE);
    // 8-bit RGB, or RGBA when the picture has an alpha plane. (empty, error text) on failure.
    static std::pair<std::string, ErrorText> Encode(const PlainImage& image);
};

}  // namespace glx
