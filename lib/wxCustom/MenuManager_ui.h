// Menus declared as data: item lists from which menu bars, sub-menus and pop-up menus are
// built and their handlers bound on the owning window.
//
// A list is checked as a whole before anything is built, so a bad record leaves neither a
// half-built menu nor handlers bound for items that never appear.
//
// The ids in the records are the program's command ids. The toolkit treats its stock ids
// (wxID_LOWEST to wxID_HIGHEST: Open, Close, New, Save...) as stock items and gives them stock
// accelerators (Ctrl+O, Ctrl+W, Ctrl+N...) that no one asked for, so an item never carries its
// command id as the toolkit's id: it carries ToWxId(command id), which lies above the stock
// range, and its handler sees the command id again. Labels never carry an accelerator ("\t"):
// the keys of a window are its own accelerator table.
#pragma once

#include <wx/defs.h>
#include <wx/event.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class wxWindow;
class wxMenu;
class wxMenuBar;
class wxMenuItem;

namespace glx {

inline constexpr const char* MENU_SEPA = "...";

struct MenuItemSpec {
    std::string title;                // required; MENU_SEPA makes a separator
    int id = wxID_ANY;                // command id; wxID_ANY: a new unique id, stored back
    wxItemKind kind = wxITEM_NORMAL;  // wxITEM_NORMAL, wxITEM_CHECK or wxITEM_RADIO
    bool checked = false;             // initial tick of a check (or radio) item
    std::optional<bool> enabled;
    bool isSub = false;  // a sub-menu: subMenu, or built from subSpec
    wxMenu* subMenu = nullptr;
    std::vector<MenuItemSpec> subSpec;
    std::function<void(wxCommandEvent&)> callbackHandler;  // bound to the item's id on the window
    std::function<void(wxMenuItem*)> callbackInit;         // called with the created item
    std::string textRes;                                   // wording id of the item text
    int shortIndex = 0;                                    // accelerator position in the English text

    wxMenuItem* object = nullptr;  // set by the builder
};

// One menu of a menu bar.
struct MenuBarSpec {
    std::string title;
    std::vector<MenuItemSpec> items;
};

class MenuManager {
public:
    // Command ids from 0 to MAX_COMMAND_ID map to toolkit ids above the stock range; the new
    // unique ids the toolkit hands out for wxID_ANY (negative) are the same in both.
    static constexpr int WX_ID_OFFSET = wxID_HIGHEST + 1;
    static constexpr int MAX_COMMAND_ID = 0x7FFE - WX_ID_OFFSET;  // menu ids are 16-bit on some platforms
    static constexpr int ToWxId(int commandId) { return commandId >= 0 ? commandId + WX_ID_OFFSET : commandId; }
    static constexpr int ToCommandId(int wxId) { return wxId >= WX_ID_OFFSET ? wxId - WX_ID_OFFSET : wxId; }

    // (menu, "") or (null, error text). The item records get their ids and objects.
    static std::pair<wxMenu*, std::string> CreateMenu(wxWindow* window, std::vector<MenuItemSpec>& items);
    static std::pair<wxMenuItem*, std::string> AddedMenuItem(wxWindow* window, wxMenu* menu, MenuItemSpec& item);
    // As AddedMenuItem, at `index`; a sub-menu entry gets `subMenuId`.
    static std::pair<wxMenuItem*, std::string> InsertMenuItem(wxWindow* window, wxMenu* menu, MenuItemSpec& item,
                                                              size_t index, int subMenuId = wxID_ANY);
    // A menu bar of the menus in order; (null, error text) when any menu fails.
    static std::pair<wxMenuBar*, std::string> CreateMenuBar(wxWindow* window, std::vector<MenuBarSpec>& menus);

    // The first problem of an item list, or null.
    static std::optional<std::string> CheckMenuSpec(const std::vector<MenuItemSpec>& items);

    // Menu label with its accelerator: in English "&" before the character at `shortIndex`
    // of the text; in other languages the text followed by "(&X)", X the upper-cased English
    // character at that index. Indexes count characters, not bytes.
    static std::string MakeAccelLabel(const std::string& text, const std::string& englishText, int shortIndex,
                                      bool english);

private:
    static std::pair<wxMenuItem*, std::string> AddItem(wxWindow* window, wxMenu* menu, MenuItemSpec& item,
                                                       std::optional<size_t> index, int subMenuId);
};

}  // namespace glx
