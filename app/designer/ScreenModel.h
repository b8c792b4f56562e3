// The home screens of the loaded configuration and every rule that places items on them.
//
// The model turns the "layout" configuration into pages of cells, keeps them consistent while
// the user adds, edits, removes and moves items, and hands them back as the screen configuration
// list when the configuration is submitted. Its placement rules decide what the device will show:
// which cell a new item takes, which cells a multi-cell item covers, which apps can never be
// removed, and which ids new items get so that the launcher database can tell new rows from
// the rows it already holds.
//
// It is a plain object on the GUI thread: pictures go through a ScreenView, the user is reached
// through UserServices, and the chip adapter (ScreenManager) carries what crosses to other
// parts (configuration values in, events out).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ErrorInfo.h"
#include "PanelProfile.h"
#include "ScreenView.h"
#include "UserServices.h"

namespace glx {

struct ItemSpan {
    int rows = 1;
    int cols = 1;
    bool operator==(const ItemSpan&) const = default;
};

// One item on a page, at its top-left cell.
struct ScreenItem {
    std::string type;
    std::int64_t id = 0;  // launcher-database row id, unique across all pages
    // The fixed attributes as loaded: a NULL column stays null on the way back.
    std::optional<std::string> text;
    std::optional<std::string> icon;    // work-area icon file; none for widgets and folders
    std::optional<std::string> intent;  // launch intent, or the widget provider
    ItemSpan span;
    int position = 0;         // cell index of the top-left cell
    ScreenRect rect;          // top-left cell on its page
    std::vector<int> slaves;  // the other cells it covers, row-major
    std::string value;        // URL of a shortcut
    std::optional<std::int64_t> widgetId;
    std::optional<std::string> browser;
    // Launcher icon attributes, carried through unchanged (null: absent).
    nlohmann::json iconType;
    nlohmann::json iconPackage;
    nlohmann::json iconResource;
    // The span value of the loaded row when it was read as another one (a 0 reads as 1); it is
    // what goes back, so the row stays as it came.
    nlohmann::json loadedSpan;

    std::string Title() const { return text.value_or(""); }
    bool IsLargeApp() const;
    bool IsAppLike() const;  // app, shortcut or custom app: the G2.5 cell shows it occupied
};

// What the app list, the editors and the classic layout hand over to add an item.
struct AppInfo {
    std::string name;
    std::optional<std::string> icon;
    std::string type;
    std::string intent;
    int height = 1;  // widget rows
    int width = 1;   // widget columns
    std::optional<std::string> browser;
    std::string url;
    nlohmann::json iconType;
    nlohmann::json iconPackage;
    nlohmann::json iconResource;
    std::optional<int> srcIndex;  // target page with the multi-page flag

    // From an app-info record; nullopt when "type" or "intent" is missing or of the wrong kind.
    static std::optional<AppInfo> FromJson(const nlohmann::json& record);
};

// A cell of a page: the item whose top-left cell it is, or one of the other cells it covers.
struct CellEntry {
    int cell = 0;
    std::int64_t owner = 0;
    bool isSlave = false;
};

// A page's cells in the order they were taken, which is the order items are listed back in.
struct ScreenPage {
    std::vector<CellEntry> cells;

