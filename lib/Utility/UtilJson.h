// JSON text and files in the one format every document the program writes uses: keys sorted,
// 4 blanks of indentation, "," between items and ": " between key and value, and every
// character outside ASCII as a \uXXXX escape (a surrogate pair above U+FFFF), so that devices
// and older readers see the same bytes whatever their code page. Files are UTF-8 and replaced
// atomically.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace glx {

class UtilJson {
public:
    // Arrays and objects may nest this deep in JSON read from outside. The parser would take
    // any depth, but copying, printing and comparing a value recurse once per level, so a few
    // kilobytes of brackets would overflow the stack.
    static constexpr int MAX_DEPTH = 64;
    static constexpr const char* ERR_TOO_DEEP = "JSON text nests arrays and objects deeper than 64 levels.";

    // Whether `text` opens more than `maxDepth` arrays and objects inside one another. Counts
    // brackets outside strings in one pass, without parsing; broken JSON is left to the parser.
    static bool NestsTooDeep(std::string_view text, int maxDepth = MAX_DEPTH);
    // Every parse of JSON from files and devices goes through here or LoadFromString.
    // The value, or a discarded value when the text is not JSON or nests too deep.
    static nlohmann::json ParseOrDiscard(std::string_view text);

    // (value, nullopt) or (null, parser message). A leading UTF-8 byte-order mark is accepted.
    // A text nesting deeper than MAX_DEPTH is refused with ERR_TOO_DEEP.
    static std::pair<nlohmann::json, std::optional<std::string>> LoadFromString(std::string_view text);
    // (JSON text, nullopt) or ("", message); texts that are not valid UTF-8 are an error.
    static std::pair<std::string, std::optional<std::string>> SaveToJsonString(const nlohmann::json& value);
    // (value, nullopt); (null, "\"<file>\" not found") for a missing file; (null, message).
    static std::pair<nlohmann::json, std::optional<std::string>> LoadFromJsonFile(const std::string& file);
    // Writes the JSON text as UTF-8 through a temporary file renamed over `file`, so a failed
    // write leaves the old file as it was. `ownerOnly`: mode 0600 where the host has modes.
    static std::optional<std::string> SaveToJsonFile(const std::string& file, const nlohmann::json& value,
                                                     bool ownerOnly = false);
};

}  // namespace glx
