// Hex views of byte strings, for the log and for the resource text format in which
// embedded binaries used to be kept ("50 4B 03 04", 16 per line). Bytes are carried in
// std::string; texts that must be shown as UTF-16 code units go through TextToUtf16BE first.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace glx {

class UtilBinary {
public:
    // Bytes of hex resource text (two-digit numbers separated by blanks and line feeds).
    // nullopt, with an error line giving position and item, when an item is not a hex
    // number or exceeds 255.
    static std::optional<std::string> ResumeResourceToBin(std::string_view text);

    // Bytes of blank-separated hex numbers; with `isUnicode` those bytes are read as UTF-16
    // big-endian and returned as UTF-8 text. nullopt for a bad item or bad UTF-16.
    static std::optional<std::string> Str2Bin(std::string_view text, bool isUnicode = false);

    // Hex text of `data`. Simple mode: two upper-case digits per byte, separated by a blank
    // when `needSpace`, a line feed after every `rowWidth` bytes (none after the last row).
    // Framed mode (`simpleMode` false): column header, rule lines and an ASCII column, for
    // display. `maxLen` > 0 shows only the first `maxLen` bytes; `rowWidth` <= 0 means one row.
    static std::string Bin2Str(std::string_view data, bool needSpace = true, int rowWidth = 16, bool simpleMode = true,
                               size_t maxLen = 0);

    // Each byte as `prefix` + two upper-case hex digits, joined by `separator`, `rowWidth`
    // bytes per row (<= 0: one row), rows joined by line feeds; with `needAscii` each row is
    // followed by two blanks and its printable characters ("." for others).
    static std::string ViewBinBytes(std::string_view data, std::string_view separator = " ",
                                    std::string_view prefix = "", int rowWidth = 16, bool needAscii = false,
                                    size_t maxLen = 0);

    // UTF-8 text to UTF-16 big-endian bytes (invalid sequences become U+FFFD), and back
    // (nullopt for an odd length or an unpaired surrogate). Text given to the hex views is
    // shown as UTF-16 code units this way.
    static std::string TextToUtf16BE(std::string_view text);
    static std::optional<std::string> Utf16BEToText(std::string_view bytes);

    // Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
    static bool IsValidUtf8(std::string_view text);
};

}  // namespace glx
