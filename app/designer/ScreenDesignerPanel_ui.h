// The designer panel: the home screen on its canvas in the main window's right column.
//
// It owns the screen's pictures (ScreenRenderer) and the screen model's chip (ScreenManager,
// its sub-chip), shows every repaint at once, and turns the dealer's mouse and keys into model
// operations: presses, drags and releases go through the dragger and the screen monitor (page
// slides, item moves, ball clicks), motions are coalesced so the pages never trail the pointer,
// Delete and the arrows remove and walk the focus, the right button opens the context menu,
// and apps dragged from the app list land through the text drop target. From the start of a
// load to its end the panel is locked: keys are ignored, the menu has nothing enabled, the
// mouse starts nothing and drops are refused.
#pragma once

#include <wx/bitmap.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Board.h"
#include "CanvasDragger.h"
#include "ChipNames.h"
#include "MemoryOwner.h"
#include "ScreenManager.h"
#include "ScreenMonitor.h"
#include "ScreenRenderer.h"
#include "TextDropTarget.h"
#include "ThreadPool.h"

namespace glx::designer {

inline constexpr const char* CHIP_ID_SCREEN_DESIGNER = "chip_screen_designer";
// (width, height): the panel's new size; the canvas is emptied and resized.
inline const Api<void(int, int)> API_RESIZE_DESIGNER{"api_resize_designer"};

// What the panel keeps in the memory file: the folder and the device address of the last log
// download started from the designer.
inline constexpr const char* MEM_KEY_LATEST_SAVE_LOG_DIR = "latest_save_log_dir";
inline constexpr const char* MEM_KEY_LATEST_GET_LOG_HOST = "latest_get_log_host";

// Context-menu ids.
enum ScreenMenuId : int {
    SCR_MENU_ID_ADD_SHORTCUT = 2000,
    SCR_MENU_ID_EDIT_ITEM = 2001,
    SCR_MENU_ID_REMOVE_ITEM = 2002,
    SCR_MENU_ID_MOVE_TO_FIRST_SCR = 2003,
    SCR_MENU_ID_MOVE_TO_LAST_SCR = 2004,
    SCR_MENU_ID_MOVE_TO_PREV_SCR = 2005,
    SCR_MENU_ID_MOVE_TO_NEXT_SCR = 2006,
    SCR_MENU_ID_CLEAR_SCREEN = 2007,
    SCR_MENU_ID_CLEAR_ALL = 2008,
};

// What the panel takes from the program around it.
struct DesignerParts {
    ScreenManager::ConfigReader readConfig;  // configuration values, read directly
    RendererSources sources;                 // icons and wallpaper (reportError is the panel's)
    std::function<std::int64_t()> firstNewItemId;
    // Opens the URL shortcut window to create a shortcut at a canvas point, and the editor of a
    // shortcut or custom app; unset: the window is not part of this program yet.
    std::function<void(ScreenPoint)> createShortcut;
    ScreenManager::EditorOpener openEditor;
};

class ScreenDesignerPanel : public wxPanel, public mixinChip, public mixinThreadApplier, public mixinMemoryOwner {
public:
    // The designer asks the pool for two threads (the long-touch detector).
    static constexpr int THREAD_COUNT = 2;
    static const std::vector<int>& DesignerKeyCodes();

    ScreenDesignerPanel(wxWindow* parent, const wxPoint& pos, DesignerParts parts);
    ~ScreenDesignerPanel() override;

    bool DefineInterface(ChipInterface& itf) override;
    void PowerOn() override;
    std::vector<mixinChip*> GetSubChipList() override { return {&m_manager}; }

    ScreenRenderer& Renderer() { return m_renderer; }
    ScreenModel& Model() { return m_manager.Model(); }
    bool IsLocked() const { return m_locked; }
    // The last log download's folder (the working directory until one was chosen) and device
    // address (empty until one was entered).
    const std::string& LatestSaveLogDir() const { return m_saveLogDir; }
    const std::string& LatestGetLogHost() const { return m_getLogHost; }

    void PrepareAnnounceMemory() override;
    void HandleResumeMemory() override;
    // What the window shows (the last repaint).
    const RgbaPicture& Shown() const { return m_renderer.Canvas().Buffer(); }

    // ---- What the window's events do (public for the tests' direct calls) ----
    void HandleKey(int keyCode, bool mouseButtonDown);
    // Enables the context menu's items for a point (panel coordinates).
    void PrepareContextMenu(ScreenPoint point);
    wxMenu& ContextMenu() { return *m_menu; }
    void RunMenuItem(int menuId);
    wxDragResult DragOver(int x, int y) const;
    bool DropText(int x, int y, const std::string& text);

private:
    class DropTarget;

    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void ShowRepaint(const RgbaPicture& picture);
    void SetLocked(bool locked);
    bool SafeRun(const std::function<void()>& fn);
    void RunOnGui(std::function<void()> fn);
    void RelabelMenu(const std::string& language);
    void ReportNotAvailable();
    void ReportError(const ErrorInfo& error);

    DesignerParts m_parts;
    std::unique_ptr<TextPainter> m_painter;
    ScreenRenderer m_renderer;
    ScreenManager m_manager;
    DCCanvasDragger m_dragger;
    std::unique_ptr<mixinScreenMonitor> m_monitor;
    std::unique_ptr<mixinTextDropTarget> m_drop;
    std::unique_ptr<wxMenu> m_menu;
    std::map<int, wxMenuItem*> m_menuItems;
    ScreenPoint m_menuPoint;
    std::string m_saveLogDir, m_getLogHost;
    std::atomic<bool> m_locked{false};
    bool m_flushPending = false;
    wxBitmap m_shown;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    // Consumed APIs.
    std::function<bool(const std::function<void()>&)> m_safeRun;
    std::function<void(const std::string&)> m_reportItemInfo, m_reportMousePos;
    std::function<void(WindowRef, const MousePosReporter&, const std::optional<ModifierKey>&)> m_registerMouse;
    std::function<void(const std::string&, WindowRef, const std::map<int, bool>&)> m_registerKeys;
    std::function<void(const std::string&, const WordingItemList&)> m_registerWords;
    std::function<WordSetResult(const std::string&, const std::optional<std::string>&)> m_getSetRes;
};

}  // namespace glx::designer
