// Replacing a file without ever leaving a truncated one behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace glx {

// Writes `data` to a temporary file beside `path`, flushes it to disk and renames it over
// `path`. On any failure the previous file is left byte-identical and the error text returned.
// Where the host has modes, `ownerOnly` makes the file 0600 from its creation on; otherwise a
// replaced file keeps its mode and a new one gets the user's default (0666 less the umask).
std::optional<std::string> WriteFileAtomic(const std::string& path, std::string_view data, bool ownerOnly = false);

}  // namespace glx
