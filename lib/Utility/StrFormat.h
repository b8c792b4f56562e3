// printf-style formatting that never trusts the format text.
//
// Log messages, wording texts and device texts use the C conventions ("%s", "%d", "%02d",
// "%.2f", "%%"). Translated texts may carry a stray "%" or a placeholder that does not
// match its argument, so the format is interpreted here against the real argument types:
// a conversion without an argument is written as it stands, an argument of another kind is
// rendered by its own type, and nothing reads past the argument list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace glx {

// One formatting argument, held by value or by view for the duration of one Format call.
class FmtArg {
public:
    enum class Kind { Int, UInt, Double, Str, Char, Bool, Ptr };

    FmtArg(bool v) : m_kind(Kind::Bool), m_i(v) {}
    FmtArg(char v) : m_kind(Kind::Char), m_i(v) {}
    template <typename T>
    requires(std::is_integral_v<T>&& std::is_signed_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
        FmtArg(T v)
        : m_kind(Kind::Int), m_i(static_cast<long long>(v)) {}
    template <typename T>
    requires(std::is_integral_v<T>&& std::is_unsigned_v<T> && !std::is_same_v<T, bool>) FmtArg(T v)
        : m_kind(Kind::UInt), m_u(static_cast<unsigned long long>(v)) {}
    template <typename T>
    requires std::is_enum_v<T> FmtArg(T v) : m_kind(Kind::Int), m_i(static_cast<long long>(v)) {}
    FmtArg(double v) : m_kind(Kind::Double), m_d(v) {}
    FmtArg(float v) : m_kind(Kind::Double), m_d(v) {}
    FmtArg(const char* v) : m_kind(Kind::Str), m_s(v ? std::string_view(v) : std::string_view("(null)")) {}
    FmtArg(std::string_view v) : m_kind(Kind::Str), m_s(v) {}
    FmtArg(const std::string& v) : m_kind(Kind::Str), m_s(v) {}
    FmtArg(const void* v) : m_kind(Kind::Ptr), m_u(reinterpret_cast<std::uintptr_t>(v)) {}

    Kind kind() const { return m_kind; }
    long long AsInt() const;
    unsigned long long AsUInt() const;
    double AsDouble() const;
    std::string AsText() const;
    std::string_view StrView() const { return m_s; }

private:
    Kind m_kind;
    long long m_i = 0;
    unsigned long long m_u = 0;
    double m_d = 0;
    std::string_view m_s;
};

// Formats `fmt` with `args`; never throws, never reads past `args`.
std::string FormatArgs(std::string_view fmt, const std::vector<FmtArg>& args);

// Number of conversions (placeholders other than "%%") in a format text, in order, as their
// conversion letters ("s", "d", ...). Used to check translated texts against English.
std::vector<std::string> FormatPlaceholders(std::string_view fmt);

template <typename... Args>
std::string Format(std::string_view fmt, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return FormatArgs(fmt, {});
    } else {
        return FormatArgs(fmt, std::vector<FmtArg>{FmtArg(args)...});
    }
}

}  // namespace glx
