/*
 * Converts between bytes and text forms. It parses hex items separated by blanks or line feeds
 * into bytes, lays bytes out as hex dumps with an optional ASCII column, re-encodes text between
 * UTF-8 and big-endian UTF-16, and checks UTF-8. Both hex parsers share ParseHexItem and IsBlank;
 * both dumps share Shown, which cuts data to maxLen, and AsciiView. The UTF-16 pair rests on
 * DecodeUtf8 and AppendUtf8, and Str2Bin hands its bytes to Utf16BEToText when asked to read
 * UTF-16. The parsers report failure by an empty optional, with no partial result.
 */
#include "UtilBinary.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "StrFormat.h"
#include "UtilDebug.h"

namespace glx {

namespace {

constexpr char kHexUpper[] = "0123456789ABCDEF";

// Writes the high nibble first: 0x3C gives "3C".
void AppendHex(std::string& out, unsigned char b) {
    out.push_back(kHexUpper[b >> 4]);
    out.push_back(kHexUpper[b & 0x0F]);
}

// These are the six C whitespace characters, tested directly so that no locale is consulted.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Value of one hex number item; -1 when it is not one. Accumulation stops growing once far
// above 255, so a long item cannot overflow.
long ParseHexItem(std::string_view item) {
    // An empty item is an error here; callers decide when one may be skipped. No "0x" prefix is
    // taken: "0x1F" fails on the 'x'.
    if (item.empty()) return -1;
    long v = 0;
    for (char c : item) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return -1;
        // For example, "FFFFFFFF" stops at 0xFFFFFF, still above 255, so the caller rejects it.
        if (v <= 0xFFFFF) v = v * 16 + d;
    }
    return v;
}

char AsciiView(unsigned char b) {
    // Bytes 32 to 127 print as themselves and all others as '.'.
    return (b >= 32 && b <= 127) ? static_cast<char>(b) : '.';
}

// Decodes one UTF-8 sequence at `i`; returns the code point and advances `i`, or -1.
long DecodeUtf8(std::string_view s, size_t& i) {
    // Requires i < s.size(). On failure i is left unchanged, so the caller chooses how far to
    // skip.
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra;
    long cp;
    long min;
    // Lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF are refused here, and so is a continuation byte (0x80
    // to 0xBF) met as a lead.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else
        return -1;
    // The whole sequence must lie inside s: a two-byte lead as the last byte fails.
    if (i + static_cast<size_t>(extra) >= s.size()) return -1;
    for (int k = 1; k <= extra; ++k) {
        auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    // min rejects overlong forms (E0 80 80 would give 0, below 0x800). Surrogates and values past
    // 0x10FFFF are not code points: F4 90 80 80 gives 0x110000 and fails.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

// Utf16BEToText passes only values from 0 to 0x10FFFF. For example, 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, long cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Puts the most significant byte first, which makes the output big-endian.
void AppendUnit(std::string& out, unsigned unit) {
    out.push_back(static_cast<char>((unit >> 8) & 0xFF));
    out.push_back(static_cast<char>(unit & 0xFF));
}

// A maxLen of 0 means no limit.
std::string_view Shown(std::string_view data, size_t maxLen) {
    return (maxLen > 0 && data.size() > maxLen) ? data.substr(0, maxLen) : data;
}

}  // namespace

// Items are split at a single blank or line feed and then trimmed. So "0A 1B\r\n" yields two
// bytes: the '\r' is trimmed, and the empty item after the final line feed is skipped. Two
// separators in a row leave an empty item in the middle, and that item is rejected.
std::optional<std::string> UtilBinary::ResumeResourceToBin(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 3 + 1);
    size_t pos = 0;
    size_t index = 0;
    bool first = true;
    while (true) {
        size_t end = pos;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
        std::string_view raw = text.substr(pos, end - pos);
        bool last = end >= text.size();
        std::string_view item = Trim(raw);
        // A leading separator and a final line feed leave an empty item; neither holds a byte.
        bool skippable = item.empty() && (first || (last && index > 0));
        if (!skippable) {
            long v = ParseHexItem(item);
            if (v < 0 || v > 255) {
                // The logged item is cut to 16 characters.
                GLX_ERR("Invalid byte in resource text: item %d, \"%s\".", index, std::string(item.substr(0, 16)));
                return std::nullopt;
            }
            out.push_back(static_cast<char>(v));
            ++index;
        }
        first = false;
        if (last) break;
        pos = end + 1;
    }
    return out;
}

// Any run of blanks separates items, so no empty item arises, and empty text gives an empty
// result. With isUnicode the bytes are read as UTF-16BE, and an odd count or a broken surrogate
// gives no result.
std::optional<std::string> UtilBinary::Str2Bin(std::string_view text, bool isUnicode) {
    std::string bytes;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !IsBlank(text[i])) ++i;
        if (start == i) break;
        long v = ParseHexItem(text.substr(start, i - start));
        if (v < 0 || v > 255) return std::nullopt;
        bytes.push_back(static_cast<char>(v));
    }
    if (isUnicode) return Utf16BEToText(bytes);
    return bytes;
}

