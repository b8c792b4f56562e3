// The dealer's path through the designer (see DealerPath.h).
#include "DealerPath.h"

#include <wx/window.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "ScreenDesignerPanel_ui.h"
#include "ShellDialogs_ui.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "winMain_ui.h"

namespace glx::autotest {

namespace {

using designer::ScreenDesignerPanel;
using nlohmann::json;

// Each line goes to the program's debug log under one prefix, so the tests can find the dealer's
// steps in the log.
void Note(const std::string& line) {
    UtilDebug::DBG("Autotest: dealer " + line);
}

// Depth-first search that checks w itself before its children and returns the first designer panel
// it meets, or null when the tree has none.
ScreenDesignerPanel* FindDesigner(wxWindow* w) {
    if (auto* d = dynamic_cast<ScreenDesignerPanel*>(w)) return d;
    for (wxWindow* child : w->GetChildren())
        if (auto* d = FindDesigner(child)) return d;
    return nullptr;
}

// Every item as [id, page, cell], in id order.
json Pages(const ScreenModel& model) {
    // Cells marked isSlave are skipped, so each listed entry comes from a cell without that flag.
    // Sorting the [owner, page, cell] triples compares owner first, so two models with the same
    // items give equal lists whatever order their pages list the cells in.
    std::vector<std::array<std::int64_t, 3>> items;
    for (size_t p = 0; p < model.Pages().size(); ++p)
        for (const CellEntry& c : model.Pages()[p].cells)
            if (!c.isSlave) items.push_back({c.owner, static_cast<std::int64_t>(p), c.cell});
    std::sort(items.begin(), items.end());
    return items;
}

// The event goes straight to the window's own handler and is handled before this returns, so the
// model can be checked on the next line. The left flag sets the held-button state that motion
// events carry.
void Mouse(wxWindow* w, wxEventType type, ScreenPoint p, bool left, bool shift = false) {
    wxMouseEvent ev(type);
    ev.SetPosition(wxPoint(p.x, p.y));
    ev.SetLeftDown(left);
    ev.SetShiftDown(shift);
    ev.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(ev);
}

// A press, a few motions and the release, as a hand drags.
void Drag(wxWindow* w, ScreenPoint from, ScreenPoint to, bool shift) {
    Mouse(w, wxEVT_LEFT_DOWN, from, true, shift);
    for (int i = 1; i <= 5; ++i)
        Mouse(w, wxEVT_MOTION, {from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5}, true, shift);
    Mouse(w, wxEVT_LEFT_UP, to, false, shift);
}

// When the panel gives no middle for the command, nothing is clicked, and the step only fails
// later, on its wait or its checks.
void ClickGuide(winMain* main, int group, int commandId) {
    MainGuiderPanel* panel = main->GetGuiderPanel(group);
    if (auto y = panel->ItemMiddle(commandId)) panel->ClickAt(*y);
}

// The point is centred across the cell and 40 pixels below its top edge.
ScreenPoint CellMiddle(const ScreenModel& model, int cell) {
    const ScreenRect r = Common::GetCellRect(model.Look()->profile.itemGrid, cell);
    return {r.x + r.width / 2, r.y + 40};
}

}  // namespace

// Returns true so that "return Fail(...)" in Step ends the path on the spot, while Failed()
// reports the outcome.
bool DealerPath::Fail(const std::string& why) {
    Note("FAILED: " + why);
    m_failed = true;
    return true;
}

// Stage 0 starts the first open. Stage 1 waits for the load and then runs every designer action in
// a single poll before saving and reopening. Stage 2 waits for the reload and compares it with
// what was saved.
bool DealerPath::Step(wxWindow* top) {
    auto* main = dynamic_cast<winMain*>(top);
    ScreenDesignerPanel* designer = main ? FindDesigner(main) : nullptr;
    if (!designer) return Fail("no designer panel in the main window");
    ScreenModel& model = designer->Model();
    const std::string in = (std::filesystem::path(m_dir) / "in.DZN_CFG").string();
    const std::string out = (std::filesystem::path(m_dir) / "out.DZN_CFG").string();

    // Each poll without a loaded, unlocked model counts one wait. After 100 of them Fail marks the
    // run failed, and the caller's return of m_failed ends the path.
    auto waitLoaded = [&]() -> bool {
        if (model.IsLoaded() && !designer->IsLocked()) return true;
        if (++m_waits > 100) Fail("the configuration did not show");
        return false;
    };

    switch (m_stage) {
        case 0: {
            // Every shell dialog is answered Yes. Open dialogs always get DIR/next_open and save
            // dialogs get out. The lambda keeps its own copies of the paths, since it is used
            // after this call returns.
            ShellDialogs::SetAnswerer([open = m_dir, out](const DialogRequest& r) {
                DialogAnswer a;
                a.button = wxYES;
                if (r.kind == DialogRequest::Kind::OpenFile)
                    a.text = (std::filesystem::path(open) / "next_open").string();
                if (r.kind == DialogRequest::Kind::SaveFile) a.text = out;
                return a;
            });
            // The open answer always names next_open, so the file to load is copied there first.
            // Stage 1 copies the saved file to the same place.
            std::filesystem::copy_file(in, std::filesystem::path(m_dir) / "next_open",
                                       std::filesystem::copy_options::overwrite_existing);
            Note("opens the save file from the guide panel.");
            ClickGuide(main, MainGuider::GROUP_OPEN, MainGuider::MENU_ID_OPEN_LOCAL);
            m_stage = 1;
            return false;
        }
        case 1: {
            // A false return keeps the main loop polling, and true ends the path once the waits
            // have run out.
            if (!waitLoaded()) return m_failed;
            Note("sees " + Pages(model).dump() + " on page " + std::to_string(model.CurrentPage()) + ".");
            if (model.CurrentPage() != 2) return Fail("the load does not end on the middle page");
            if (main->GetGuiderPanel(MainGuider::GROUP_SAVE)->IsItemEnabled(MainGuider::MENU_ID_SAVE_LOCAL) != true)
                return Fail("\"to PC\" stays disabled after the load");

            // Slides: less than half a page snaps back, more goes to the next page and back.
            const ScreenPoint free = CellMiddle(model, 10);
            // With a short slide the page must stay put. The 600-pixel slides must move one page
            // to the left and back again.
            Drag(designer, free, {free.x - 200, free.y}, false);
            if (model.CurrentPage() != 2) return Fail("a short slide changed the page");
            Drag(designer, free, {free.x - 600, free.y}, false);
            if (model.CurrentPage() != 3) return Fail("a long slide to the left did not reach page 4");
            Drag(designer, free, {free.x + 600, free.y}, false);
            if (model.CurrentPage() != 2) return Fail("a long slide to the right did not come back");
            Note("slid the pages.");

            // Shift-drag of the first item onto the second swaps them.
            const ScreenPoint first = CellMiddle(model, 0), second = CellMiddle(model, 1);
            // The shift-drag from cell 0 to cell 1 is checked by the items' positions afterwards,
            // not by their cells.
            Drag(designer, first, second, true);
            const ScreenItem* moved = model.FindItem(17);
            const ScreenItem* other = model.FindItem(5);
            if (!moved || !other || moved->position != 1 || other->position != 0)
                return Fail("dragging item 17 onto item 5 did not swap them");
            Note("swapped items 17 and 5.");

            // The context menu on item 6: only the item's entries and the clears.
            designer->PrepareContextMenu(CellMiddle(model, 2));
            wxMenu& menu = designer->ContextMenu();
            if (!menu.IsEnabled(designer::SCR_MENU_ID_REMOVE_ITEM) ||
                menu.IsEnabled(designer::SCR_MENU_ID_ADD_SHORTCUT) || menu.IsEnabled(designer::SCR_MENU_ID_EDIT_ITEM))
                return Fail("the context menu on an app enables the wrong entries");
            designer->RunMenuItem(designer::SCR_MENU_ID_REMOVE_ITEM);
            if (model.FindItem(6)) return Fail("Remove Item left item 6");

            // Delete removes the focused item.
            const ScreenPoint fourth = CellMiddle(model, 3);
            // The press and release on cell 3 focus item 7 before Delete is sent.
            Mouse(designer, wxEVT_LEFT_DOWN, fourth, true);
            Mouse(designer, wxEVT_LEFT_UP, fourth, false);
            designer->HandleKey(WXK_DELETE, false);
            if (model.FindItem(7)) return Fail("Delete left the focused item 7");
            Note("removed items 6 and 7.");

            // An app dropped from the app list on a free cell.
            json program = json();
            // program stays null when no entry in the list has type "app", and the path then
            // fails.
            for (const json& entry : m_read("program_list"))
                if (entry.value("type", "") == "app") {
                    program = entry;
                    break;
                }
            if (program.is_null()) return Fail("the program list has no app");
            const ScreenPoint drop = CellMiddle(model, 5);
            // The drop target must accept a copy over the free cell before anything is dropped.
            if (designer->DragOver(drop.x, drop.y) != wxDragCopy) return Fail("a free cell refuses the drop");
            const size_t before = Pages(model).size();
            if (!designer->DropText(drop.x, drop.y, program.dump())) return Fail("the dropped app was not added");
            if (Pages(model).size() != before + 1) return Fail("the drop added no item");
            // This text is not the program list's entry, so the drop must be refused and no item
            // added.
            if (designer->DropText(drop.x, drop.y, R"({"type": "app", "intent": "x#Intent;end", "name": "x"})"))
                return Fail("foreign text was added");
            Note("added \"" + program.value("name", "") + "\" by a drop.");

            // The snapshot is taken before the save and is what stage 2 expects the reopened file
            // to show.
            m_saved = Pages(model);
            Note("saves to the PC from the guide panel.");
            ClickGuide(main, MainGuider::GROUP_SAVE, MainGuider::MENU_ID_SAVE_LOCAL);
            // The check runs right after the click, so the save must have written the file within
            // that click.
            if (!std::filesystem::exists(out)) return Fail("nothing was saved");

            std::filesystem::copy_file(out, std::filesystem::path(m_dir) / "next_open",
                                       std::filesystem::copy_options::overwrite_existing);
            // The second load gets its own 100 waits.
            m_waits = 0;
            ClickGuide(main, MainGuider::GROUP_OPEN, MainGuider::MENU_ID_OPEN_LOCAL);
            m_stage = 2;
            return false;
        }
        case 2: {
            if (!waitLoaded()) return m_failed;
            const json again = Pages(model);
            if (again != m_saved) return Fail("the saved file shows " + again.dump() + " instead of " + m_saved.dump());
            Note("reopened the same pages. Done.");
            // The answerer is cleared once the path is done, so later dialogs are no longer
            // answered.
            ShellDialogs::SetAnswerer(nullptr);
            return true;
        }
    }
    // A stage outside 0 to 2 ends the path.
    return true;
}

}  // namespace glx::autotest
