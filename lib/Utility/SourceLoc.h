// The caller's place in the source, for log lines and request traces.
//
// std::source_location needs a compiler builtin that not every compiler we build with has
// (clang before 15 with the GNU library leaves the type undefined). Without it, a small type
// of the same shape is filled from the older per-item builtins; it names the function without
// its class, so log lines built with such a compiler show "Func(), line N".
#pragma once

#if __has_include(<source_location>)
#include <source_location>
#endif

namespace glx {

#if defined(__cpp_lib_source_location)
using SourceLoc = std::source_location;
#else
class SourceLoc {
public:
    static constexpr SourceLoc current(const char* file = __builtin_FILE(), const char* func = __builtin_FUNCTION(),
                                       unsigned line = __builtin_LINE()) noexcept {
        SourceLoc loc;
        loc.m_file = file;
        loc.m_func = func;
        loc.m_line = line;
        return loc;
    }
    constexpr SourceLoc() noexcept = default;
    constexpr const char* file_name() const noexcept { return m_file; }
    constexpr const char* function_name() const noexcept { return m_func; }
    constexpr unsigned line() const noexcept { return m_line; }
    constexpr unsigned column() const noexcept { return 0; }

private:
    const char* m_file = "";
    const char* m_func = "";
    unsigned m_line = 0;
};
#endif

}  // namespace glx
