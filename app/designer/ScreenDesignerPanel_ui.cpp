// The designer panel (see ScreenDesignerPanel_ui.h).
#include "ScreenDesignerPanel_ui.h"

#include <wx/dcclient.h>
#include <wx/dnd.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <filesystem>
#include <thread>

#include "GuiThread_ui.h"
#include "MenuManager_ui.h"
#include "PictureBitmap_ui.h"
#include "ScreenNames.h"
#include "StrFormat.h"
#include "TextPainter_ui.h"
#include "UtilDebug.h"
#include "WordingConst.h"
#include "WordingNames.h"

namespace glx::designer {

using nlohmann::json;
using namespace Common;
using Status = WordingNameList::MSG_STATUSBAR;

namespace {

// One context-menu entry. title is the first label, textId is looked up in the wording tables when
// relabelling, and shortIndex is passed on to MakeAccelLabel.
struct MenuRow {
    int id;
    const char* title;
    const char* textId;
    int shortIndex;
};
// In menu order; a zero id is a separator.
const MenuRow MENU_ROWS[] = {
    {SCR_MENU_ID_ADD_SHORTCUT, "Add Shortcut", "cmenu_shortcut", 0},
    {SCR_MENU_ID_EDIT_ITEM, "Edit Item", "cmenu_edit_item", 0},
    {SCR_MENU_ID_REMOVE_ITEM, "Remove Item", "cmenu_remove_item", 0},
    {0, nullptr, nullptr, 0},
    {SCR_MENU_ID_MOVE_TO_FIRST_SCR, "Move to first screen", "cmenu_move_to_first", 8},
    {SCR_MENU_ID_MOVE_TO_LAST_SCR, "Move to last screen", "cmenu_move_to_last", 11},
    {SCR_MENU_ID_MOVE_TO_PREV_SCR, "Move to previous screen", "cmenu_move_to_prev", 8},
    {SCR_MENU_ID_MOVE_TO_NEXT_SCR, "Move to next screen", "cmenu_move_to_next", 8},
    {0, nullptr, nullptr, 0},
    {SCR_MENU_ID_CLEAR_SCREEN, "Clear this screen", "cmenu_clear_screen", 0},
    {SCR_MENU_ID_CLEAR_ALL, "Clear all", "cmenu_clear_all", 1},
};

// Positional: the field order must match the order of MouseInput's members.
MouseInput InputOf(const wxMouseEvent& ev) {
    return {ev.GetX(), ev.GetY(), ev.LeftIsDown(), ev.Dragging(), ev.ShiftDown(), ev.ControlDown()};
}

// Falls back to "." when the current directory cannot be read. The UTF-8 bytes are copied into
// std::string one by one.
std::string WorkingDir() {
    std::error_code ec;
    const std::u8string cwd = std::filesystem::current_path(ec).u8string();
    return ec ? std::string(".") : std::string(cwd.begin(), cwd.end());
}

// True only for a present boolean true. A string "true" or a number 1 counts as false.
bool JsonFlag(const json& map, const char* key) {
    auto it = map.find(key);
    return it != map.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

// Text dropped from the app list (or anything else on the desktop).
class ScreenDesignerPanel::DropTarget : public wxTextDropTarget {
public:
    // Forwards both drag callbacks to the panel, which does the work inside its safe run.
    explicit DropTarget(ScreenDesignerPanel& panel) : m_panel(panel) {}
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override { return m_panel.DragOver(x, y); }
    bool OnDropText(wxCoord x, wxCoord y, const wxString& text) override {
        return m_panel.DropText(x, y, std::string(text.utf8_str()));
    }

private:
    ScreenDesignerPanel& m_panel;
};

// Saves the last log directory and host so they can be restored by HandleResumeMemory.
void ScreenDesignerPanel::PrepareAnnounceMemory() {
    SetMemItem(MEM_KEY_LATEST_SAVE_LOG_DIR, m_saveLogDir);
    SetMemItem(MEM_KEY_LATEST_GET_LOG_HOST, m_getLogHost);
}

// An empty or non-string saved directory leaves the working-directory default in place, while an
// empty host string is accepted as it is.
void ScreenDesignerPanel::HandleResumeMemory() {
    const json dir = GetMemItem(MEM_KEY_LATEST_SAVE_LOG_DIR);
    if (dir.is_string() && !dir.get<std::string>().empty()) m_saveLogDir = dir.get<std::string>();
    const json host = GetMemItem(MEM_KEY_LATEST_GET_LOG_HOST);
    if (host.is_string()) m_getLogHost = host.get<std::string>();
}

// The same list is registered with the keyboard monitor in PowerOn and handled by HandleKey.
const std::vector<int>& ScreenDesignerPanel::DesignerKeyCodes() {
    static const std::vector<int> keys = {WXK_DELETE, WXK_LEFT, WXK_RIGHT, WXK_UP, WXK_DOWN};
    return keys;
}

// m_renderer is built from *m_painter, and the manager, dragger and monitor all use the renderer's
// canvas, so the renderer must exist before any of them.
ScreenDesignerPanel::ScreenDesignerPanel(wxWindow* parent, const wxPoint& pos, DesignerParts parts)
    : wxPanel(parent, wxID_ANY, pos, wxSize(LCD_WIDTH_INIT, LCD_HEIGHT_INIT), wxWANTS_CHARS),
      mixinChip(CHIP_ID_SCREEN_DESIGNER),
      mixinThreadApplier(CHIP_ID_SCREEN_DESIGNER, THREAD_COUNT),
      mixinMemoryOwner(CHIP_ID_SCREEN_DESIGNER, {MEM_KEY_LATEST_SAVE_LOG_DIR, MEM_KEY_LATEST_GET_LOG_HOST}),
      m_parts(std::move(parts)),
      m_painter(std::make_unique<ToolkitTextPainter>()),
      m_renderer(*m_painter,
                 [this] {
                     // The given sources are copied and only their error callback is replaced, so
                     // renderer errors go through this panel's ReportError.
                     RendererSources s = m_parts.sources;
                     s.reportError = [this](const ErrorInfo& e) { ReportError(e); };
                     return s;
                 }()),
      m_manager(m_renderer, m_parts.readConfig),
      m_dragger(m_renderer.Canvas()),
      m_saveLogDir(WorkingDir()) {
    // The paint handler draws the whole bitmap, so the toolkit is told not to erase the background
    // first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Each finished canvas is pushed here and turned into the bitmap that OnPaint draws.
    m_renderer.SetRepaintSink([this](const RgbaPicture& picture) { ShowRepaint(picture); });
    m_manager.SetIdFloor(m_parts.firstNewItemId);
    m_manager.SetGuiRunner([this](std::function<void()> fn) { RunOnGui(std::move(fn)); });
    m_manager.SetEditorOpener(m_parts.openEditor);
    // A WindowRef with a null handle counts as not shown.
    m_manager.SetShownTest([](WindowRef w) {
        auto* window = static_cast<wxWindow*>(const_cast<void*>(w.Handle()));
        return window && window->IsShown();
    });

    mixinScreenMonitor::Screen screen;
    screen.isDragOk = [this](const std::string& layer) { return Model().IsDragOk(layer); };
    screen.getDragArgs = [this](int x, int y) { return Model().GetDragArgs(x, y); };
    screen.fixedLayers = [this] { return Model().GetFixedLayers(); };
    screen.gridRect = [this] { return Model().GetGridRect().value_or(ScreenRect{}); };
    // The board's events, each through the safe run: a failing handler is reported, not thrown
    // into the toolkit's event loop.
    screen.clickedDown = [this](const std::string& layer, int x, int y) {
        SafeRun([&] { Fire(EVT_SCREEN_CLICKED_DOWN, layer, x, y); });
    };
    screen.clickedUp = [this](const std::optional<std::string>& layer, int x, int y) {
        SafeRun([&] { Fire(EVT_SCREEN_CLICKED_UP, layer.value_or(std::string()), x, y); });
    };
    screen.moveItemBegan = [this](const std::string& layer, std::vector<std::string>& group) {
        SafeRun([&] { Fire(EVT_MOVE_ITEM_BEGAN, layer, group); });
    };
    screen.moveItemEnded = [this](const std::string& layer) { SafeRun([&] { Fire(EVT_MOVE_ITEM_ENDED, layer); }); };
    screen.slideEnded = [this](int delta) { SafeRun([&] { Fire(EVT_SCREEN_SLIDE_ENDED, delta); }); };
    mixinScreenMonitor::Threads threads;
    // If there is no submitter, or it refuses the task, the long-touch task is dropped and only a
    // warning is logged.
    threads.runInPool = [this](mixinScreenMonitor::Task task) {
        const SubmitFn& submit = GetSubmitter();
        if (!submit || !submit(std::move(task))) GLX_WRN("No free thread for the long touch; hold Shift to lift.");
    };
    // Tasks posted from worker threads keep only a weak copy, so they do nothing once the
    // destructor has reset m_alive.
    std::weak_ptr<bool> alive = m_alive;
    threads.postToGui = [alive](mixinScreenMonitor::Task task) {
        GuiThread::Post([alive, task = std::move(task)] {
            if (alive.lock()) task();
        });
    };
    threads.sleep = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
    m_monitor =
        std::make_unique<mixinScreenMonitor>(m_renderer.Canvas(), m_dragger, std::move(screen), std::move(threads));
    // Dragging repaints the whole canvas through the renderer, which then calls ShowRepaint.
    m_dragger.SetRepaint([this] { m_renderer.Repaint(); });
    // Both directions check HasCapture, so repeated calls neither capture twice nor release a
    // capture that is not held.
    m_dragger.SetCapture([this](bool on) {
        if (on && !HasCapture())
            CaptureMouse();
        else if (!on && HasCapture())
            ReleaseMouse();
    });

    mixinTextDropTarget::Screen drop;
    // Drops are refused while a configuration is loading; see SetLocked.
    drop.isLocked = [this] { return m_locked.load(); };
    drop.hitTest = [this](int x, int y) {
        auto r = Model().HitTest(x, y);
        return r ? r->ToJson() : json();
    };
    // Without a config reader the program list is an empty json value.
    drop.programList = [this] { return m_parts.readConfig ? m_parts.readConfig("program_list") : json(); };
    // A record that does not parse as AppInfo is reported as an internal error instead of being
    // added.
    drop.addItem = [this](const json& record, const std::optional<ScreenPoint>& at) -> ErrorInfo {
        auto info = AppInfo::FromJson(record);
        if (!info) return WordRef(INTERNAL_ERROR);
        return Model().AddItem(*info, at, false);
    };
    drop.reportError = [this](const ErrorInfo& e) { ReportError(e); };
    drop.reportStatus = [](const WordRef& status) { GetUserServices()->ReportStatus(status); };
    m_drop = std::make_unique<mixinTextDropTarget>(std::move(drop));
    // The window takes ownership of the drop target.
    SetDropTarget(new DropTarget(*this));

    // Non-zero rows become items kept in m_menuItems by id, for enabling and relabelling. Every
    // item is routed to RunMenuItem through the safe run.
    m_menu = std::make_unique<wxMenu>();
    for (const MenuRow& row : MENU_ROWS) {
        if (row.id == 0) {
            m_menu->AppendSeparator();
            continue;
        }
        m_menuItems[row.id] = m_menu->Append(row.id, wxString::FromUTF8(row.title));
        m_menu->Bind(
            wxEVT_MENU, [this](wxCommandEvent& ev) { SafeRun([&] { RunMenuItem(ev.GetId()); }); }, row.id);
    }

    Bind(wxEVT_PAINT, &ScreenDesignerPanel::OnPaint, this);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION, wxEVT_LEAVE_WINDOW})
        Bind(type, &ScreenDesignerPanel::OnMouse, this);
    // Another window took the mouse: the drag ends where the pointer is now.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        // The pointer position is converted to client coordinates and passed as a leave with the
        // left button marked down.
        const wxPoint p = ScreenToClient(wxGetMousePosition());
        m_dragger.OnLeave({p.x, p.y, true, false});
    });
    Bind(wxEVT_CONTEXT_MENU, &ScreenDesignerPanel::OnContextMenu, this);
    // The basic layers come with the model's boot, before the first paint: making them here too
    // would allocate three canvas-sized pictures twice at start.
}

