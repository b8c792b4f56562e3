/*
 * Parses and writes JSON with nlohmann::json, using a bracket scan to refuse over-deep input
 * before any parse. The loaders return a (value, error) pair instead of throwing, and
 * ParseOrDiscard returns a discarded value instead. LoadFromJsonFile checks for a regular file,
 * reads it and hands the text to LoadFromString. SaveToJsonFile serialises through
 * SaveToJsonString and only then writes the file atomically.
 */
#include "UtilJson.h"

#include <filesystem>

#include "AtomicFile.h"
#include "StrFormat.h"
#include "UtilFileSystem.h"

namespace glx {

bool UtilJson::NestsTooDeep(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With maxDepth 64, the 65th unclosed opener returns true at once, without scanning
            // the rest of the text.
            if (++depth > maxDepth) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

nlohmann::json UtilJson::ParseOrDiscard(std::string_view text) {
    if (NestsTooDeep(text)) return nlohmann::json(nlohmann::json::value_t::discarded);
    // A null callback and allow_exceptions false make a parse failure come back as a discarded
    // value instead of an exception.
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
}

std::pair<nlohmann::json, std::optional<std::string>> UtilJson::LoadFromString(std::string_view text) {
    // The depth check runs first, so the parser never builds a value whose copies or prints would
    // recurse too deep.
    if (NestsTooDeep(text)) return {nlohmann::json(), std::string(ERR_TOO_DEEP)};
    try {
        return {nlohmann::json::parse(text.begin(), text.end()), std::nullopt};
    } catch (const std::exception& e) {
        return {nlohmann::json(), std::string(e.what())};
    }
}

std::pair<std::string, std::optional<std::string>> UtilJson::SaveToJsonString(const nlohmann::json& value) {
    try {
        // The strict handler throws on invalid UTF-8, and that exception becomes the returned
        // message.
        return {value.dump(4, ' ', true, nlohmann::json::error_handler_t::strict), std::nullopt};
    } catch (const std::exception& e) {
        return {std::string(), std::string(e.what())};
    }
}

std::pair<nlohmann::json, std::optional<std::string>> UtilJson::LoadFromJsonFile(const std::string& file) {
    std::error_code ec;
    // The error_code overload does not throw, so a directory or an unreadable path is reported as
    // "not found".
    if (!std::filesystem::is_regular_file(UtilFileSystem::ToPath(file), ec))
        return {nlohmann::json(), Format("\"%s\" not found", file)};
    auto [text, err] = UtilFileSystem::ReadFile(file, true);
    if (err) return {nlohmann::json(), err};
    return LoadFromString(text);
}

std::optional<std::string> UtilJson::SaveToJsonFile(const std::string& file, const nlohmann::json& value,
                                                    bool ownerOnly) {
    auto [text, err] = SaveToJsonString(value);
    if (err) return err;
    try {
        return WriteFileAtomic(file, text, ownerOnly);
    } catch (const std::exception& e) {
        return Format("Failed in writing file <%s> due to:\n <%s>", file, e.what());
    }
}

}  // namespace glx
