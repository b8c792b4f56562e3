// artgen: draws the program's built-in pictures and writes them as PNG bytes into one C++ source.
//
//   artgen --cpp OUT.cpp [--override-dir DIR] [--dump-dir DIR] [--sheet SHEET.png]
//
// Every picture the code names (the chrome images of the panel profiles, the built-in app
// table's icons, the browsers' default icons, the reserved icons, the guider icons and the
// program icon) is drawn here in flat colours at its exact size. The names and sizes are read
// from the program's own constant tables, so a picture added there without a drawing stops the
// build. With --override-dir, a file NAME.png in that folder replaces the drawing of NAME; it
// must have the same size. --dump-dir writes every picture as a file, --sheet a contact sheet of
// the icons, both for looking at the artwork.
//
// Drawing: each shape is a signed distance function evaluated at pixel centres, which gives
// anti-aliased edges without supersampling. Pictograms are written in a 100 x 100 unit box and
// scaled into the picture, so one drawing serves every size.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Artwork.h"
#include "BuiltinApps.h"
#include "LaunchIntent.h"
#include "PanelProfile.h"

namespace {

namespace fs = std::filesystem;
constexpr float PI = 3.14159265358979f;

// ---- Pixels ----------------------------------------------------------------------------------

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

Color Rgb(int r, int g, int b, float a = 1.f) {
    return {r / 255.f, g / 255.f, b / 255.f, a};
}
Color WithAlpha(Color c, float a) {
    c.a = a;
    return c;
}

struct Image {
    int w = 0, h = 0;
    std::vector<float> px;  // premultiplied RGBA

    Image() = default;
    Image(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height * 4, 0.f) {}

    void Blend(int x, int y, Color c, float coverage) {
        const float a = c.a * coverage;
        if (a <= 0) return;
        float* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        p[0] = c.r * a + p[0] * (1 - a);
        p[1] = c.g * a + p[1] * (1 - a);
        p[2] = c.b * a + p[2] * (1 - a);
        p[3] = a + p[3] * (1 - a);
    }
};

// ---- Shapes ----------------------------------------------------------------------------------

struct Box {
    float x0, y0, x1, y1;
};

// A signed distance (negative inside) in the shape's own units, and its bounding box there.
struct Shape {
    std::function<float(float, float)> dist;
    Box box;
};

float Len(float x, float y) {
    return std::sqrt(x * x + y * y);
}

Shape Circle(float cx, float cy, float r) {
    return {[=](float x, float y) { return Len(x - cx, y - cy) - r; }, {cx - r, cy - r, cx + r, cy + r}};
}

Shape Ring(float cx, float cy, float r, float width) {
    const float o = r + width / 2;
    return {[=](float x, float y) { return std::fabs(Len(x - cx, y - cy) - r) - width / 2; },
            {cx - o, cy - o, cx + o, cy + o}};
}

float RoundRectDist(float x, float y, float x0, float y0, float x1, float y1, float r) {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const float hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
    const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    return Len(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - r;
}

Shape RRect(float x0, float y0, float x1, float y1, float r = 0) {
    r = std::min({r, (x1 - x0) / 2, (y1 - y0) / 2});
    return {[=](float x, float y) { return RoundRectDist(x, y, x0, y0, x1, y1, r); }, {x0, y0, x1, y1}};
}

Shape RRectOutline(float x0, float y0, float x1, float y1, float r, float width) {
    r = std::min({r, (x1 - x0) / 2, (y1 - y0) / 2});
    return {[=](float x, float y) { return std::fabs(RoundRectDist(x, y, x0, y0, x1, y1, r)) - width / 2; },
            {x0 - width, y0 - width, x1 + width, y1 + width}};
}

float SegmentDist(float x, float y, float ax, float ay, float bx, float by) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float l2 = dx * dx + dy * dy;
    const float t = l2 > 0 ? std::clamp((px * dx + py * dy) / l2, 0.f, 1.f) : 0.f;
    return Len(px - dx * t, py - dy * t);
}

// A stroke with round ends.
Shape Line(float ax, float ay, float bx, float by, float width) {
    const float r = width / 2;
    return {[=](float x, float y) { return SegmentDist(x, y, ax, ay, bx, by) - r; },
            {std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r}};
}

using Points = std::vector<std::pair<float, float>>;

float PolygonDist(float x, float y, const Points& p) {
    float d = 1e9f;
    bool inside = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        d = std::min(d, SegmentDist(x, y, p[j].first, p[j].second, p[i].first, p[i].second));
        const auto [xi, yi] = p[i];
        const auto [xj, yj] = p[j];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside ? -d : d;
}

Box PointsBox(const Points& p, float grow) {
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (auto [x, y] : p) b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
    return {b.x0 - grow, b.y0 - grow, b.x1 + grow, b.y1 + grow};
}

Shape Polygon(Points p) {
    return {[p](float x, float y) { return PolygonDist(x, y, p); }, PointsBox(p, 0)};
}

// A stroked polyline with round joins.
Shape Polyline(Points p, float width) {
    return {[p, width](float x, float y) {
                float d = 1e9f;
                for (size_t i = 1; i < p.size(); ++i)
                    d = std::min(d, SegmentDist(x, y, p[i - 1].first, p[i - 1].second, p[i].first, p[i].second));
                return d - width / 2;
            },
            PointsBox(p, width)};
}

// An arc of a circle from angle a0 to a1 (degrees, clockwise on screen, 0 = right).
Shape Arc(float cx, float cy, float r, float a0, float a1, float width) {
    const float s = a0 * PI / 180, e = a1 * PI / 180;
    const float ex0 = cx + r * std::cos(s), ey0 = cy + r * std::sin(s);
    const float ex1 = cx + r * std::cos(e), ey1 = cy + r * std::sin(e);
    const float o = r + width;
    return {[=](float x, float y) {
                float a = std::atan2(y - cy, x - cx);
                while (a < s) a += 2 * PI;
                if (a <= e) return std::fabs(Len(x - cx, y - cy) - r) - width / 2;
                return std::min(Len(x - ex0, y - ey0), Len(x - ex1, y - ey1)) - width / 2;
            },
            {cx - o, cy - o, cx + o, cy + o}};
}

// An ellipse outline (distance approximated by scaling; exact enough for thin strokes).
Shape EllipseRing(float cx, float cy, float rx, float ry, float width) {
    const float m = std::min(rx, ry);
    return {[=](float x, float y) {
                const float nx = (x - cx) / rx, ny = (y - cy) / ry;
                return std::fabs(Len(nx, ny) - 1) * m - width / 2;
            },
            {cx - rx - width, cy - ry - width, cx + rx + width, cy + ry + width}};
}

// The shape turned by `deg` degrees about (cx, cy).
Shape Rotated(Shape s, float cx, float cy, float deg) {
    const float a = deg * PI / 180, c = std::cos(a), n = std::sin(a);
    const Box b = s.box;
    float reach = 0;
    for (float x : {b.x0, b.x1})
        for (float y : {b.y0, b.y1}) reach = std::max(reach, Len(x - cx, y - cy));
    auto inner = s.dist;
    return {[=](float x, float y) {
                const float dx = x - cx, dy = y - cy;
                return inner(cx + dx * c + dy * n, cy - dx * n + dy * c);
            },
            {cx - reach, cy - reach, cx + reach, cy + reach}};
}

// The part of `a` above the line y = floor.
Shape Above(Shape a, float floor) {
    auto inner = a.dist;
    Box b = a.box;
    b.y1 = std::min(b.y1, floor);
    return {[=](float x, float y) { return std::max(inner(x, y), y - floor); }, b};
}

// Maps unit coordinates into a picture: pixel = origin + unit * scale.
struct Pen {
    Image& img;
    float ox = 0, oy = 0, scale = 1;
    Color fg{1, 1, 1, 1};  // the pictogram
    Color bg{0, 0, 0, 0};  // the surface under it: cut-outs are painted in it