// Clearing and dropping the alive flag makes the weak copies held by posted tasks and the motion
// flush stop before they touch the panel.
ScreenDesignerPanel::~ScreenDesignerPanel() {
    *m_alive = false;
    m_alive.reset();
    // A panel destroyed mid-drag would otherwise leave the mouse captured.
    if (HasCapture()) ReleaseMouse();
}

// ---- Board ----------------------------------------------------------------------------------------

bool ScreenDesignerPanel::DefineInterface(ChipInterface& itf) {
    // The window is resized first, then the renderer, whose repaint then arrives at the new size.
    itf.Provide(API_RESIZE_DESIGNER, std::function<void(int, int)>([this](int w, int h) {
                    SetSize(wxSize(w, h));
                    m_renderer.ResizeDesigner({w, h});
                }));
    // These services are optional, so each one is checked before use. SafeRun falls back to its
    // own catch when m_safeRun is empty.
    itf.ConsumeOptional(API_SAFE_RUN, m_safeRun);
    itf.ConsumeOptional(API_REPORT_ITEM_INFO, m_reportItemInfo);
    itf.ConsumeOptional(API_REPORT_MOUSE_POS, m_reportMousePos);
    itf.ConsumeOptional(API_REGISTER_MOUSE_POS_MONITOR, m_registerMouse);
    itf.ConsumeOptional(API_REGISTER_KEYBOARD_MONITOR, m_registerKeys);
    itf.ConsumeOptional(API_WORD_REGISTER_ITEM, m_registerWords);
    itf.ConsumeOptional(API_WORD_GET_SET_RES, m_getSetRes);
    AddThreadHandlers(itf);

    // A failure to register the menu texts is logged and reported, but the window-ready event is
    // still fired.
    itf.Handle(EVT_BOOT_DONE, "OnBootDone", std::function<void()>([this] {
                   if (m_registerWords) {
                       try {
                           WordingItem self{this, [this](const std::string& l) { SafeRun([&] { RelabelMenu(l); }); },
                                            std::nullopt};
                           m_registerWords(WordingConst::WIN_MAIN, {self});
                       } catch (...) {
                           GLX_ERR("Failed in registering the context menu's texts: %s", UtilDebug::GetExceptionMsg());
                           ReportError(WordRef(INTERNAL_ERROR));
                       }
                   }
                   Fire(EVT_SCREEN_WINDOW_READY, WindowRef::FromHandle(static_cast<wxWindow*>(this)));
               }));
    // The lock blocks drops, keys and the context menu's hit test until loading ends.
    itf.Handle(EVT_SCREEN_CONFIG_LOADING, "OnScreenConfigLoading", std::function<void()>([this] { SetLocked(true); }));
    // Unlocked only once the model has drawn the configuration: its own handler comes after this
    // one and may itself be queued for the GUI thread.
    itf.Handle(EVT_SCREEN_CONFIG_LOADED, "OnScreenConfigLoaded", std::function<void()>([this] {
                   // Posting puts the unlock after the model's own handler, even when that handler
                   // was itself posted to the GUI thread.
                   std::weak_ptr<bool> alive = m_alive;
                   GuiThread::Post([this, alive] {
                       if (alive.lock()) SetLocked(false);
                   });
               }));
    itf.Handle(
        EVT_PACKAGE_RENDERED, "OnPackageRendered",
        std::function<void(const ScreenRect&)>([this](const ScreenRect& grid) { m_monitor->OnPackageRendered(grid); }));
    itf.Handle(EVT_SCREEN_ITEM_NOTIFIED, "OnScreenItemNotified",
               std::function<void(const std::string&)>([this](const std::string& text) {
                   if (m_reportItemInfo) m_reportItemInfo(text);
               }));
    // The mouse state is read at the key's release. Keys are ignored while either button is held.
    itf.Handle(EVT_KEY_UP, "OnKeyUp", std::function<void(int)>([this](int code) {
                   const wxMouseState mouse = wxGetMouseState();
                   SafeRun([&] { HandleKey(code, mouse.LeftIsDown() || mouse.RightIsDown()); });
               }));
    itf.Fires(EVT_SCREEN_WINDOW_READY)
        .Fires(EVT_SCREEN_CLICKED_DOWN)
        .Fires(EVT_SCREEN_CLICKED_UP)
        .Fires(EVT_MOVE_ITEM_BEGAN)
        .Fires(EVT_MOVE_ITEM_ENDED)
        .Fires(EVT_SCREEN_SLIDE_ENDED);
    return true;
}

