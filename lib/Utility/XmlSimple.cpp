/*
 * Turns XML bytes into nested JSON maps. DecodeToUtf8 first brings the bytes from the named
 * encoding to UTF-8, checking that they are valid and dropping a leading byte-order mark. pugixml
 * then parses that text, and ParseString checks that exactly one document element stands at the
 * top level. Walker then recurses through that element to build the value. ParseFile only reads
 * the bytes and hands them to ParseString, which returns each failure as a null value with a
 * message; no state is shared between calls.
 */
#include "XmlSimple.h"

#include <pugixml.hpp>

#include <algorithm>

#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilFileSystem.h"

namespace glx {

namespace {

// Deeper documents are refused rather than risking the stack on a hostile reply.
constexpr int MAX_DEPTH = 512;

// Writes one code point as 1 to 4 UTF-8 bytes. For example, 0xE9 becomes 0xC3 (0xC0 | 3) then 0xA9
// (0x80 | 0x29). Its callers pass only code points up to 0x10FFFF that are not surrogates: Latin-1
// bytes and decoded UTF-16 units or pairs.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Offset of the first byte that is not part of well-formed UTF-8, or npos.
size_t InvalidUtf8At(std::string_view s) {
    // Reads one sequence at a time. The lead byte fixes its length, the payload bits it carries,
    // and the smallest code point that length may encode.
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t len = 0;
        char32_t cp = 0, min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, cp = c & 0x07, min = 0x10000;
        } else {
            // A stray continuation byte (10xxxxxx) or a lead byte of 0xF8 or above is invalid on
            // its own.
            return i;
        }
        // A sequence cut off by the end of the text is reported at its lead byte.
        if (i + len > s.size()) return i;
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // This refuses overlong forms, values past U+10FFFF, and UTF-8-encoded surrogates. For
        // example, C0 80 yields 0, which is below 0x80, and ED A0 80 yields 0xD800; both report
        // the offset of their lead byte.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += len;
    }
    return std::string_view::npos;
}

// Reads the bytes as 16-bit units in the given byte order. It returns either UTF-8 text, or an
// empty string with a message naming the byte offset where decoding failed.
std::pair<std::string, std::optional<std::string>> DecodeUtf16(std::string_view b, bool bigEndian,
                                                               const std::string& encoding) {
    auto fail = [&](size_t at) {
        return std::make_pair(
            std::string(), std::optional<std::string>(Format("Failed in decoding %s text at byte %d.", encoding, at)));
    };
    // An odd byte count cannot form whole units, so the last, unpaired byte is reported.
    if (b.size() % 2) return fail(b.size() - 1);
    std::string out;
    out.reserve(b.size());
    auto unit = [&](size_t i) -> char32_t {
        // Picks which byte of the pair at i is the high one, according to the byte order.
        const auto hi = static_cast<unsigned char>(b[bigEndian ? i : i + 1]);
        const auto lo = static_cast<unsigned char>(b[bigEndian ? i + 1 : i]);
        return static_cast<char32_t>((hi << 8) | lo);
    };
    for (size_t i = 0; i < b.size(); i += 2) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate needs a full second unit, bytes i+2 and i+3, so fewer than four
            // bytes left from i is a failure.
            if (i + 3 >= b.size()) return fail(i);
            char32_t lo = unit(i + 2);
            if (lo < 0xDC00 || lo > 0xDFFF) return fail(i);
            // Joins the surrogate pair. For example, D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            // A low surrogate with no high one before it is refused.
            return fail(i);
        }
        AppendUtf8(out, u);
    }
    return {std::move(out), std::nullopt};
}

// Lowercases ASCII letters and turns underscores into hyphens, so "UTF_16LE" matches "utf-16le".
// Error messages still use the caller's own spelling.
std::string NormalizedEncoding(const std::string& encoding) {
    std::string e;
    for (char c : encoding) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '_') c = '-';
        e += c;
    }
    return e;
}

// Created once per ParseString call. It holds the caller's forceArray by reference and the
// needAttr choice for the whole recursion.
struct Walker {
    const std::vector<std::string>& forceArray;
    bool needAttr;
    int maxDepthSeen = 0;

    bool Forced(const char* name) const {
        return std::find(forceArray.begin(), forceArray.end(), name) != forceArray.end();
    }

