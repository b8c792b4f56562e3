// XML documents (SOAP replies, install answers, build options) as nested maps.
//
// The document element is the one key of the result. An element without element children is
// its text; an element with children is a map of child name to value, and a name that occurs
// more than once, or is listed in forceArray, holds a list. needAttr adds "__attr" (attribute
// map, or null) to every element, a leaf then becoming {"text": ..., "__attr": ...}. Names keep
// their namespace prefix as written ("s:Envelope").
//
// Only the five predefined entities and character references are expanded; a DTD is skipped,
// never applied. Comments and processing instructions are ignored. Every option belongs to
// the one call, so any thread may parse at any time.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glx {

class XmlSimple {
public:
    static constexpr const char* ATTR_KEY = "__attr";
    static constexpr const char* TEXT_KEY = "text";

    // encoding: "" or "utf-8" for UTF-8 input; "utf-16" (byte-order mark, else little endian),
    // "utf-16le", "utf-16be", "iso-8859-1"/"latin-1", "ascii". Others: "Invalid encoding <name>".
    // Returns (map, nullopt) or (null, message); parser messages are also logged as errors.
    static std::pair<nlohmann::json, std::optional<std::string>> ParseString(
        std::string_view xml, const std::string& encoding = {}, const std::vector<std::string>& forceArray = {},
        bool needAttr = false);
    // Reads the file's bytes, then as ParseString.
    static std::pair<nlohmann::json, std::optional<std::string>> ParseFile(
        const std::string& file, const std::string& encoding = {}, const std::vector<std::string>& forceArray = {},
        bool needAttr = false);

    // The bytes decoded with `encoding` and written as UTF-8 (no byte-order mark).
    static std::pair<std::string, std::optional<std::string>> DecodeToUtf8(std::string_view bytes,
                                                                           const std::string& encoding);
};

}  // namespace glx