// Registers this window with the mouse-position monitor, which reports "x=…, y=…" text, and with
// the keyboard monitor for the designer keys, each starting as false.
void ScreenDesignerPanel::PowerOn() {
    if (m_registerMouse)
        m_registerMouse(
            WindowRef::FromHandle(static_cast<wxWindow*>(this)),
            [this](int x, int y) {
                if (m_reportMousePos) m_reportMousePos(Format("x=%d, y=%d", x, y));
            },
            std::nullopt);
    if (m_registerKeys) {
        std::map<int, bool> keys;
        for (int code : DesignerKeyCodes()) keys[code] = false;
        m_registerKeys(CHIP_ID_SCREEN_DESIGNER, WindowRef::FromHandle(static_cast<wxWindow*>(this)), keys);
    }
}

// Uses the board's safe run when one is provided. Otherwise it catches everything, logs it,
// reports an internal error and returns false.
bool ScreenDesignerPanel::SafeRun(const std::function<void()>& fn) {
    if (m_safeRun) return m_safeRun(fn);
    try {
        fn();
        return true;
    } catch (...) {
        GLX_ERR("Exception in the designer: %s", UtilDebug::GetExceptionMsg());
        ReportError(WordRef(INTERNAL_ERROR));
        return false;
    }
}

// Runs at once on the GUI thread. From any other thread the call is posted and skipped if the
// panel is gone by then.
void ScreenDesignerPanel::RunOnGui(std::function<void()> fn) {
    if (GuiThread::IsGuiThread()) {
        fn();
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    GuiThread::Post([alive, fn = std::move(fn)] {
        if (alive.lock()) fn();
    });
}

// An empty error is ignored, so model results can be passed here without checking them first.
void ScreenDesignerPanel::ReportError(const ErrorInfo& error) {
    if (!error) return;
    GetUserServices()->ReportError(WindowRef(), error);
}

void ScreenDesignerPanel::ReportNotAvailable() {
    GLX_DBG("The window of this function is not part of this program yet.");
    GetUserServices()->ReportStatus(WordRef(Status::function_not_available));
}

// m_locked is read by the drop target's isLocked and by the key and menu handlers. The monitor
// keeps its own lock state in step.
void ScreenDesignerPanel::SetLocked(bool locked) {
    m_locked = locked;
    m_monitor->SetLocked(locked);
}

// ---- Window -----------------------------------------------------------------------------------------

void ScreenDesignerPanel::ShowRepaint(const RgbaPicture& picture) {
    // The top-level client area only grows. For example, at x = 200 with an 800×480 canvas and a
    // 900×400 client area, the client becomes 1000×480.
    m_shown = BitmapOfPicture(picture);
    const wxSize size(picture.Width(), picture.Height());
    if (GetSize() != size) {
        // A profile of another canvas size: the panel and the main window follow it.
        SetSize(size);
        if (wxWindow* top = wxGetTopLevelParent(this)) {
            const wxSize client = top->GetClientSize();
            top->SetClientSize(std::max(client.GetWidth(), GetPosition().x + size.GetWidth()),
                               std::max(client.GetHeight(), size.GetHeight()));
        }
    }
    // Refresh without erasing plus Update paints now, not at the next idle.
    Refresh(false);
    Update();
}

void ScreenDesignerPanel::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    // Until the first repaint arrives the bitmap is not valid, and nothing is drawn.
    if (m_shown.IsOk()) dc.DrawBitmap(m_shown, 0, 0);
}

