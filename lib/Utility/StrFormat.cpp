/*
 * Renders printf-style format texts against a list of typed FmtArg values. FormatArgs walks the
 * format and hands each '%' to ParseSpec, which takes only a fixed set of flags, at most three
 * width digits and three precision digits, drops length modifiers and needs a known conversion
 * letter. Render then builds its own snprintf format from those parts, with a length modifier that
 * matches the FmtArg accessor it calls. When the argument does not suit the conversion, it uses
 * the argument's AsText form, padded to the width. FormatPlaceholders uses the same parser, so it
 * reports the conversions FormatArgs would fill.
 */
#include "StrFormat.h"

#include <cinttypes>
#include <cstdio>

namespace glx {

namespace {

// Whether the argument converts to a 64-bit integer without leaving its range; a text never
// does. A double is truncated, and converting one outside the range (or NaN) is undefined: the
// bounds are powers of two, exact as doubles, and NaN fails every comparison.
bool FitsInt(const FmtArg& a) {
    // A double passes only inside [-2^63, 2^63): 1e19 fails, so "%d" shows it by its text instead.
    if (a.kind() == FmtArg::Kind::Double) {
        const double d = a.AsDouble();
        return d >= -0x1p63 && d < 0x1p63;
    }
    return a.kind() != FmtArg::Kind::Str;
}

// A double must lie in [0, 2^64). Negative integers still pass, and AsUInt converts them modulo
// 2^64, so "%x" of -1 prints ffffffffffffffff.
bool FitsUInt(const FmtArg& a) {
    if (a.kind() == FmtArg::Kind::Double) {
        const double d = a.AsDouble();
        return d >= 0.0 && d < 0x1p64;
    }
    return a.kind() != FmtArg::Kind::Str;
}

}  // namespace

// A double out of range gives 0 here; Render shows it by its own text instead.
long long FmtArg::AsInt() const {
    // Char and Bool keep their value in m_i, so %d gives 65 for 'A' and 1 for true.
    switch (m_kind) {
        case Kind::Int:
        case Kind::Char:
        case Kind::Bool:
            return m_i;
        case Kind::UInt:
        case Kind::Ptr:
            return static_cast<long long>(m_u);
        case Kind::Double:
            return FitsInt(*this) ? static_cast<long long>(m_d) : 0;
        case Kind::Str:
            break;
    }
    return 0;
}

unsigned long long FmtArg::AsUInt() const {
    switch (m_kind) {
        case Kind::Int:
        case Kind::Char:
        case Kind::Bool:
            return static_cast<unsigned long long>(m_i);
        case Kind::UInt:
        case Kind::Ptr:
            return m_u;
        case Kind::Double:
            return FitsUInt(*this) ? static_cast<unsigned long long>(m_d) : 0;
        case Kind::Str:
            break;
    }
    return 0;
}

// A Str gives 0 here, but Render never asks: it sends a text argument to its text path before any
// numeric conversion.
double FmtArg::AsDouble() const {
    switch (m_kind) {
        case Kind::Int:
        case Kind::Char:
        case Kind::Bool:
            return static_cast<double>(m_i);
        case Kind::UInt:
        case Kind::Ptr:
            return static_cast<double>(m_u);
        case Kind::Double:
            return m_d;
        case Kind::Str:
            break;
    }
    return 0;
}

// This is the fallback for every conversion that does not fit its argument. A double uses %g, so
// 0.5 shows as "0.5" and 1e30 as "1e+30"; a pointer shows as "0x" and lower-case hex.
std::string FmtArg::AsText() const {
    char buf[64];
    switch (m_kind) {
        case Kind::Str:
            return std::string(m_s);
        case Kind::Bool:
            return m_i ? "True" : "False";
        case Kind::Char:
            return std::string(1, static_cast<char>(m_i));
        case Kind::Int:
            std::snprintf(buf, sizeof buf, "%lld", m_i);
            return buf;
        case Kind::UInt:
            std::snprintf(buf, sizeof buf, "%llu", m_u);
            return buf;
        case Kind::Ptr:
            std::snprintf(buf, sizeof buf, "0x%" PRIxPTR, static_cast<std::uintptr_t>(m_u));
            return buf;
        case Kind::Double:
            std::snprintf(buf, sizeof buf, "%g", m_d);
            return buf;
    }
    return {};
}

namespace {

// Holds the parts of one conversion as written, kept as text so Render can paste them into its own
// format; no length modifier is kept, because Render supplies its own.
struct Spec {
    std::string flags;
    std::string width;
    std::string precision;  // with its dot, or empty
    char conv = 0;
};

// The blank flag is not taken: "50 % off" in a translated text must stay as written.
bool IsFlag(char c) {
    return c == '-' || c == '+' || c == '#' || c == '0';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// Length modifiers are accepted and dropped, so "%ld" and "%lld" both act as "%d".
bool IsLengthMod(char c) {
    return c == 'l' || c == 'h' || c == 'z' || c == 'j' || c == 't' || c == 'L' || c == 'q';
}
// 'r' has no printf meaning; it reaches Render's text path and prints like 's', except that
// precision does not truncate it.
bool IsConv(char c) {
    switch (c) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 's':
        case 'c':
        case 'r':
        case 'p':
            return true;
        default:
            return false;
    }
}

// Parses a conversion starting after '%'; returns the position after it, or npos.
size_t ParseSpec(std::string_view fmt, size_t i, Spec& spec) {
    while (i < fmt.size() && IsFlag(fmt[i])) spec.flags += fmt[i++];
    while (i < fmt.size() && IsDigit(fmt[i]) && spec.width.size() < 3) spec.width += fmt[i++];
    // Width stops at three digits, and a fourth digit is then neither a length modifier nor a
    // letter, so the spec fails: "%1234d" is written as it stands. Precision keeps at most three
    // digits after its dot.
    if (i < fmt.size() && fmt[i] == '.') {
        spec.precision = ".";
        ++i;
        while (i < fmt.size() && IsDigit(fmt[i]) && spec.precision.size() < 4) spec.precision += fmt[i++];
    }
    while (i < fmt.size() && IsLengthMod(fmt[i])) ++i;
    // Only a known letter completes the spec; "%y" gives npos.
    if (i < fmt.size() && IsConv(fmt[i])) {
        spec.conv = fmt[i];
        return i + 1;
    }
    return std::string_view::npos;
}

// The snprintf format holds only the parsed flags and digits, a fixed modifier and the letter, so
// the format text never reaches snprintf as a conversion of its own. Each letter is paired with
// its accessor: "lld" with AsInt, "llu", "llx", "llX" and "llo" with AsUInt, and plain f, e and g
// with AsDouble.
std::string Render(const Spec& spec, const FmtArg& arg) {
    const std::string base = "%" + spec.flags + spec.width + spec.precision;
    char buf[512];
    switch (spec.conv) {
        case 'd':
        case 'i':
            // For example, "%05d" with 42 builds "%05lld" and gives "00042".
            if (!FitsInt(arg)) break;
            std::snprintf(buf, sizeof buf, (base + "lld").c_str(), arg.AsInt());
            return buf;
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            if (!FitsUInt(arg)) break;
            std::snprintf(buf, sizeof buf, (base + "ll" + spec.conv).c_str(), arg.AsUInt());
            return buf;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            if (arg.kind() == FmtArg::Kind::Str) break;
            std::snprintf(buf, sizeof buf, (base + spec.conv).c_str(), arg.AsDouble());
            return buf;
        case 'c':
            if (!FitsInt(arg)) break;
            // Takes the low byte of the integer: 65 gives "A".
            return std::string(1, static_cast<char>(arg.AsInt()));
        case 'p':
            // Width and flags are ignored for %p.
            return arg.AsText();
        default:
            break;
    }
    // "%s", "%r" and any argument of another kind: the argument's own text, padded as asked.
    std::string text = arg.AsText();
    // Precision truncates only for "%s": "%.3s" with "abcdef" gives "abc", and a bare "." keeps
    // nothing. The size check keeps stoul away from an empty string, and both stoul calls see only
    // digits, so neither throws.
    if (!spec.precision.empty() && spec.conv == 's') {
        size_t n = spec.precision.size() > 1 ? std::stoul(spec.precision.substr(1)) : 0;
        if (text.size() > n) text.resize(n);
    }
    if (!spec.width.empty()) {
        size_t w = std::stoul(spec.width);
        if (text.size() < w) {
            // Padding is always blanks, even with the '0' flag: "%-6s" with "ab" adds four blanks
            // after the text, and "%6s" puts them in front.
            if (spec.flags.find('-') != std::string::npos)
                text.append(w - text.size(), ' ');
            else
                text.insert(0, w - text.size(), ' ');
        }
    }
    return text;
}

}  // namespace

// Each successful conversion consumes one argument, left to right, and "%%" consumes none. Extra
// arguments are ignored; with too few, Format("%s and %s", "a") gives "a and %s".
std::string FormatArgs(std::string_view fmt, const std::vector<FmtArg>& args) {
    std::string out;
    out.reserve(fmt.size() + 16 * args.size());
    size_t next = 0;
    for (size_t i = 0; i < fmt.size();) {
        char c = fmt[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        Spec spec;
        size_t end = ParseSpec(fmt, i + 1, spec);
        if (end == std::string_view::npos || next >= args.size()) {
            // Not a conversion, or no argument left for it: keep the text as it stands.
            out += c;
            // Only the '%' is copied here; the spec's other characters are copied by the following
            // iterations as plain text.
            ++i;
            continue;
        }
        out += Render(spec, args[next++]);
        i = end;
    }
    return out;
}

// Parses exactly as FormatArgs does, so "%-5s costs %.2f%%" yields {"s", "f"}; a trailing or
// unknown '%' is not counted.
std::vector<std::string> FormatPlaceholders(std::string_view fmt) {
    std::vector<std::string> out;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%') continue;
        if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
            ++i;
            continue;
        }
        Spec spec;
        size_t end = ParseSpec(fmt, i + 1, spec);
        if (end == std::string_view::npos) continue;
        out.push_back(std::string(1, spec.conv));
        // end - 1, because the loop's ++i then moves to end.
        i = end - 1;
    }
    return out;
}

}  // namespace glx
