/*
 * Builds menus, sub-menus and menu bars from records, as a builder that maps ids. Each record's
 * command id becomes a toolkit id above the stock range before an item is made, and is mapped back
 * when stored; titles lose their tabs. CheckMenuSpec validates titles, ids and sub-menu sources of
 * a whole list before CreateMenu or CreateMenuBar build anything. AddItem is the single path for
 * appending and inserting. It writes the item and command id back into the record and binds a
 * wrapper that gives the handler an event carrying the command id.
 */
#include "MenuManager_ui.h"

#include <wx/menu.h>
#include <wx/window.h>

#include <algorithm>

#include "GuiCommon_ui.h"
#include "UtilDebug.h"

namespace glx {

namespace {

constexpr const char* NO_SUB_MENU = "No valid key of sub menu for menu manager";

// Byte range of the character at `index` of a UTF-8 text; npos when there is none.
std::pair<size_t, size_t> Utf8CharAt(const std::string& s, int index) {
    if (index < 0) return {std::string::npos, 0};
    int n = 0;
    for (size_t i = 0; i < s.size();) {
        size_t len = 1;
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0xF0)
            len = 4;
        else if (c >= 0xE0)
            len = 3;
        else if (c >= 0xC0)
            len = 2;
        // The min keeps a multi-byte sequence cut off at the end of the text inside the string.
        if (n == index) return {i, std::min(len, s.size() - i)};
        i += len;
        ++n;
    }
    return {std::string::npos, 0};
}

// A tab starts the accelerator part of a toolkit label; in a text it is only a blank.
wxString PlainLabel(const std::string& text) {
    // Item titles pass through here, so a tab in a title shows as a space rather than starting an
    // accelerator.
    wxString label = ToWx(text);
    label.Replace("\t", " ");
    return label;
}

// The command id a record asks for is usable: the new-id request, or a command id that maps
// above the stock range and within the ids every platform takes.
bool ValidCommandId(int id) {
    // wxID_ANY is accepted because the toolkit then picks the id; every other negative id is
    // refused. The largest command id maps to ToWxId(MAX_COMMAND_ID) = 0x7FFE.
    return id == wxID_ANY || (id >= 0 && id <= MenuManager::MAX_COMMAND_ID);
}

}  // namespace

std::optional<std::string> MenuManager::CheckMenuSpec(const std::vector<MenuItemSpec>& items) {
    for (const MenuItemSpec& item : items) {
        if (item.title.empty()) return std::string("Menu item without title");
        if (item.title == MENU_SEPA) continue;
        // Only plain items are tested here. A sub-menu entry's id comes from the subMenuId
        // argument, which AddItem checks when it makes the entry.
        if (!item.isSub && !ValidCommandId(item.id)) return Format("Invalid menu id %d", item.id);
        if (item.isSub) {
            if (!item.subMenu && item.subSpec.empty()) return std::string(NO_SUB_MENU);
            // A ready sub-menu is not inspected; one still to be built is checked recursively, and
            // its first problem is returned.
            if (!item.subMenu)
                if (auto err = CheckMenuSpec(item.subSpec)) return err;
        }
    }
    return std::nullopt;
}

std::pair<wxMenu*, std::string> MenuManager::CreateMenu(wxWindow* window, std::vector<MenuItemSpec>& items) {
    if (auto err = CheckMenuSpec(items)) {
        UtilDebug::ERR(*err);
        return {nullptr, *err};
    }
    auto* menu = new wxMenu();
    for (MenuItemSpec& item : items) {
        auto [created, err] = AddedMenuItem(window, menu, item);
        if (!created) {
            // Deleting the menu also deletes the items already appended to it.
            delete menu;
            return {nullptr, err};
        }
    }
    return {menu, ""};
}

std::pair<wxMenuItem*, std::string> MenuManager::AddedMenuItem(wxWindow* window, wxMenu* menu, MenuItemSpec& item) {
    return AddItem(window, menu, item, std::nullopt, wxID_ANY);
}

std::pair<wxMenuItem*, std::string> MenuManager::InsertMenuItem(wxWindow* window, wxMenu* menu, MenuItemSpec& item,
                                                                size_t index, int subMenuId) {
    return AddItem(window, menu, item, index, subMenuId);
}