    // Returns null rather than an empty object, so an element without attributes gets a null
    // "__attr".
    nlohmann::json Attributes(const pugi::xml_node& node) const {
        if (!node.first_attribute()) return nullptr;
        nlohmann::json attrs = nlohmann::json::object();
        for (const pugi::xml_attribute& a : node.attributes()) attrs[a.name()] = a.value();
        return attrs;
    }

    // nullopt when the document is nested deeper than MAX_DEPTH.
    std::optional<nlohmann::json> Value(const pugi::xml_node& node, int depth) {
        // The root is depth 1, so at most MAX_DEPTH levels are accepted. A nullopt here travels
        // back up through every level and fails the whole parse.
        if (depth > MAX_DEPTH) return std::nullopt;
        bool hasElement = false;
        for (const pugi::xml_node& c : node.children())
            if (c.type() == pugi::node_element) {
                hasElement = true;
                break;
            }
        // For a leaf, only its text and CDATA children are joined. For example,
        // <a>x<![CDATA[y]]>z</a> gives "xyz". In an element that has element children, any mixed
        // text is dropped by the loop below.
        if (!hasElement) {
            std::string text;
            for (const pugi::xml_node& c : node.children())
                if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
            if (!needAttr) return nlohmann::json(std::move(text));
            return nlohmann::json{{XmlSimple::TEXT_KEY, std::move(text)}, {XmlSimple::ATTR_KEY, Attributes(node)}};
        }
        nlohmann::json map = nlohmann::json::object();
        for (const pugi::xml_node& c : node.children()) {
            if (c.type() != pugi::node_element) continue;
            std::optional<nlohmann::json> v = Value(c, depth + 1);
            if (!v) return std::nullopt;
            const char* name = c.name();
            auto it = map.find(name);
            // A second child with the same name turns the first value into a list. For example,
            // <r><i>1</i><i>2</i></r> gives {"i":["1","2"]}. A name listed in forceArray becomes a
            // list even when it occurs only once.
            if (it != map.end()) {
                if (!it->is_array()) *it = nlohmann::json::array({std::move(*it)});
                it->push_back(std::move(*v));
            } else if (Forced(name)) {
                map[name] = nlohmann::json::array({std::move(*v)});
            } else {
                map[name] = std::move(*v);
            }
        }
        if (needAttr) map[XmlSimple::ATTR_KEY] = Attributes(node);
        return map;
    }
};

}  // namespace

// Picks a decoder by the normalized encoding name and returns either (UTF-8 text, nullopt) or
// (empty, message).
std::pair<std::string, std::optional<std::string>> XmlSimple::DecodeToUtf8(std::string_view bytes,
                                                                           const std::string& encoding) {
    const std::string e = NormalizedEncoding(encoding);
    std::pair<std::string, std::optional<std::string>> r;
    // An empty name means UTF-8. The bytes are only validated, then copied unchanged.
    if (e.empty() || e == "utf-8" || e == "utf8") {
        size_t bad = InvalidUtf8At(bytes);
        if (bad != std::string_view::npos)
            return {{}, Format("Failed in decoding %s text at byte %d.", encoding.empty() ? "utf-8" : encoding, bad)};
        r = {std::string(bytes), std::nullopt};
    } else if (e == "utf-16" || e == "utf16") {
        bool big = false;
        // "utf-16" is big endian only when the bytes start FE FF; otherwise it is little endian,
        // and an FF FE mark then reads as U+FEFF.
        if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
            static_cast<unsigned char>(bytes[1]) == 0xFF)
            big = true;
        r = DecodeUtf16(bytes, big, encoding);
    } else if (e == "utf-16le" || e == "utf16le") {
        r = DecodeUtf16(bytes, false, encoding);
    } else if (e == "utf-16be" || e == "utf16be") {
        r = DecodeUtf16(bytes, true, encoding);
    } else if (e == "iso-8859-1" || e == "iso8859-1" || e == "latin-1" || e == "latin1" || e == "l1") {
        std::string out;
        // Each Latin-1 byte is its own code point. Bytes from 0x80 up take two UTF-8 bytes, so
        // this reserve is only an estimate.
        out.reserve(bytes.size() + bytes.size() / 4);
        for (char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
        r = {std::move(out), std::nullopt};
    } else if (e == "ascii" || e == "us-ascii") {
        // Any byte with its high bit set fails, reported at its offset.
        for (size_t i = 0; i < bytes.size(); ++i)
            if (static_cast<unsigned char>(bytes[i]) >= 0x80)
                return {{}, Format("Failed in decoding %s text at byte %d.", encoding, i)};
        r = {std::string(bytes), std::nullopt};
    } else {
        return {{}, "Invalid encoding " + encoding};
    }
    // The mark is checked in its UTF-8 form, so this covers a mark in UTF-8 input and a decoded
    // UTF-16 U+FEFF alike. It is dropped only after a successful decode.
    if (!r.second && r.first.compare(0, 3, "\xEF\xBB\xBF") == 0) r.first.erase(0, 3);
    return r;
}

