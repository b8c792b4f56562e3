// The generated table behind FindArtwork (written by tools/artgen into the build tree).
#pragma once

#include <cstddef>

namespace glx {

struct ArtworkBlob {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

extern const ArtworkBlob ARTWORK_BLOBS[];
extern const std::size_t ARTWORK_BLOB_COUNT;

}  // namespace glx
