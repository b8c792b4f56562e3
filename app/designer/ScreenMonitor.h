// What a drag on the designer's canvas means: a page slide or an item move.
//
// The monitor answers the dragger's callbacks. A press starts a page slide; it becomes an item
// move by Shift at the press or by a long touch (the press held 300 ms without moving), and
// stays one until the release. The long-touch detector runs on a pool thread; it and the GUI
// thread's motion processing never overlap because both only try the monitor lock. Once the
// detector has decided under the lock, the start itself (layers, repaint) is posted to the GUI
// thread, and motions that arrive in between are ignored rather than slid.
//
// Plain class, no toolkit and no board: what it asks of the screen model and what it sends are
// functions the designer panel connects to the board; the pool, the GUI-thread poster and the
// sleep are injected so that tests drive the clock by hand. The owner keeps the monitor alive
// until its pool has finished (the detector refers to it).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CanvasDragger.h"
#include "ScreenModel.h"  // DragArgs

namespace glx::designer {

class mixinScreenMonitor {
public:
    // The screen model's APIs and events as the panel connects them.
    struct Screen {
        std::function<bool(const std::string&)> isDragOk;
        std::function<std::optional<DragArgs>(int, int)> getDragArgs;
        std::function<std::vector<std::string>()> fixedLayers;
        std::function<ScreenRect()> gridRect;
        std::function<void(const std::string&, int, int)> clickedDown;
        std::function<void(const std::optional<std::string>&, int, int)> clickedUp;
        std::function<void(const std::string&, std::vector<std::string>&)> moveItemBegan;
        std::function<void(const std::string&)> moveItemEnded;
        std::function<void(int)> slideEnded;
    };
    using Task = std::function<void()>;
    struct Threads {
        std::function<void(Task)> runInPool;  // one of the panel's pool threads
        std::function<void(Task)> postToGui;  // runs a task later on the GUI thread
        std::function<void(std::chrono::milliseconds)> sleep;
    };

    mixinScreenMonitor(DCLayerManager& canvas, DCCanvasDragger& dragger, Screen screen, Threads threads);

    // A configuration loads from `true` to `false`: presses start nothing, motions are ignored,
    // clicks send nothing, drops are refused.
    void SetLocked(bool locked) { m_locked = locked; }
    bool IsLocked() const { return m_locked; }
    // A configuration was rendered: items stay inside its grid.
    void OnPackageRendered(const ScreenRect& grid) { m_dragger.SetLimitRect(grid); }

    std::optional<std::string> DragMode() const;
    bool OkToMoveItem() const { return m_okToMoveItem; }

private:
    enum class Mode { None, Slide, MoveItem };

    std::optional<std::string> OkToDrag(const std::string& layer, const MouseInput& ev);
    void DragBegin(const std::string& layer, const MouseInput& ev);
    void Dragging(ScreenPoint point);
    void DragEnd();
    bool TryLock();
    void Unlock();
    void DetectLongTouch(std::uint64_t drag);
    void StartMoveItem(std::uint64_t drag);
    std::optional<ScreenPoint> PivotPosition() const;
    void Reset();

    DCLayerManager& m_canvas;
    DCCanvasDragger& m_dragger;
    Screen m_screen;
    Threads m_threads;

    std::atomic<bool> m_locked{false};
    std::atomic<Mode> m_mode{Mode::None};
    std::atomic<bool> m_okToMoveItem{false};
    // Counts drags, so a start decided for one drag never lands in the next.
    std::atomic<std::uint64_t> m_drag{0};
    bool m_moveStarted = false;
    std::string m_pivot;
    std::optional<std::string> m_dragLayer;
    std::optional<ScreenPoint> m_beginPos;
    std::optional<ScreenPoint> m_endPos;
    std::mutex m_lock;  // only ever tried
    bool m_lockHeld = false;
};

}  // namespace glx::designer
