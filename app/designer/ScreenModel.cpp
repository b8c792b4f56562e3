// The home screens of the loaded configuration (see ScreenModel.h).
#include "ScreenModel.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "BuiltinApps.h"
#include "LaunchIntent.h"
#include "ScreenNames.h"
#include "UtilDebug.h"
#include "WordingNames.h"

namespace glx {

using nlohmann::json;
using namespace Common;
using Popup = WordingNameList::MSG_POPUP;
using Status = WordingNameList::MSG_STATUSBAR;

namespace {

int Mod(int a, int n) {
    // C++ `%` keeps the sign of the dividend, so this adds n to a negative remainder: Mod(-3, 20)
    // gives -3, then 17. n must be positive.
    int r = a % n;
    return r < 0 ? r + n : r;
}

std::string Lower(std::string text) {
    // Each char is cast to unsigned char first, because std::tolower is undefined for negative
    // values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool RectInside(const ScreenRect& inner, const ScreenRect& outer) {
    // Edges count as inside: a rectangle that touches the outer edge is still inside it.
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

std::optional<std::pair<int, int>> IntPair(const json& value) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() || !value[1].is_number_integer())
        return std::nullopt;
    return std::pair<int, int>{value[0].get<int>(), value[1].get<int>()};
}

// A text-or-null attribute of an item configuration; false when it is something else.
bool ReadOptText(const json& item, const char* key, std::optional<std::string>& out) {
    auto it = item.find(key);
    // A missing or null attribute is valid and leaves `out` unchanged; only a value that is
    // neither text nor null fails the record.
    if (it == item.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

json OptTextJson(const std::optional<std::string>& text) {
    return text ? json(*text) : json(nullptr);
}

bool IsKnownType(const std::string& type) {
    // The five item types the model can place; any other type rejects a loaded row or an added
    // item.
    for (const char* t : {ITEM_TYPE_APP, ITEM_TYPE_WIDGET, ITEM_TYPE_SHORTCUT, ITEM_TYPE_FOLDER, ITEM_TYPE_CUSTOMAPP})
        if (type == t) return true;
    return false;
}

// The renderer may fail by raising; the model then undoes its step like after a returned error.
template <typename Fn>
ErrorInfo CallView(const char* what, Fn&& fn) {
    try {
        // A throw becomes internal_error, so callers undo their step the same way for thrown and
        // returned errors.
        return fn();
    } catch (...) {
        GLX_ERR("Failed in %s: %s", what, UtilDebug::GetExceptionMsg());
        return WordRef(INTERNAL_ERROR);
    }
}

const char* MoveName(PageMove move) {
    switch (move) {
        case PageMove::First:
            return "1st";
        case PageMove::Last:
            return "last";
        case PageMove::Previous:
            return "previous";
        case PageMove::Next:
            return "next";
    }
    // Only reached for a value outside the enum.
    return "";
}

const char* MoveAction(PageMove move) {
    switch (move) {
        case PageMove::First:
            return "move item to first screen.";
        case PageMove::Last:
            return "move item to last screen.";
        case PageMove::Previous:
            return "move item to previous screen.";
        case PageMove::Next:
            return "move item to next screen.";
    }
    return "";
}

void LogAction(const char* action) {
    UtilDebug::DBG(Format("%s: %s", LOG_ACT, action));
}

}  // namespace

// ---- Records -------------------------------------------------------------------------------------

bool ScreenLook::IsG25() const {
    return panelType == PANEL_TYPE_G25;
}

bool ScreenItem::IsLargeApp() const {
    if (type != ITEM_TYPE_WIDGET || !intent) return false;
    // Only a widget with an intent can count as a large app, and only when its intent is listed
    // exactly in LARGE_APP_INTENT_LIST.
    return std::find(LARGE_APP_INTENT_LIST.begin(), LARGE_APP_INTENT_LIST.end(), *intent) !=
           LARGE_APP_INTENT_LIST.end();
}

bool ScreenItem::IsAppLike() const {
    return type == ITEM_TYPE_APP || type == ITEM_TYPE_SHORTCUT || type == ITEM_TYPE_CUSTOMAPP;
}

std::optional<AppInfo> AppInfo::FromJson(const json& record) {
    if (!record.is_object()) return std::nullopt;
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = record.find(key);
        if (it == record.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    auto number = [&](const char* key) -> std::optional<int> {
        auto it = record.find(key);
        if (it == record.end() || !it->is_number_integer()) return std::nullopt;
        return it->get<int>();
    };
    AppInfo info;
    auto type = text(AIK_TYPE);
    auto intent = text(AIK_INTENT);
    // Type and intent are required; the name and URL default to empty, and height and width
    // default to 1.
    if (!type || !intent) return std::nullopt;
    info.type = *type;
    info.intent = *intent;
    info.name = text(AIK_NAME).value_or("");
    info.icon = text(AIK_ICON);
    info.height = number(AIK_HEIGHT).value_or(1);
    info.width = number(AIK_WIDTH).value_or(1);
    info.browser = text(AIK_BROWSER);
    info.url = text(AIK_URL).value_or("");
    info.srcIndex = number(AIK_SRC_INDEX);
    // The three icon fields are copied as raw JSON of any kind; a missing key leaves the field at
    // its default.
    for (auto [key, slot] : {std::pair{IK_ICON_TYPE, &info.iconType}, std::pair{IK_ICON_PACKAGE, &info.iconPackage},
                             std::pair{IK_ICON_RESOURCE, &info.iconResource}})
        if (auto it = record.find(key); it != record.end()) *slot = *it;
    return info;
}

const CellEntry* ScreenPage::Find(int cell) const {
    // A linear search; it returns the entry for that cell, which can be an anchor or a slave
    // entry.
    for (const CellEntry& e : cells)
        if (e.cell == cell) return &e;
    return nullptr;
}

void ScreenPage::Put(const CellEntry& entry) {
    // Replaces an entry for the same cell, so a page never holds two entries for one cell.
    for (CellEntry& e : cells)
        if (e.cell == entry.cell) {
            e = entry;
            return;
        }
    cells.push_back(entry);
}

void ScreenPage::Erase(int cell) {
    std::erase_if(cells, [cell](const CellEntry& e) { return e.cell == cell; });
}

json HitTestResult::ToJson() const {
    return {{HT_KEY_SCREEN_STATUS, screenStatus},
            {HT_KEY_IN_GRID, inGrid},
            {HT_KEY_IN_ITEM, inItem},
            {HT_KEY_ITEM_EDITABLE, itemEditable}};
}

// ---- Boot and decided values -------------------------------------------------------------------

ScreenModel::ScreenModel(ScreenView& view)
    : m_view(view), m_panelType(PANEL_TYPE_DEFAULT), m_gridArray(GRID_ARRAY_DEFAULT) {}

void ScreenModel::Boot() {
    // Both sets are cleared before they are filled, so booting twice does not pile up entries.
    m_reservedComponents.clear();
    m_reservedNames.clear();
    for (const BuiltinApp* row : MustHaveApps()) {
        m_reservedComponents.insert(ExtractIntentComponent(row->intent));
        // Names are stored lowercase so that IsNameReserved matches without regard to case.
        m_reservedNames.insert(Lower(std::string(row->engName)));
    }
    // This intent's component is reserved for removal, but no name is added for it.
    m_reservedComponents.insert(ExtractIntentComponent(USERTOOLS_G2_INTENT));
    m_view.CreateBasicLayers({LCD_WIDTH_INIT, LCD_HEIGHT_INIT});
}

void ScreenModel::SetPanelType(const std::string& panelType) {
    // Any value other than G25 becomes G2.
    m_panelType = panelType == PANEL_TYPE_G25 ? PANEL_TYPE_G25 : PANEL_TYPE_G2;
}

void ScreenModel::SetGridArray(const std::string& gridArray) {
    m_gridArray = NormalizeGridArray(gridArray);
}

bool ScreenModel::IsNameReserved(const std::string& name) const {
    // Case-insensitive: "ABC" and "abc" both match a stored "abc".
    return m_reservedNames.contains(Lower(name));
}

bool ScreenModel::IsReservedApp(const ScreenItem& item) const {
    // Only app items count; they are matched by the component extracted from their intent, not by
    // name.
    if (item.type != ITEM_TYPE_APP || !item.intent) return false;
    return m_reservedComponents.contains(ExtractIntentComponent(*item.intent));
}

// ---- Loading -------------------------------------------------------------------------------------

std::optional<std::string> ScreenModel::BuildState(const GridRecord& grid, const json& layout, State& out,
                                                   std::vector<std::int64_t>& keptIds) {
    const GridShape shape{grid.rows, grid.cols};
    // Resets the output so a failed build never leaves half of an earlier state in it.
    out = State{};
    std::set<std::int64_t> ids;
    for (size_t p = 0; p < layout.size(); ++p) {
        const json& pageCfg = layout[p];
        const json* list = &pageCfg;
        // A page is either an array of items or an object holding the array under SK_ITEM_LIST;
        // anything else fails the whole layout.
        if (pageCfg.is_object()) {
            auto it = pageCfg.find(SK_ITEM_LIST);
            list = it == pageCfg.end() ? nullptr : &*it;
        }
        if (list == nullptr || !list->is_array()) return Format("Page %d is not a list of items.", p);
        ScreenPage page;
        for (const json& cfg : *list) {
            if (!cfg.is_object()) return Format("An item of page %d is not a record.", p);
            auto idIt = cfg.find(IK_SCR_ID);
            if (idIt == cfg.end() || !idIt->is_number_integer()) return Format("An item of page %d has no id.", p);
            const auto id = idIt->get<std::int64_t>();
            // A row left out below still holds its id: new rows must never take it.
            if (id >= out.nextItemId) out.nextItemId = id + 1;
            // The same holds for widget ids: a widget left out stays on the device with its id.
            auto widgetIdIt = cfg.find(IK_WIDGET_ID);
            const bool hasWidgetId = widgetIdIt != cfg.end() && widgetIdIt->is_number_integer();
            if (hasWidgetId && widgetIdIt->get<std::int64_t>() >= out.nextWidgetId)
                out.nextWidgetId = widgetIdIt->get<std::int64_t>() + 1;

            ScreenItem item;
            item.id = id;
            auto typeIt = cfg.find(IK_TYPE);
            if (typeIt == cfg.end() || !typeIt->is_string() || !IsKnownType(typeIt->get<std::string>()))
                return Format("Item %d has no known type.", id);
            item.type = typeIt->get<std::string>();
            auto pos = IntPair(cfg.value(IK_POS, json()));
            if (!pos) return Format("Item %d has no position.", id);
            const json spanJson = cfg.value(IK_SPAN, json());
            // A missing span means 1 x 1; any other value must be an integer pair.
            auto span = spanJson.is_null() ? std::optional<std::pair<int, int>>({1, 1}) : IntPair(spanJson);
            if (!span) return Format("Item %d has an unreadable span.", id);
            if (!ReadOptText(cfg, IK_TEXT, item.text) || !ReadOptText(cfg, IK_ICON, item.icon) ||
                !ReadOptText(cfg, IK_INTENT, item.intent) || !ReadOptText(cfg, IK_BROWSER, item.browser))
                return Format("Item %d has an attribute of the wrong kind.", id);

            // A span below 1 (unchecked device data) covers one cell; the row keeps its value.
            item.span = {std::max(span->first, 1), std::max(span->second, 1)};
            // The original span is kept only when it was clamped: [0, 2] is used as 1 x 2, and
            // GetCfgList later writes back [0, 2].
            if (item.span.rows != span->first || item.span.cols != span->second) item.loadedSpan = spanJson;

            const auto [row, col] = *pos;
            // Traced with 4 columns: a row at column 3 with span width 2 ends at column 3 + 2 - 1
            // = 4, which is not below 4, so the row is left out and its id is kept.
            if (row < 0 || col < 0 || col + item.span.cols - 1 >= shape.cols ||
                row + item.span.rows - 1 >= shape.rows) {
                GLX_WRN("Item %d at row %d, column %d with span %d x %d lies off the grid; its row is kept as it is.",
                        id, row, col, item.span.rows, item.span.cols);
                keptIds.push_back(id);
                continue;
            }
            // Row-major cell index: row 2, column 1 on 4 columns gives 9.
            item.position = row * shape.cols + col;
            auto cells = GetSpanCells(shape, item.position, item.span.rows, item.span.cols);
            if (!cells) {
                GLX_WRN("Invalid span %d, %d of item at %d.", item.span.rows, item.span.cols, item.position);
                keptIds.push_back(id);
                continue;
            }
            // The first row placed keeps the cells; a later row that overlaps it is left out
            // instead of failing the load.
            if (std::any_of(cells->begin(), cells->end(), [&](int c) { return !page.IsFree(c); })) {
                GLX_WRN("Item %d on page %d overlaps an item placed before it; its row is kept as it is.", id, p);
                keptIds.push_back(id);
                continue;
            }
            // Only placed items enter the id set, so a left-out row that shares an id with a
            // placed item is not an error; two placed items with one id fail the load.
            if (!ids.insert(id).second) return Format("Item id %d occurs twice.", id);

            item.rect = GetCellRect(grid, item.position);
            // The first covered cell is the item's anchor (its position); all the other covered
            // cells are recorded as its slaves.
            item.slaves.assign(cells->begin() + 1, cells->end());
            item.iconType = cfg.value(IK_ICON_TYPE, json());
            item.iconPackage = cfg.value(IK_ICON_PACKAGE, json());
            item.iconResource = cfg.value(IK_ICON_RESOURCE, json());
            if (item.type == ITEM_TYPE_SHORTCUT) {
                // A shortcut without a browser gets one derived from its intent, and its URL is
                // extracted only when both are known.
                if (!item.browser && item.intent) item.browser = GetBrowserTypeOfIntent(*item.intent);
                if (item.browser && item.intent) item.value = ExtractURL(*item.browser, *item.intent);
            }
            if (item.type == ITEM_TYPE_WIDGET && hasWidgetId) item.widgetId = widgetIdIt->get<std::int64_t>();
            // Anchor entries have isSlave false; both ItemAtPoint and GetCfgList rely on this to
            // tell owners from covered cells.
            page.Put({item.position, id, false});
            for (int s : item.slaves) page.Put({s, id, true});
            out.items.push_back(std::move(item));
        }
        out.pages.push_back(std::move(page));
    }
    // Pages past MAX_SCREEN_COUNT stay in the state and are written back, but page switches never
    // reach them.
    if (out.pages.size() > static_cast<size_t>(MAX_SCREEN_COUNT))
        GLX_WRN("The layout has %d pages; only the first %d can be shown, the others are kept as they are.",
                out.pages.size(), MAX_SCREEN_COUNT);
    while (out.pages.size() < static_cast<size_t>(MAX_SCREEN_COUNT)) out.pages.emplace_back();
    return std::nullopt;
}

ScreenLoadResult ScreenModel::Load(const json& profile, const json& layout, std::int64_t idFloor) {
    ScreenLoadResult result;
    std::optional<ScreenProfile> prof;
    // An empty object is treated like a missing profile.
    if (profile.is_object() && !profile.empty()) prof = ScreenProfileFromJson(profile);
    if (!prof) {
        GLX_ERR("Failed in getting screen profile.");
        m_loaded = false;
        result.error = WordRef(INTERNAL_ERROR);
        ReportError(result.error);
        return result;
    }
    // An empty list is a table without home-screen rows: five empty pages.
    if (!layout.is_array()) {
        GLX_ERR("Failed in getting screen layout.");
        m_loaded = false;
        result.error = WordRef(INTERNAL_ERROR);
        ReportError(result.error);
        return result;
    }

    // The new pages are built beside the shown ones, so a layout that cannot be read leaves them.
    ScreenLook look{*prof, m_panelType, m_gridArray};
    State fresh;
    std::vector<std::int64_t> kept;
    // A build error fails the load before anything shown is touched; left-out rows are not errors
    // and only go into `kept`.
    if (auto why = BuildState(look.profile.itemGrid, layout, fresh, kept)) {
        GLX_ERR("Failed in loading the screen layout: %s", *why);
        m_loaded = false;
        result.error = WordRef(INTERNAL_ERROR);
        ReportError(result.error);
        return result;
    }
    // Traced: scanned next id 10 and floor 25 give 25; scanned 10 and floor 0 give 10; the 1 keeps
    // the first id positive.
    fresh.nextItemId = std::max<std::int64_t>({fresh.nextItemId, idFloor, 1});

    // The shown pages go (reserved apps too), but are kept aside until the new ones are drawn.
    const std::optional<ScreenLook> oldLook = m_look;
    State before = m_state;
    // Non-interactive: no confirmation, reserved apps removed as well, and the cleared status is
    // still reported.
    ClearAll(false, false, true);

    m_look = std::move(look);
    m_state = std::move(fresh);
    // Render reads the current page for its offsets and SwitchToPage needs a non-negative current,
    // so page 0 is set before drawing.
    m_state.current = 0;
    m_focus.reset();
    m_view.ClearToBasicLayers();
    // On a failed draw the previous state and look come back, but m_loaded stays false, so
    // GetCfgList refuses to submit until a load succeeds.
    if (ErrorInfo err = Render()) {
        GLX_ERR("Failed in rendering the screen layout; the screens shown before stay.");
        ReportError(err);
        m_state = std::move(before);
        m_look = oldLook;
        m_loaded = false;
        const int current = m_state.current;
        // The old screens are redrawn from page 0, the same start Render expects, and then
        // switched back to the page that was showing.
        if (m_look && current >= 0) {
            m_state.current = 0;
            // If the old screens cannot be drawn either, the model is emptied and reset to the
            // initial canvas below.
            if (Render()) {
                m_state = State{};
                m_look.reset();
            } else if (current != m_state.current) {
                SwitchToPage(current, 0, false);
            }
        }
        if (!m_look) {
            m_view.ResizeDesigner({LCD_WIDTH_INIT, LCD_HEIGHT_INIT});
            m_view.CreateBasicLayers({LCD_WIDTH_INIT, LCD_HEIGHT_INIT});
        }
        result.error = err;
        return result;
    }
    m_loaded = true;
    result.nextItemId = m_state.nextItemId;
    result.keptIds = std::move(kept);
    GLX_DBG("Screen layout loaded: %d pages, %d items, next item id %d.", m_state.pages.size(), m_state.items.size(),
            m_state.nextItemId);
    return result;
}

ErrorInfo ScreenModel::Render() {
    const ScreenProfile& prof = m_look->profile;
    // Order matters: size and layers first, then the grid notice, so drag limits are known before
    // items exist; then the wallpaper, then items per page.
    m_view.ResizeDesigner(prof.screenSize);
    m_view.CreateBasicLayers(prof.screenSize);
    m_view.CreateConfigLayers(*m_look);
    if (m_notices.packageRendered) m_notices.packageRendered(GetWholeGridRect(prof.itemGrid));
    // A wallpaper failure only warns; the configuration is still shown.
    if (ErrorInfo err = CallView("setting the wallpaper", [&] { return m_view.SetWallpaper(false); }))
        GLX_WRN("The configuration is shown without its wallpaper.");
    const int width = PageWidth();
    for (size_t p = 0; p < m_state.pages.size(); ++p) {
        if (m_look->IsG25()) m_view.CreateCellLayers(static_cast<int>(p));
        for (const CellEntry& e : m_state.pages[p].cells) {
            if (e.isSlave) continue;
            const ScreenItem* item = FindItem(e.owner);
            // Pages sit side by side: with current 0 and width 480, page 3 is drawn at offset
            // 1440.
            const int offset = (static_cast<int>(p) - m_state.current) * width;
            if (ErrorInfo err =
                    CallView("drawing an item", [&] { return m_view.CreateItemLayers(*item, offset, false); }))
                return err;
        }
    }
    // The layer index is built only after every item is drawn, so every icon layer name is
    // resolvable.
    IndexLayers();
    // A load always ends on the middle page, the integer half of MAX_SCREEN_COUNT (page 2 of
    // five).
    SwitchToPage(MAX_SCREEN_COUNT / 2, 0, false);
    m_view.FinishLoad();
    return std::nullopt;
}

std::optional<json> ScreenModel::GetCfgList() const {
    // Null rather than an empty list, so an unloaded or failed model never submits over a saved
    // home screen.
    if (!m_loaded) {
        GLX_ERR("No screen layout to submit: the last load failed or none was loaded.");
        return std::nullopt;
    }
    json pages = json::array();
    for (const ScreenPage& page : m_state.pages) {
        json list = json::array();
        for (const CellEntry& e : page.cells) {
            // Only anchors are written; slave cells come back from the span when the layout is
            // loaded again.
            if (e.isSlave) continue;
            const ScreenItem& item = *FindItem(e.owner);
            // The cell index goes back to [row, column], the inverse of the row * cols + col used
            // at load.
            const auto [row, col] = GetRowColByIndex(Grid(), item.position);
            json cfg = {
                {IK_TYPE, item.type},
                {IK_SCR_ID, item.id},
                {IK_TEXT, OptTextJson(item.text)},
                {IK_ICON, OptTextJson(item.icon)},
                {IK_INTENT, OptTextJson(item.intent)},
                {IK_SPAN, item.loadedSpan.is_null() ? json::array({item.span.rows, item.span.cols}) : item.loadedSpan},
                {IK_POS, json::array({row, col})}};
            if (item.type == ITEM_TYPE_WIDGET && item.widgetId) cfg[IK_WIDGET_ID] = *item.widgetId;
            if (item.type == ITEM_TYPE_SHORTCUT && item.browser) cfg[IK_BROWSER] = *item.browser;
            if (!item.iconType.is_null()) cfg[IK_ICON_TYPE] = item.iconType;
            if (!item.iconPackage.is_null()) cfg[IK_ICON_PACKAGE] = item.iconPackage;
            if (!item.iconResource.is_null()) cfg[IK_ICON_RESOURCE] = item.iconResource;
            list.push_back(std::move(cfg));
        }
        pages.push_back(std::move(list));
    }
    return pages;
}

// ---- Geometry and lookup -------------------------------------------------------------------------

GridShape ScreenModel::Shape() const {
    return {Grid().rows, Grid().cols};
}

int ScreenModel::ReachablePages() const {
    // Capped at MAX_SCREEN_COUNT even when the layout holds more pages.
    return std::min(static_cast<int>(m_state.pages.size()), MAX_SCREEN_COUNT);
}

const ScreenItem* ScreenModel::FindItem(std::int64_t id) const {
    // Linear search by id; nullptr when no item has it.
    for (const ScreenItem& item : m_state.items)
        if (item.id == id) return &item;
    return nullptr;
}

ScreenItem* ScreenModel::FindItemMutable(std::int64_t id) {
    return const_cast<ScreenItem*>(FindItem(id));
}

int ScreenModel::CellAtPoint(int x, int y) const {
    // -1 before any profile is loaded, as for a point outside the grid.
    return m_look ? GetCellIndexAtPoint(Grid(), x, y) : -1;
}

const ScreenItem* ScreenModel::ItemAtPoint(int x, int y) const {
    // Only the current page is searched, and nullptr is returned before a load.
    if (!m_look || m_state.current < 0) return nullptr;
    for (const CellEntry& e : m_state.pages[m_state.current].cells) {
        const ScreenItem* owner = FindItem(e.owner);
        if (owner == nullptr) continue;
        ScreenRect r = owner->rect;
        // The hit area spans the item's full size, so a point in any covered cell, a slave
        // included, finds the owner.
        const ScreenSize size = GetSpanSize(Grid(), owner->span.rows, owner->span.cols);
        r.width = size.width;
        r.height = size.height;
        if (r.Contains(x, y)) return owner;
    }
    return nullptr;
}

bool ScreenModel::SpanFits(const ScreenPage& page, int cell, ItemSpan span, std::vector<int>* cells) const {
    auto covered = GetSpanCells(Shape(), cell, span.rows, span.cols);
    // False when the span does not fit the grid at this cell, or when any covered cell is taken.
    if (!covered) return false;
    for (int c : *covered)
        if (!page.IsFree(c)) return false;
    if (cells) *cells = std::move(*covered);
    return true;
}

std::optional<int> ScreenModel::FirstFreePlace(const ScreenPage& page, ItemSpan span) const {
    const int cells = Shape().Cells();
    // A page with an entry for every cell cannot fit anything, so the scan is skipped.
    if (static_cast<int>(page.cells.size()) >= cells) return std::nullopt;
    // Cells are tried in row-major order, so the first fit is the topmost, leftmost one.
    for (int c = 0; c < cells; ++c)
        if (SpanFits(page, c, span, nullptr)) return c;
    return std::nullopt;
}

// ---- Taking items off and on cells ---------------------------------------------------------------

void ScreenModel::TakeOff(ScreenItem& item, int page) {
    // Only the page entries go; the item's position and slaves stay, so TakeOn can shift them from
    // there.
    ScreenPage& pg = m_state.pages[page];
    pg.Erase(item.position);
    for (int s : item.slaves) pg.Erase(s);
    // On G25 only single-cell app-like items own a cell image; it is turned off for their cell.
    if (m_look->IsG25() && item.slaves.empty() && item.IsAppLike()) m_view.SetCellImage(page, item.position, false);
}

void ScreenModel::TakeOn(ScreenItem& item, int page, int cell) {
    // Slaves move by the same offset as the anchor: position 5 with slave 6 moved to cell 9 gives
    // shift 4 and slave 10.
    const int shift = cell - item.position;
    item.position = cell;
    item.rect = GetCellRect(Grid(), cell);
    for (int& s : item.slaves) s += shift;
    ScreenPage& pg = m_state.pages[page];
    pg.Put({cell, item.id, false});
    for (int s : item.slaves) pg.Put({s, item.id, true});
    if (m_look->IsG25() && item.slaves.empty() && item.IsAppLike()) m_view.SetCellImage(page, cell, true);
}

void ScreenModel::DeleteItem(std::int64_t id, int page) {
    ScreenItem* item = FindItemMutable(id);
    if (item == nullptr) return;
    // The item record is erased last, because the view and TakeOff both still read it.
    m_view.DeleteItemLayers(*item);
    std::erase_if(m_layerItems, [id](const auto& entry) { return entry.second == id; });
    TakeOff(*item, page);
    std::erase_if(m_state.items, [id](const ScreenItem& i) { return i.id == id; });
}

// ---- Operations ----------------------------------------------------------------------------------

ErrorInfo ScreenModel::AddItem(const AppInfo& info, std::optional<ScreenPoint> at, bool multiPage) {
    if (!m_look || m_state.current < 0) {
        GLX_ERR("No screen to add \"%s\" to.", info.name);
        return WordRef(INTERNAL_ERROR);
    }
    ScreenItem item;
    item.type = info.type;
    if (!IsKnownType(item.type)) {
        GLX_ERR("Unknown item type \"%s\".", info.type);
        return WordRef(INTERNAL_ERROR);
    }
    item.intent = info.intent;
    // Only widgets take their span from the app info or the large-app size; other types keep the
    // item's default span.
    if (item.type == ITEM_TYPE_WIDGET)
        item.span = item.IsLargeApp() ? ItemSpan{LARGE_APP_HEIGHT_SPAN, LARGE_APP_WIDTH_SPAN}
                                      : ItemSpan{info.height, info.width};
    // A span the grid cannot hold (a widget of width 0, say) would "fit" on an occupied cell.
    if (!IsSpanValid(Shape(), item.span.rows, item.span.cols)) {
        GLX_WRN("Span %d x %d of \"%s\" does not fit the grid.", item.span.rows, item.span.cols, info.name);
        return WordRef(Popup::no_enough_space);
    }

    int pageIndex = m_state.current;
    // A multi-page add goes to the record's source page, which must be one of the state's pages;
    // otherwise the current page is used.
    if (multiPage) {
        if (!info.srcIndex || *info.srcIndex < 0 || *info.srcIndex >= static_cast<int>(m_state.pages.size())) {
            GLX_ERR("No page %d to add \"%s\" to.", info.srcIndex.value_or(-1), info.name);
            return WordRef(INTERNAL_ERROR);
        }
        pageIndex = *info.srcIndex;
    }
    const ScreenPage& page = m_state.pages[pageIndex];
    int cell = -1;
    if (!at) {
        auto free = FirstFreePlace(page, item.span);
        if (!free) return WordRef(Popup::no_enough_space);
        cell = *free;
    } else {
        cell = CellAtPoint(at->x, at->y);
        // A given point must be a free cell (internal_error if not); a span that is too big gives
        // no_enough_space instead.
        if (cell < 0 || !page.IsFree(cell)) {
            GLX_ERR("No free cell at (%d, %d) to add \"%s\".", at->x, at->y, info.name);
            return WordRef(INTERNAL_ERROR);
        }
        if (!SpanFits(page, cell, item.span, nullptr)) return WordRef(Popup::no_enough_space);
    }

    // Ids are taken before drawing, so a failed draw below still uses up the item id and, for a
    // widget, the widget id.
    item.id = m_state.nextItemId++;
    item.text = info.name;
    item.icon = info.icon;
    item.iconType = info.iconType;
    item.iconPackage = info.iconPackage;
    item.iconResource = info.iconResource;
    if (item.type == ITEM_TYPE_WIDGET) item.widgetId = m_state.nextWidgetId++;
    if (item.type == ITEM_TYPE_SHORTCUT) {
        item.browser = info.browser;
        item.value = info.url;
    }
    auto covered = GetSpanCells(Shape(), cell, item.span.rows, item.span.cols);
    item.slaves.assign(covered->begin() + 1, covered->end());
    // Position is set to the target cell first, so TakeOn's shift is 0 and the slaves just
    // assigned stay as they are.
    item.position = cell;
    TakeOn(item, pageIndex, cell);

    const int offset = (pageIndex - m_state.current) * PageWidth();
    if (ErrorInfo err = CallView("drawing a new item", [&] { return m_view.CreateItemLayers(item, offset, true); })) {
        // On a failed draw the layers and page entries are undone, and the item never enters
        // m_state.items.
        CallView("removing a new item", [&] {
            m_view.DeleteItemLayers(item);
            return ErrorInfo{};
        });
        TakeOff(item, pageIndex);
        return err;
    }
    GLX_DBG("Item %d \"%s\" added at cell %d of page %d.", item.id, info.name, cell, pageIndex);
    // Indexed before the move below, which empties `item`; drag events find the item through this
    // icon-layer name.
    m_layerItems[m_view.ItemIconLayer(item)] = item.id;
    m_state.items.push_back(std::move(item));
    return std::nullopt;
}

std::pair<std::optional<EditRequest>, ErrorInfo> ScreenModel::EditItem(int x, int y) const {
    const ScreenItem* item = ItemAtPoint(x, y);
    // Only URL shortcuts and custom apps can be edited; any other item or empty space is an
    // internal error.
    if (item == nullptr || (item->type != ITEM_TYPE_SHORTCUT && item->type != ITEM_TYPE_CUSTOMAPP)) {
        GLX_ERR("No editable item at (%d, %d).", x, y);
        return {std::nullopt, WordRef(INTERNAL_ERROR)};
    }
    json data;
    if (item->type == ITEM_TYPE_SHORTCUT)
        data = {{AIK_NAME, item->Title()},
                {AIK_URL, item->value},
                {AIK_ICON, OptTextJson(item->icon)},
                {AIK_BROWSER, OptTextJson(item->browser)}};
    else
        data = {
            {AIK_NAME, item->Title()}, {AIK_ICON, OptTextJson(item->icon)}, {AIK_INTENT, OptTextJson(item->intent)}};
    // The request carries the clicked point, not the cell, so the editor's answer finds the same
    // item again through ItemAtPoint.
    EditRequest req{item->type, {{"request", EDIT_REQUEST_EDIT}, {IK_POS, json::array({x, y})}, {"data", data}}};
    return {std::move(req), std::nullopt};
}

ErrorInfo ScreenModel::UpdateShortcut(ScreenPoint at, const ShortcutData& data) {
    ScreenItem* item = const_cast<ScreenItem*>(ItemAtPoint(at.x, at.y));
    if (item == nullptr || item->type != ITEM_TYPE_SHORTCUT) {
        GLX_ERR("No URL shortcut at (%d, %d) to update.", at.x, at.y);
        return WordRef(INTERNAL_ERROR);
    }
    // Every field is overwritten, an empty browser or intent included; the item is redrawn at
    // offset 0 because it is on the current page.
    item->text = data.name;
    item->value = data.url;
    item->icon = data.icon;
    item->browser = data.browser;
    item->intent = data.intent;
    return CallView("redrawing a URL shortcut", [&] { return m_view.RedrawItemLayers(*item, 0); });
}

ErrorInfo ScreenModel::UpdateCustomApp(ScreenPoint at, const CustomAppData& data) {
    ScreenItem* item = const_cast<ScreenItem*>(ItemAtPoint(at.x, at.y));
    if (item == nullptr || item->type != ITEM_TYPE_CUSTOMAPP) {
        GLX_ERR("No custom app at (%d, %d) to update.", at.x, at.y);
        return WordRef(INTERNAL_ERROR);
    }
    item->text = data.name;
    item->icon = data.icon;
    item->intent = data.intent;
    return CallView("redrawing a custom app", [&] { return m_view.RedrawItemLayers(*item, 0); });
}

void ScreenModel::RemoveItem(std::optional<ScreenPoint> at) {
    LogAction("remove item.");
    // Without a point the centre of the focus rectangle is used: a focus at (100, 200) of size 80
    // x 60 gives (140, 230).
    if (!at && m_focus) at = ScreenPoint{m_focus->x + m_focus->width / 2, m_focus->y + m_focus->height / 2};
    if (!at) {
        GLX_ERR("No item specified to remove.");
        ReportError(WordRef(INTERNAL_ERROR));
        return;
    }
    const ScreenItem* item = ItemAtPoint(at->x, at->y);
    if (item == nullptr) {
        GLX_ERR("No item here to remove.");
        ReportError(WordRef(INTERNAL_ERROR));
        return;
    }
    // Reserved apps are never removed this way; the user is told instead.
    if (IsReservedApp(*item)) {
        ReportError(WordRef(Popup::can_not_delete_app, {item->Title()}));
        return;
    }
    const std::string title = item->Title().empty() ? UNNAMED_ITEM_TITLE : item->Title();
    // Anything other than a clear yes (no, or no answer) cancels the removal.
    if (Confirm(WordRef(Popup::delete_app_confirm, {title})) != true) {
        ReportStatus(WordRef(Status::user_cancel_remove_app));
        return;
    }
    // The focus is dropped before the item goes, so it never marks an empty place.
    if (m_focus && m_focus->Contains(at->x, at->y)) FocusOff();
    DeleteItem(item->id, m_state.current);
    m_view.Repaint();
    ReportStatus(WordRef(Status::removed_app, {title}));
}

ErrorInfo ScreenModel::MoveItemToPage(PageMove move, int x, int y) {
    if (!m_look || m_state.current < 0) {
        GLX_ERR("No screen to move an item on.");
        return WordRef(INTERNAL_ERROR);
    }
    const int current = m_state.current;
    const int last = ReachablePages() - 1;
    int target = 0;
    switch (move) {
        case PageMove::First:
            target = 0;
            break;
        case PageMove::Last:
            target = last;
            break;
        case PageMove::Previous:
            target = current - 1;
            break;
        case PageMove::Next:
            target = current + 1;
            break;
    }
    const bool atStart = move == PageMove::First || move == PageMove::Previous;
    // At the edge in the wanted direction the call does nothing and returns no error: Previous or
    // First on page 0, Next or Last on the last reachable page.
    if ((atStart && current == 0) || (!atStart && current >= last)) return std::nullopt;
    LogAction(MoveAction(move));

    ScreenItem* item = const_cast<ScreenItem*>(ItemAtPoint(x, y));
    if (item == nullptr) {
        GLX_ERR("No item here to move to %s screen.", MoveName(move));
        return WordRef(INTERNAL_ERROR);
    }
    if (target < 0 || target >= static_cast<int>(m_state.pages.size())) {
        GLX_ERR("No page %d to move the item to.", target);
        return WordRef(INTERNAL_ERROR);
    }
    if (m_focus && m_focus->Contains(x, y)) FocusOff();
    // The item lands on the first free place of the target page that fits its span; it does not
    // keep its cell.
    auto cell = FirstFreePlace(m_state.pages[target], item->span);
    if (!cell) return WordRef(Popup::no_space_to_move);
    TakeOff(*item, current);
    TakeOn(*item, target, *cell);
    // The view gets the page distance: from page 2 to page 3 with width 480 the offset is 480.
    m_view.AnimateItem(*item, (target - current) * PageWidth(), true);
    m_view.Repaint();
    ReportStatus(WordRef(Status::move_item_ok));
    return std::nullopt;
}

void ScreenModel::ClearScreen() {
    LogAction("clear current screen.");
    if (!m_look || m_state.current < 0) return;
    if (Confirm(WordRef(Popup::delete_screen_confirm)) != true) {
        ReportStatus(WordRef(Status::user_cancel_clear_scr));
        return;
    }
    std::vector<std::int64_t> owners;
    // Owners are collected first, because DeleteItem erases entries from the very list being
    // scanned.
    for (const CellEntry& e : m_state.pages[m_state.current].cells)
        if (!e.isSlave) owners.push_back(e.owner);
    for (std::int64_t id : owners) {
        const ScreenItem* item = FindItem(id);
        // Reserved apps stay when one screen is cleared.
        if (IsReservedApp(*item)) {
            GLX_DBG("Fixed item \"%s\" ignored.", item->Title());
            continue;
        }
        DeleteItem(id, m_state.current);
    }
    FocusOff();
    m_view.Repaint();
    ReportStatus(WordRef(Status::current_scr_cleared));
}

void ScreenModel::ClearAll(bool interactive, bool keepReserved, bool report) {
    if (interactive) {
        LogAction("clear all screens.");
        // Only the interactive form asks; Load calls this non-interactively.
        if (Confirm(WordRef(Popup::delete_all_confirm)) != true) {
            ReportStatus(WordRef(Status::user_cancel_clear_all));
            return;
        }
    }
    for (size_t p = 0; p < m_state.pages.size(); ++p) {
        std::vector<std::int64_t> owners;
        for (const CellEntry& e : m_state.pages[p].cells)
            if (!e.isSlave) owners.push_back(e.owner);
        for (std::int64_t id : owners) {
            const ScreenItem* item = FindItem(id);
            // Reserved apps are removed unless keepReserved is set.
            if (keepReserved && IsReservedApp(*item)) {
                GLX_DBG("Fixed item \"%s\" ignored.", item->Title());
                continue;
            }
            DeleteItem(id, static_cast<int>(p));
        }
    }
    FocusOff();
    m_view.Repaint();
    if (report) ReportStatus(WordRef(Status::all_scr_cleared));
}

// ---- Focus and pages -----------------------------------------------------------------------------

void ScreenModel::FocusItem(const ScreenItem& item) {
    // The focus rectangle covers the whole span from the anchor's cell, not just one cell.
    const ScreenSize size = GetSpanSize(Grid(), item.span.rows, item.span.cols);
    m_focus = ScreenRect{item.rect.x, item.rect.y, size.width, size.height};
    m_view.ShowFocus(*m_focus);
    if (m_notices.itemNotified) m_notices.itemNotified(ItemInfoText(item));
    m_view.Repaint();
}

void ScreenModel::FocusOff() {
    m_focus.reset();
    m_view.HideFocus();
}

void ScreenModel::FocusItemAt(int x, int y) {
    if (const ScreenItem* item = ItemAtPoint(x, y)) {
        FocusItem(*item);
        return;
    }
    FocusOff();
    m_view.Repaint();
    // An empty place clears the focus and tells the status bar there is no item.
    if (m_notices.itemNotified) m_notices.itemNotified(m_words.noItem);
}

void ScreenModel::MoveFocus(int rowDelta, int colDelta) {
    if (!m_look || m_state.current < 0) return;
    const ScreenPage& page = m_state.pages[m_state.current];
    if (page.cells.empty()) return;
    if (!m_focus) {
        // With no focus the item owning the lowest cell index is focused; if that cell is a slave,
        // its owner is used.
        auto lowest = std::min_element(page.cells.begin(), page.cells.end(),
                                       [](const CellEntry& a, const CellEntry& b) { return a.cell < b.cell; });
        FocusItem(*FindItem(lowest->owner));
        return;
    }
    const int cx = m_focus->x + m_focus->width / 2;
    // The focus centre finds the focused item, since the focus holds only a rectangle.
    const int cy = m_focus->y + m_focus->height / 2;
    const ScreenItem* focused = ItemAtPoint(cx, cy);
    if (focused == nullptr) {
        GLX_ERR("No item under the focus Rect to move focus.");
        ReportError(WordRef(INTERNAL_ERROR));
        return;
    }
    // The entry found first for the focused item: its top-left cell.
    const int index = focused->position;
    const int total = Shape().Cells();
    const int cols = Shape().cols;
    int step = 0;
    int pivot = 0;
    // Left and right step through the cell indices and wrap across rows: with 4 columns and 20
    // cells, index 19 plus 1 wraps to 0.
    if (rowDelta == 0) {
        pivot = index + colDelta;
        step = colDelta >= 0 ? 1 : -1;
    } else {
        step = rowDelta >= 0 ? 1 : -1;
        // Up and down jump a whole row and wrap: index 1 going up gives Mod(1 - 4, 20) = 17.
        pivot = Mod(index + step * cols, total);
        if (page.IsFree(pivot)) {
            // Nothing straight above or below: search the row from its nearer end.
            const int rowStart = pivot - pivot % cols;
            // Traced: pivot 17 is column 1, below 2, so the search starts at the row start 16
            // going right; column 3 would start at 19 going left.
            if (pivot % cols < 2) {
                step = 1;
                pivot = rowStart;
            } else {
                step = -1;
                pivot = rowStart + cols - 1;
            }
        }
    }
    pivot = Mod(pivot, total);
    auto insideFocus = [&](int cell) { return RectInside(GetCellRect(Grid(), cell), *m_focus); };
    int reached = pivot;
    // A free pivot, or one inside the focused item's own area, starts a walk of up to `total`
    // cells that skips the focus's cells and stops at the first occupied cell.
    if (page.IsFree(pivot) || insideFocus(pivot)) {
        reached = -1;
        for (int k = 1; k <= total; ++k) {
            const int c = Mod(pivot + k * step, total);
            if (insideFocus(c)) continue;
            if (!page.IsFree(c)) {
                reached = c;
                break;
            }
        }
    }
    // No other item on the page: the focus stays where it was.
    if (reached < 0) return;
    // The reached entry may be a slave; its owner is what gets the focus.
    FocusItem(*FindItem(page.Find(reached)->owner));
}

void ScreenModel::SwitchToPage(int to, int slid, bool animate) {
    if (!m_look || m_state.current < 0) return;
    // Pages past ReachablePages are refused with a warning, even when the state holds them.
    if (to < 0 || to >= ReachablePages()) {
        GLX_WRN("No page %d to switch to.", to);
        return;
    }
    const int from = m_state.current;
    // The focus is dropped only when the page really changes.
    if (from != to) FocusOff();
    m_view.SwitchPage(from, to, slid, animate);
    m_state.current = to;
    // The status shows the page number from one: page index 2 reports 3.
    ReportStatus(WordRef(Status::switch_screen, {std::to_string(to + 1)}));
}

ErrorInfo ScreenModel::SetWallpaper(bool refresh) {
    if (!m_look) {
        GLX_ERR("No screen to set the wallpaper on.");
        return WordRef(INTERNAL_ERROR);
    }
    ErrorInfo err = CallView("setting the wallpaper", [&] { return m_view.SetWallpaper(refresh); });
    // Success is reported in the status bar; an error goes back to the caller.
    if (!err) ReportStatus(WordRef(Status::wallpaper_loaded));
    return err;
}

// ---- Dragging on the canvas ----------------------------------------------------------------------

void ScreenModel::IndexLayers() {
    // Rebuilt from scratch; item ids are unique, so each icon layer maps to one item.
    m_layerItems.clear();
    for (const ScreenItem& item : m_state.items) m_layerItems[m_view.ItemIconLayer(item)] = item.id;
}

const ScreenItem* ScreenModel::ItemOfLayer(const std::string& layer) const {
    auto it = m_layerItems.find(layer);
    return it == m_layerItems.end() ? nullptr : FindItem(it->second);
}

bool ScreenModel::IsDragOk(const std::string& layer) const {
    // Page balls and the current-page mark never start a drag; any other press may start one once
    // there is at least one item.
    if (layer.rfind(designer::LAYER_BALL_, 0) == 0 || layer == designer::LAYER_MARK_NOW) return false;
    return !m_state.items.empty();
}

std::optional<DragArgs> ScreenModel::GetDragArgs(int x, int y) const {
    // The pivot comes from the first item, so no item means no drag arguments.
    if (m_state.items.empty()) return std::nullopt;
    DragArgs args;
    // Every item has an icon layer, and all pages slide together, so any one item tells how far
    // the pages went.
    args.pivotLayer = m_view.ItemIconLayer(m_state.items.front());
    if (const ScreenItem* item = ItemAtPoint(x, y)) args.dragLayer = m_view.ItemIconLayer(*item);
    return args;
}

void ScreenModel::ClickedDown(int x, int y) {
    if (const ScreenItem* item = ItemAtPoint(x, y)) {
        FocusItem(*item);
        return;
    }
    // A press on empty space keeps the focus but tells the status bar there is no item.
    if (m_notices.itemNotified) m_notices.itemNotified(m_words.noItem);
}

void ScreenModel::ClickedUp(const std::optional<std::string>& layer) {
    if (!layer || layer->rfind(designer::LAYER_BALL_, 0) != 0) return;
    const std::string index = layer->substr(std::string_view(designer::LAYER_BALL_).size());
    // The ball layer's suffix is a page index of one or two digits; anything else is logged and
    // ignored.
    if (index.empty() || index.size() > 2 ||
        !std::all_of(index.begin(), index.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        GLX_ERR("Unknown page ball \"%s\".", *layer);
        return;
    }
    const int page = std::stoi(index);
    // The index is checked against the reachable pages inside SwitchToPage; a click on the current
    // ball does nothing.
    if (page != m_state.current) SwitchToPage(page);
}

std::vector<std::string> ScreenModel::LiftItem(const std::string& iconLayer) {
    const ScreenItem* item = ItemOfLayer(iconLayer);
    if (item == nullptr) {
        GLX_ERR("No item shown by layer \"%s\" to lift.", iconLayer);
        return {};
    }
    // The view decides which layers move with the icon.
    return m_view.LiftItem(*item);
}

bool ScreenModel::MoveOnPage(ScreenItem& item, const ScreenRect& iconRect) {
    ScreenPage& page = m_state.pages[m_state.current];
    // The destination is the cell under the icon's top-left corner, not under the pointer.
    const int dest = CellAtPoint(iconRect.x, iconRect.y);
    if (dest < 0) {
        GLX_DBG("Item %d released outside the cells.", item.id);
        return false;
    }
    const ScreenRect destCell = GetCellRect(Grid(), dest);
    const ScreenSize areaSize = GetSpanSize(Grid(), item.span.rows, item.span.cols);
    // The icon must lie wholly inside the span area from that cell; a release across a cell edge
    // is refused.
    if (!RectInside(iconRect, {destCell.x, destCell.y, areaSize.width, areaSize.height})) {
        GLX_DBG("Item %d released across the edge of cell %d.", item.id, dest);
        return false;
    }
    auto area = GetSpanCells(Shape(), dest, item.span.rows, item.span.cols);
    if (!area) {
        GLX_DBG("Item %d does not fit the grid at cell %d.", item.id, dest);
        return false;
    }

    std::vector<std::int64_t> found;  // in row-major order of the area
    for (int cell : *area) {
        const CellEntry* e = page.Find(cell);
        if (e == nullptr || e->owner == item.id) continue;
        const bool known = std::find(found.begin(), found.end(), e->owner) != found.end();
        // A slave whose owner has not yet been seen belongs to a big item that reaches in from
        // outside the area, so the move is refused.
        if (e->isSlave) {
            if (!known) {
                GLX_DBG("Part of big item encountered.");
                return false;
            }
            continue;
        }
        const ScreenItem* target = FindItem(e->owner);
        // Every item under the area must fit inside it completely; otherwise it could not be
        // swapped into the item's old cells.
        for (int s : target->slaves)
            if (std::find(area->begin(), area->end(), s) == area->end()) {
                GLX_DBG("Some big item is not completed within the area.");
                return false;
            }
        if (!known) found.push_back(e->owner);
    }
    std::vector<std::int64_t> targets;  // widgets first, latest found first, then the others
    int widgets = 0;
    for (std::int64_t id : found) {
        // Multi-cell items go to the front so they are placed before single cells fill the old
        // area; more than one is refused.
        if (!FindItem(id)->slaves.empty()) {
            targets.insert(targets.begin(), id);
            ++widgets;
        } else {
            targets.push_back(id);
        }
    }
    if (widgets > 1) {
        GLX_DBG("Too many widgets to swap.");
        return false;
    }

    const int current = m_state.current;
    // The old area is read before TakeOn changes the position; the displaced items are placed back
    // into it.
    const auto home = GetSpanCells(Shape(), item.position, item.span.rows, item.span.cols);
    // Everything involved is lifted first, so the item can land on its own old cells and the
    // displaced items on the freed ones.
    for (std::int64_t id : targets) TakeOff(*FindItemMutable(id), current);
    TakeOff(item, current);
    TakeOn(item, current, dest);
    for (std::int64_t id : targets) {
        ScreenItem& target = *FindItemMutable(id);
        std::optional<int> place;
        // Traced for a 1 x 1 swap: the item at cell 5 dropped on X at cell 9 takes 9, and X goes
        // to 5, the first cell of the old area that fits it.
        for (int cell : home.value_or(std::vector<int>{}))
            if (SpanFits(page, cell, target.span, nullptr)) {
                place = cell;
                break;
            }
        // When no cell of the old area fits, internal_error is reported and no further items are
        // placed.
        if (!place) {
            GLX_ERR("No place left for item %d displaced by item %d.", id, item.id);
            ReportError(WordRef(INTERNAL_ERROR));
            break;
        }
        TakeOn(target, current, *place);
        m_view.AnimateItem(target, 0, true);
    }
    return true;
}

void ScreenModel::DropItem(const std::string& iconLayer) {
    ScreenItem* item = const_cast<ScreenItem*>(ItemOfLayer(iconLayer));
    // On a missing item the lift is still ended and the canvas repainted, so the dragged layers do
    // not stay lifted.
    if (item == nullptr || !m_look || m_state.current < 0) {
        GLX_ERR("No item shown by layer \"%s\" to drop.", iconLayer);
        m_view.EndLift();
        m_view.Repaint();
        ReportError(WordRef(INTERNAL_ERROR));
        return;
    }
    const std::optional<ScreenRect> rect = m_view.LayerRect(iconLayer);
    // Without a layer rectangle the item counts as not moved.
    const bool moved = rect && MoveOnPage(*item, *rect);
    // Moved or not, the item is animated to its cell (its new one or its old one) and focused.
    m_view.AnimateItem(*item, 0, true);
    FocusItem(*item);
    m_view.EndLift();
    m_view.Repaint();
    ReportStatus(WordRef(moved ? Status::move_item_ok : Status::can_not_move));
}

void ScreenModel::FinishSlide(int delta) {
    if (!m_look || m_state.current < 0 || delta == 0) return;
    const int current = m_state.current;
    // A slide shorter than half a page snaps back: with width 480, 200 snaps back while 300
    // switches.
    const bool tooShort = std::abs(delta) < PageWidth() / 2;
    // Beyond the last reachable page there is nothing to slide to, whatever the page count.
    const bool atEdge = (delta > 0 && current == 0) || (delta < 0 && current >= ReachablePages() - 1);
    if (tooShort || atEdge) {
        m_view.SlideBack(delta);
        return;
    }
    // A positive delta (pages dragged right) goes to the previous page; the distance slid is
    // passed on to the view.
    SwitchToPage(delta > 0 ? current - 1 : current + 1, std::abs(delta));
}

// ---- Queries -------------------------------------------------------------------------------------

std::optional<HitTestResult> ScreenModel::HitTest(int x, int y) const {
    // Null before a profile is loaded; a loaded look with no current page gives the invalid
    // status.
    if (!m_look) return std::nullopt;
    HitTestResult r;
    if (m_state.current < 0) {
        r.screenStatus = SCREEN_STATUS_INVALID;
        return r;
    }
    r.screenStatus = SCREEN_STATUS_LOADED;
    r.inGrid = CellAtPoint(x, y) >= 0;
    const ScreenItem* item = ItemAtPoint(x, y);
    r.inItem = item != nullptr;
    // The editable flag agrees with EditItem: only URL shortcuts and custom apps.
    r.itemEditable = item && (item->type == ITEM_TYPE_SHORTCUT || item->type == ITEM_TYPE_CUSTOMAPP);
    return r;
}

std::pair<int, int> ScreenModel::GetPageInfo() const {
    if (m_state.pages.empty()) return {0, -1};
    // The count includes pages beyond the reachable ones.
    return {static_cast<int>(m_state.pages.size()), m_state.current};
}

std::optional<ScreenRect> ScreenModel::GetGridRect() const {
    if (!m_look) return std::nullopt;
    return GetWholeGridRect(Grid());
}

std::string ScreenModel::ItemInfoText(const ScreenItem& item) const {
    // Large-app widgets are described as apps; other widgets show their size as columns x rows.
    if (item.type == ITEM_TYPE_APP || item.type == ITEM_TYPE_CUSTOMAPP || item.IsLargeApp())
        return Format("%s: %s", m_words.app, item.Title());
    if (item.type == ITEM_TYPE_WIDGET) return Format("%s: %d x %d.", m_words.widget, item.span.cols, item.span.rows);
    if (item.type == ITEM_TYPE_SHORTCUT) return Format("%s:<%s>", m_words.shortcut, item.value);
    // Any other type (a folder) shows only the folder word.
    return m_words.folder;
}

// ---- The user ------------------------------------------------------------------------------------

void ScreenModel::ReportError(const ErrorInfo& info) const {
    // Without an error-parent callback the report goes out with an empty window.
    GetUserServices()->ReportError(m_errorParent ? m_errorParent() : WindowRef(), info);
}

void ScreenModel::ReportStatus(const WordRef& status) const {
    GetUserServices()->ReportStatus(status);
}

std::optional<bool> ScreenModel::Confirm(const WordRef& question) const {
    // Questions go over the window given at EVT_SCREEN_WINDOW_READY.
    return GetUserServices()->Confirm(m_confirmParent, question);
}

}  // namespace glx
