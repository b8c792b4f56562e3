/*
 * Keeps an ordered stack of named picture layers on a canvas of fixed size and composites them
 * into one RGBA buffer. m_order owns the layers from bottom to top, and m_byName maps each name to
 * the same object for lookup. Every setter of one layer goes through Find, which marks that
 * layer's position dirty, so RePaint can reuse a kept composite of the unchanged bottom layers and
 * paint only from the first changed one upward. Paint culls layers to the target, skips rows
 * hidden under opaque layers above, and copies or blends the rest row by row using each picture's
 * coverage.
 */
#include "DCLayerManager.h"

#include <algorithm>
#include <cstring>

#include "PixelSpans.h"
#include "ScreenNames.h"
#include "StrFormat.h"

namespace glx::designer {

namespace {

// Error text shared by every lookup that finds no layer of that name.
ErrorText NotExisted(std::string_view name) {
    return Format(ERR_LAYER_NOT_EXISTED, name);
}

// Half-open rectangle on the target.
struct Box {
    // x1 and y1 are exclusive, so the width is x1 - x0, and x0 == x1 is an empty box.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// One layer as this repaint paints it: the part inside the target, where it starts in the
// bitmap, and the row bands of it not hidden under an opaque layer above.
struct Job {
    const CanvasLayer* layer = nullptr;
    // pos tells layers below the kept composite (pos < snapAt) from those above it. bandFirst and
    // bandCount index into one shared band vector, so no job owns a vector of its own.
    size_t pos = 0;  // in the layer list
    Box box;
    int srcX = 0, srcY = 0;
    bool opaque = false;
    size_t bandFirst = 0, bandCount = 0;
};

using Band = std::pair<int, int>;  // rows [first, second)

// Removes rows [cut0, cut1) from `bands` (sorted, disjoint), in place.
void SubtractRows(std::vector<Band>& bands, int cut0, int cut1) {
    // Each band stays whole, loses one end, or is split in two around the cut. For example,
    // {[0,100)} cut by [20,50) gives {[0,20),[50,100)}, and a cut spanning a band drops it. The
    // pieces come out in order, so the result stays sorted and disjoint.
    std::vector<Band> out;
    out.reserve(bands.size() + 1);
    for (const Band& b : bands) {
        if (cut1 <= b.first || b.second <= cut0) {
            out.push_back(b);
            continue;
        }
        if (b.first < cut0) out.emplace_back(b.first, cut0);
        if (cut1 < b.second) out.emplace_back(cut1, b.second);
    }
    bands.swap(out);
}

// The rows of `box` that no opaque box of `above` hides over its full width.
void VisibleBands(const Box& box, const std::vector<Box>& above, std::vector<Band>& bands) {
    bands.assign(1, {box.y0, box.y1});
    for (const Box& o : above) {
        // Only a box that reaches over box's whole width hides rows. One covering half the width
        // hides nothing, because the rest of those rows must still be painted. The loop stops
        // early once no rows are left.
        if (o.x0 > box.x0 || o.x1 < box.x1 || o.y1 <= box.y0 || o.y0 >= box.y1) continue;
        SubtractRows(bands, o.y0, o.y1);
        if (bands.empty()) return;
    }
}

}  // namespace

DCLayerManager::DCLayerManager(int width, int height) {
    ResizeCanvas(width, height);
}

// This is the mutable lookup. It marks the layer's position dirty before handing out the pointer,
// so whatever the caller changes through it is repainted. FindLayer marks nothing.
CanvasLayer* DCLayerManager::Find(std::string_view name) {
    const auto it = m_byName.find(name);
    if (it == m_byName.end()) return nullptr;
    Touch(PositionOf(it->second));
    return it->second;
}

// m_dirtyFrom is the lowest position changed since the last repaint. A change below m_cacheLen
// drops the kept composite entirely. For example, with layers 0–2 cached (m_cacheLen 3), touching
// 3 keeps the cache and touching 2 drops it.
void DCLayerManager::Touch(size_t position) {
    m_dirtyFrom = std::min(m_dirtyFrom, position);
    if (position < m_cacheLen) m_cacheLen = 0;
}

const CanvasLayer* DCLayerManager::FindLayer(std::string_view name) const {
    const auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

// Linear search. It answers m_order.size() for a layer not in the stack, which Touch treats as
// above every layer.
size_t DCLayerManager::PositionOf(const CanvasLayer* layer) const {
    for (size_t i = 0; i < m_order.size(); ++i)
        if (m_order[i].get() == layer) return i;
    return m_order.size();
}

// Layers named in keep stay, in their old order; a null keep removes all of them. Touch(0) drops
// the cache, and m_byName is rebuilt from the survivors so it points only at layers m_order still
// owns.
ErrorText DCLayerManager::ClearAllLayer(const std::optional<std::vector<std::string>>& keep) {
    std::vector<std::unique_ptr<CanvasLayer>> kept;
    for (auto& layer : m_order) {
        if (keep && std::find(keep->begin(), keep->end(), layer->name) != keep->end()) kept.push_back(std::move(layer));
    }
    Touch(0);
    m_order.swap(kept);
    m_byName.clear();
    for (auto& layer : m_order) m_byName.emplace(layer->name, layer.get());
    return std::nullopt;
}

std::vector<std::string> DCLayerManager::GetLayerNameList() const {
    std::vector<std::string> names;
    names.reserve(m_order.size());
    for (const auto& layer : m_order) names.push_back(layer->name);
    return names;
}

std::pair<ScreenRect, ErrorText> DCLayerManager::GetLayerRect(std::string_view name) const {
    const CanvasLayer* l = FindLayer(name);
    if (!l) return {{}, NotExisted(name)};
    // The rectangle uses the full bitmap size, not the visible size or the source offset.
    return {{l->dest.x, l->dest.y, l->bitmap->Width(), l->bitmap->Height()}, std::nullopt};
}

std::pair<PictureRef, ErrorText> DCLayerManager::CreateLayerByProfile(const LayerProfile& profile) {
    // A creator takes precedence over the stored bitmap. The offset and the off state are applied
    // only after AddLayer succeeds, so a failed add returns a null picture and changes nothing.
    PictureRef bmp = profile.creator ? profile.creator() : profile.bmp;
    if (ErrorText err = AddLayer(profile.name, bmp)) return {nullptr, err};
    if (profile.destX != 0 || profile.destY != 0) SetLayerDstOffset(profile.name, profile.destX, profile.destY);
    if (!profile.isOn) TurnOffLayer(profile.name);
    return {bmp, std::nullopt};
}

ErrorText DCLayerManager::AddLayer(const std::string& name, PictureRef bitmap) {
    // A duplicate name or an empty bitmap is rejected before anything changes. The new layer goes
    // on top, and Touch(size) marks only that position, so the kept composite of every layer below
    // stays valid.
    if (m_byName.contains(name)) return Format(ERR_LAYER_EXISTED, name);
    if (!bitmap || bitmap->IsEmpty()) return std::string(ERR_LAYER_NO_BMP);
    Touch(m_order.size());
    auto layer = std::make_unique<CanvasLayer>();
    layer->name = name;
    layer->visible = bitmap->Size();
    layer->bitmap = std::move(bitmap);
    m_byName.emplace(name, layer.get());
    m_order.push_back(std::move(layer));
    return std::nullopt;
}

ErrorText DCLayerManager::UpdateLayer(std::string_view name, PictureRef bitmap, bool autoResize) {
    CanvasLayer* l = Find(name);
    if (!l) return NotExisted(name);
    if (!bitmap || bitmap->IsEmpty()) return std::string(ERR_LAYER_NO_BMP);
    // Without autoResize the visible size never grows, only shrinks to the new picture. For
    // example, visible 300x200 with a new picture of 250x400 becomes 250x200.
    if (autoResize) {
        l->visible = bitmap->Size();
    } else {
        l->visible = {std::min(l->visible.width, bitmap->Width()), std::min(l->visible.height, bitmap->Height())};
    }
    // A source offset that no longer lies inside the picture would show nothing.
    if (l->src.x >= bitmap->Width() || l->src.y >= bitmap->Height()) l->src = {};
    l->bitmap = std::move(bitmap);
    return std::nullopt;
}

ErrorText DCLayerManager::DeleteLayer(std::string_view name) {
    CanvasLayer* l = Find(name);
    if (!l) return NotExisted(name);
    // Find has already touched the layer's position, so the cache is dropped only if it contained
    // this layer.
    const size_t at = PositionOf(l);
    m_byName.erase(l->name);
    m_order.erase(m_order.begin() + static_cast<std::ptrdiff_t>(at));
    return std::nullopt;
}

ErrorText DCLayerManager::TurnOnLayer(std::string_view name) {
    CanvasLayer* l = Find(name);
    if (!l) return NotExisted(name);
    l->on = true;
    return std::nullopt;
}

ErrorText DCLayerManager::TurnOffLayer(std::string_view name) {
    CanvasLayer* l = Find(name);
    if (!l) return NotExisted(name);
    l->on = false;
    return std::nullopt;
}

ErrorText DCLayerManager::SetLayerDstX(std::string_view name, int x) {
    CanvasLayer* l = Find(name);
    if (!l) return NotExisted(name);
    l->dest.x = x;
    return std::nullopt;
}

ErrorText DCLayerManager::SetLayerDstY(std::string_view name, int y) {
    CanvasLayer* l = Find(name);
    if (!l) return NotExisted(name);
    l->dest.y = y;
    return std::nullopt;
}

ErrorText DCLayerManager::SetLayerDstOffset(std::string_view name, int x, int y) {
    CanvasLayer* l = Find(name);
    if (!l) return NotExisted(name);
    l->dest = {x, y};
    return std::nullopt;
}

ErrorText DCLayerManager::AdjustLayerDstOffset(std::string_view name, int dx, int dy) {
    CanvasLayer* l = Find(name);
    if (!l) return NotExisted(name);
    l->dest.x += dx;
    l->dest.y += dy;
    return std::nullopt;
}

ErrorText DCLayerManager::SetLayerSrcOffset(std::string_view name, int x, int y) {
    CanvasLayer* l = Find(name);
    if (!l) return NotExisted(name);
    const int w = l->bitmap->Width(), h = l->bitmap->Height();
    if (x < 0 || x >= w || y < 0 || y >= h) return Format(ERR_INVALID_SRC_OFFSET, x, y, w, h);
    l->src = {x, y};
    return std::nullopt;
}

ErrorText DCLayerManager::SetLayerVisibleRect(std::string_view name, int width, int height) {
    CanvasLayer* l = Find(name);
    if (!l) return NotExisted(name);
    l->visible = {std::min(width, l->bitmap->Width()), std::min(height, l->bitmap->Height())};
    return std::nullopt;
}

ErrorText DCLayerManager::PushLayerUp(std::string_view name, int delta) {
    CanvasLayer* l = Find(name);
    if (!l) return NotExisted(name);
    const size_t at = PositionOf(l);
    // Nothing changes for the top layer. With delta -1 the layer rotates to the top and those
    // above it drop one place; any other delta swaps it with the layer just above. Either way `at`
    // is the lowest changed position, and Find has already touched it.
    if (at + 1 >= m_order.size()) return std::nullopt;
    auto first = m_order.begin() + static_cast<std::ptrdiff_t>(at);
    if (delta == -1) {
        std::rotate(first, first + 1, m_order.end());
    } else {
        std::iter_swap(first, first + 1);
    }
    return std::nullopt;
}

ErrorText DCLayerManager::PushLayerDown(std::string_view name, int delta) {
    CanvasLayer* l = Find(name);
    if (!l) return NotExisted(name);
    const size_t at = PositionOf(l);
    if (at == 0) return std::nullopt;
    // With delta -1 the layer rotates to the bottom, so every position from 0 changes; otherwise
    // it swaps with the one below, so at - 1 is the lowest change. Find touched only `at`, so the
    // lower position is touched here.
    Touch(delta == -1 ? 0 : at - 1);
    auto here = m_order.begin() + static_cast<std::ptrdiff_t>(at);
    if (delta == -1) {
        std::rotate(m_order.begin(), here, here + 1);
    } else {
        std::iter_swap(here, here - 1);
    }
    return std::nullopt;
}

std::optional<std::string> DCLayerManager::HitTestByRect(int x, int y) const {
    // The search goes from the top down to the first layer that is on whose visible size, placed
    // at dest, contains the point. Transparency and the source offset are ignored.
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
        const CanvasLayer& l = **it;
        if (!l.on) continue;
        const ScreenRect r{l.dest.x, l.dest.y, l.visible.width, l.visible.height};
        if (r.Contains(x, y)) return l.name;
    }
    return std::nullopt;
}

void DCLayerManager::ResizeCanvas(int width, int height) {
    // Negative sizes become 0. Every layer is dropped, not rescaled, and the kept composite is
    // discarded.
    m_size = {std::max(width, 0), std::max(height, 0)};
    m_order.clear();
    m_byName.clear();
    m_buffer = RgbaPicture(m_size.width, m_size.height);
    m_cache = RgbaPicture();
    m_cacheLen = 0;
    m_dirtyFrom = 0;
}

std::optional<bool> DCLayerManager::IsLayerOn(std::string_view name) const {
    const CanvasLayer* l = FindLayer(name);
    if (!l) return std::nullopt;
    return l->on;
}

void DCLayerManager::PaintTo(RgbaPicture& target) const {
    // Paints every layer into the caller's target and leaves the cache alone. Rows that no layer
    // covers keep whatever the target already held, since nothing is cleared to black.
    Paint(target, 0, false, nullptr, 0);
}

const RgbaPicture& DCLayerManager::RePaint() {
    if (m_buffer.Size() != m_size) m_buffer = RgbaPicture(m_size.width, m_size.height);
    const size_t n = m_order.size();
    size_t start = 0;
    // The kept composite has the buffer's size, so it is copied in one block and painting resumes
    // at the first layer it does not contain.
    if (m_cacheLen > 0 && m_cache.Size() == m_buffer.Size() && !m_buffer.IsEmpty()) {
        std::memcpy(m_buffer.MutableRow(0), m_cache.Row(0), m_cache.Pixels().size() * sizeof(Pixel));
        start = m_cacheLen;
    } else {
        m_cacheLen = 0;
    }
    // Layers that settled since the last repaint join the kept composite.
    const size_t snapAt = std::min(m_dirtyFrom, n);
    // Layers from start up to the lowest dirty one are unchanged, so they join the cache. For
    // example, with 5 layers, 2 cached and layer 3 touched, snapAt is 3: painting starts at 2, the
    // snapshot is taken before layer 3, and m_cacheLen becomes 3.
    if (snapAt > start) {
        Paint(m_buffer, start, start == 0, &m_cache, snapAt);
        m_cacheLen = snapAt;
    } else {
        Paint(m_buffer, start, start == 0, nullptr, 0);
    }
    // Nothing is dirty right after a repaint, so the next snapAt is the lowest position touched
    // after this point.
    m_dirtyFrom = n;
    return m_buffer;
}

void DCLayerManager::Paint(RgbaPicture& target, size_t start, bool clearUncovered, RgbaPicture* snapshot,
                           size_t snapAt) const {
    const int tw = target.Width(), th = target.Height();
    if (tw <= 0 || th <= 0) return;

    // 1. Cull by rectangle: only layers that are on and reach into the target take part.
    std::vector<Job> jobs;
    jobs.reserve(m_order.size() - std::min(start, m_order.size()));
    for (size_t pos = start; pos < m_order.size(); ++pos) {
        const CanvasLayer& l = *m_order[pos];
        if (!l.on || !l.bitmap) continue;
        // The size is clamped to what remains of the bitmap past the source offset. For example,
        // width 500, src.x 400 and visible 300 give 100.
        const int w = std::min(l.visible.width, l.bitmap->Width() - l.src.x);
        const int h = std::min(l.visible.height, l.bitmap->Height() - l.src.y);
        if (w <= 0 || h <= 0) continue;
        if (l.dest.x >= tw || l.dest.x + w <= 0 || l.dest.y >= th || l.dest.y + h <= 0) continue;
        Job j;
        j.layer = &l;
        j.pos = pos;
        // The box is clipped to the target, and the source start moves by as much as the box edge
        // did. For example, dest.x -30 gives box.x0 0 and srcX = src.x + 30.
        j.box = {std::max(l.dest.x, 0), std::max(l.dest.y, 0), std::min(l.dest.x + w, tw), std::min(l.dest.y + h, th)};
        j.srcX = l.src.x + (j.box.x0 - l.dest.x);
        j.srcY = l.src.y + (j.box.y0 - l.dest.y);
        j.opaque = l.bitmap->Coverage().opaque;
        jobs.push_back(j);
    }

    // 2. From the top down: rows of a layer that an opaque layer above hides over the layer's
    // whole width are never painted (the wallpaper hides the grey background, the banners the
    // rest of it).
    std::vector<Box> opaqueAbove;
    std::vector<Band> bands, allBands;
    std::vector<Band> scratch;
    bool belowSnapshot = false;
    for (auto it = jobs.rbegin(); it != jobs.rend(); ++it) {
        // The kept composite must not depend on layers above it, which may move away.
        if (snapshot && !belowSnapshot && it->pos < snapAt) {
            opaqueAbove.clear();
            belowSnapshot = true;
        }
        VisibleBands(it->box, opaqueAbove, bands);
        it->bandFirst = allBands.size();
        it->bandCount = bands.size();
        allBands.insert(allBands.end(), bands.begin(), bands.end());
        // The opaque flag comes from the picture's coverage, and only opaque layers hide rows
        // beneath them.
        if (it->opaque) opaqueAbove.push_back(it->box);
    }

    // 3. The canvas rows no opaque layer covers whole start black (for the kept composite, no
    // opaque layer below the snapshot).
    if (snapshot && !belowSnapshot) opaqueAbove.clear();
    if (clearUncovered) {
        VisibleBands({0, 0, tw, th}, opaqueAbove, scratch);
        for (const Band& b : scratch)
            for (int y = b.first; y < b.second; ++y) std::fill_n(target.MutableRow(y), tw, PIXEL_BLACK);
    }

    // 4. Bottom to top, row by row, only the part of each row the picture does not leave clear.
    bool snapped = false;
    for (const Job& j : jobs) {
        // The snapshot is taken just before the first layer at or above snapAt. It therefore holds
        // exactly the black fill plus the layers below snapAt.
        if (snapshot && !snapped && j.pos >= snapAt) {
            *snapshot = target;
            snapped = true;
        }
        const RgbaPicture& pic = *j.layer->bitmap;
        const PictureCoverage& cov = pic.Coverage();
        const int spanW = j.box.x1 - j.box.x0;
        for (size_t bi = j.bandFirst; bi < j.bandFirst + j.bandCount; ++bi) {
            const Band& b = allBands[bi];
            for (int y = b.first; y < b.second; ++y) {
                const int sy = j.srcY + (y - j.box.y0);
                // Coverage is indexed by source row. rc.begin and rc.end bound the part of the row
                // that is not fully clear, and they are intersected with the columns this layer
                // shows.
                const RowCoverage& rc = cov.rows[static_cast<size_t>(sy)];
                const int s0 = std::max(j.srcX, rc.begin);
                const int s1 = std::min(j.srcX + spanW, rc.end);
                if (s0 >= s1) continue;
                Pixel* dst = target.MutableRow(y) + j.box.x0 + (s0 - j.srcX);
                const Pixel* src = pic.Row(sy) + s0;
                // A fully opaque row replaces the target pixels outright, with no blending.
                if (rc.opaque) {
                    CopySpan(dst, src, s1 - s0);
                    continue;
                }
                // In other rows, the run [runBegin, runEnd) is blended from the single rc.runPixel
                // and the pixels on either side from the source. With no overlap, the whole span
                // is blended from the source.
                const int r0 = std::max(s0, rc.runBegin), r1 = std::min(s1, rc.runEnd);
                if (r0 >= r1) {
                    BlendSpanOver(dst, src, s1 - s0);
                    continue;
                }
                BlendSpanOver(dst, src, r0 - s0);
                BlendConstOver(dst + (r0 - s0), rc.runPixel, r1 - r0);
                BlendSpanOver(dst + (r1 - s0), src + (r1 - s0), s1 - r1);
            }
        }
    }
    // Taken here when no layer lies at or above snapAt, so the snapshot is the finished target.
    if (snapshot && !snapped) *snapshot = target;
}

}  // namespace glx::designer
