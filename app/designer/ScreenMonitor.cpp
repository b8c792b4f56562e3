// What a drag on the designer's canvas means (see ScreenMonitor.h).
#include "ScreenMonitor.h"

#include "UtilDebug.h"

namespace glx::designer {

// Turns the dragger's callbacks into page slides and item moves, and forwards clicks to the screen
// model while not locked. A press that OkToDrag accepts starts in Slide mode. DragBegin switches
// it to MoveItem at once when Shift is held, or else starts a pool-thread long-touch detector.
// Dragging cancels that detector on any pivot movement. The detector decides under m_lock and
// posts StartMoveItem to the GUI thread. The m_drag counter tags each pending task, so one that
// outlives its drag does nothing. DragEnd either hands the drop to moveItemEnded or reports the
// pivot's horizontal travel to slideEnded, and Reset then returns everything to None.
mixinScreenMonitor::mixinScreenMonitor(DCLayerManager& canvas, DCCanvasDragger& dragger, Screen screen, Threads threads)
    : m_canvas(canvas), m_dragger(dragger), m_screen(std::move(screen)), m_threads(std::move(threads)) {
    DCCanvasDragger::Callbacks cb;
    cb.okToDrag = [this](const std::string& layer, const MouseInput& ev) { return OkToDrag(layer, ev); };
    cb.dragBegin = [this](const std::string& layer, const MouseInput& ev) { DragBegin(layer, ev); };
    cb.dragging = [this](const std::string&, const ScreenRect&, ScreenPoint point) { Dragging(point); };
    cb.dragEnd = [this](const std::string&, ScreenPoint) { DragEnd(); };
    cb.clickDown = [this](const std::string& layer, int x, int y) {
        if (!m_locked && m_screen.clickedDown) m_screen.clickedDown(layer, x, y);
    };
    cb.clickUp = [this](const std::optional<std::string>& layer, int x, int y) {
        if (!m_locked && m_screen.clickedUp) m_screen.clickedUp(layer, x, y);
    };
    cb.lock = [this] { return TryLock(); };
    cb.unlock = [this] { Unlock(); };
    m_dragger.SetCallbacks(std::move(cb));
}

// A nullopt mode is what OkToDrag returns to turn the press away.
std::optional<std::string> mixinScreenMonitor::DragMode() const {
    switch (m_mode.load()) {
        case Mode::Slide:
            return std::string(DRAG_MODE_SLIDE_SCREEN);
        case Mode::MoveItem:
            return std::string(DRAG_MODE_MOVE_ITEM);
        case Mode::None:
            break;
    }
    return std::nullopt;
}

bool mixinScreenMonitor::TryLock() {
    // While a configuration loads nothing else runs against the canvas; the motion is then
    // turned away by the drag-mode question, not by the lock.
    if (m_locked) return true;
    if (!m_lock.try_lock()) return false;
    m_lockHeld = true;
    return true;
}

void mixinScreenMonitor::Unlock() {
    // Only a mutex that TryLock actually took is released.
    if (!m_lockHeld) return;
    m_lockHeld = false;
    m_lock.unlock();
}

std::optional<std::string> mixinScreenMonitor::OkToDrag(const std::string& layer, const MouseInput& ev) {
    if (m_locked || ev.ctrl) return std::nullopt;
    if (!m_screen.isDragOk || !m_screen.isDragOk(layer)) return std::nullopt;
    Mode none = Mode::None;
    // Only None becomes Slide; any mode already set stays as it is.
    m_mode.compare_exchange_strong(none, Mode::Slide);
    return DragMode();
}

std::optional<ScreenPoint> mixinScreenMonitor::PivotPosition() const {
    const CanvasLayer* pivot = m_canvas.FindLayer(m_pivot);
    if (pivot == nullptr) return std::nullopt;
    return pivot->dest;
}

void mixinScreenMonitor::DragBegin(const std::string& layer, const MouseInput& ev) {
    if (m_locked) return;
    const std::optional<DragArgs> args = m_screen.getDragArgs ? m_screen.getDragArgs(ev.x, ev.y) : std::nullopt;
    if (!args) {
        GLX_DBG("No drag args found. Ignored dragging begin.");
        return;
    }
    if (args->pivotLayer.empty()) {
        GLX_ERR("No pivot layer for the drag at (%d, %d).", ev.x, ev.y);
        return;
    }
    // The new number stamps the detector and the posted start; Reset increments it again, which
    // makes both of them quit.
    const std::uint64_t drag = ++m_drag;
    m_pivot = args->pivotLayer;
    m_beginPos = PivotPosition();
    m_dragLayer = args->dragLayer;
    m_moveStarted = false;
    // A long touch is possible only when an item's icon layer lies under the press.
    m_okToMoveItem = m_dragLayer.has_value();
    if (ev.shift && m_okToMoveItem) {
        m_mode = Mode::MoveItem;
        StartMoveItem(drag);
        return;
    }
    // Without a pool there is no detector, so only Shift can start an item move.
    if (m_okToMoveItem && m_threads.runInPool) m_threads.runInPool([this, drag] { DetectLongTouch(drag); });

    // Slide setup: the dragger moves a group made of the pressed layer and everything except the
    // fixed layers, within the canvas, horizontally only.
    m_dragger.SetMasterMove(false);
    const ScreenSize size = m_canvas.GetCanvasSize();
    m_dragger.SetLimitRect({0, 0, size.width, size.height});
    m_dragger.SetGroup(GroupMode::Except, layer,
                       m_screen.fixedLayers ? m_screen.fixedLayers() : std::vector<std::string>{});
    m_dragger.SetVerticalMove(false);
}

void mixinScreenMonitor::Dragging(ScreenPoint point) {
    if (m_locked || m_pivot.empty()) return;
    // Any movement at all before the long touch fires makes the gesture a slide.
    if (m_beginPos && (point.x != m_beginPos->x || point.y != m_beginPos->y)) m_okToMoveItem = false;
}

void mixinScreenMonitor::DetectLongTouch(std::uint64_t drag) {
    // The loop polls every step, so movement stops it within one step. It slept the full time only
    // if slept reaches steps.
    const int steps = LONG_TOUCH_TIME / LONG_TOUCH_STEP_MS;
    int slept = 0;
    while (m_okToMoveItem && slept < steps) {
        m_threads.sleep(std::chrono::milliseconds(LONG_TOUCH_STEP_MS));
        ++slept;
    }
    // try_lock keeps the detector from waiting behind the GUI thread; if the lock is busy, the
    // long touch is dropped.
    if (!m_lock.try_lock()) {
        GLX_DBG("Long touch: lock fail.");
        return;
    }
    // Moves only if there was still no motion, the whole time passed, and the drag is still the
    // same one.
    if (m_okToMoveItem && slept == steps && drag == m_drag) {
        // Decided: from here on motions wait for the start instead of sliding the pages.
        m_mode = Mode::MoveItem;
        m_threads.postToGui([this, drag] { StartMoveItem(drag); });
    }
    m_lock.unlock();
}

void mixinScreenMonitor::StartMoveItem(std::uint64_t drag) {
    if (drag != m_drag || m_mode != Mode::MoveItem || !m_dragLayer) return;
    const std::string layer = *m_dragLayer;
    // If the dragger refuses the layer, m_moveStarted stays false, so DragEnd drops nothing.
    if (!m_dragger.SetDragLayer(layer)) return;
    m_moveStarted = true;
    std::vector<std::string> group;
    if (m_screen.moveItemBegan) m_screen.moveItemBegan(layer, group);
    if (m_screen.gridRect) m_dragger.SetLimitRect(m_screen.gridRect());
    m_dragger.SetMasterMove(true);
    m_dragger.SetMoveAllowed(true, true);
    m_dragger.SetGroup(GroupMode::Only, layer, std::move(group));
    m_dragger.Repaint();
}

void mixinScreenMonitor::DragEnd() {
    if (m_locked) {
        Reset();
        return;
    }
    if (m_pivot.empty()) {
        GLX_DBG("No pivot layer found. Drag end ignored.");
        Reset();
        return;
    }
    m_endPos = PivotPosition();
    m_dragger.ClearGroup();
    m_okToMoveItem = false;
    if (m_mode == Mode::MoveItem) {
        // A long touch decided but not yet started lifted nothing, so nothing is dropped.
        if (m_moveStarted && m_dragLayer && m_screen.moveItemEnded) m_screen.moveItemEnded(*m_dragLayer);
    } else {
        m_dragger.SetVerticalMove(true);
        // Horizontal pivot travel; for example, a begin x of 100 and an end x of 40 send -60. A
        // missing position counts as zero, and zero reports no slide.
        const int delta = m_endPos && m_beginPos ? m_endPos->x - m_beginPos->x : 0;
        if (delta != 0 && m_screen.slideEnded) m_screen.slideEnded(delta);
    }
    Reset();
    m_dragger.Repaint();
}

void mixinScreenMonitor::Reset() {
    ++m_drag;
    m_mode = Mode::None;
    m_moveStarted = false;
    m_okToMoveItem = false;
    m_pivot.clear();
    m_dragLayer.reset();
    m_beginPos.reset();
    m_endPos.reset();
    // Restores the dragger's master move and free movement, which the slide setup had changed.
    m_dragger.SetMasterMove(true);
    m_dragger.SetMoveAllowed(true, true);
}

}  // namespace glx::designer
