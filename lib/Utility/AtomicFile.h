// Replacing a file without ever leaving a truncated one behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace glx {

// Writes `data` to a temporary file beside `path`, flushes it to disk and renames it over
// `path`. On any failure the previous file is left byte-identical and the error text returned.
// `ownerOnly` gives the new file mode 0600 where the host has modes.
std::optional<std::string> WriteFileAtomic(const std::string& path, std::string_view data, bool ownerOnly = false);

}  // namespace glx
