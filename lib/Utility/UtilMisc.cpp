/*
 * Small stateless helpers, apart from one random generator per thread. They cover a byte scan for
 * printable ASCII text, a half-open point-in-rectangle test, a closed rectangle-containment test,
 * an integer Bresenham stepper and a uniform random draw.
 */
#include "UtilMisc.h"

#include <cstdlib>
#include <random>

namespace glx {

std::pair<bool, std::optional<std::size_t>> UtilMisc::IsASCIIText(std::string_view text) {
    // Every byte before the first offender is ASCII, so its byte offset is its character index.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A tab or any byte of 0x80 and above counts as an offender.
        if (!((c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n')) return {false, i};
    }
    return {true, std::nullopt};
}

bool UtilMisc::IsPointInRect(const Point& p, const Rect& r) {
    // Edges are half-open: x = 0 with width 10 holds 0 to 9, not 10.
    return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

bool UtilMisc::IsRectInRect(const Rect& inner, const Rect& outer) {
    // A zero-sized inner rectangle on outer's right or bottom edge still counts as inside.
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

std::vector<UtilMisc::Point> UtilMisc::CalculateLineRoute(int srcX, int srcY, int dstX, int dstY, bool needDelta) {
    const int dx = std::abs(dstX - srcX), dy = std::abs(dstY - srcY);
    const int sx = dstX > srcX ? 1 : (dstX < srcX ? -1 : 0);
    const int sy = dstY > srcY ? 1 : (dstY < srcY ? -1 : 0);
    const bool xMajor = dx >= dy;
    const int major = xMajor ? dx : dy, minor = xMajor ? dy : dx;

    std::vector<Point> route;
    route.reserve(static_cast<std::size_t>(major));
    int x = srcX, y = srcY;
    // For (0,0) to (3,1): major 3, minor 1, d = -1. The points are (0,0), (1,0) and (2,1), and the
    // deltas are (0,0), (1,0) and (1,1).
    int d = 2 * minor - major;
    Point step{0, 0};
    // When source and destination are equal, major is 0 and the route is empty.
    for (int i = 0; i < major; ++i) {
        route.push_back(needDelta ? step : Point{x, y});
        if (d < 0) {
            step = xMajor ? Point{sx, 0} : Point{0, sy};
            d += 2 * minor;
        } else {
            step = Point{sx, sy};
            d += 2 * (minor - major);
        }
        x += step.x;
        y += step.y;
    }
    return route;
}

int UtilMisc::MakeRandom(int min, int max) {
    if (min > max) std::swap(min, max);
    // The generator is seeded once per thread, so draws need no lock.
    thread_local std::mt19937 gen{std::random_device{}()};
    return std::uniform_int_distribution<int>(min, max)(gen);
}

}  // namespace glx