std::string UtilBinary::Bin2Str(std::string_view data, bool needSpace, int rowWidth, bool simpleMode, size_t maxLen) {
    data = Shown(data, maxLen);
    // With rowWidth 0 or less everything is one row. width is at least 1, so the modulo and the
    // row step below never use zero.
    const size_t width = rowWidth > 0 ? static_cast<size_t>(rowWidth) : (data.empty() ? 1 : data.size());
    std::string out;
    if (simpleMode) {
        out.reserve(data.size() * 3);
        for (size_t i = 0; i < data.size(); ++i) {
            // Adds a line feed every width bytes, otherwise a blank when needSpace is set: 01 02
            // 03 with width 2 gives "01 02\n03".
            if (i > 0 && i % width == 0)
                out.push_back('\n');
            else if (i > 0 && needSpace)
                out.push_back(' ');
            AppendHex(out, static_cast<unsigned char>(data[i]));
        }
        return out;
    }

    // Framed for display: every data row is padded to the full width so the ASCII column lines up.
    char cell[16];
    // The header shows each column index in hex, two places wide, with asterisks above the ASCII
    // column. The rule has three dashes per column, one per hex cell.
    for (size_t c = 0; c < width; ++c) {
        std::snprintf(cell, sizeof cell, "%2X ", static_cast<unsigned>(c));
        out += cell;
    }
    out += "  ";
    out.append(width, '*');
    const std::string rule = [&] {
        std::string r;
        for (size_t c = 0; c < width; ++c) r += "---";
        return r;
    }();
    out += "\n" + rule;
    for (size_t row = 0; row < data.size(); row += width) {
        std::string_view part = data.substr(row, width);
        out += "\n";
        for (unsigned char b : part) {
            AppendHex(out, b);
            out.push_back(' ');
        }
        // A short last row is padded with three blanks per missing byte, so its ASCII text starts
        // where the other rows' does.
        out.append((width - part.size()) * 3, ' ');
        out += "  ";
        for (unsigned char b : part) out.push_back(AsciiView(b));
    }
    out += "\n" + rule;
    return out;
}

// Each byte gets the prefix, bytes in a row are joined by the separator, and rows by line feeds:
// prefix "0x" and separator ", " give "0x01, 0x02". A short last row is not padded, so its ASCII
// text starts earlier.
std::string UtilBinary::ViewBinBytes(std::string_view data, std::string_view separator, std::string_view prefix,
                                     int rowWidth, bool needAscii, size_t maxLen) {
    data = Shown(data, maxLen);
    const size_t width = rowWidth > 0 ? static_cast<size_t>(rowWidth) : (data.empty() ? 1 : data.size());
    std::string out;
    for (size_t row = 0; row < data.size(); row += width) {
        std::string_view part = data.substr(row, width);
        if (row > 0) out.push_back('\n');
        for (size_t i = 0; i < part.size(); ++i) {
            if (i > 0) out += separator;
            out += prefix;
            AppendHex(out, static_cast<unsigned char>(part[i]));
        }
        if (needAscii) {
            out += "  ";
            for (unsigned char b : part) out.push_back(AsciiView(b));
        }
    }
    return out;
}

// Never fails: a byte that starts no valid sequence becomes U+FFFD and only that byte is skipped,
// so the single byte 0xFF gives FF FD.
std::string UtilBinary::TextToUtf16BE(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    size_t i = 0;
    while (i < text.size()) {
        long cp = DecodeUtf8(text, i);
        if (cp < 0) {
            cp = 0xFFFD;
            ++i;
        }
        // Above the basic plane a surrogate pair is written: for U+1F600, v = 0xF600, which gives
        // units D83D and DE00.
        if (cp >= 0x10000) {
            long v = cp - 0x10000;
            AppendUnit(out, 0xD800 + static_cast<unsigned>(v >> 10));
            AppendUnit(out, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
        } else {
            AppendUnit(out, static_cast<unsigned>(cp));
        }
    }
    return out;
}

// Rejects an odd byte count, a low surrogate without a high one before it, and a high surrogate
// not followed by a low one. U+0000 is accepted and written as a zero byte.
std::optional<std::string> UtilBinary::Utf16BEToText(std::string_view bytes) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    auto unitAt = [&](size_t i) {
        return (static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 8) |
               static_cast<unsigned char>(bytes[i + 1]);
    };
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); i += 2) {
        unsigned u = unitAt(i);
        if (u >= 0xDC00 && u <= 0xDFFF) return std::nullopt;
        if (u >= 0xD800 && u <= 0xDBFF) {
            // The pair needs bytes i+2 and i+3 to exist.
            if (i + 3 >= bytes.size()) return std::nullopt;
            unsigned lo = unitAt(i + 2);
            if (lo < 0xDC00 || lo > 0xDFFF) return std::nullopt;
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            AppendUtf8(out, 0x10000 + ((static_cast<long>(u) - 0xD800) << 10) + (lo - 0xDC00));
            i += 2;
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

bool UtilBinary::IsValidUtf8(std::string_view text) {
    // Device files are megabytes of ASCII: skip it a word at a time and decode only the rest.
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        while (i + 8 <= n) {
            std::uint64_t word;
            // memcpy reads the eight bytes with no alignment requirement.
            std::memcpy(&word, text.data() + i, sizeof word);
            // A word with any byte of 0x80 or more goes to DecodeUtf8 for one sequence, and word
            // scanning then resumes. When fewer than eight bytes are left, they are decoded one at
            // a time. Empty text counts as valid.
            if (word & kHighBits) break;
            i += 8;
        }
        if (i >= n) break;
        if (DecodeUtf8(text, i) < 0) return false;
    }
    return true;
}

}  // namespace glx
