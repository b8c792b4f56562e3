// Menu bars and tool bars built from item tables.
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "MenuManager_ui.h"
#include "ToolbarManager_ui.h"
#include "WxTestSupport.h"

using namespace glx;

// Fixture whose Record handlers store the id the handler sees in lastId; Fire sends a menu event
// under the toolkit id of a command id and returns that stored id, so tests can check that
// handlers get the command id back.
class MenuTest : public glx::test::WxWindowTest {
protected:
    // Fires the menu event of a command id; the handler's view of the id comes back.
    int Fire(int id) {
        // ToWxId gives the id the item was registered under in the toolkit.
        wxCommandEvent ev(wxEVT_MENU, MenuManager::ToWxId(id));
        ev.SetEventObject(frame);
        frame->ProcessWindowEvent(ev);
        return lastId;
    }
    std::function<void(wxCommandEvent&)> Record() {
        return [this](wxCommandEvent& e) { lastId = e.GetId(); };
    }
    int lastId = 0;
};

// A separator ignores its kind and sub-menu fields; an item without an id gets a fresh one written
// back to its spec, and each spec's object points at its built item.
TEST_F(MenuTest, BuildsAMenuBarWithIdsKindsSeparatorsAndSubMenus) {
    wxMenuItem* initialised = nullptr;
    std::vector<MenuBarSpec> bar = {
        {"File", {{.title = "Close", .id = 5000, .callbackHandler = Record()}}},
        {"Tool",
         {
             {.title = "Error History", .id = 5002, .callbackHandler = Record()},
             {.title = "Get App Log",
              .isSub = true,
              .subSpec = {{.title = "MeterPost App", .id = 6002, .callbackHandler = Record()},
                          {.title = "All", .id = 6001, .callbackHandler = Record()}}},
             {.title = MENU_SEPA, .id = 4999, .kind = wxITEM_CHECK, .isSub = true},  // still a separator
             {.title = "Change Language",
              .isSub = true,
              .subSpec = {{.title = "System language", .id = 7001, .kind = wxITEM_RADIO},
                          {.title = "English", .id = 7002, .kind = wxITEM_RADIO, .checked = true},
                          {.title = "Deutsch", .id = 7004, .kind = wxITEM_RADIO}}},
             {.title = "Debug",
              .kind = wxITEM_CHECK,
              .checked = true,
              .enabled = false,
              .callbackInit = [&](wxMenuItem* item) { initialised = item; }},
         }},
        {"Help", {{.title = "About", .id = 5001, .callbackHandler = Record()}}},
    };
    auto [menuBar, err] = MenuManager::CreateMenuBar(frame, bar);
    ASSERT_NE(menuBar, nullptr) << err;
    frame->SetMenuBar(menuBar);

    ASSERT_EQ(menuBar->GetMenuCount(), 3u);
    EXPECT_EQ(menuBar->GetMenuLabelText(1), "Tool");
    wxMenu* tool = menuBar->GetMenu(1);
    ASSERT_EQ(tool->GetMenuItemCount(), 5u);
    // Position 2 is the MENU_SEPA entry, built as a separator although it asks for a check item
    // and a sub-menu.
    EXPECT_TRUE(tool->FindItemByPosition(2)->IsSeparator());
    EXPECT_EQ(bar[1].items[2].object, tool->FindItemByPosition(2));

    wxMenuItem* logMenu = bar[1].items[1].object;
    ASSERT_NE(logMenu, nullptr);
    ASSERT_NE(logMenu->GetSubMenu(), nullptr);
    EXPECT_EQ(logMenu->GetSubMenu()->GetMenuItemCount(), 2u);
    EXPECT_EQ(tool->FindItem("Get App Log"), logMenu->GetId());  // sub-menus are found by title

    EXPECT_TRUE(menuBar->FindItem(MenuManager::ToWxId(7002))->IsRadio());
    EXPECT_TRUE(menuBar->IsChecked(MenuManager::ToWxId(7002)));
    EXPECT_FALSE(menuBar->IsChecked(MenuManager::ToWxId(7001)));

    MenuItemSpec& debug = bar[1].items[4];
    EXPECT_NE(debug.id, wxID_ANY);  // a new id, stored back
    EXPECT_EQ(menuBar->FindItem(MenuManager::ToWxId(debug.id)), debug.object);
    // callbackInit is handed the item once it has been built.
    EXPECT_EQ(initialised, debug.object);
    EXPECT_TRUE(debug.object->IsCheckable());
    EXPECT_TRUE(debug.object->IsChecked());
    EXPECT_FALSE(debug.object->IsEnabled());

    // Handlers see their command ids, including those of items inside sub-menus.
    EXPECT_EQ(Fire(5002), 5002);
    EXPECT_EQ(Fire(6001), 6001);
    EXPECT_EQ(Fire(5001), 5001);
}

