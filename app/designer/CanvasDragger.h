// Dragging layers of a canvas with the mouse.
//
// The dragger turns the raw mouse events of the canvas window into press, drag, release and click
// callbacks and moves layers: the dragged one (clamped to a limit rectangle) and a group of
// layers that follow it. Whoever registers the callbacks decides what a drag means; the screen
// monitor makes it a page slide or an item move.
//
// Motion is coalesced: the window hands every motion to `QueueMotion` and calls `FlushMotion`
// once its queue of events is empty, so a burst of motions becomes one layer move and one
// repaint, and the pages never trail the pointer however slow a repaint is. A motion that is
// skipped (lock taken elsewhere) does not advance the last point, so the next one carries the
// whole distance.
//
// Plain class on the GUI thread, no toolkit: the window translates its events into MouseInput.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DCLayerManager.h"
#include "ScreenNames.h"

namespace glx::designer {

struct MouseInput {
    int x = 0;
    int y = 0;
    bool leftDown = false;  // left button held
    bool dragging = false;  // a motion with a button held
    bool shift = false;
    bool ctrl = false;
};

enum class GroupMode { None, Only, Except, All };

class DCCanvasDragger {
public:
    struct Callbacks {
        // (layer, event) -> drag mode, or nullopt: no drag may start or go on.
        std::function<std::optional<std::string>(const std::string&, const MouseInput&)> okToDrag;
        std::function<void(const std::string&, const MouseInput&)> dragBegin;
        std::function<void(const std::string&, const ScreenRect&, ScreenPoint)> dragging;
        std::function<void(const std::string&, ScreenPoint)> dragEnd;
        std::function<void(const std::optional<std::string>&, int, int)> clickUp;
        std::function<void(const std::string&, int, int)> clickDown;
        // Tries the owner's lock without waiting; false: someone else holds it.
        std::function<bool()> lock;
        std::function<void()> unlock;
    };

    explicit DCCanvasDragger(DCLayerManager& canvas);

    void SetCallbacks(Callbacks callbacks) { m_cb = std::move(callbacks); }
    // Mouse capture of the window (true: capture, false: release); unset: none.
    void SetCapture(std::function<void(bool)> capture) { m_capture = std::move(capture); }
    // The immediate repaint; unset: the canvas repaints itself.
    void SetRepaint(std::function<void()> repaint) { m_repaint = std::move(repaint); }

    // ---- Mouse events of the window ----
    void OnPress(const MouseInput& ev);
    void QueueMotion(const MouseInput& ev) { m_pending = ev; }
    void FlushMotion();
    // A motion processed at once (QueueMotion then FlushMotion).
    void OnMotion(const MouseInput& ev);
    void OnRelease(const MouseInput& ev);
    void OnLeave(const MouseInput& ev);

    // ---- What the owner sets while a drag goes on ----
    // Makes `layer` the dragged layer, its rectangle read anew; false when it is missing.
    bool SetDragLayer(const std::string& layer);
    std::optional<std::string> DragLayer() const;
    void SetLimitRect(const ScreenRect& limit) { m_limit = limit; }
    ScreenRect LimitRect() const { return m_limit; }
    void SetMoveAllowed(bool horizontal, bool vertical) {
        m_moveX = horizontal;
        m_moveY = vertical;
    }
    void SetVerticalMove(bool on) { m_moveY = on; }
    void SetMasterMove(bool on) { m_masterMove = on; }
    bool MasterMove() const { return m_masterMove; }
    void SetGroup(GroupMode mode, const std::string& master, std::vector<std::string> names);
    void ClearGroup() { SetGroup(GroupMode::None, {}, {}); }
    void Repaint();

private:
    void ProcessMotion(const MouseInput& ev);
    void EndDrag(const MouseInput& ev, bool realRelease);
    void MoveGroup(int dx, int dy);

    DCLayerManager& m_canvas;
    Callbacks m_cb;
    std::function<void(bool)> m_capture;
    std::function<void()> m_repaint;

    std::optional<std::string> m_dragLayer;
    ScreenRect m_dragRect;
    ScreenPoint m_last;
    ScreenRect m_limit;
    bool m_moveX = true;
    bool m_moveY = true;
    bool m_masterMove = true;
    GroupMode m_groupMode = GroupMode::None;
    std::string m_groupMaster;
    std::vector<std::string> m_groupNames;
    std::optional<MouseInput> m_pending;
};

}  // namespace glx::designer
