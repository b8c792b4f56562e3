// Small pictures and encodings the configuration tests build their device files from.
#pragma once

#include <string>

#include "PlainImage.h"
#include "UtilEncryption.h"

namespace glx::test {

inline std::string B64(const std::string& bytes) {
    return UtilEncryption::Base64Encrypt(bytes);
}

// A PNG of one grey shade; with `alpha` the picture carries an alpha plane (all opaque).
inline std::string SolidPng(int w, int h, unsigned char shade, bool alpha = false) {
    PlainImage img;
    img.width = w;
    img.height = h;
    img.rgb.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, shade);
    if (alpha) img.alpha.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 255);
    return UtilPng::Encode(img).first;
}

}  // namespace glx::test
