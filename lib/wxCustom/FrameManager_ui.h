// The frame manager chip: turns mouse moves into moving and resizing of one rectangle (the
// wallpaper scope frame). It owns only the rectangle and the drag state; the window that
// shows the frame feeds it mouse events and draws what comes back.
//
// Its six operations are provided under the API names the chip list gives it.
#pragma once

#include <wx/cursor.h>
#include <wx/event.h>
#include <wx/gdicmn.h>

#include <optional>
#include <string>

#include "Board.h"

namespace glx {

// What "api_frame_changing" answers: while idle over the frame, what a press would start
// (changing false); while moving or resizing, the rectangle after the move (changing true).
struct FrameChange {
    bool changing = false;
    bool resizable = false;
    bool movable = false;
    wxStockCursor cursor = wxCURSOR_NONE;
    wxRect rect;  // (x, y, width, height); while changing only
};

// (frame rectangle, maximum size, minimum size, resize distance (0: 5), assist key (0, WXK_SHIFT
// or WXK_CONTROL)) -> null or the error text.
using FrameInitApi = Api<std::optional<std::string>(const wxRect&, const wxSize&, const wxSize&, int, int)>;
using FrameChangeBeginApi = Api<std::optional<wxStockCursor>(const wxMouseEvent&)>;
using FrameChangeEndApi = Api<void(const wxMouseEvent&)>;
// (mouse event, x, y, top offset).
using FrameChangingApi =
    Api<std::optional<FrameChange>(const wxMouseEvent&, const std::optional<int>&, const std::optional<int>&, int)>;
using FrameNotifyChangedApi = Api<void(const std::optional<wxRect>&)>;
using FrameIsChangingApi = Api<bool()>;

inline const FrameInitApi API_FRAME_INIT{"api_frame_init"};
inline const FrameChangeBeginApi API_FRAME_CHANGE_BEGIN{"api_frame_change_begin"};
inline const FrameChangeEndApi API_FRAME_CHANGE_END{"api_frame_change_end"};
inline const FrameChangingApi API_FRAME_CHANGING{"api_frame_changing"};
inline const FrameNotifyChangedApi API_FRAME_NOTIFY_CHANGED{"api_frame_notify_changed"};
inline const FrameIsChangingApi API_FRAME_IS_CHANGING{"api_frame_is_changing"};

// The public names of the six operations.
struct FrameManagerApiNames {
    std::string init = API_FRAME_INIT.name();
    std::string changeBegin = API_FRAME_CHANGE_BEGIN.name();
    std::string changeEnd = API_FRAME_CHANGE_END.name();
    std::string changing = API_FRAME_CHANGING.name();
    std::string notifyChanged = API_FRAME_NOTIFY_CHANGED.name();
    std::string isChanging = API_FRAME_IS_CHANGING.name();
};

class FrameManager : public mixinChip {
public:
    static constexpr int DEFAULT_RESIZE_DISTANCE = 5;
    enum class Mode { Idle, Resizing, Moving };

    FrameManager(const std::string& chipId, FrameManagerApiNames names = {});
    bool DefineInterface(ChipInterface& itf) override;

    std::optional<std::string> Init(const wxRect& frame, const wxSize& maxSize, const wxSize& minSize,
                                    int resizeDistance = 0, int assistKey = 0);
    std::optional<wxStockCursor> ChangeBegin(const wxMouseEvent& ev);
    void ChangeEnd(const wxMouseEvent& ev);
    std::optional<FrameChange> Changing(const wxMouseEvent& ev, const std::optional<int>& x = std::nullopt,
                                        const std::optional<int>& y = std::nullopt, int topOffset = 0);
    void NotifyChanged(const std::optional<wxRect>& frame);
    bool IsChanging() const { return m_mode != Mode::Idle; }

    wxRect GetFrameRect() const;
    Mode GetMode() const { return m_mode; }

private:
    wxPoint PointOf(const wxMouseEvent& ev, const std::optional<int>& x, const std::optional<int>& y) const;
    std::optional<FrameChange> CheckIdle(const wxMouseEvent& ev, const wxPoint& p);
    void Resize(const wxPoint& p, int dx, int dy, int topOffset);
    void Move(int dx, int dy, int topOffset);
    void ClearFlags();

    FrameManagerApiNames m_names;
    int m_left = 0, m_top = 0, m_right = -1, m_bottom = -1;  // inclusive
    wxSize m_maxSize{0, 0};
    wxSize m_minSize{0, 0};
    int m_resizeDistance = DEFAULT_RESIZE_DISTANCE;
    int m_assistKey = 0;
    Mode m_mode = Mode::Idle;
    bool m_movable = false, m_resizable = false;
    bool m_edgeLeft = false, m_edgeRight = false, m_edgeTop = false, m_edgeBottom = false;
    wxPoint m_begin{0, 0};
    wxStockCursor m_cursor = wxCURSOR_NONE;
};

}  // namespace glx
