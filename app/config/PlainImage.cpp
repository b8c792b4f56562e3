#include "PlainImage.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "StrFormat.h"

namespace glx {

namespace {

// libpng's simplified interface reports through the image record and never jumps across our
// frames, so no setjmp is needed here.
struct PngImageGuard {
    png_image img;
    PngImageGuard() {
        std::memset(&img, 0, sizeof(img));
        img.version = PNG_IMAGE_VERSION;
    }
    ~PngImageGuard() { png_image_free(&img); }
    std::string Message() const { return img.message[0] ? std::string(img.message) : std::string("unknown error"); }
};

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> UtilPng::ReadSize(std::string_view png) {
    // The signature, then the IHDR chunk: length, type, width and height in network order.
    static constexpr unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 24 || std::memcmp(png.data(), sig, 8) != 0 || png.substr(12, 4) != "IHDR") return std::nullopt;
    auto be32 = [&](size_t at) {
        std::uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    return std::make_pair(be32(16), be32(20));
}

std::pair<ImageRef, ErrorText> UtilPng::Decode(std::string_view png, int maxSide) {
    if (png.empty()) return {nullptr, std::string("No PNG data to decode.")};
    PngImageGuard g;
    if (!png_image_begin_read_from_memory(&g.img, png.data(), png.size()))
        return {nullptr, Format("Failed in decoding PNG data due to:\n <%s>", g.Message())};
    const png_uint_32 w = g.img.width, h = g.img.height;
    const auto side = static_cast<png_uint_32>(std::min(maxSide, MAX_SIDE));
    if (w == 0 || h == 0 || w > side || h > side || static_cast<size_t>(w) * h > MAX_PIXELS)
        return {nullptr, Format("PNG picture of %d x %d pixels is too large to decode.", w, h)};

    const bool withAlpha = (g.img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    g.img.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(g.img));
    if (!png_image_finish_read(&g.img, nullptr, pixels.data(), 0, nullptr))
        return {nullptr, Format("Failed in decoding PNG data due to:\n <%s>", g.Message())};

    auto out = std::make_shared<PlainImage>();
    out->width = static_cast<int>(w);
    out->height = static_cast<int>(h);
    const size_t n = static_cast<size_t>(w) * h;
    if (!withAlpha) {
        out->rgb = std::move(pixels);
    } else {
        // The colour plane is packed within the decoded buffer (writing never passes reading),
        // so only the alpha plane takes new memory.
        out->alpha.resize(n);
        unsigned char* p = pixels.data();
        for (size_t i = 0; i < n; ++i) {
            out->alpha[i] = p[i * 4 + 3];
            p[i * 3] = p[i * 4];
            p[i * 3 + 1] = p[i * 4 + 1];
            p[i * 3 + 2] = p[i * 4 + 2];
        }
        pixels.resize(n * 3);
        out->rgb = std::move(pixels);
    }
    return {std::move(out), std::nullopt};
}

std::pair<std::string, ErrorText> UtilPng::Encode(const PlainImage& image) {
    if (!image.IsValid())
        return {{}, Format("Invalid picture of %d x %d pixels to encode as PNG.", image.width, image.height)};
    const size_t n = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<unsigned char> interleaved;
    const unsigned char* pixels = image.rgb.data();
    if (image.HasAlpha()) {
        interleaved.resize(n * 4);
        for (size_t i = 0; i < n; ++i) {
            std::memcpy(&interleaved[i * 4], &image.rgb[i * 3], 3);
            interleaved[i * 4 + 3] = image.alpha[i];
        }
        pixels = interleaved.data();
    }

    PngImageGuard g;
    g.img.width = static_cast<png_uint_32>(image.width);
    g.img.height = static_cast<png_uint_32>(image.height);
    g.img.format = image.HasAlpha() ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // One pass into a buffer of the largest size the file can take (the pixels stored
    // uncompressed): compressing once to measure and again to write doubled the time.
    const png_alloc_size_t room = PNG_IMAGE_PNG_SIZE_MAX(g.img);
    png_alloc_size_t size = room;
    std::string out(size, '\0');
    bool written = png_image_write_to_memory(&g.img, out.data(), &size, 0, pixels, 0, nullptr);
    if (!written && size > room) {  // a zlib that outgrew the bound: the size needed is known now
        out.assign(size, '\0');
        written = png_image_write_to_memory(&g.img, out.data(), &size, 0, pixels, 0, nullptr);
    }
    if (!written) return {{}, Format("Failed in encoding PNG data due to:\n <%s>", g.Message())};
    out.resize(size);
    if (out.capacity() > size + size / 4) out.shrink_to_fit();
    return {std::move(out), std::nullopt};
}

}  // namespace glx
