// The designer panel on a (virtual) display: its context menu's enabling rules, its keys, the
// lock a load holds, and what the window shows after a repaint.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "ScreenDesignerPanel_ui.h"
#include "ScreenFixtures.h"
#include "WorkAreaNames.h"

namespace glx::test {
namespace {

using namespace glx::designer;
using json = nlohmann::json;

ImageRef Icon() {
    RgbaPicture pic(74, 74, MakePixel(250, 0, 250), false);
    return std::make_shared<PlainImage>(pic.ToPlain());
}

const std::string SHORTCUT_INTENT = "http://a.example/#Intent;component=com.android.browser/.Main;S.url=x;end";

class DesignerPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "designer", wxDefaultPosition, wxSize(1100, 700));
        DesignerParts parts;
        parts.readConfig = [this](const std::string& name) {
            if (name == "profile") return ProfileJson("G2");
            if (name == "layout") return layout;
            return json();
        };
        parts.sources.loadIcon = [](const std::string&) -> ImageResult { return {Icon(), std::nullopt}; };
        parts.sources.loadWallpaper = [](const std::string&) -> ImageResult {
            return {nullptr, WordRef("file_not_found")};
        };
        parts.sources.wallpaperConfig = [] { return json(); };
        parts.firstNewItemId = [] { return 900; };
        panel = new ScreenDesignerPanel(frame, wxPoint(0, 0), std::move(parts));
        ASSERT_FALSE(board.PlugInChip(panel));
        ASSERT_FALSE(board.Start());
        board.HandleEvent(EVT_BOOT_DONE);
    }
    void TearDown() override {
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    // A load as the configuration core announces it; the lock ends once queued calls ran.
    void Load(std::vector<std::vector<json>> pages) {
        layout = Layout(std::move(pages));
        panel->Model().SetPanelType("G2");
        panel->Model().SetGridArray("4*3");
        board.HandleEvent(EVT_SCREEN_CONFIG_LOADING);
        EXPECT_TRUE(panel->IsLocked());
        board.HandleEvent(EVT_SCREEN_CONFIG_LOADED);
        wxTheApp->ProcessPendingEvents();
        EXPECT_FALSE(panel->IsLocked());
    }
    // The enabled context-menu entries at a point.
    std::set<int> Enabled(ScreenPoint p) {
        panel->PrepareContextMenu(p);
        std::set<int> on;
        for (int id = SCR_MENU_ID_ADD_SHORTCUT; id <= SCR_MENU_ID_CLEAR_ALL; ++id)
            if (panel->ContextMenu().IsEnabled(id)) on.insert(id);
        return on;
    }

    std::shared_ptr<ScriptedUserServices> user = ScriptedUserServices::Make();
    ScopedUserServices scope{user};
    Board board;
    wxFrame* frame = nullptr;
    ScreenDesignerPanel* panel = nullptr;
    json layout;
};

TEST_F(DesignerPanelTest, ContextMenuEnablesWhatThePointAllows) {
    // Before any load nothing is enabled.
    EXPECT_EQ(Enabled(CellCentre(0)), std::set<int>{});

    Load({{},
          {},
          {ItemCfg(1, "app", 0, 0), ItemCfg(2, "shortcut", 0, 1, 1, 1, SHORTCUT_INTENT),
           ItemCfg(3, "widget", 1, 0, 1, 2), UserToolsCfg(4, 2, 3)}});
    const std::set<int> clears = {SCR_MENU_ID_CLEAR_SCREEN, SCR_MENU_ID_CLEAR_ALL};
    const std::set<int> itemMoves = {SCR_MENU_ID_REMOVE_ITEM,      SCR_MENU_ID_MOVE_TO_FIRST_SCR,
                                     SCR_MENU_ID_MOVE_TO_LAST_SCR, SCR_MENU_ID_MOVE_TO_PREV_SCR,
                                     SCR_MENU_ID_MOVE_TO_NEXT_SCR, SCR_MENU_ID_CLEAR_SCREEN,
                                     SCR_MENU_ID_CLEAR_ALL};
    std::set<int> onShortcut = itemMoves;
    onShortcut.insert(SCR_MENU_ID_EDIT_ITEM);
    struct Case {
        const char* what;
        ScreenPoint at;
        std::set<int> enabled;
    };
    const Case cases[] = {
        {"free cell", CellCentre(6), {SCR_MENU_ID_ADD_SHORTCUT, SCR_MENU_ID_CLEAR_SCREEN, SCR_MENU_ID_CLEAR_ALL}},
        {"app", CellCentre(0), itemMoves},
        {"shortcut", CellCentre(1), onShortcut},
        {"widget", CellCentre(5), itemMoves},
        {"reserved app", CellCentre(11), itemMoves},
        {"outside the grid", {2, 2}, clears},
    };
    for (const Case& c : cases) EXPECT_EQ(Enabled(c.at), c.enabled) << c.what;

    // On the first page the moves to the left are off, on the last one those to the right.
    panel->Model().SwitchToPage(0, 0, false);
    EXPECT_EQ(Enabled(CellCentre(5)),
              (std::set<int>{SCR_MENU_ID_ADD_SHORTCUT, SCR_MENU_ID_CLEAR_SCREEN, SCR_MENU_ID_CLEAR_ALL}));
    panel->Model().SwitchToPage(2, 0, false);
    panel->Model().MoveItemToPage(PageMove::First, CellCentre(0).x, CellCentre(0).y);
    panel->Model().SwitchToPage(0, 0, false);
    EXPECT_EQ(Enabled(CellCentre(0)),
              (std::set<int>{SCR_MENU_ID_REMOVE_ITEM, SCR_MENU_ID_MOVE_TO_LAST_SCR, SCR_MENU_ID_MOVE_TO_NEXT_SCR,
                             SCR_MENU_ID_CLEAR_SCREEN, SCR_MENU_ID_CLEAR_ALL}));

    // While a load runs, nothing.
    board.HandleEvent(EVT_SCREEN_CONFIG_LOADING);
    EXPECT_EQ(Enabled(CellCentre(5)), std::set<int>{});
}