std::pair<nlohmann::json, std::optional<std::string>> XmlSimple::ParseString(std::string_view xml,
                                                                             const std::string& encoding,
                                                                             const std::vector<std::string>& forceArray,
                                                                             bool needAttr) {
    // Exceptions from decoding, pugixml or building the JSON are turned into a logged message
    // instead of propagating.
    try {
        auto [text, decodeErr] = DecodeToUtf8(xml, encoding);
        if (decodeErr) {
            UtilDebug::ERR(*decodeErr);
            return {nullptr, decodeErr};
        }
        pugi::xml_document doc;
        // Whitespace-only text is kept so that a leaf of blanks keeps its blanks; between child
        // elements it is dropped anyway. No doctype, comment or PI nodes are built. As a
        // "fragment" the parser keeps text outside the document element, which we refuse below.
        const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_fragment;
        pugi::xml_parse_result res = doc.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
        if (!res) {
            // The offset counts bytes of the decoded UTF-8 text, which differs from the input
            // offset for UTF-16 or Latin-1 input.
            std::string msg = Format("%s at offset %d", res.description(), static_cast<long long>(res.offset));
            GLX_ERR("Failed in parsing XML: %s", msg);
            return {nullptr, msg};
        }
        pugi::xml_node root;
        // Because the document is parsed as a fragment, several nodes may sit at the top level.
        // This loop allows one element plus blank text and passes over other node types.
        for (const pugi::xml_node& c : doc.children()) {
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
                // Stray text outside the document element (blanks are fine).
                std::string_view v = c.value();
                if (v.find_first_not_of(" \t\r\n") != std::string_view::npos) {
                    std::string msg = "Text outside the document element";
                    GLX_ERR("Failed in parsing XML: %s", msg);
                    return {nullptr, msg};
                }
            } else if (c.type() == pugi::node_element) {
                if (root) {
                    std::string msg = "More than one document element";
                    GLX_ERR("Failed in parsing XML: %s", msg);
                    return {nullptr, msg};
                }
                root = c;
            }
        }
        if (!root) {
            std::string msg = "No document element found";
            GLX_ERR("Failed in parsing XML: %s", msg);
            return {nullptr, msg};
        }
        Walker w{forceArray, needAttr};
        std::optional<nlohmann::json> value = w.Value(root, 1);
        if (!value) {
            std::string msg = Format("Elements nested deeper than %d levels", MAX_DEPTH);
            GLX_ERR("Failed in parsing XML: %s", msg);
            return {nullptr, msg};
        }
        // The result has one key, the root's name as written, prefix included.
        nlohmann::json result = nlohmann::json::object();
        result[root.name()] = std::move(*value);
        return {std::move(result), std::nullopt};
    } catch (const std::exception& e) {
        std::string msg = UtilDebug::GetExceptionMsg(e);
        GLX_ERR("Failed in parsing XML: %s", msg);
        return {nullptr, msg};
    }
}

std::pair<nlohmann::json, std::optional<std::string>> XmlSimple::ParseFile(const std::string& file,
                                                                           const std::string& encoding,
                                                                           const std::vector<std::string>& forceArray,
                                                                           bool needAttr) {
    auto [bytes, err] = UtilFileSystem::ReadFile(file, true);
    if (err) {
        // Read errors are logged here, since ParseString is never reached.
        UtilDebug::ERR(*err);
        return {nullptr, err};
    }
    return ParseString(bytes, encoding, forceArray, needAttr);
}

}  // namespace glx