    void Fill(const Shape& s, Color c) const {
        const int x0 = std::max(0, static_cast<int>(std::floor(ox + s.box.x0 * scale)) - 1);
        const int y0 = std::max(0, static_cast<int>(std::floor(oy + s.box.y0 * scale)) - 1);
        const int x1 = std::min(img.w - 1, static_cast<int>(std::ceil(ox + s.box.x1 * scale)) + 1);
        const int y1 = std::min(img.h - 1, static_cast<int>(std::ceil(oy + s.box.y1 * scale)) + 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float d = s.dist((x + 0.5f - ox) / scale, (y + 0.5f - oy) / scale) * scale;
                const float cov = std::clamp(0.5f - d, 0.f, 1.f);
                if (cov > 0) img.Blend(x, y, c, cov);
            }
    }
    void Draw(const Shape& s) const { Fill(s, fg); }
    void Cut(const Shape& s) const { Fill(s, bg); }
};

// ---- Palette ---------------------------------------------------------------------------------

const Color BRAND = Rgb(46, 142, 223);
const Color CLASSIC = Rgb(84, 104, 128);
const Color QUICK = Rgb(33, 132, 214);
const Color WEB = Rgb(0, 150, 136);
const Color SERVICE = Rgb(103, 80, 196);
const Color SYSTEM = Rgb(239, 124, 0);
const Color CONTACT = Rgb(56, 158, 64);
const Color NEUTRAL = Rgb(138, 146, 156);
const Color FOLDER = Rgb(242, 170, 20);
const Color WHITE = Rgb(255, 255, 255);
const Color BLACK = Rgb(0, 0, 0);

// ---- Pictograms (unit box 0..100) ------------------------------------------------------------

using Glyph = std::function<void(const Pen&)>;

void Copier(const Pen& p) {
    p.Draw(Polygon({{22, 20}, {78, 20}, {72, 10}, {28, 10}}));  // document feeder
    p.Draw(RRect(10, 22, 90, 32, 3));                           // lid
    p.Draw(RRect(14, 36, 86, 88, 6));                           // body
    p.Cut(RRect(22, 44, 50, 53, 2));                            // operation panel
    p.Cut(Circle(62, 48.5f, 3.5f));
    p.Cut(Circle(73, 48.5f, 3.5f));
    p.Cut(Line(24, 65, 76, 65, 4));  // paper drawers
    p.Cut(Line(24, 77, 76, 77, 4));
}

void Printer(const Pen& p) {
    p.Draw(RRect(28, 10, 72, 36, 2));  // paper in
    p.Draw(RRect(10, 34, 90, 72, 8));  // body
    p.Cut(RRect(24, 58, 76, 65, 2));   // output slot
    p.Cut(Circle(78, 46, 4));
    p.Draw(RRect(28, 61, 72, 90, 2));  // paper out
    p.Cut(Line(36, 72, 64, 72, 3.5f));
    p.Cut(Line(36, 80, 56, 80, 3.5f));
}

void Scanner(const Pen& p) {
    p.Draw(Polygon({{12, 42}, {84, 22}, {88, 31}, {15, 51}}));                // open lid
    p.Draw(RRect(10, 56, 90, 84, 6));                                         // base
    p.Cut(Line(20, 65, 80, 65, 3.5f));                                        // glass edge
    p.Cut(RRect(20, 72, 42, 77, 2));                                          // light
    p.Fill(Polygon({{22, 56}, {78, 56}, {50, 38}}), WithAlpha(p.fg, 0.45f));  // scanning light
}

void Fax(const Pen& p) {
    p.Draw(RRect(8, 24, 26, 88, 8));   // handset
    p.Draw(RRect(44, 10, 80, 34, 2));  // paper
    p.Cut(Line(50, 19, 74, 19, 3.5f));
    p.Draw(RRect(32, 30, 92, 88, 6));  // body
    p.Cut(RRect(40, 40, 84, 52, 2));   // display
    for (float y : {64.f, 77.f})
        for (float x : {47.f, 62.f, 77.f}) p.Cut(Circle(x, y, 4));
}

void DocumentBox(const Pen& p) {
    p.Draw(RRect(30, 8, 76, 40, 2));  // documents
    p.Cut(Line(38, 18, 68, 18, 3.5f));
    p.Cut(Line(38, 27, 60, 27, 3.5f));
    p.Draw(RRect(22, 16, 68, 40, 2));
    p.Cut(Line(30, 26, 60, 26, 3.5f));
    p.Cut(Line(30, 34, 52, 34, 3.5f));
    p.Cut(RRect(8, 40, 92, 47, 0));    // gap above the box
    p.Draw(RRect(12, 46, 88, 90, 6));  // box
    p.Cut(RRect(38, 58, 62, 66, 4));   // handle
}

void Globe(const Pen& p) {
    p.Draw(Ring(50, 50, 38, 7));
    p.Draw(EllipseRing(50, 50, 16, 38, 6));
    p.Draw(Line(14, 50, 86, 50, 6));
    p.Draw(Line(21, 31, 79, 31, 5));
    p.Draw(Line(21, 69, 79, 69, 5));
}

void Compass(const Pen& p) {
    p.Draw(Ring(50, 50, 38, 7));
    p.Draw(Polygon({{62, 38}, {56, 56}, {44, 50}}));
    p.Fill(Polygon({{38, 62}, {44, 50}, {56, 56}}), WithAlpha(p.fg, 0.6f));
    p.Draw(Circle(50, 14, 4));
}

void Bookmark(const Pen& p) {
    p.Draw(Polygon({{26, 8}, {74, 8}, {74, 92}, {50, 70}, {26, 92}}));
}

void CodeBrackets(const Pen& p) {
    p.Draw(Polyline({{34, 26}, {12, 50}, {34, 74}}, 9));
    p.Draw(Polyline({{66, 26}, {88, 50}, {66, 74}}, 9));
    p.Draw(Line(57, 20, 43, 80, 8));
}

void Puzzle(const Pen& p) {
    p.Draw(RRect(16, 30, 72, 86, 5));
    p.Draw(Circle(44, 26, 12));
    p.Draw(Circle(76, 58, 12));
    p.Cut(Circle(16, 58, 10));
}

void Person(const Pen& p, float cx, float top, float size, float floor) {
    const float k = size / 100;
    p.Draw(Circle(cx, top + 24 * k, 20 * k));
    p.Draw(Above(RRect(cx - 38 * k, top + 52 * k, cx + 38 * k, top + 130 * k, 36 * k), floor));
}

void ScanToMe(const Pen& p) {
    p.Draw(RRect(8, 8, 44, 54, 3));  // scanned page
    p.Cut(Line(16, 20, 36, 20, 3.5f));
    p.Cut(Line(16, 29, 36, 29, 3.5f));
    p.Cut(Line(16, 38, 30, 38, 3.5f));
    p.Draw(Polyline({{30, 66}, {30, 78}, {44, 78}}, 6));  // to the person
    p.Draw(Polygon({{42, 70}, {54, 78}, {42, 86}}));
    Person(p, 74, 30, 62, 92);
}

void Chain(const Pen& p) {
    p.Draw(Rotated(RRectOutline(14, 50, 58, 74, 12, 8), 36, 62, -45));
    p.Draw(Rotated(RRectOutline(42, 26, 86, 50, 12, 8), 64, 38, -45));
}

void OpenBook(const Pen& p) {
    p.Draw(Polygon({{6, 22}, {47, 28}, {47, 88}, {6, 82}}));
    p.Draw(Polygon({{53, 28}, {94, 22}, {94, 82}, {53, 88}}));
    for (float y : {40.f, 52.f, 64.f}) {
        p.Cut(Line(15, y - 4, 39, y, 3));
        p.Cut(Line(61, y, 85, y - 4, 3));
    }
}

void Wrench(const Pen& p) {
    Shape handle = RRect(43, 40, 57, 94, 7);
    Shape head = Circle(50, 28, 21);
    Shape jaw = RRect(42, 2, 58, 28, 2);
    auto rot = [](Shape s) { return Rotated(std::move(s), 50, 50, 45); };
    p.Draw(rot(handle));
    p.Draw(rot(head));
    p.Cut(rot(jaw));
}

void AddressBook(const Pen& p) {
    p.Draw(RRect(16, 6, 80, 94, 7));
    for (float y : {20.f, 44.f, 68.f}) p.Draw(RRect(76, y, 90, y + 12, 3));  // index tabs
    p.Cut(Circle(48, 38, 12));
    p.Cut(Above(RRect(26, 56, 70, 100, 18), 76));
}

void ScreenFeatures(const Pen& p) {
    p.Draw(RRect(6, 12, 94, 72, 6));
    p.Cut(RRect(13, 19, 87, 65, 2));
    p.Draw(RRect(21, 26, 47, 40, 3));
    p.Draw(RRect(53, 26, 79, 40, 3));
    p.Draw(RRect(21, 45, 47, 58, 3));
    p.Draw(RRect(53, 45, 79, 58, 3));
    p.Draw(RRect(42, 72, 58, 82, 0));
    p.Draw(RRect(26, 81, 74, 89, 4));
}

void Monitor(const Pen& p) {
    p.Draw(RRect(6, 12, 94, 70, 6));
    p.Cut(RRect(14, 20, 86, 62, 2));
    p.Draw(RRect(42, 70, 58, 82, 0));
    p.Draw(RRect(26, 81, 74, 89, 4));
}

void Question(const Pen& p) {
    p.Draw(Arc(50, 34, 18, 180, 430, 11));
    const float ex = 50 + 18 * std::cos(70 * PI / 180), ey = 34 + 18 * std::sin(70 * PI / 180);
    p.Draw(Polyline({{ex, ey}, {50, 60}, {50, 66}}, 11));
    p.Draw(Circle(50, 84, 7));
}

void Folder(const Pen& p) {
    p.Draw(RRect(8, 16, 44, 32, 5));
    p.Draw(RRect(8, 24, 92, 84, 6));
    p.Cut(RRect(8, 34, 92, 39, 0));
    p.Draw(RRect(8, 38, 92, 86, 6));
}

void Gear(const Pen& p) {
    for (int k = 0; k < 8; ++k) p.Draw(Rotated(RRect(41, 6, 59, 30, 3), 50, 50, k * 45.f));
    p.Draw(Circle(50, 50, 30));
    p.Cut(Circle(50, 50, 12));
}

void Picture(const Pen& p) {
    p.Draw(RRect(6, 14, 94, 86, 7));
    p.Cut(RRect(14, 22, 86, 78, 2));
    p.Draw(Polygon({{14, 78}, {38, 46}, {54, 64}, {64, 54}, {86, 78}}));
    p.Draw(Circle(68, 36, 8));
}

void AppGrid(const Pen& p, bool pencil) {
    p.Draw(RRect(8, 8, 46, 46, 9));
    p.Draw(RRect(54, 8, 92, 46, 9));
    p.Draw(RRect(8, 54, 46, 92, 9));
    if (!pencil) {
        p.Draw(RRect(54, 54, 92, 92, 9));
        return;
    }
    // A pencil laid across the last cell: the home screen being designed.
    p.Draw(Rotated(RRect(64, 40, 80, 84, 2), 72, 70, 45));
    p.Draw(Rotated(Polygon({{64, 84}, {80, 84}, {72, 98}}), 72, 70, 45));
}

void PriorityBars(const Pen& p) {
    p.Draw(RRect(8, 14, 66, 28, 5));
    p.Draw(RRect(8, 43, 54, 57, 5));
    p.Draw(RRect(8, 72, 42, 86, 5));
    p.Draw(Line(82, 34, 82, 86, 9));
    p.Draw(Polygon({{66, 40}, {98, 40}, {82, 14}}));
}

void InstallTray(const Pen& p) {
    p.Draw(Line(50, 8, 50, 52, 12));
    p.Draw(Polygon({{26, 42}, {74, 42}, {50, 68}}));
    p.Draw(Polyline({{12, 62}, {12, 88}, {88, 88}, {88, 62}}, 10));
}

void TrashCan(const Pen& p) {
    p.Draw(RRectOutline(38, 6, 62, 20, 4, 6));
    p.Draw(RRect(12, 16, 88, 27, 4));
    p.Draw(Polygon({{20, 32}, {80, 32}, {74, 94}, {26, 94}}));
    for (float x : {38.f, 50.f, 62.f}) p.Cut(Line(x, 44, x, 82, 5));
}

// A round badge at the lower right: white disc, symbol in the surface colour.
enum class Badge { ArrowDown, ArrowUp, Plus, Check, Gear, Link };

void DrawBadge(const Pen& p, Badge kind) {
    const float cx = 76, cy = 76;
    p.Fill(Circle(cx, cy, 27), p.bg);  // keep the pictogram off the badge's rim
    p.Draw(Circle(cx, cy, 22));
    auto sym = [&](const Shape& s) { p.Cut(s); };
    switch (kind) {
        case Badge::ArrowDown:
            sym(Line(cx, cy - 12, cx, cy + 4, 7));
            sym(Polygon({{cx - 11, cy}, {cx + 11, cy}, {cx, cy + 13}}));
            break;
        case Badge::ArrowUp:
            sym(Line(cx, cy + 12, cx, cy - 4, 7));
            sym(Polygon({{cx - 11, cy}, {cx + 11, cy}, {cx, cy - 13}}));
            break;
        case Badge::Plus:
            sym(Line(cx - 11, cy, cx + 11, cy, 7));
            sym(Line(cx, cy - 11, cx, cy + 11, 7));
            break;
        case Badge::Check:
            sym(Polyline({{cx - 11, cy + 1}, {cx - 3, cy + 9}, {cx + 12, cy - 8}}, 6.5f));
            break;
        case Badge::Gear:
            for (int k = 0; k < 6; ++k)
                sym(Rotated(RRect(cx - 3.5f, cy - 15, cx + 3.5f, cy - 6, 1.5f), cx, cy, k * 60.f));
            sym(Ring(cx, cy, 7, 6));
            break;
        case Badge::Link:
            sym(Polyline({{cx - 9, cy + 9}, {cx + 9, cy - 9}}, 6));
            sym(Polyline({{cx - 3, cy - 10}, {cx + 10, cy - 10}, {cx + 10, cy + 3}}, 6));
            break;
    }
}

Glyph WithBadge(Glyph g, Badge b) {
    return [g, b](const Pen& p) {
        g(p);
        DrawBadge(p, b);
    };
}

// ---- Pictures --------------------------------------------------------------------------------

// The app icon family: a rounded-square tile in the group colour with a soft drop shadow and a
// white pictogram.
Image Tile(int size, Color tile, const Glyph& glyph, float inset = 0.05f, float glyphArea = 0.58f) {
    Image img(size, size);
    Pen base{img};
    const float m = size * inset, r = size * 0.22f, drop = std::max(1.f, size * 0.02f);
    base.Fill(RRect(m, m + drop, size - m, size - m + drop, r), WithAlpha(BLACK, 0.22f));
    base.Fill(RRect(m, m, size - m, size - m, r), tile);
    // A faint light band at the top gives the flat tile some body.
    base.Fill(RRect(m, m, size - m, m + (size - 2 * m) * 0.5f, r), WithAlpha(WHITE, 0.07f));
    const float area = size * glyphArea;
    Pen pen{img, (size - area) / 2, (size - area) / 2, area / 100, WHITE, tile};
    glyph(pen);
    return img;
}

Image GuiderIcon(const Glyph& glyph) {
    // Drawn inside the 30-pixel row the icon is centred in; the rest of the 40 x 40 stays clear.
    constexpr int S = glx::GUIDER_ICON_SIZE;
    Image img(S, S);
    Pen base{img};
    const float t = 26, o = (S - t) / 2;
    base.Fill(RRect(o, o, o + t, o + t, 6.5f), BRAND);
    const float area = 17;
    Pen pen{img, (S - area) / 2, (S - area) / 2, area / 100, WHITE, BRAND};
    glyph(pen);
    return img;
}

Image ProgramIcon(int size) {
    const bool big = size >= 48;
    return Tile(
        size, BRAND, [big](const Pen& p) { AppGrid(p, big); }, size <= 16 ? 0.0f : 0.05f, size <= 16 ? 0.64f : 0.56f);
}

// Grid background: every cell outlined at its cell rectangle, the rest see-through.
Image GridBackground(const glx::GridRecord& g, const glx::ChromeImage& im) {
    Image img(im.width, im.height);
    Pen p{img};
    for (int i = 0; i < g.rows * g.cols; ++i) {
        // The cell rectangle, relative to the grid's top-left cell.
        const int row = i / g.cols;
        const int col = i % g.cols;
        const float x = static_cast<float>(col * (g.width + g.marginH));
        const float y = static_cast<float>(row * (g.height + g.marginV));
        p.Fill(RRect(x, y, x + g.width, y + g.height, 10), WithAlpha(WHITE, 0.10f));
        p.Fill(RRectOutline(x + 1, y + 1, x + g.width - 1, y + g.height - 1, 9, 1.6f), WithAlpha(WHITE, 0.55f));
    }
    return img;
}

Image EmptyCell(const glx::ChromeImage& im) {
    Image img(im.width, im.height);
    Pen p{img};
    const float w = static_cast<float>(im.width), h = static_cast<float>(im.height);
    p.Fill(RRect(0, 0, w, h, 12), WithAlpha(WHITE, 0.16f));
    p.Fill(RRectOutline(1, 1, w - 1, h - 1, 11, 1.6f), WithAlpha(WHITE, 0.6f));
    return img;
}

Image OccupiedCell(const glx::ChromeImage& im) {
    Image img(im.width, im.height);
    Pen p{img};
    const float w = static_cast<float>(im.width), h = static_cast<float>(im.height);
    p.Fill(RRect(0, 1.5f, w, h, 12), WithAlpha(BLACK, 0.18f));
    p.Fill(RRect(0, 0, w, h - 1.5f, 12), WithAlpha(WHITE, 0.94f));
    p.Fill(RRectOutline(0.5f, 0.5f, w - 0.5f, h - 2, 12, 1), Rgb(214, 220, 228));
    return img;
}

Image IconBackground(const glx::ChromeImage& im, float iconSize) {
    Image img(im.width, im.height);
    Pen p{img};
    const float s = iconSize + 14, x = (im.width - s) / 2, y = glx::Common::ICON_TOP_MARGIN - 7;
    p.Fill(RRect(x, y, x + s, y + s, s * 0.24f), Rgb(234, 240, 247));
    p.Fill(RRectOutline(x + 0.5f, y + 0.5f, x + s - 0.5f, y + s - 0.5f, s * 0.24f, 1), Rgb(210, 220, 232));
    return img;
}

void StatusIcons(const Pen& p, float right, float cy, Color c) {
    // Clock placeholder, battery-like pill and signal bars, right to left.
    p.Fill(RRect(right - 46, cy - 5, right, cy + 5, 5), WithAlpha(c, 0.85f));
    for (int i = 0; i < 4; ++i) {
        const float x = right - 84 + i * 7, h = 4.f + i * 3;
        p.Fill(RRect(x, cy + 7 - h, x + 4, cy + 7, 1), WithAlpha(c, i < 3 ? 0.85f : 0.35f));
    }
    p.Fill(Ring(right - 104, cy, 6, 2), WithAlpha(c, 0.85f));
    p.Fill(Circle(right - 104, cy, 2), WithAlpha(c, 0.85f));
}

Image TopBanner(const glx::ChromeImage& im, Color base, Color accent) {
    Image img(im.width, im.height);
    Pen p{img};
    const float w = static_cast<float>(im.width), h = static_cast<float>(im.height);
    p.Fill(RRect(-1, -1, w + 1, h + 1, 0), base);
    p.Fill(RRect(-1, h - 2, w + 1, h + 1, 0), accent);
    // Home mark at the left.
    Pen home{img, 14, 9, 0.2f, WithAlpha(WHITE, 0.9f), base};
    home.Draw(Polygon({{10, 48}, {50, 10}, {90, 48}, {78, 48}, {78, 92}, {22, 92}, {22, 48}}));
    home.Cut(RRect(42, 62, 58, 93, 2));
    p.Fill(RRect(46, 16, 150, 24, 4), WithAlpha(WHITE, 0.55f));
    StatusIcons(p, w - 16, h / 2 - 1, WHITE);
    return img;
}

Image BottomBanner(const glx::ChromeImage& im, Color base) {
    Image img(im.width, im.height);
    Pen p{img};
    const float w = static_cast<float>(im.width), h = static_cast<float>(im.height);
    p.Fill(RRect(-1, -1, w + 1, h + 1, 0), base);
    p.Fill(RRect(-1, -1, w + 1, 1, 0), WithAlpha(WHITE, 0.12f));
    const float cy = h / 2, c = w / 2;
    const Color fg = WithAlpha(WHITE, 0.9f);
    // Back, home and recent-apps keys.
    p.Fill(Polyline({{c - 112, cy - 9}, {c - 124, cy}, {c - 112, cy + 9}}, 2.4f), fg);
    p.Fill(Polyline({{c - 124, cy}, {c - 102, cy}}, 2.4f), fg);
    p.Fill(Ring(c, cy, 9, 2.4f), fg);
    p.Fill(RRectOutline(c + 104, cy - 8, c + 120, cy + 8, 2.5f, 2.4f), fg);
    return img;
}

Image Messager(const glx::ChromeImage& im) {
    Image img(im.width, im.height);
    Pen p{img};
    const float w = static_cast<float>(im.width), h = static_cast<float>(im.height);
    p.Fill(RRect(0, 0, w, h, 10), WithAlpha(Rgb(30, 40, 48), 0.78f));
    p.Fill(Circle(22, h / 2, 11), WithAlpha(BRAND, 1));
    p.Fill(Circle(22, h / 2 - 5, 2), WHITE);
    p.Fill(Line(22, h / 2 - 1, 22, h / 2 + 6, 3.2f), WHITE);
    p.Fill(RRect(44, h / 2 - 4, 320, h / 2 + 4, 4), WithAlpha(WHITE, 0.8f));
    p.Fill(RRect(330, h / 2 - 4, 440, h / 2 + 4, 4), WithAlpha(WHITE, 0.45f));
    return img;
}

Image Ball(const glx::ChromeImage& im, bool on) {
    Image img(im.width, im.height);
    Pen p{img};
    const float c = im.width / 2.f;
    if (on) {
        p.Fill(Circle(c, c + 1, 12), WithAlpha(BLACK, 0.2f));
        p.Fill(Circle(c, c, 12), BRAND);
        p.Fill(Ring(c, c, 12, 2.5f), WHITE);
        p.Fill(Circle(c, c, 5), WHITE);
    } else {
        p.Fill(Circle(c, c + 1, 9), WithAlpha(BLACK, 0.15f));
        p.Fill(Circle(c, c, 9), WithAlpha(WHITE, 0.7f));
        p.Fill(Ring(c, c, 9, 1.5f), WithAlpha(Rgb(90, 100, 110), 0.6f));
    }
    return img;
}

Image SolidLine(int w, int h, Color c) {
    Image img(w, h);
    Pen p{img};
    p.Fill(RRect(-1, -1, w + 1.f, h + 1.f, 0), c);
    return img;
}

// ---- The built-in app icons ------------------------------------------------------------------

struct IconDesign {
    Color tile;
    Glyph glyph;
};

// Drawing per icon resource name (without ".png").
std::map<std::string, IconDesign> AppIconDesigns() {
    return {
        {"icon_copier_classic", {CLASSIC, Copier}},
        {"icon_printer_classic", {CLASSIC, Printer}},
        {"icon_scanner_classic", {CLASSIC, Scanner}},
        {"icon_document_server", {CLASSIC, DocumentBox}},
        {"icon_fax_classic", {CLASSIC, Fax}},
        {"icon_browser_classic", {CLASSIC, Globe}},
        {"icon_sdk_app1", {CLASSIC, CodeBrackets}},
        {"icon_sdk_app2", {CLASSIC, Puzzle}},
        {"icon_quick_copy", {QUICK, Copier}},
        {"icon_quick_scanner", {QUICK, Scanner}},
        {"icon_quick_fax", {QUICK, Fax}},
        {"icon_quick_print_release", {QUICK, WithBadge(Printer, Badge::Check)}},
        {"icon_panel_browser", {WEB, Globe}},
        {"icon_web_browser", {WEB, Compass}},
        {"sys_icon_app_browsersdkshortcut", {WEB, WithBadge(Globe, Badge::Link)}},
        {"ResBookmark", {WEB, Bookmark}},
        {"icon_scan_to_me", {SERVICE, ScanToMe}},
        {"icon_device_connector", {SERVICE, Chain}},
        {"UserGuide", {SYSTEM, OpenBook}},
        {"UserTools", {SYSTEM, Wrench}},
        {"icon_screen_features", {SYSTEM, ScreenFeatures}},
        {"sys_icon_app_legaddress", {CLASSIC, WithBadge(AddressBook, Badge::Gear)}},
        {"sys_icon_app_address", {CONTACT, AddressBook}},
        {std::string(glx::UNKNOWN_ARTWORK_NAME), {NEUTRAL, Question}},
        {std::string(glx::FOLDER_ARTWORK_NAME), {FOLDER, Folder}},
    };
}

std::map<std::string, Glyph> GuiderGlyphs() {
    return {
        {"icon_networkimport", WithBadge(Printer, Badge::ArrowDown)},
        {"icon_networkexport", WithBadge(Printer, Badge::ArrowUp)},
        {"icon_localimport", WithBadge(Monitor, Badge::ArrowDown)},
        {"icon_localexport", WithBadge(Monitor, Badge::ArrowUp)},
        {"icon_background", Picture},
        {"icon_addapps", WithBadge([](const Pen& p) { AppGrid(p, false); }, Badge::Plus)},
        {"icon_addbookmark", WithBadge(Bookmark, Badge::Plus)},
        {"icon_functionpriority", PriorityBars},
        {"icon_install", InstallTray},
        {"icon_uninstall", TrashCan},
        {"icon_settings", Gear},
    };
}

std::string BaseName(std::string_view name) {
    std::string s(name);
    if (s.size() > 4 && s.compare(s.size() - 4, 4, ".png") == 0) s.resize(s.size() - 4);
    return s;
}

struct PictureSpec {
    int width = 0, height = 0;
    std::function<Image()> draw;
};

// Every picture the program names, with its size and drawing. Fails on a name without drawing
// or on one name asked for in two sizes.
bool CollectPictures(std::map<std::string, PictureSpec>& out) {
    using namespace glx;
    bool ok = true;
    auto add = [&](const std::string& name, int w, int h, std::function<Image()> draw) {
        auto it = out.find(name);
        if (it != out.end()) {
            if (it->second.width != w || it->second.height != h) {
                std::cerr << "artgen: \"" << name << "\" is named with two sizes: " << it->second.width << "x"
                          << it->second.height << " and " << w << "x" << h << "\n";
                ok = false;
            }
            return;
        }
        out[name] = {w, h, std::move(draw)};
    };

    // Sizes named by the code win over the standard icon size.
    std::map<std::string, ChromeImage> named;
    for (const ChromeImage& im :
         {Common::IMG_USER_GUIDE, Common::IMG_USER_TOOLS, Common::IMG_LEGACY_ADDRESS, Common::IMG_ADDRESS})
        named[std::string(im.name)] = im;
    for (const BrowserInfo& b : Common::SHORTCUT_INFO_MAP) named[std::string(b.dftIconData.name)] = b.dftIconData;

    const auto designs = AppIconDesigns();
    auto addIcon = [&](const std::string& name, int size) {
        auto it = designs.find(name);
        if (it == designs.end()) {
            std::cerr << "artgen: no drawing for icon \"" << name << "\"\n";
            ok = false;
            return;
        }
        const IconDesign d = it->second;
        add(name, size, size, [d, size] { return Tile(size, d.tile, d.glyph); });
    };
    for (const BuiltinApp& app : Common::BUILT_IN_APP_TABLE) {
        const std::string name = BaseName(app.iconImage);
        auto it = named.find(name);
        addIcon(name, it != named.end() ? it->second.width : Common::APP_ICON_STD_SIZE);
    }
    for (const auto& [name, im] : named) {
        if (im.width != im.height) {
            std::cerr << "artgen: icon \"" << name << "\" is not square\n";
            ok = false;
            continue;
        }
        addIcon(name, im.width);
    }
    addIcon(std::string(UNKNOWN_ARTWORK_NAME), Common::APP_ICON_STD_SIZE);
    addIcon(std::string(FOLDER_ARTWORK_NAME), Common::APP_ICON_STD_SIZE);

    // Chrome images of the panel profiles.
    const float enlarged = Common::APP_ICON_STD_SIZE * static_cast<float>(Common::APP_ICON_7INCH_ENLARGE_RATIO);
    const std::map<std::string_view, std::function<Image(const ChromeImage&)>> chrome{
        {Common::IMG_G1_BANNER_TOP.name, [](const ChromeImage& im) { return TopBanner(im, Rgb(44, 58, 68), BRAND); }},
        {Common::IMG_G1_MESSAGER.name, Messager},
        {Common::IMG_G2_BANNER_TOP.name,
         [](const ChromeImage& im) { return TopBanner(im, Rgb(33, 37, 43), Rgb(33, 37, 43)); }},
        {Common::IMG_G2_BANNER_BOTTOM.name, [](const ChromeImage& im) { return BottomBanner(im, Rgb(33, 37, 43)); }},
        {Common::IMG_GRID.name, [](const ChromeImage& im) { return GridBackground(Common::SK_ITEM_GRID_G2, im); }},
        {Common::IMG_GRID_7INCH.name,
         [](const ChromeImage& im) { return GridBackground(Common::SK_ITEM_GRID_7INCH, im); }},
        {Common::IMG_GRID_G25.name, [](const ChromeImage& im) { return GridBackground(Common::SK_ITEM_GRID_G25, im); }},
        {Common::IMG_GRID_7INCH_G25.name,
         [](const ChromeImage& im) { return GridBackground(Common::SK_ITEM_GRID_G25_7INCH, im); }},
        {Common::IMG_ONE_GRID_G25.name, EmptyCell},
        {Common::IMG_ONE_GRID_7INCH_G25.name, EmptyCell},
        {Common::IMG_ONE_R_GRID_G25.name, OccupiedCell},
        {Common::IMG_ONE_R_GRID_7INCH_G25.name, OccupiedCell},
        {Common::IMG_ICON_BG_G25.name,
         [](const ChromeImage& im) { return IconBackground(im, Common::APP_ICON_STD_SIZE); }},
        {Common::IMG_ICON_BG_7INCH_G25.name,
         [enlarged](const ChromeImage& im) { return IconBackground(im, enlarged); }},
        {Common::IMG_BALL_OFF.name, [](const ChromeImage& im) { return Ball(im, false); }},
        {Common::IMG_BALL_ON.name, [](const ChromeImage& im) { return Ball(im, true); }},
    };
    for (const ChromeImage& im : Common::CHROME_IMAGES) {
        auto it = chrome.find(im.name);
        if (it == chrome.end()) {
            std::cerr << "artgen: no drawing for chrome image \"" << im.name << "\"\n";
            ok = false;
            continue;
        }
        auto draw = it->second;
        add(std::string(im.name), im.width, im.height, [draw, im] { return draw(im); });
    }

    const auto guider = GuiderGlyphs();
    for (std::string_view n : GUIDER_ICON_NAMES) {
        auto it = guider.find(std::string(n));
        if (it == guider.end()) {
            std::cerr << "artgen: no drawing for guider icon \"" << n << "\"\n";
            ok = false;
            continue;
        }
        Glyph g = it->second;
        add(std::string(n), GUIDER_ICON_SIZE, GUIDER_ICON_SIZE, [g] { return GuiderIcon(g); });
    }
    add(std::string(GUIDER_LINE_NAME), GUIDER_LINE_WIDTH, GUIDER_LINE_HEIGHT,
        [] { return SolidLine(GUIDER_LINE_WIDTH, GUIDER_LINE_HEIGHT, Rgb(226, 230, 235)); });
    for (int size : PROGRAM_ICON_SIZES) add(ProgramIconName(size), size, size, [size] { return ProgramIcon(size); });
    return ok;
}

// ---- PNG -------------------------------------------------------------------------------------

bool EncodePng(const Image& img, std::string& out) {
    volatile bool opaque = true;  // read again after png's setjmp
    std::vector<unsigned char> rgba(static_cast<size_t>(img.w) * img.h * 4);
    for (size_t i = 0; i < static_cast<size_t>(img.w) * img.h; ++i) {
        const float* p = &img.px[i * 4];
        const float a = std::clamp(p[3], 0.f, 1.f);
        auto ch = [a](float v) {
            return static_cast<unsigned char>(std::lround(std::clamp(a > 0 ? v / a : 0.f, 0.f, 1.f) * 255));
        };
        rgba[i * 4 + 0] = ch(p[0]);
        rgba[i * 4 + 1] = ch(p[1]);
        rgba[i * 4 + 2] = ch(p[2]);
        rgba[i * 4 + 3] = static_cast<unsigned char>(std::lround(a * 255));
        if (rgba[i * 4 + 3] != 255) opaque = false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    out.clear();
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
        },
        nullptr);
    png_set_IHDR(png, info, img.w, img.h, 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    std::vector<unsigned char> row(static_cast<size_t>(img.w) * 4);
    for (int y = 0; y < img.h; ++y) {
        const unsigned char* src = &rgba[static_cast<size_t>(y) * img.w * 4];
        if (opaque) {
            for (int x = 0; x < img.w; ++x) std::memcpy(&row[static_cast<size_t>(x) * 3], src + x * 4, 3);
        } else {
            std::memcpy(row.data(), src, row.size());
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Width and height from a PNG's header; false when the bytes are not a PNG.
bool PngSize(const std::string& bytes, int& w, int& h) {
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 24 || std::memcmp(bytes.data(), sig, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0) return false;
    auto be32 = [&](size_t at) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
        return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    };
    w = static_cast<int>(be32(16));
    h = static_cast<int>(be32(20));
    return true;
}

bool ReadFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool WriteFile(const fs::path& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(f);
}

std::string CppSource(const std::map<std::string, std::string>& pngs) {
    std::string s;
    s += "// Generated by artgen from the program's picture names; do not edit.\n";
    s += "#include \"ArtworkData.h\"\n\nnamespace glx {\nnamespace {\n";
    int i = 0;
    char buf[8];
    for (const auto& [name, bytes] : pngs) {
        s += "// " + name + "\nconst unsigned char k" + std::to_string(i++) + "[] = {";
        for (size_t k = 0; k < bytes.size(); ++k) {
            if (k % 24 == 0) s += "\n";
            std::snprintf(buf, sizeof buf, "%u,", static_cast<unsigned char>(bytes[k]));
            s += buf;
        }
        s += "\n};\n";
    }
    s += "}  // namespace\n\nconst ArtworkBlob ARTWORK_BLOBS[] = {\n";
    i = 0;
    for (const auto& [name, bytes] : pngs) {
        const std::string id = "k" + std::to_string(i++);
        s += "    {\"" + name + "\", " + id + ", sizeof " + id + "},\n";
    }
    s += "};\nconst std::size_t ARTWORK_BLOB_COUNT = " + std::to_string(pngs.size()) + ";\n\n}  // namespace glx\n";
    return s;
}

// A contact sheet of every square picture up to 256 pixels, on two backgrounds.
Image ContactSheet(const std::map<std::string, Image>& images) {
    std::vector<const Image*> icons;
    for (const auto& [name, img] : images)
        if (img.w == img.h && img.w <= 256) icons.push_back(&img);
    const int cell = 96, cols = 10, rows = static_cast<int>((icons.size() + cols - 1) / cols);
    Image sheet(cols * cell, rows * cell * 2 + 8);
    Pen p{sheet};
    p.Fill(RRect(-1, -1, sheet.w + 1.f, rows * cell + 4.f, 0), Rgb(246, 247, 249));
    p.Fill(RRect(-1, rows * cell + 4.f, sheet.w + 1.f, sheet.h + 1.f, 0), Rgb(70, 86, 104));
    for (int half = 0; half < 2; ++half)
        for (size_t i = 0; i < icons.size(); ++i) {
            const Image& ic = *icons[i];
            const int scale = ic.w <= 40 ? 2 : 1;
            const int shown = std::min(ic.w * scale, cell - 4);
            const int ox = static_cast<int>(i % cols) * cell + (cell - shown) / 2;
            const int oy = half * (rows * cell + 8) + static_cast<int>(i / cols) * cell + (cell - shown) / 2;
            for (int y = 0; y < shown; ++y)
                for (int x = 0; x < shown; ++x) {
                    const int sx = x * ic.w / shown, sy = y * ic.h / shown;
                    const float* s = &ic.px[(static_cast<size_t>(sy) * ic.w + sx) * 4];
                    float* d = &sheet.px[(static_cast<size_t>(oy + y) * sheet.w + ox + x) * 4];
                    for (int k = 0; k < 4; ++k) d[k] = s[k] + d[k] * (1 - s[3]);
                }
        }
    return sheet;
}

// A mock G2 home screen from the drawn chrome and icons, for looking at them together.
void Paste(Image& dst, const Image& src, int ox, int oy) {
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            const int dx = ox + x, dy = oy + y;
            if (dx < 0 || dy < 0 || dx >= dst.w || dy >= dst.h) continue;
            const float* s = &src.px[(static_cast<size_t>(y) * src.w + x) * 4];
            float* d = &dst.px[(static_cast<size_t>(dy) * dst.w + dx) * 4];
            for (int k = 0; k < 4; ++k) d[k] = s[k] + d[k] * (1 - s[3]);
        }
}

Image ScreenMock(const std::map<std::string, Image>& im, bool g25) {
    using namespace glx::Common;
    Image scr(LCD_WIDTH_G2, LCD_HEIGHT_G2);
    for (int y = 0; y < scr.h; ++y)
        for (int x = 0; x < scr.w; ++x) {
            const float t = static_cast<float>(y) / scr.h, u = static_cast<float>(x) / scr.w;
            scr.Blend(x, y, {0.16f + 0.2f * u, 0.32f + 0.15f * t, 0.52f - 0.1f * t, 1}, 1);
        }
    const glx::GridRecord g = g25 ? SK_ITEM_GRID_G25 : SK_ITEM_GRID_G2;
    Paste(scr, im.at(g25 ? "ResGridG25" : "ResGrid"), g.left, g.top);
    const char* icons[] = {"icon_quick_copy",      "icon_quick_scanner",   "icon_quick_fax", "icon_quick_print_release",
                           "icon_panel_browser",   "icon_scan_to_me",      "UserGuide",      "UserTools",
                           "sys_icon_app_address", "icon_screen_features", "folder",         "unknown"};
    for (int i = 0; i < 12; ++i) {
        const int x = g.left + (i % g.cols) * (g.width + g.marginH), y = g.top + (i / g.cols) * (g.height + g.marginV);
        if (g25) {
            Paste(scr, im.at("ResOneRGridG25"), x, y);
            Paste(scr, im.at("ResIconBgG25"), x, y);
        }
        const Image& ic = im.at(icons[i]);
        Paste(scr, ic, x + (g.width - ic.w) / 2, y + ICON_TOP_MARGIN);
    }
    Paste(scr, im.at("G2BannerTop"), 0, 0);
    Paste(scr, im.at("G2BannerBottom"), 0, 560);
    for (int i = 0; i < 5; ++i) Paste(scr, im.at(i == 1 ? "btn_radio_on" : "btn_radio_off"), 632 + i * 62, 522);
    Paste(scr, im.at("G1Messager"), 0, 480);
    return scr;
}

}  // namespace

int main(int argc, char** argv) {
    std::string cppOut, overrideDir, dumpDir, sheetOut;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](std::string& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        bool ok = true;
        if (a == "--cpp")
            ok = next(cppOut);
        else if (a == "--override-dir")
            ok = next(overrideDir);
        else if (a == "--dump-dir")
            ok = next(dumpDir);
        else if (a == "--sheet")
            ok = next(sheetOut);
        else
            ok = false;
        if (!ok) {
            std::cerr << "usage: artgen --cpp OUT.cpp [--override-dir DIR] [--dump-dir DIR] [--sheet SHEET.png]\n";
            return 2;
        }
    }

