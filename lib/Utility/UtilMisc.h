// Small pure helpers: rectangle tests for the designer's hit testing, line stepping for the
// drag animations, the printable-text check of device fields, random numbers.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace glx {

class UtilMisc {
public:
    struct Point {
        int x = 0;
        int y = 0;
        bool operator==(const Point&) const = default;
    };
    // x, y of the top-left corner; the right edge x + width lies outside.
    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    static int Bord(bool b) { return b ? 1 : 0; }

    // Every character must be a blank to "~", a carriage return or a line feed. Returns
    // (true, nullopt) or (false, zero-based index of the first offending character).
    static std::pair<bool, std::optional<std::size_t>> IsASCIIText(std::string_view text);

    static bool IsPointInRect(const Point& p, const Rect& r);
    // True when `inner` lies wholly within `outer` (edges may touch).
    static bool IsRectInRect(const Rect& inner, const Rect& outer);

    // Bresenham line from the source towards the destination: n = max(|dx|, |dy|) entries, the
    // source and the next n - 1 points (the destination is left out). With needDelta the entries
    // are (0, 0) and then the step (-1, 0 or +1 per axis) taken to reach each following point.
    static std::vector<Point> CalculateLineRoute(int srcX, int srcY, int dstX, int dstY, bool needDelta = false);

    // Uniform random integer in [min, max] (the ends are swapped when given the other way).
    static int MakeRandom(int min, int max);
};

}  // namespace glx
