/*
 * Holds a picture as one packed pixel word per pixel and keeps a cached coverage that every
 * pixel-changing call drops. FromPlain and ToPlain convert to and from the work-area form, whose
 * alpha plane exists only when the picture has an alpha channel. When there is no alpha channel,
 * the fills and setters force alpha to 255. Coverage scans each row once: it trims the see-through
 * ends, tests whether the rest is opaque and, in rows that are not, finds the longest run of one
 * pixel value.
 */
#include "RgbaPicture.h"

#include <algorithm>

namespace glx::designer {

namespace {
// Shorter runs are blended with their neighbours: splitting the span would cost more than it saves.
constexpr int MIN_RUN = 16;
}  // namespace

RgbaPicture::RgbaPicture(int width, int height) : RgbaPicture(width, height, PIXEL_BLACK, false) {}

RgbaPicture::RgbaPicture(int width, int height, Pixel fill, bool withAlpha)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_hasAlpha(withAlpha) {
    // A size with one zero or negative side collapses to 0×0, so a 0×5 request gives no pixels and
    // IsEmpty, Width and Height all agree.
    if (m_width == 0 || m_height == 0) m_width = m_height = 0;
    m_pixels.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height),
                    withAlpha ? fill : (fill | PIXEL_ALPHA_MASK));
}

// The coverage is shared with the copy: it describes the same pixels.
RgbaPicture::RgbaPicture(const RgbaPicture& other) = default;
RgbaPicture& RgbaPicture::operator=(const RgbaPicture& other) = default;

std::shared_ptr<RgbaPicture> RgbaPicture::FromPlain(const PlainImage& image) {
    // The loops below read three rgb bytes, and one alpha byte when there is alpha, per pixel, so
    // only an image that passes IsValid may reach them.
    if (!image.IsValid()) return nullptr;
    auto out = std::make_shared<RgbaPicture>(image.width, image.height, PIXEL_BLACK, image.HasAlpha());
    const size_t n = out->m_pixels.size();
    const unsigned char* rgb = image.rgb.data();
    Pixel* px = out->m_pixels.data();
    if (image.HasAlpha()) {
        const unsigned char* a = image.alpha.data();
        for (size_t i = 0; i < n; ++i) px[i] = MakePixel(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], a[i]);
    } else {
        for (size_t i = 0; i < n; ++i) px[i] = MakePixel(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
    }
    return out;
}

PlainImage RgbaPicture::ToPlain() const {
    PlainImage out;
    if (IsEmpty()) return out;
    out.width = m_width;
    out.height = m_height;
    const size_t n = m_pixels.size();
    out.rgb.resize(n * 3);
    // The alpha plane stays empty when the picture has no alpha channel, which keeps that picture
    // alpha-less on the way out.
    if (m_hasAlpha) out.alpha.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Pixel p = m_pixels[i];
        out.rgb[i * 3] = static_cast<unsigned char>(PixelR(p));
        out.rgb[i * 3 + 1] = static_cast<unsigned char>(PixelG(p));
        out.rgb[i * 3 + 2] = static_cast<unsigned char>(PixelB(p));
        if (m_hasAlpha) out.alpha[i] = static_cast<unsigned char>(PixelA(p));
    }
    return out;
}

void RgbaPicture::SetHasAlpha(bool on) {
    // Turning alpha on keeps the cached coverage. Every alpha is still 255, which is what a fresh
    // scan would also report.
    if (on == m_hasAlpha) return;
    m_hasAlpha = on;
    if (!on) {
        m_cov.reset();
        for (Pixel& p : m_pixels) p |= PIXEL_ALPHA_MASK;
    }
}

void RgbaPicture::Fill(Pixel p) {
    m_cov.reset();
    std::fill(m_pixels.begin(), m_pixels.end(), m_hasAlpha ? p : (p | PIXEL_ALPHA_MASK));
}

void RgbaPicture::FillRect(const ScreenRect& rect, Pixel p) {
    // The rectangle is clipped to the picture. For example, x = -3 and width 10 on a 5-wide
    // picture give columns 0 to 5. A rectangle entirely outside changes nothing and keeps the
    // coverage.
    const int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
    const int x1 = std::min(rect.x + rect.width, m_width), y1 = std::min(rect.y + rect.height, m_height);
    if (x0 >= x1 || y0 >= y1) return;
    m_cov.reset();
    if (!m_hasAlpha) p |= PIXEL_ALPHA_MASK;
    for (int y = y0; y < y1; ++y) std::fill_n(m_pixels.data() + Index(x0, y), x1 - x0, p);
}

const PictureCoverage& RgbaPicture::Coverage() const {
    if (m_cov) return *m_cov;
    auto cov = std::make_shared<PictureCoverage>();
    cov->rows.resize(static_cast<size_t>(m_height));
    bool allOpaque = true;
    for (int y = 0; y < m_height; ++y) {
        RowCoverage& rc = cov->rows[static_cast<size_t>(y)];
        const Pixel* row = Row(y);
        if (!m_hasAlpha) {
            rc = {0, m_width, true};
            continue;
        }
        // Alpha-0 pixels are trimmed from both ends. A row that is entirely see-through ends with
        // b == e, which means nothing is shown.
        int b = 0, e = m_width;
        while (b < e && PixelA(row[b]) == 0) ++b;
        while (e > b && PixelA(row[e - 1]) == 0) --e;
        bool opaque = true;
        for (int x = b; x < e && opaque; ++x) opaque = PixelA(row[x]) == 255;
        rc = {b, e, opaque};
        // Runs are searched only in rows that are not fully opaque. A run must reach MIN_RUN
        // pixels, and on equal lengths the first run found is kept because the test is strict.
        if (!opaque) {
            for (int x = b; x < e;) {
                int r = x + 1;
                while (r < e && row[r] == row[x]) ++r;
                if (r - x >= MIN_RUN && r - x > rc.runEnd - rc.runBegin) {
                    rc.runBegin = x;
                    rc.runEnd = r;
                    rc.runPixel = row[x];
                }
                x = r;
            }
        }
        // A single row that is trimmed or not fully opaque clears the picture-wide flag. An empty
        // picture is never reported as opaque.
        if (!(opaque && b == 0 && e == m_width)) allOpaque = false;
    }
    cov->opaque = allOpaque && !IsEmpty();
    m_cov = std::move(cov);
    return *m_cov;
}

}  // namespace glx::designer