// Pressing the button takes focus so the designer keys reach this window. Release and leave flush
// any queued motion first, so the dragger sees the last position before the end. Skip lets other
// handlers of these events run too.
void ScreenDesignerPanel::OnMouse(wxMouseEvent& ev) {
    const MouseInput in = InputOf(ev);
    const wxEventType type = ev.GetEventType();
    if (type == wxEVT_LEFT_DOWN) {
        SetFocus();
        m_dragger.OnPress(in);
    } else if (type == wxEVT_MOTION) {
        // Coalesced: whatever motions arrive before the queue runs empty make one move.
        m_dragger.QueueMotion(in);
        // Only one flush is pending at a time, and later motions join the queue it will empty.
        if (!m_flushPending) {
            m_flushPending = true;
            std::weak_ptr<bool> alive = m_alive;
            CallAfter([this, alive] {
                if (!alive.lock()) return;
                m_flushPending = false;
                m_dragger.FlushMotion();
            });
        }
    } else if (type == wxEVT_LEFT_UP) {
        m_dragger.FlushMotion();
        m_dragger.OnRelease(in);
    } else if (type == wxEVT_LEAVE_WINDOW) {
        m_dragger.FlushMotion();
        m_dragger.OnLeave(in);
    }
    ev.Skip();
}

