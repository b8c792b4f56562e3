// Dragging layers of a canvas with the mouse (see CanvasDragger.h).
#include "CanvasDragger.h"

#include <algorithm>

#include "UtilDebug.h"

namespace glx::designer {

// The limit starts as the whole canvas as sized at construction. Only SetLimitRect changes it
// later.
DCCanvasDragger::DCCanvasDragger(DCLayerManager& canvas) : m_canvas(canvas) {
    const ScreenSize size = canvas.GetCanvasSize();
    m_limit = {0, 0, size.width, size.height};
}

void DCCanvasDragger::Repaint() {
    if (m_repaint)
        m_repaint();
    else
        m_canvas.RePaint();
}

bool DCCanvasDragger::SetDragLayer(const std::string& layer) {
    // The rectangle is the layer's current dest and full bitmap size. On failure the previous drag
    // layer and rectangle stay.
    auto [rect, err] = m_canvas.GetLayerRect(layer);
    if (err) {
        GLX_ERR("No layer to drag: %s", *err);
        return false;
    }
    m_dragLayer = layer;
    m_dragRect = rect;
    return true;
}

std::optional<std::string> DCCanvasDragger::DragLayer() const {
    return m_dragLayer;
}

void DCCanvasDragger::SetGroup(GroupMode mode, const std::string& master, std::vector<std::string> names) {
    m_groupMode = mode;
    m_groupMaster = master;
    m_groupNames = std::move(names);
}

void DCCanvasDragger::OnPress(const MouseInput& ev) {
    // A press drops any queued motion from the last gesture. A drag starts only when a layer is
    // hit and okToDrag exists and returns a mode. m_last becomes the press point, so the first
    // step is measured from there.
    m_pending.reset();
    const std::optional<std::string> layer = m_canvas.HitTestByRect(ev.x, ev.y);
    if (!layer) return;
    if (!m_cb.okToDrag || !m_cb.okToDrag(*layer, ev)) return;
    if (m_capture) m_capture(true);
    m_last = {ev.x, ev.y};
    if (!SetDragLayer(*layer)) return;
    if (m_cb.clickDown) m_cb.clickDown(*layer, ev.x, ev.y);
    if (m_cb.dragBegin) m_cb.dragBegin(*layer, ev);
}

void DCCanvasDragger::OnMotion(const MouseInput& ev) {
    QueueMotion(ev);
    FlushMotion();
}

void DCCanvasDragger::FlushMotion() {
    if (!m_pending) return;
    const MouseInput ev = *m_pending;
    m_pending.reset();
    ProcessMotion(ev);
}

void DCCanvasDragger::ProcessMotion(const MouseInput& ev) {
    if (!m_dragLayer) return;
    const std::string layer = *m_dragLayer;
    // The lock is tried without waiting. A failure returns before m_last moves, so the next motion
    // measures from the older point and carries both steps.
    if (m_cb.lock && !m_cb.lock()) {
        GLX_DBG("Process mouse move: lock fail.");
        return;
    }
    auto unlock = [&] {
        if (m_cb.unlock) m_cb.unlock();
    };
    std::optional<std::string> mode;
    // okToDrag is asked on every motion, so the owner can stop a drag midway by answering nullopt.
    // Without the left button held while dragging, nothing moves.
    if (ev.leftDown && ev.dragging && m_cb.okToDrag) mode = m_cb.okToDrag(layer, ev);
    if (!mode) {
        unlock();
        return;
    }
    // The item move is being started on the GUI thread; until then nothing may slide the pages.
    if (*mode == DRAG_MODE_MOVE_ITEM && !m_masterMove) {
        unlock();
        return;
    }
    if (m_cb.dragging) m_cb.dragging(layer, m_dragRect, {ev.x, ev.y});
    unlock();

    const int dx = ev.x - m_last.x;
    const int dy = ev.y - m_last.y;
    m_last = {ev.x, ev.y};
    // Beyond the limit and coming back: the way back is used up before anything moves again.
    const int right = m_limit.x + m_limit.width;
    const int bottom = m_limit.y + m_limit.height;
    // Take a limit spanning x 0 to 800. A pointer at 850 moving left by 10 is skipped, but m_last
    // has already advanced, so layers move again only once the pointer is back inside.
    if ((ev.x >= right && dx < 0) || (ev.x < m_limit.x && dx > 0) || (ev.y >= bottom && dy < 0) ||
        (ev.y < m_limit.y && dy > 0))
        return;

    // A disallowed axis contributes 0. With master move off, the dragged layer stays put while the
    // group still gets gx and gy.
    int gx = m_moveX ? dx : 0;
    int gy = m_moveY ? dy : 0;
    if (m_masterMove) {
        const CanvasLayer* dragged = m_canvas.FindLayer(layer);
        if (dragged == nullptr) {
            GLX_ERR("Dragged layer \"%s\" is gone.", layer);
            return;
        }
        // The clamp keeps the layer's far edge below end - 1. For example, with right 800 and
        // width 200, from.x 590 plus 20 gives 610, which clamps to 599, so gx becomes 9 and the
        // group also moves 9.
        auto clamp = [](int v, int start, int end, int size) {
            if (v < start) return start;
            if (v + size >= end) return end - size - 1;
            return v;
        };
        const ScreenPoint from = dragged->dest;
        const int nx = clamp(from.x + gx, m_limit.x, right, m_dragRect.width);
        const int ny = clamp(from.y + gy, m_limit.y, bottom, m_dragRect.height);
        gx = nx - from.x;
        gy = ny - from.y;
        m_canvas.SetLayerDstOffset(layer, nx, ny);
        m_dragRect.x = nx;
        m_dragRect.y = ny;
    }
    // The group follows only when the dragged layer is the group's master.
    if (m_groupMode != GroupMode::None && layer == m_groupMaster) MoveGroup(gx, gy);
    Repaint();
}

void DCCanvasDragger::MoveGroup(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    auto listed = [&](const std::string& name) {
        return std::find(m_groupNames.begin(), m_groupNames.end(), name) != m_groupNames.end();
    };
    // Only shifts the listed layers, and Except shifts every canvas layer not listed. All shifts
    // every layer, including the dragged one on top of its own move.
    if (m_groupMode == GroupMode::Only) {
        for (const std::string& name : m_groupNames) m_canvas.AdjustLayerDstOffset(name, dx, dy);
        return;
    }
    for (const std::string& name : m_canvas.GetLayerNameList())
        if (m_groupMode == GroupMode::All || !listed(name)) m_canvas.AdjustLayerDstOffset(name, dx, dy);
}

void DCCanvasDragger::OnRelease(const MouseInput& ev) {
    EndDrag(ev, true);
}

void DCCanvasDragger::OnLeave(const MouseInput& ev) {
    // Leaving the window with the left button held ends the drag like a release, but it never
    // reports a click.
    if (ev.leftDown) EndDrag(ev, false);
}

void DCCanvasDragger::EndDrag(const MouseInput& ev, bool realRelease) {
    // The layers end where the pointer is, not one coalesced burst behind it.
    FlushMotion();
    if (m_capture) m_capture(false);
    if (m_dragLayer) {
        const std::string layer = *m_dragLayer;
        m_dragLayer.reset();
        if (m_cb.dragEnd) m_cb.dragEnd(layer, {ev.x, ev.y});
        return;
    }
    // A release without a drag counts as a click. clickUp gets the layer under the pointer, or
    // nullopt when there is none.
    if (realRelease && m_cb.clickUp) m_cb.clickUp(m_canvas.HitTestByRect(ev.x, ev.y), ev.x, ev.y);
}

}  // namespace glx::designer
