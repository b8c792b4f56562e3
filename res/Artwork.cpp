/*
 * Looks up built-in picture bytes by name, accepting names with or without ".png", from a table
 * built once from the generated blob list.
 */
#include "Artwork.h"

#include <map>

#include "ArtworkData.h"

namespace glx {

namespace {

std::string_view BaseName(std::string_view name) {
    constexpr std::string_view ext = ".png";
    // The suffix is removed only when something precedes it, so "icon.png" becomes "icon" but
    // ".png" alone is looked up as it stands.
    if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext) name.remove_suffix(ext.size());
    return name;
}

const std::map<std::string, std::string, std::less<>>& Table() {
    // Built once on first use; the bytes are copied into strings held for the rest of the run, so
    // returned pointers stay valid. std::less<> lets find take a string_view, and with duplicate
    // names emplace keeps the first.
    static const auto table = [] {
        std::map<std::string, std::string, std::less<>> t;
        for (std::size_t i = 0; i < ARTWORK_BLOB_COUNT; ++i) {
            const ArtworkBlob& b = ARTWORK_BLOBS[i];
            t.emplace(b.name, std::string(reinterpret_cast<const char*>(b.data), b.size));
        }
        return t;
    }();
    return table;
}

}  // namespace

const std::string* FindArtwork(std::string_view name) {
    const auto& t = Table();
    auto it = t.find(BaseName(name));
    return it == t.end() ? nullptr : &it->second;
}

std::vector<std::string> ArtworkNames() {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Table()) names.push_back(name);
    return names;
}

}  // namespace glx