// ---- Keys and context menu -------------------------------------------------------------------------

void ScreenDesignerPanel::HandleKey(int code, bool mouseButtonDown) {
    // Up and down change MoveFocus's first argument, left and right its second. Delete removes
    // with no point given.
    if (m_locked || mouseButtonDown) return;
    ScreenModel& model = Model();
    switch (code) {
        case WXK_DELETE:
            model.RemoveItem(std::nullopt);
            break;
        case WXK_LEFT:
            model.MoveFocus(0, -1);
            break;
        case WXK_RIGHT:
            model.MoveFocus(0, 1);
            break;
        case WXK_UP:
            model.MoveFocus(-1, 0);
            break;
        case WXK_DOWN:
            model.MoveFocus(1, 0);
            break;
        default:
            break;
    }
}

// The current pointer position is used, not the event's position. No menu opens while the left
// button is down.
void ScreenDesignerPanel::OnContextMenu(wxContextMenuEvent&) {
    SafeRun([&] {
        if (wxGetMouseState().LeftIsDown()) return;
        const wxPoint p = ScreenToClient(wxGetMousePosition());
        PrepareContextMenu({p.x, p.y});
        PopupMenu(m_menu.get(), p);
    });
}

// The point is kept for RunMenuItem. All items start disabled, and while locked the hit stays
// empty, so every item stays disabled.
void ScreenDesignerPanel::PrepareContextMenu(ScreenPoint point) {
    m_menuPoint = point;
    std::optional<HitTestResult> hit;
    if (!m_locked) hit = Model().HitTest(point.x, point.y);
    for (auto& [id, item] : m_menuItems) item->Enable(false);
    if (!hit) return;
    const json map = hit->ToJson();
    const bool inGrid = JsonFlag(map, HT_KEY_IN_GRID), inItem = JsonFlag(map, HT_KEY_IN_ITEM);
    m_menuItems[SCR_MENU_ID_ADD_SHORTCUT]->Enable(inGrid && !inItem);
    for (int id : {SCR_MENU_ID_REMOVE_ITEM, SCR_MENU_ID_MOVE_TO_FIRST_SCR, SCR_MENU_ID_MOVE_TO_LAST_SCR,
                   SCR_MENU_ID_MOVE_TO_PREV_SCR, SCR_MENU_ID_MOVE_TO_NEXT_SCR})
        m_menuItems[id]->Enable(inItem);
    m_menuItems[SCR_MENU_ID_EDIT_ITEM]->Enable(inItem && JsonFlag(map, HT_KEY_ITEM_EDITABLE));
    m_menuItems[SCR_MENU_ID_CLEAR_SCREEN]->Enable(true);
    m_menuItems[SCR_MENU_ID_CLEAR_ALL]->Enable(true);

    // With no page information the move items keep the state set from the hit.
    const auto [count, current] = Model().GetPageInfo();
    if (count == 0) {
        GLX_DBG("No screen page info.");
        return;
    }
    if (current == 0) {
        m_menuItems[SCR_MENU_ID_MOVE_TO_PREV_SCR]->Enable(false);
        m_menuItems[SCR_MENU_ID_MOVE_TO_FIRST_SCR]->Enable(false);
    }
    // Moves reach the first five pages only, so the fifth counts as the last.
    if (current >= std::min(count, MAX_SCREEN_COUNT) - 1) {
        m_menuItems[SCR_MENU_ID_MOVE_TO_NEXT_SCR]->Enable(false);
        m_menuItems[SCR_MENU_ID_MOVE_TO_LAST_SCR]->Enable(false);
    }
}

