/*
 * Builds toolkit menus, sub-menus and menu bars from MenuItemSpec and MenuBarSpec records.
 * CreateMenu and CreateMenuBar first run CheckMenuSpec over the whole list and only then add each
 * record through AddItem. AddItem is the one path shared by appending and inserting; it writes the
 * created item and its id back into the record and binds the record's handler on the window.
 * MakeAccelLabel builds mnemonic labels, counting UTF-8 characters through Utf8CharAt.
 */
#include "MenuManager.h"

#include <wx/menu.h>
#include <wx/window.h>

#include "GuiCommon.h"
#include "UtilDebug.h"

namespace glx {

namespace {

constexpr const char* NO_SUB_MENU = "No valid key of sub menu for menu manager";

// Byte range of the character at `index` of a UTF-8 text; npos when there is none.
std::pair<size_t, size_t> Utf8CharAt(const std::string& s, int index) {
    // Length comes from the lead byte alone, and a stray continuation byte counts as a one-byte
    // character. Example: in "Öffnen", index 0 gives {0, 2} and index 1 gives {2, 1}.
    if (index < 0) return {std::string::npos, 0};
    int n = 0;
    for (size_t i = 0; i < s.size();) {
        size_t len = 1;
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        // The min keeps a sequence cut off at the end of the text inside the string.
        if (n == index) return {i, std::min(len, s.size() - i)};
        i += len;
        ++n;
    }
    return {std::string::npos, 0};
}

}  // namespace

std::optional<std::string> MenuManager::CheckMenuSpec(const std::vector<MenuItemSpec>& items) {
    for (const MenuItemSpec& item : items) {
        if (item.title.empty()) return std::string("Menu item without title");
        if (item.title == MENU_SEPA) continue;
        if (item.is_sub) {
            if (!item.sub_menu && item.sub_spec.empty()) return std::string(NO_SUB_MENU);
            // A ready sub-menu is not inspected. Only one still to be built from records is
            // checked, recursively, and the first problem found is returned.
            if (!item.sub_menu)
                if (auto err = CheckMenuSpec(item.sub_spec)) return err;
        }
    }
    return std::nullopt;
}

std::pair<wxMenu*, std::string> MenuManager::CreateMenu(wxWindow* window, std::vector<MenuItemSpec>& items) {
    if (auto err = CheckMenuSpec(items)) {
        UtilDebug::ERR(*err);
        return {nullptr, *err};
    }
    // Reached only after the whole list passed the check, so later failures come from AddItem's
    // own tests or the toolkit.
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
            return {nullptr, Format("Invalid menu position %d (the menu has %d items)", *index, menu->GetMenuItemCount())};
        }
        // One placing step serves both callers: AddedMenuItem passes no index and appends,
        // InsertMenuItem passes one and inserts.
        auto place = [&](wxMenuItem* it) { return index ? menu->Insert(*index, it) : menu->Append(it); };
        wxMenuItem* created = nullptr;
        if (item.title == MENU_SEPA) {
            // A separator returns here, so callbackInit and enabled are never applied to it.
            created = place(new wxMenuItem(menu, wxID_SEPARATOR, wxEmptyString, wxEmptyString, wxITEM_SEPARATOR));
            item.object = created;
            return {created, ""};
        }
        if (item.is_sub) {
            wxMenu* sub = item.sub_menu;
            if (!sub) {
                if (item.sub_spec.empty()) {
                    UtilDebug::ERR(NO_SUB_MENU);
                    return {nullptr, NO_SUB_MENU};
                }
                auto [built, err] = CreateMenu(window, item.sub_spec);
                if (!built) return {nullptr, err};
                sub = built;
            }
            created = place(wxMenuItem::New(menu, subMenuId, ToWx(item.title), wxEmptyString, wxITEM_NORMAL, sub));
        } else {
            if (item.kind != wxITEM_NORMAL && item.kind != wxITEM_CHECK && item.kind != wxITEM_RADIO)
                return {nullptr, Format("Invalid menu item kind %d", static_cast<int>(item.kind))};
            created = place(new wxMenuItem(menu, item.id, ToWx(item.title), wxEmptyString, item.kind));
            // With wxID_ANY the toolkit picks the id. Storing it back gives the record the id the
            // handler is bound to.
            item.id = created->GetId();
            if (item.callback_handler && window) window->Bind(wxEVT_MENU, item.callback_handler, item.id);
            // A normal item cannot be ticked, so checked is ignored for it.
            if (item.checked && item.kind != wxITEM_NORMAL) created->Check(true);
        }
        if (item.callback_init) item.callback_init(created);
        if (item.enabled) created->Enable(*item.enabled);
        item.object = created;
        return {created, ""};
    } catch (...) {
        std::string why = UtilDebug::GetExceptionMsg();
        UtilDebug::ERR(Format("Failed in adding menu item \"%s\": %s", item.title, why));
        return {nullptr, why};
    }
}

std::pair<wxMenuBar*, std::string> MenuManager::CreateMenuBar(wxWindow* window, std::vector<MenuBarSpec>& menus) {
    // Every menu is checked before the bar exists, so a bad record in the last menu builds
    // nothing.
    for (const MenuBarSpec& m : menus) {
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
    if (english) {
        // In English the text is the English text itself.
        auto [at, len] = Utf8CharAt(text, shortIndex);
        if (at == std::string::npos) return "&" + text;
        return text.substr(0, at) + "&" + text.substr(at);
    }
    // Example: text "Datei", English text "File" and index 0 give "Datei(&F)". An index past the
    // English text leaves the label without a mnemonic.
    auto [at, len] = Utf8CharAt(englishText, shortIndex);
    if (at == std::string::npos) return text;
    return text + "(&" + FromWx(ToWx(englishText.substr(at, len)).Upper()) + ")";
}

}  // namespace glx