// Items with the toolkit's stock ids become stock items with stock keys (Ctrl+O on 5000):
// every item goes to the toolkit under an id above that range, and its handler still sees
// the command id. A tab in a title would make the rest of it an accelerator.
TEST_F(MenuTest, CommandIdsInTheStockRangeReachTheToolkitAboveItAndTitlesCarryNoKeys) {
    // Besides both ends of the stock range, id 0 and no id at all are included, and each must
    // still get a toolkit id outside [wxID_LOWEST, wxID_HIGHEST].
    std::vector<MenuItemSpec> items = {
        {.title = "Close", .id = 5000, .callbackHandler = Record()},
        {.title = "Lowest", .id = wxID_LOWEST, .callbackHandler = Record()},
        {.title = "Highest", .id = wxID_HIGHEST, .callbackHandler = Record()},
        {.title = "Open\tCtrl+O", .id = 0, .callbackHandler = Record()},
        {.title = "New", .callbackHandler = Record()},
        {.title = "More", .isSub = true, .subSpec = {{.title = "Save as", .id = 5004, .callbackHandler = Record()}}},
    };
    auto [menu, err] = MenuManager::CreateMenu(frame, items);
    ASSERT_NE(menu, nullptr) << err;
    // The sub-menu's item is checked along with the top-level ones.
    std::vector<MenuItemSpec*> built = {&items[0], &items[1], &items[2], &items[3], &items[4], &items[5].subSpec[0]};
    for (MenuItemSpec* item : built) {
        SCOPED_TRACE(item->title);
        int wxId = item->object->GetId();
        EXPECT_TRUE(wxId < wxID_LOWEST || wxId > wxID_HIGHEST) << wxId;
        EXPECT_EQ(wxId, MenuManager::ToWxId(item->id));
        EXPECT_EQ(item->object->GetItemLabel().find('\t'), wxString::npos);
        // GetAccel returns a new object the caller must delete, hence the unique_ptr.
        std::unique_ptr<wxAcceleratorEntry> accel(item->object->GetAccel());
        EXPECT_EQ(accel, nullptr);
        EXPECT_EQ(Fire(item->id), item->id);
        // Cleared so the next Fire can't pass on a stale id.
        lastId = 0;
    }
    // The tab becomes a space, so the key text stays visible without turning into an accelerator.
    EXPECT_EQ(items[3].object->GetItemLabel(), "Open Ctrl+O");
    // The command id itself, as a toolkit id, reaches no handler.
    wxCommandEvent raw(wxEVT_MENU, 5000);
    // Sent under 5000 itself, the event matches no bound toolkit id.
    frame->ProcessWindowEvent(raw);
    EXPECT_EQ(lastId, 0);
    // MakeAccelLabel also turns the tab into a space, and appends a mnemonic from the first letter
    // of the second argument, here C from Close.
    EXPECT_EQ(MenuManager::MakeAccelLabel("Fermer\tCtrl+W", "Close", 0, false), "Fermer Ctrl+W(&C)");
    // CreateMenu hands back a menu that is attached to nothing, so the test deletes it.
    delete menu;

    // One past MAX_COMMAND_ID and a negative id are both refused, with the id in the message.
    for (int id : {MenuManager::MAX_COMMAND_ID + 1, -5}) {
        SCOPED_TRACE(id);
        std::vector<MenuItemSpec> bad = {{.title = "Fine", .id = 1, .callbackHandler = Record()},
                                         {.title = "Out of range", .id = id}};
        auto [none, why] = MenuManager::CreateMenu(frame, bad);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(why, "Invalid menu id " + std::to_string(id));
        EXPECT_EQ(Fire(1), 0);  // nothing was bound for the list that was refused
    }
}

// A sub item with neither subSpec nor subMenu fails the whole list before anything is built.
TEST_F(MenuTest, SubMenuWithoutSourceFailsAndBuildsNothing) {
    std::vector<MenuItemSpec> items = {
        {.title = "Close", .id = 5000, .callbackHandler = Record()},
        {.title = "Get App Log", .isSub = true},
    };
    auto [menu, err] = MenuManager::CreateMenu(frame, items);
    EXPECT_EQ(menu, nullptr);
    EXPECT_EQ(err, "No valid key of sub menu for menu manager");
    // The valid first item got no object, so the checks run before any item is created.
    EXPECT_EQ(items[0].object, nullptr);
    EXPECT_EQ(Fire(5000), 0);  // no handler was bound for the item that never appeared
}