// Acts on the point saved when the menu opened, not on where the pointer is when the item is
// chosen.
void ScreenDesignerPanel::RunMenuItem(int menuId) {
    ScreenModel& model = Model();
    const ScreenPoint p = m_menuPoint;
    auto move = [&](PageMove m) { ReportError(model.MoveItemToPage(m, p.x, p.y)); };
    switch (menuId) {
        case SCR_MENU_ID_ADD_SHORTCUT:
            if (m_parts.createShortcut)
                m_parts.createShortcut(p);
            else
                ReportNotAvailable();
            break;
        case SCR_MENU_ID_EDIT_ITEM: {
            // The request is used only when there is no error. A missing editor opener is reported
            // as not available.
            auto [request, err] = model.EditItem(p.x, p.y);
            if (err) {
                ReportError(err);
            } else if (!m_parts.openEditor) {
                ReportNotAvailable();
            } else {
                m_parts.openEditor(request->type, request->args);
            }
            break;
        }
        case SCR_MENU_ID_REMOVE_ITEM:
            model.RemoveItem(p);
            break;
        case SCR_MENU_ID_MOVE_TO_FIRST_SCR:
            move(PageMove::First);
            break;
        case SCR_MENU_ID_MOVE_TO_LAST_SCR:
            move(PageMove::Last);
            break;
        case SCR_MENU_ID_MOVE_TO_PREV_SCR:
            move(PageMove::Previous);
            break;
        case SCR_MENU_ID_MOVE_TO_NEXT_SCR:
            move(PageMove::Next);
            break;
        case SCR_MENU_ID_CLEAR_SCREEN:
            model.ClearScreen();
            break;
        case SCR_MENU_ID_CLEAR_ALL:
            model.ClearAll(true, true, true);
            break;
        default:
            GLX_ERR("Unknown context menu item %d.", menuId);
            break;
    }
}