    std::map<std::string, PictureSpec> pictures;
    if (!CollectPictures(pictures)) return 1;

    std::map<std::string, std::string> pngs;
    std::map<std::string, Image> drawn;
    bool ok = true;
    for (const auto& [name, pic] : pictures) {
        std::string bytes;
        const fs::path given = overrideDir.empty() ? fs::path() : fs::path(overrideDir) / (name + ".png");
        if (!given.empty() && fs::exists(given)) {
            int w = 0, h = 0;
            if (!ReadFile(given, bytes) || !PngSize(bytes, w, h)) {
                std::cerr << "artgen: " << given.string() << " is not a readable PNG\n";
                ok = false;
                continue;
            }
            if (w != pic.width || h != pic.height) {
                std::cerr << "artgen: " << given.string() << " is " << w << "x" << h << "; the program needs "
                          << pic.width << "x" << pic.height << "\n";
                ok = false;
                continue;
            }
        } else {
            Image img = pic.draw();
            if (img.w != pic.width || img.h != pic.height || !EncodePng(img, bytes)) {
                std::cerr << "artgen: drawing \"" << name << "\" failed\n";
                ok = false;
                continue;
            }
            drawn[name] = std::move(img);
        }
        pngs[name] = std::move(bytes);
    }
    if (!overrideDir.empty() && fs::is_directory(overrideDir)) {
        for (const auto& entry : fs::directory_iterator(overrideDir)) {
            const fs::path& f = entry.path();
            if (f.extension() == ".png" && !pictures.count(f.stem().string()))
                std::cerr << "artgen: note: " << f.filename().string() << " names no picture of the program; unused\n";
        }
    }
    if (!ok) return 1;

    if (!dumpDir.empty()) {
        fs::create_directories(dumpDir);
        for (const auto& [name, bytes] : pngs) WriteFile(fs::path(dumpDir) / (name + ".png"), bytes);
    }
    if (!sheetOut.empty()) {
        std::string bytes;
        if (!EncodePng(ContactSheet(drawn), bytes) || !WriteFile(sheetOut, bytes)) {
            std::cerr << "artgen: cannot write " << sheetOut << "\n";
            return 1;
        }
        for (bool g25 : {false, true}) {
            if (EncodePng(ScreenMock(drawn, g25), bytes)) WriteFile(sheetOut + (g25 ? ".g25.png" : ".g2.png"), bytes);
        }
    }
    if (!cppOut.empty()) {
        if (!WriteFile(cppOut, CppSource(pngs))) {
            std::cerr << "artgen: cannot write " << cppOut << "\n";
            return 1;
        }
    }
    return 0;
}
