// The frame manager: which mouse positions start a resize or a move, how the rectangle
// follows the mouse within its limits, and the six APIs under their chip-list names.
#include <gtest/gtest.h>

#include "FrameManager_ui.h"

using namespace glx;

namespace {

wxMouseEvent At(int x, int y, bool leftDown = false, bool shift = false) {
    wxMouseEvent ev(wxEVT_MOTION);
    ev.m_x = x;
    ev.m_y = y;
    ev.m_leftDown = leftDown;
    ev.SetShiftDown(shift);
    return ev;
}

// A 100 x 80 frame at (50, 40) inside a 400 x 300 area, at least 30 x 20.
class FrameManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(fm.Init(wxRect(50, 40, 100, 80), wxSize(400, 300), wxSize(30, 20))); }
    // Press at (x, y), drag to (tx, ty), release; the rectangle afterwards.
    wxRect Drag(int x, int y, int tx, int ty, int topOffset = 0) {
        fm.Changing(At(x, y));
        fm.ChangeBegin(At(x, y));
        fm.Changing(At(tx, ty, true), std::nullopt, std::nullopt, topOffset);
        fm.ChangeEnd(At(tx, ty));
        return fm.GetFrameRect();
    }
    FrameManager fm{"chip_frame_manager"};
};

}  // namespace

TEST_F(FrameManagerTest, EdgesWithinTheResizeDistanceResizeAndTheInsideMoves) {
    struct Case {
        int x, y;
        bool hit, resizable;
        wxStockCursor cursor;
    };
    const Case cases[] = {
        {46, 60, true, true, wxCURSOR_SIZEWE},     // 4 px left of the left edge
        {45, 60, false, false, wxCURSOR_NONE},     // 5 px: neither edge nor inside
        {149, 60, true, true, wxCURSOR_SIZEWE},    // right edge
        {100, 40, true, true, wxCURSOR_SIZENS},    // top edge
        {50, 40, true, true, wxCURSOR_SIZENWSE},   // top-left corner
        {149, 40, true, true, wxCURSOR_SIZENESW},  // top-right corner
        {50, 119, true, true, wxCURSOR_SIZENESW},  // bottom-left corner
        {100, 80, true, false, wxCURSOR_SIZING},   // inside: move
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        auto r = fm.Changing(At(c.x, c.y));
        ASSERT_EQ(r.has_value(), c.hit);
        if (!c.hit) continue;
        EXPECT_FALSE(r->changing);
        EXPECT_EQ(r->resizable, c.resizable);
        EXPECT_EQ(r->movable, !c.resizable);
        EXPECT_EQ(r->cursor, c.cursor);
    }
    // Pressing the left button while idle gives nothing, and then nothing can begin.
    EXPECT_FALSE(fm.Changing(At(100, 80, true)));
    EXPECT_FALSE(fm.ChangeBegin(At(100, 80)));
    EXPECT_FALSE(fm.IsChanging());
}

TEST_F(FrameManagerTest, ResizeAndMoveStayWithinTheirLimits) {
    // Left edge pulled 10 px out, then pushed in so far the frame would be narrower than 30.
    EXPECT_EQ(Drag(50, 60, 40, 60), wxRect(40, 40, 110, 80));
    EXPECT_EQ(Drag(40, 60, 130, 60), wxRect(40, 40, 110, 80));
    // Right edge dragged beyond the area stops at its last column.
    EXPECT_EQ(Drag(149, 60, 500, 60), wxRect(40, 40, 360, 80));
    // Top edge cannot go above the top offset.
    EXPECT_EQ(Drag(100, 40, 100, 0, 25), wxRect(40, 25, 360, 95));
    // A move that would leave the area is refused whole; one inside it is taken.
    EXPECT_EQ(Drag(100, 60, 100 - 50, 60), wxRect(40, 25, 360, 95));
    EXPECT_EQ(Drag(100, 60, 90, 70), wxRect(30, 35, 360, 95));
    EXPECT_FALSE(fm.IsChanging());
}

TEST_F(FrameManagerTest, AssistKeyAndInvalidInitLeaveTheStateAlone) {
    EXPECT_EQ(fm.Init(wxRect(0, 0, 10, 10), wxSize(10, 10), wxSize(1, 1), 0, 'A'),
              std::optional<std::string>("Invalid assist key. Only control or shift OK."));
    EXPECT_EQ(fm.Init(wxRect(0, 0, 10, 10), wxSize(10, 10), wxSize(1, 1), -3),
              std::optional<std::string>("Invalid resize distance: -3."));
    EXPECT_EQ(fm.GetFrameRect(), wxRect(50, 40, 100, 80));

    ASSERT_FALSE(fm.Init(wxRect(50, 40, 100, 80), wxSize(400, 300), wxSize(30, 20), 0, WXK_SHIFT));
    EXPECT_FALSE(fm.Changing(At(100, 80)));
    EXPECT_TRUE(fm.Changing(At(100, 80, false, true)));

    fm.NotifyChanged(std::nullopt);
    EXPECT_EQ(fm.GetFrameRect(), wxRect(0, 0, 400, 300));
}

TEST(FrameManagerChip, ProvidesItsSixOperationsUnderTheGivenNames) {
    FrameManager fm("chip_frame_manager", FrameManagerApiNames{.init = "api_frame_init_test"});
    Board board;
    ASSERT_FALSE(board.PlugInChip(&fm));
    ASSERT_FALSE(board.Start());
    auto init = board.GetApi(FrameInitApi("api_frame_init_test"));
    ASSERT_TRUE(init);
    EXPECT_FALSE(init(wxRect(0, 0, 20, 20), wxSize(100, 100), wxSize(5, 5), 0, 0));
    auto changing = board.GetApi(API_FRAME_CHANGING);
    ASSERT_TRUE(changing);
    EXPECT_TRUE(changing(At(0, 0), 10, 10, 0));  // x and y given: the event position is not used
    EXPECT_TRUE(board.GetApi(API_FRAME_CHANGE_BEGIN));
    EXPECT_TRUE(board.GetApi(API_FRAME_CHANGE_END));
    EXPECT_TRUE(board.GetApi(API_FRAME_NOTIFY_CHANGED));
    ASSERT_TRUE(board.GetApi(API_FRAME_IS_CHANGING));
    EXPECT_FALSE(board.GetApi(API_FRAME_IS_CHANGING)());
}