// Both the chosen table and the English table are needed, because MakeAccelLabel receives both
// texts. A row missing from either table keeps its label.
void ScreenDesignerPanel::RelabelMenu(const std::string& language) {
    if (!m_getSetRes) return;
    auto [table, err] = m_getSetRes(WordingConst::WIN_MAIN, language);
    auto [english, err2] = m_getSetRes(WordingConst::WIN_MAIN, std::string(WordingConst::LANG_ENGLISH));
    if (!table || !english) {
        GLX_ERR("Context menu texts for \"%s\" unavailable.", language);
        return;
    }
    const bool isEnglish = language == WordingConst::LANG_ENGLISH;
    for (const MenuRow& row : MENU_ROWS) {
        if (row.id == 0) continue;
        auto t = table->find(row.textId), e = english->find(row.textId);
        if (t == table->end() || e == english->end()) continue;
        m_menuItems[row.id]->SetItemLabel(
            wxString::FromUTF8(MenuManager::MakeAccelLabel(t->second, e->second, row.shortIndex, isEnglish)));
    }
}

// ---- Drops ------------------------------------------------------------------------------------------

wxDragResult ScreenDesignerPanel::DragOver(int x, int y) const {
    wxDragResult answer = wxDragNone;
    const_cast<ScreenDesignerPanel*>(this)->SafeRun(
        [&] { answer = m_drop->OnDragOver(x, y) == DropAnswer::Copy ? wxDragCopy : wxDragNone; });
    return answer;
}

// An exception during the drop reports it as not done.
bool ScreenDesignerPanel::DropText(int x, int y, const std::string& text) {
    bool done = false;
    SafeRun([&] { done = m_drop->OnDropText(x, y, text); });
    return done;
}

}  // namespace glx::designer