std::pair<wxMenuItem*, std::string> MenuManager::AddItem(wxWindow* window, wxMenu* menu, MenuItemSpec& item,
                                                         std::optional<size_t> index, int subMenuId) {
    try {
        if (!menu) return {nullptr, "No menu to add the item to"};
        // An index equal to the item count is allowed and places the item at the end.
        if (index && *index > menu->GetMenuItemCount()) {
            return {nullptr,
                    Format("Invalid menu position %d (the menu has %d items)", *index, menu->GetMenuItemCount())};
        }
        auto place = [&](wxMenuItem* it) { return index ? menu->Insert(*index, it) : menu->Append(it); };
        wxMenuItem* created = nullptr;
        if (item.title == MENU_SEPA) {
            // A separator returns here, so it gets no id check, callbackInit or enabled state.
            created = place(new wxMenuItem(menu, wxID_SEPARATOR, wxEmptyString, wxEmptyString, wxITEM_SEPARATOR));
            item.object = created;
            return {created, ""};
        }
        if (item.isSub) {
            wxMenu* sub = item.subMenu;
            if (!sub) {
                if (item.subSpec.empty()) {
                    UtilDebug::ERR(NO_SUB_MENU);
                    return {nullptr, NO_SUB_MENU};
                }
                auto [built, err] = CreateMenu(window, item.subSpec);
                if (!built) return {nullptr, err};
                sub = built;
            }
            // AddedMenuItem always passes wxID_ANY, so only an id given to InsertMenuItem can fail
            // here.
            if (!ValidCommandId(subMenuId)) return {nullptr, Format("Invalid menu id %d", subMenuId)};
            // Example: command id 0 becomes WX_ID_OFFSET, the first id above the stock range.
            // wxID_ANY passes through unchanged so the toolkit picks a new id.
            int wxId = subMenuId == wxID_ANY ? wxID_ANY : ToWxId(subMenuId);
            created = place(wxMenuItem::New(menu, wxId, PlainLabel(item.title), wxEmptyString, wxITEM_NORMAL, sub));
        } else {
            if (item.kind != wxITEM_NORMAL && item.kind != wxITEM_CHECK && item.kind != wxITEM_RADIO)
                return {nullptr, Format("Invalid menu item kind %d", static_cast<int>(item.kind))};
            if (!ValidCommandId(item.id)) return {nullptr, Format("Invalid menu id %d", item.id)};
            int wxId = item.id == wxID_ANY ? wxID_ANY : ToWxId(item.id);
            created = place(new wxMenuItem(menu, wxId, PlainLabel(item.title), wxEmptyString, item.kind));
            // A toolkit id above the stock range returns to its command id. A negative id picked
            // for wxID_ANY stays as it is, being the same in both.
            item.id = ToCommandId(created->GetId());
            // The wrapper holds its own copy of the handler, so later changes to the record do not
            // reach the binding. It is bound to the toolkit id, which is the id menu events carry.
            if (item.callbackHandler && window) {
                // The handler works with command ids; the event carries the toolkit's.
                window->Bind(
                    wxEVT_MENU,
                    [handler = item.callbackHandler, commandId = item.id](wxCommandEvent& ev) {
                        // Only the copy gets the command id, so the handler sees the record's id
                        // while the toolkit's event keeps its own.
                        wxCommandEvent asCommand(ev);
                        asCommand.SetId(commandId);
                        handler(asCommand);
                        // Passing the copy's skip flag back lets a handler that calls Skip still
                        // have the event propagate.
                        ev.Skip(asCommand.GetSkipped());
                    },
                    created->GetId());
            }
            // A normal item cannot be ticked, so checked is ignored for it.
            if (item.checked && item.kind != wxITEM_NORMAL) created->Check(true);
        }
        if (item.callbackInit) item.callbackInit(created);
        if (item.enabled) created->Enable(*item.enabled);
        item.object = created;
        return {created, ""};
    } catch (...) {
        // Any exception from the toolkit or a callback becomes an error pair instead of leaving
        // the function.
        std::string why = UtilDebug::GetExceptionMsg();
        UtilDebug::ERR(Format("Failed in adding menu item \"%s\": %s", item.title, why));
        return {nullptr, why};
    }
}

std::pair<wxMenuBar*, std::string> MenuManager::CreateMenuBar(wxWindow* window, std::vector<MenuBarSpec>& menus) {
    for (const MenuBarSpec& m : menus) {
        // Every menu is checked before the bar exists, so a bad record in the last menu builds
        // nothing.
        if (auto err = CheckMenuSpec(m.items)) {
            std::string text = Format("Menu \"%s\": %s", m.title, *err);
            UtilDebug::ERR(text);
            return {nullptr, text};
        }
    }
    auto* bar = new wxMenuBar();
    for (MenuBarSpec& m : menus) {
        auto [menu, err] = CreateMenu(window, m.items);
        if (!menu) {
            // Deleting the bar also deletes the menus already appended to it.
            delete bar;
            return {nullptr, Format("Menu \"%s\": %s", m.title, err)};
        }
        bar->Append(menu, ToWx(m.title));
    }
    return {bar, ""};
}

std::string MenuManager::MakeAccelLabel(const std::string& text, const std::string& englishText, int shortIndex,
                                        bool english) {
    std::string label;
    if (english) {
        // In English the text is the English text itself.
        auto [at, len] = Utf8CharAt(text, shortIndex);
        // Example: "Open" with index 0 gives "&Open" and with index 2 gives "Op&en". An index past
        // the end puts "&" at the front.
        label = at == std::string::npos ? "&" + text : text.substr(0, at) + "&" + text.substr(at);
    } else {
        auto [at, len] = Utf8CharAt(englishText, shortIndex);
        // Example: text "Datei", English text "File" and index 0 give "Datei(&F)". An index past
        // the English text leaves the label unchanged.
        label = at == std::string::npos ? text : text + "(&" + FromWx(ToWx(englishText.substr(at, len)).Upper()) + ")";
    }
    // A tab would make the rest of the text an accelerator.
    std::replace(label.begin(), label.end(), '\t', ' ');
    // Every tab is replaced, including one that came from the text itself.
    return label;
}

}  // namespace glx
