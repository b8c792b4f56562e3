// The designer panel on a (virtual) display: its context menu's enabling rules, its keys, the
// lock a load holds, and what the window shows after a repaint.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "ScreenDesignerPanel_ui.h"
#include "ScreenFixtures.h"
#include "ScreenNames.h"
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

// The long touch on the shown window, with the display's own pointer: the press held 300 ms
// lifts the item, which then follows the pointer and lands in the cell it is released over; a
// press that moves before then slides the pages and lifts nothing.
class LiveCanvasTest : public DesignerPanelTest {
protected:
    void SetUp() override {
        DesignerPanelTest::SetUp();
        // The long-touch detector's thread, as the pool would give it.
        panel->HandleThreadApi([this](std::function<void()> task) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_threads.emplace_back(std::move(task));
            return true;
        });
        frame->SetPosition(wxPoint(0, 0));
        frame->Show();
        frame->Raise();
        ASSERT_TRUE(Until([&] { return panel->IsShownOnScreen(); }));
    }
    void TearDown() override {
        if (wxGetMouseState().LeftIsDown()) m_sim.MouseUp();  // a test that stopped half-way
        Until([] { return true; });
        for (std::thread& t : m_threads) t.join();
        DesignerPanelTest::TearDown();
    }
    // Key and pointer input comes from the display, which only the toolkit's own loop reads.
    static bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            wxYield();
            wxTheApp->ProcessPendingEvents();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < end);
        return done();
    }
    static void Hold(std::chrono::milliseconds time) {
        Until([] { return false; }, time);
    }
    bool PointerTo(ScreenPoint p) {
        const wxPoint at = panel->ClientToScreen(wxPoint(p.x, p.y));
        m_sim.MouseMove(at);
        return Until([&] { return wxGetMousePosition() == at; });
    }
    bool Lifted() { return panel->Renderer().Canvas().IsLayerOn(LAYER_OVERMASK).value_or(false); }
    ScreenRect IconRect() { return panel->Renderer().Canvas().GetLayerRect(ScreenRenderer::IconLayerName(1)).first; }

    wxUIActionSimulator m_sim;

private:
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
};

TEST_F(LiveCanvasTest, HoldingAnItemLiftsItAndItLandsWhereReleased) {
    Load({{}, {}, {ItemCfg(1, "app", 0, 0)}});
    const ScreenRect home = IconRect();
    ASSERT_TRUE(PointerTo(CellCentre(0)));
    m_sim.MouseDown();
    // Not yet at 150 ms; lifted (the screen dims under it) soon after 300 ms.
    Hold(std::chrono::milliseconds(150));
    EXPECT_FALSE(Lifted());
    ASSERT_TRUE(Until([&] { return Lifted(); }, std::chrono::seconds(3)));

    // Cell 5 is one row down and one column right: the icon follows the pointer there.
    ASSERT_TRUE(PointerTo(CellCentre(5)));
    const ScreenPoint step{CellCentre(5).x - CellCentre(0).x, CellCentre(5).y - CellCentre(0).y};
    ASSERT_TRUE(Until([&] { return IconRect().x == home.x + step.x && IconRect().y == home.y + step.y; }))
        << IconRect().x << "," << IconRect().y;
    m_sim.MouseUp();
    ASSERT_TRUE(Until([&] { return !Lifted(); }));
    ASSERT_TRUE(Until([&] { return panel->Model().FindItem(1)->position == 5; }));
    EXPECT_EQ(panel->Model().CurrentPage(), 2);
    EXPECT_TRUE(Until([&] {
        return IconRect() == ScreenRect{home.x + step.x, home.y + step.y, home.width, home.height};
    }));
}

TEST_F(LiveCanvasTest, AShortPressThatMovesSlidesThePagesAndLiftsNothing) {
    Load({{}, {}, {ItemCfg(1, "app", 0, 0)}});
    const ScreenRect home = IconRect();
    ASSERT_TRUE(PointerTo(CellCentre(0)));
    m_sim.MouseDown();
    Hold(std::chrono::milliseconds(60));
    // Sideways by less than half a page: the pages follow, then snap back at the release.
    ASSERT_TRUE(PointerTo({CellCentre(0).x + 120, CellCentre(0).y}));
    ASSERT_TRUE(Until([&] { return IconRect().x == home.x + 120; }));
    Hold(std::chrono::milliseconds(400));
    EXPECT_FALSE(Lifted());
    m_sim.MouseUp();
    ASSERT_TRUE(Until([&] { return IconRect() == home; }));
    EXPECT_FALSE(Lifted());
    EXPECT_EQ(panel->Model().FindItem(1)->position, 0);
    EXPECT_EQ(panel->Model().CurrentPage(), 2);
}

// What the display shows of the window, read back through the window's own drawing context,
// at the places the panel geometry gives: background, grid cell, icon and page balls.
TEST_F(LiveCanvasTest, TheWindowShowsThePageAtItsGeometry) {
    Load({{}, {}, {ItemCfg(1, "app", 0, 0)}});
    panel->Refresh();
    panel->Update();
    Hold(std::chrono::milliseconds(50));
    const wxSize size = panel->GetClientSize();
    wxBitmap shot(size);
    {
        wxMemoryDC memory(shot);
        wxClientDC client(panel);
        memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
    }
    const wxImage img = shot.ConvertToImage();
    auto seen = [&](int x, int y) { return MakePixel(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)); };

    const ScreenProfile& prof = panel->Model().Look()->profile;
    const GridRecord& grid = prof.itemGrid;
    const ScreenRect cell0 = Common::GetCellRect(grid, 0);
    const ScreenRect icon{cell0.x + (cell0.width - 74) / 2, cell0.y + Common::ICON_TOP_MARGIN, 74, 74};
    const ScreenRect last = Common::GetCellRect(grid, grid.rows * grid.cols - 1);
    std::vector<ScreenPoint> places = {{icon.x, icon.y},
                                       {icon.x + 73, icon.y + 73},
                                       {1, prof.virtualSize.height / 2},
                                       {last.x + last.width / 2, last.y + last.height - 6}};
    for (int b = 0; b < Common::MAX_SCREEN_COUNT; ++b) {
        const ScreenPoint at = Common::GetPageBallPosition(prof, b, "G2");
        places.push_back({at.x + Common::IMG_BALL_ON.width / 2, at.y + Common::IMG_BALL_ON.height / 2});
    }
    for (const ScreenPoint& p : places) EXPECT_EQ(seen(p.x, p.y), panel->Shown().At(p.x, p.y)) << p.x << "," << p.y;
    EXPECT_EQ(seen(icon.x + 37, icon.y + 37), MakePixel(250, 0, 250));
    EXPECT_EQ(seen(1, prof.virtualSize.height / 2), MakePixel(Common::BACKGROUND_COLOR));
    EXPECT_NE(seen(places[4 + 2].x, places[4 + 2].y), seen(places[4].x, places[4].y));  // the mark on page 2
}

}  // namespace
}  // namespace glx::test