TEST_F(DesignerPanelTest, MenuEntriesWithoutTheirWindowSayNotAvailable) {
    Load({{}, {}, {ItemCfg(2, "shortcut", 0, 1, 1, 1, SHORTCUT_INTENT)}});
    panel->PrepareContextMenu(CellCentre(0));
    panel->RunMenuItem(SCR_MENU_ID_ADD_SHORTCUT);
    panel->PrepareContextMenu(CellCentre(1));
    panel->RunMenuItem(SCR_MENU_ID_EDIT_ITEM);
    int notAvailable = 0;
    for (const WordRef& said : user->Statuses()) notAvailable += said.id == "function_not_available";
    EXPECT_EQ(notAvailable, 2);
    EXPECT_TRUE(user->Errors().empty());
}

TEST_F(DesignerPanelTest, KeysRemoveAndWalkExceptWhileLockedOrAButtonIsDown) {
    Load({{}, {}, {ItemCfg(1, "app", 0, 0), ItemCfg(2, "app", 0, 1)}});
    panel->Model().FocusItemAt(CellCentre(0).x, CellCentre(0).y);
    panel->HandleKey(WXK_RIGHT, false);
    EXPECT_EQ(panel->Model().GetFocusRect()->x, Common::GetCellRect(panel->Model().Look()->profile.itemGrid, 1).x);

    panel->HandleKey(WXK_DELETE, true);  // a mouse button is held
    EXPECT_NE(panel->Model().FindItem(2), nullptr);
    board.HandleEvent(EVT_SCREEN_CONFIG_LOADING);
    panel->HandleKey(WXK_DELETE, false);
    EXPECT_NE(panel->Model().FindItem(2), nullptr);
    board.HandleEvent(EVT_SCREEN_CONFIG_LOADED);  // the same layout again, nothing focused
    wxTheApp->ProcessPendingEvents();

    panel->Model().FocusItemAt(CellCentre(1).x, CellCentre(1).y);
    user->AnswerConfirm(true);  // "Delete this app?"
    panel->HandleKey(WXK_DELETE, false);
    EXPECT_EQ(panel->Model().FindItem(2), nullptr);
    EXPECT_NE(panel->Model().FindItem(1), nullptr);
}

TEST_F(DesignerPanelTest, NewItemsStartAtTheLaunchersFirstFreeIdAndDropsFollowTheLock) {
    Load({{}, {}, {ItemCfg(1, "app", 0, 0)}});
    EXPECT_EQ(panel->Model().NextItemId(), 900);
    // A free cell takes a drop, an item or a loading designer does not.
    EXPECT_EQ(panel->DragOver(CellCentre(5).x, CellCentre(5).y), wxDragCopy);
    EXPECT_EQ(panel->DragOver(CellCentre(0).x, CellCentre(0).y), wxDragNone);
    board.HandleEvent(EVT_SCREEN_CONFIG_LOADING);
    EXPECT_EQ(panel->DragOver(CellCentre(5).x, CellCentre(5).y), wxDragNone);
}

TEST_F(DesignerPanelTest, WindowShowsTheRenderedPage) {
    Load({{}, {}, {ItemCfg(1, "app", 0, 0)}});
    const ScreenRect cell = Common::GetCellRect(panel->Model().Look()->profile.itemGrid, 0);
    const Pixel shown = panel->Shown().At(cell.x + cell.width / 2, cell.y + 10 + 37);
    EXPECT_EQ(shown, MakePixel(250, 0, 250));
    EXPECT_EQ(panel->GetSize(), wxSize(panel->Shown().Width(), panel->Shown().Height()));
}

}  // namespace
}  // namespace glx::test