    const CellEntry* Find(int cell) const;
    bool IsFree(int cell) const { return Find(cell) == nullptr; }
    void Put(const CellEntry& entry);  // replaces an entry on the same cell in place
    void Erase(int cell);
};

struct HitTestResult {
    std::string screenStatus;
    bool inGrid = false;
    bool inItem = false;
    bool itemEditable = false;
    nlohmann::json ToJson() const;
};

// An item editor to open: which one, and what it gets.
struct EditRequest {
    std::string type;  // shortcut or custom app
    nlohmann::json args;
};

struct ShortcutData {
    std::string name;
    std::string url;
    std::optional<std::string> icon;
    std::string browser;
    std::string intent;
};

struct CustomAppData {
    std::string name;
    std::optional<std::string> icon;
    std::string intent;
};

// The words of the item-info text, in the current language.
struct ItemWords {
    std::string app = "App";
    std::string widget = "Widget";
    std::string shortcut = "Shortcut";
    std::string folder = "Folder";
    std::string noItem = "No item here.";
};

enum class PageMove { First, Last, Previous, Next };

// What a press on the canvas may drag: the icon layer of the item under the point (none on a
// free cell or outside the grid) and the pivot, whose travel is the distance the pages slid.
struct DragArgs {
    std::optional<std::string> dragLayer;
    std::string pivotLayer;
    bool operator==(const DragArgs&) const = default;
};

// What a successful load announces: ids from `nextItemId` on are new rows; the rows of
// `keptIds` were left out (off the grid, or on cells taken before) and must stay as they are.
struct ScreenLoadResult {
    ErrorInfo error;
    std::int64_t nextItemId = 0;
    std::vector<std::int64_t> keptIds;
};

class ScreenModel {
public:
    // What the model tells the parts around it.
    struct Notices {
        std::function<void(const std::string&)> itemNotified;    // item-info text of the focused item
        std::function<void(const ScreenRect&)> packageRendered;  // whole grid of a rendered configuration
    };

    explicit ScreenModel(ScreenView& view);

    Notices& GetNotices() { return m_notices; }
    // Where errors and questions are shown; null is the main window.
    void SetErrorParent(std::function<WindowRef()> pick) { m_errorParent = std::move(pick); }
    void SetConfirmParent(WindowRef parent) { m_confirmParent = parent; }
    void SetItemWords(ItemWords words) { m_words = std::move(words); }
    const ItemWords& GetItemWords() const { return m_words; }

    // ---- Boot and decided values ----
    // Reserved sets from the built-in app table, basic layers at the initial canvas size.
    void Boot();
    void SetPanelType(const std::string& panelType);
    void SetGridArray(const std::string& gridArray);
    bool IsNameReserved(const std::string& name) const;
    bool IsReservedApp(const ScreenItem& item) const;

    // ---- Loading ----
    void ShowLoadingLook() { m_view.ShowLoadingLook(); }
    // Builds the pages of `layout` for `profile` and renders them. New ids start at least at
    // `idFloor` (the launcher database's first unused id). On failure the pages stay as they
    // were, and are no longer submitted: the configuration set then holds other data.
    ScreenLoadResult Load(const nlohmann::json& profile, const nlohmann::json& layout, std::int64_t idFloor = 1);
    bool IsLoaded() const { return m_loaded; }
    // The screen configuration list; nullopt before a load and after a failed one.
    std::optional<nlohmann::json> GetCfgList() const;
    std::int64_t NextItemId() const { return m_state.nextItemId; }
    std::int64_t NextWidgetId() const { return m_state.nextWidgetId; }

    // ---- Operations of the designer ----
    ErrorInfo AddItem(const AppInfo& info, std::optional<ScreenPoint> at = std::nullopt, bool multiPage = false);
    std::pair<std::optional<EditRequest>, ErrorInfo> EditItem(int x, int y) const;
    ErrorInfo UpdateShortcut(ScreenPoint at, const ShortcutData& data);
    ErrorInfo UpdateCustomApp(ScreenPoint at, const CustomAppData& data);
    // Reports by itself; without a point, the focused item.
    void RemoveItem(std::optional<ScreenPoint> at = std::nullopt);
    ErrorInfo MoveItemToPage(PageMove move, int x, int y);
    void ClearScreen();
    void ClearAll(bool interactive = true, bool keepReserved = true, bool report = true);
    void MoveFocus(int rowDelta, int colDelta);
    void FocusItemAt(int x, int y);
    void FocusOff();
    // Slides to page `to` (one of the first five), `slid` pixels already travelled.
    void SwitchToPage(int to, int slid = 0, bool animate = true);
    ErrorInfo SetWallpaper(bool refresh = true);

