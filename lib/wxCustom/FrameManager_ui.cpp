/*
 * Keeps one rectangle with inclusive edges, and a drag state of Idle, Resizing or Moving, which
 * the owning window drives with mouse events. While idle, Changing tests the pointer against the
 * edges and the interior, and records which edges are grabbed and which cursor fits. ChangeBegin
 * turns that result into Resizing or Moving. Later Changing calls apply the pointer's step, and
 * ChangeEnd returns to Idle. Init must run first to set the bounds, and NotifyChanged overwrites
 * the rectangle from outside without touching the drag state.
 */
#include "FrameManager_ui.h"

#include <cstdlib>

namespace glx {

FrameManager::FrameManager(const std::string& chipId, FrameManagerApiNames names)
    : mixinChip(chipId), m_names(std::move(names)) {}

// Each operation is published under its name from m_names. The lambdas capture this, so the
// provided functions can only be used while this FrameManager exists.
bool FrameManager::DefineInterface(ChipInterface& itf) {
    itf.Provide(FrameInitApi(m_names.init),
                std::function<std::optional<std::string>(const wxRect&, const wxSize&, const wxSize&, int, int)>(
                    [this](const wxRect& r, const wxSize& mx, const wxSize& mn, int d, int k) {
                        return Init(r, mx, mn, d, k);
                    }));
    itf.Provide(FrameChangeBeginApi(m_names.changeBegin),
                std::function<std::optional<wxStockCursor>(const wxMouseEvent&)>(
                    [this](const wxMouseEvent& ev) { return ChangeBegin(ev); }));
    itf.Provide(FrameChangeEndApi(m_names.changeEnd),
                std::function<void(const wxMouseEvent&)>([this](const wxMouseEvent& ev) { ChangeEnd(ev); }));
    itf.Provide(FrameChangingApi(m_names.changing),
                std::function<std::optional<FrameChange>(const wxMouseEvent&, const std::optional<int>&,
                                                         const std::optional<int>&, int)>(
                    [this](const wxMouseEvent& ev, const std::optional<int>& x, const std::optional<int>& y, int top) {
                        return Changing(ev, x, y, top);
                    }));
    itf.Provide(FrameNotifyChangedApi(m_names.notifyChanged),
                std::function<void(const std::optional<wxRect>&)>(
                    [this](const std::optional<wxRect>& r) { NotifyChanged(r); }));
    itf.Provide(FrameIsChangingApi(m_names.isChanging), std::function<bool()>([this] { return IsChanging(); }));
    return true;
}

void FrameManager::ClearFlags() {
    m_movable = m_resizable = false;
    m_edgeLeft = m_edgeRight = m_edgeTop = m_edgeBottom = false;
    m_cursor = wxCURSOR_NONE;
}

std::optional<std::string> FrameManager::Init(const wxRect& frame, const wxSize& maxSize, const wxSize& minSize,
                                              int resizeDistance, int assistKey) {
    // Validation runs before any member changes, so a rejected call keeps the previous frame and
    // settings.
    if (assistKey != 0 && assistKey != WXK_SHIFT && assistKey != WXK_CONTROL)
        return std::string("Invalid assist key. Only control or shift OK.");
    if (resizeDistance < 0) return Format("Invalid resize distance: %d.", resizeDistance);
    m_mode = Mode::Idle;
    ClearFlags();
    m_left = frame.x;
    m_top = frame.y;
    // Right and bottom are inclusive: a frame (10, 20, 100, 50) becomes left 10, top 20, right
    // 109, bottom 69, and GetFrameRect adds the 1 back.
    m_right = frame.x + frame.width - 1;
    m_bottom = frame.y + frame.height - 1;
    m_maxSize = maxSize;
    m_minSize = minSize;
    m_resizeDistance = resizeDistance == 0 ? DEFAULT_RESIZE_DISTANCE : resizeDistance;
    m_assistKey = assistKey;
    return std::nullopt;
}

wxRect FrameManager::GetFrameRect() const {
    return wxRect(m_left, m_top, m_right - m_left + 1, m_bottom - m_top + 1);
}

wxPoint FrameManager::PointOf(const wxMouseEvent& ev, const std::optional<int>& x, const std::optional<int>& y) const {
    // The explicit coordinates are used only when at least one of them is non-zero. An absent one
    // counts as 0, and (0, 0) falls back to the event position.
    int px = x.value_or(0), py = y.value_or(0);
    if (px != 0 || py != 0) return {px, py};
    return ev.GetPosition();
}

std::optional<FrameChange> FrameManager::CheckIdle(const wxMouseEvent& ev, const wxPoint& p) {
    ClearFlags();
    // There is no hover test while the left button is held. With an assist key set, the test also
    // needs that key down. Either case gives null with all flags cleared.
    if (ev.LeftIsDown()) return std::nullopt;
    if (m_assistKey == WXK_SHIFT && !ev.ShiftDown()) return std::nullopt;
    if (m_assistKey == WXK_CONTROL && !ev.ControlDown()) return std::nullopt;

    const bool inRows = m_top <= p.y && p.y <= m_bottom;
    const bool inCols = m_left <= p.x && p.x <= m_right;
    // An edge is grabbed when the pointer is strictly closer than the resize distance and lies
    // within the frame's span on the other axis. With distance 5 and left 100, x from 96 to 104
    // grabs the left edge.
    m_edgeLeft = std::abs(m_left - p.x) < m_resizeDistance && inRows;
    m_edgeRight = std::abs(m_right - p.x) < m_resizeDistance && inRows;
    m_edgeTop = std::abs(m_top - p.y) < m_resizeDistance && inCols;
    m_edgeBottom = std::abs(m_bottom - p.y) < m_resizeDistance && inCols;

    FrameChange out;
    if (m_edgeLeft || m_edgeRight || m_edgeTop || m_edgeBottom) {
        const bool horizontal = m_edgeLeft || m_edgeRight;
        const bool vertical = m_edgeTop || m_edgeBottom;
        // A single corner pair picks a diagonal cursor: left-top and right-bottom share one,
        // left-bottom and right-top share the other.
        if ((m_edgeLeft && m_edgeTop && !m_edgeRight && !m_edgeBottom) ||
            (m_edgeRight && m_edgeBottom && !m_edgeLeft && !m_edgeTop))
            m_cursor = wxCURSOR_SIZENWSE;
        else if ((m_edgeLeft && m_edgeBottom && !m_edgeRight && !m_edgeTop) ||
                 (m_edgeRight && m_edgeTop && !m_edgeLeft && !m_edgeBottom))
            m_cursor = wxCURSOR_SIZENESW;
        else if (horizontal && !vertical)
            m_cursor = wxCURSOR_SIZEWE;
        else if (vertical && !horizontal)
            m_cursor = wxCURSOR_SIZENS;
        else
            m_cursor = wxCURSOR_SIZING;  // only on a frame narrower or lower than twice the distance
        m_resizable = true;
        out.resizable = true;
    } else if (inRows && inCols) {
        m_movable = true;
        m_cursor = wxCURSOR_SIZING;
        out.movable = true;
    } else {
        return std::nullopt;
    }
    out.cursor = m_cursor;
    return out;
}

std::optional<wxStockCursor> FrameManager::ChangeBegin(const wxMouseEvent& ev) {
    // Only an earlier idle Changing that hit the frame sets these flags. The start point is the
    // event position, even if Changing was given explicit coordinates.
    if (!m_resizable && !m_movable) return std::nullopt;
    m_begin = ev.GetPosition();
    m_mode = m_resizable ? Mode::Resizing : Mode::Moving;
    return m_cursor;
}

void FrameManager::ChangeEnd(const wxMouseEvent&) {
    m_mode = Mode::Idle;
    ClearFlags();
}

void FrameManager::Resize(const wxPoint& p, int dx, int dy, int topOffset) {
    // Each grabbed edge moves by the step but is pinned to the area: 0 or topOffset on the low
    // side, the maximum size minus 1 on the high side. A step that would shrink the frame below
    // the minimum is dropped. With left 10, right 109, minimum width 50 and dx 70, the width would
    // be 30, so left stays 10.
    if (m_edgeLeft) {
        int n = m_left + dx;
        if (p.x < 0 || n < 0) n = 0;
        if (m_right - n + 1 >= m_minSize.x) m_left = n;
    }
    if (m_edgeRight) {
        int n = m_right + dx;
        if (p.x >= m_maxSize.x || n >= m_maxSize.x) n = m_maxSize.x - 1;
        if (n - m_left + 1 >= m_minSize.x) m_right = n;
    }
    if (m_edgeTop) {
        int n = m_top + dy;
        if (p.y < topOffset || n < topOffset) n = topOffset;
        if (m_bottom - n + 1 >= m_minSize.y) m_top = n;
    }
    if (m_edgeBottom) {
        int n = m_bottom + dy;
        if (p.y >= m_maxSize.y || n >= m_maxSize.y) n = m_maxSize.y - 1;
        if (n - m_top + 1 >= m_minSize.y) m_bottom = n;
    }
}

void FrameManager::Move(int dx, int dy, int topOffset) {
    // The move is all or nothing: if any edge would leave the area, the frame stays where it is
    // for this step.
    if (m_left + dx < 0 || m_top + dy < topOffset || m_right + dx > m_maxSize.x - 1 || m_bottom + dy > m_maxSize.y - 1)
        return;
    m_left += dx;
    m_right += dx;
    m_top += dy;
    m_bottom += dy;
}

std::optional<FrameChange> FrameManager::Changing(const wxMouseEvent& ev, const std::optional<int>& x,
                                                  const std::optional<int>& y, int topOffset) {
    wxPoint p = PointOf(ev, x, y);
    if (m_mode == Mode::Idle) return CheckIdle(ev, p);
    const int dx = p.x - m_begin.x, dy = p.y - m_begin.y;
    if (m_mode == Mode::Resizing)
        Resize(p, dx, dy, topOffset);
    else
        Move(dx, dy, topOffset);
    // Advancing the start point makes each call apply only the step since the previous call, not
    // the distance from the press.
    m_begin = p;
    FrameChange out;
    out.changing = true;
    out.resizable = m_resizable;
    out.movable = m_movable;
    out.cursor = m_cursor;
    out.rect = GetFrameRect();
    return out;
}

void FrameManager::NotifyChanged(const std::optional<wxRect>& frame) {
    // Null resets the frame to the whole area, from (0, 0) to the maximum size.
    wxRect r = frame.value_or(wxRect(0, 0, m_maxSize.x, m_maxSize.y));
    m_left = r.x;
    m_top = r.y;
    m_right = r.x + r.width - 1;
    m_bottom = r.y + r.height - 1;
}

}  // namespace glx