TEST_F(MenuTest, InsertsItemsAndTakesExistingSubMenus) {
    std::vector<MenuItemSpec> items = {{.title = "First", .id = 100}, {.title = "Last", .id = 102}};
    auto [menu, err] = MenuManager::CreateMenu(frame, items);
    ASSERT_NE(menu, nullptr) << err;
    MenuItemSpec middle{.title = "Middle", .id = 101, .callbackHandler = Record()};
    // Inserting at position 1 lands the item between First and Last, with its handler bound.
    auto [item, err2] = MenuManager::InsertMenuItem(frame, menu, middle, 1);
    ASSERT_NE(item, nullptr) << err2;
    EXPECT_EQ(menu->FindItemByPosition(1)->GetId(), MenuManager::ToWxId(101));
    EXPECT_EQ(Fire(101), 101);

    auto* existing = new wxMenu();
    existing->Append(200, "Inside");
    MenuItemSpec sub{.title = "More", .isSub = true, .subMenu = existing};
    // A given subMenu is attached as it is, not rebuilt.
    auto [subItem, err3] = MenuManager::AddedMenuItem(frame, menu, sub);
    ASSERT_NE(subItem, nullptr) << err3;
    EXPECT_EQ(subItem->GetSubMenu(), existing);
    MenuItemSpec far{.title = "Far", .id = 300};
    // Position 99 is past the end, so nothing is inserted.
    EXPECT_EQ(MenuManager::InsertMenuItem(frame, menu, far, 99).first, nullptr);
    delete menu;
}

// CreateToolbar attaches the bar to the frame; tools get fresh ids written back to their specs,
// the bitmap size follows the icons, and a tool event sent to the frame reaches its handler.
TEST_F(MenuTest, ToolBarFromToolTableAndItsErrors) {
    wxBitmap icon(16, 16);
    int clicked = 0;
    std::vector<ToolSpec> tools = {
        {.kind = TK_LABEL,
         .title = "Open",
         .normalBmp = icon,
         .shortHelp = "Open a file",
         .callbackHandler = [&](wxCommandEvent&) { ++clicked; }},
        {.kind = TK_SEPARATOR},
        {.kind = TK_CHECK_LABEL, .toolId = 901, .title = "Grid", .normalBmp = icon, .toolEnable = false},
        {.kind = TK_RADIO, .toolId = 902, .title = "A", .normalBmp = icon},
        {.kind = TK_CONTROL,
         .title = "Zoom",
         .controlMaker = [](wxToolBar* bar, int id) -> wxControl* { return new wxComboBox(bar, id); }},
    };
    auto [bar, err] = ToolbarManager::CreateToolbar(frame, tools);
    ASSERT_NE(bar, nullptr) << err;
    EXPECT_EQ(frame->GetToolBar(), bar);
    EXPECT_EQ(bar->GetToolsCount(), 5u);
    EXPECT_EQ(bar->GetToolBitmapSize(), wxSize(16, 16));
    EXPECT_NE(tools[0].toolId, wxID_ANY);
    EXPECT_EQ(bar->GetToolShortHelp(tools[0].toolId), "Open a file");
    EXPECT_FALSE(bar->GetToolEnabled(901));
    wxCommandEvent ev(wxEVT_TOOL, tools[0].toolId);
    frame->ProcessWindowEvent(ev);
    EXPECT_EQ(clicked, 1);

    struct Row {
        std::vector<ToolSpec> tools;
        std::string error;
    };
    // An unknown kind string is refused by name; a control tool without controlMaker fails with a
    // message whose cause follows the prefix, hence the prefix comparison.
    std::vector<Row> rows = {
        {{{.kind = "tk_button"}}, "Invalid tool kind \"tk_button\""},
        {{{.kind = TK_CONTROL, .title = "Nothing"}}, "Failed in adding tool of kind \"tk_control\" due to:\n"},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.error);
        // A fresh frame per row, since the fixture's frame already holds a toolbar and so couldn't
        // show that a failed build attaches none.
        auto* other = new wxFrame(nullptr, wxID_ANY, "other");
        auto [none, why] = ToolbarManager::CreateToolbar(other, r.tools);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(why.substr(0, r.error.size()), r.error);
        EXPECT_EQ(other->GetToolBar(), nullptr);
        other->Destroy();
    }
}