    // ---- Dragging on the canvas ----
    // False for the page balls and the current-page mark, and while no page holds an item.
    bool IsDragOk(const std::string& layer) const;
    // Nullopt while no page holds an item.
    std::optional<DragArgs> GetDragArgs(int x, int y) const;
    std::vector<std::string> GetFixedLayers() const { return m_view.FixedLayerNames(); }
    // The item an icon layer shows, or null.
    const ScreenItem* ItemOfLayer(const std::string& layer) const;
    // Focuses the item at the point, or names no item (the focus stays where it was).
    void ClickedDown(int x, int y);
    // A click on page ball i goes to page i.
    void ClickedUp(const std::optional<std::string>& layer);
    // Lifts the item of an icon layer above the dimmed canvas; returns the layers that move with
    // the icon.
    std::vector<std::string> LiftItem(const std::string& iconLayer);
    // Puts a lifted item down where its icon was released, swapping what it lands on.
    void DropItem(const std::string& iconLayer);
    // The pages slid `delta` pixels (positive: to the right) and were let go.
    void FinishSlide(int delta);

    // ---- Queries ----
    std::optional<HitTestResult> HitTest(int x, int y) const;
    std::pair<int, int> GetPageInfo() const;
    std::optional<ScreenRect> GetGridRect() const;
    std::optional<ScreenRect> GetFocusRect() const { return m_focus; }
    std::string ItemInfoText(const ScreenItem& item) const;
    // The item whose cells hold the point on the current page, or null.
    const ScreenItem* ItemAtPoint(int x, int y) const;
    const ScreenItem* FindItem(std::int64_t id) const;
    const std::vector<ScreenPage>& Pages() const { return m_state.pages; }
    int CurrentPage() const { return m_state.current; }
    const std::optional<ScreenLook>& Look() const { return m_look; }

private:
    // Everything a load replaces as one piece.
    struct State {
        std::vector<ScreenPage> pages;
        int current = -1;
        std::vector<ScreenItem> items;  // top-left records of all pages, by insertion
        std::int64_t nextItemId = -1;
        std::int64_t nextWidgetId = 1;
    };

    GridShape Shape() const;
    const GridRecord& Grid() const { return m_look->profile.itemGrid; }
    int PageWidth() const { return m_look ? m_look->profile.virtualSize.width : 0; }
    // The first five pages are the ones slides, balls and moves reach.
    int ReachablePages() const;
    ScreenItem* FindItemMutable(std::int64_t id);
    int PageOfItem(std::int64_t id) const;
    int CellAtPoint(int x, int y) const;
    std::optional<int> FirstFreePlace(const ScreenPage& page, ItemSpan span) const;
    bool SpanFits(const ScreenPage& page, int cell, ItemSpan span, std::vector<int>* cells) const;
    void TakeOff(ScreenItem& item, int page);
    void TakeOn(ScreenItem& item, int page, int cell);
    void DeleteItem(std::int64_t id, int page);
    void FocusItem(const ScreenItem& item);
    // Moves an item on the current page to where its icon rectangle was released; false when
    // the swap rules refuse it (nothing changed then).
    bool MoveOnPage(ScreenItem& item, const ScreenRect& iconRect);
    void IndexLayers();
    ErrorInfo Render();
    static std::optional<std::string> BuildState(const GridRecord& grid, const nlohmann::json& layout, State& out,
                                                 std::vector<std::int64_t>& keptIds);
    void ReportError(const ErrorInfo& info) const;
    void ReportStatus(const WordRef& status) const;
    std::optional<bool> Confirm(const WordRef& question) const;

    ScreenView& m_view;
    Notices m_notices;
    std::function<WindowRef()> m_errorParent;
    WindowRef m_confirmParent;
    ItemWords m_words;

    std::set<std::string> m_reservedComponents;
    std::set<std::string> m_reservedNames;
    std::string m_panelType;
    std::string m_gridArray;

    std::optional<ScreenLook> m_look;  // of the configuration shown; none before the first load
    State m_state;
    std::optional<ScreenRect> m_focus;
    std::unordered_map<std::string, std::int64_t> m_layerItems;  // icon layer name -> item id
    bool m_loaded = false;                                       // the pages shown are those of the configuration set
};

}  // namespace glx
