// The image preview box and the report list on a real (virtual) display.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "Matrix_ui.h"
#include "PreviewPanel_ui.h"
#include "ScreenNames.h"

using namespace glx;
using namespace glx::designer;

namespace {

// Each test gets a fresh 400 by 400 frame; widgets created on it go away when it is destroyed in
// TearDown.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override { frame = new wxFrame(nullptr, wxID_ANY, "test", wxDefaultPosition, wxSize(400, 400)); }
    void TearDown() override { frame->Destroy(); }
    wxFrame* frame = nullptr;
};

PictureRef Picture(int w, int h, Pixel p) {
    return std::make_shared<RgbaPicture>(w, h, p, false);
}

}  // namespace

TEST_F(WidgetTest, PreviewShrinksLargePicturesAndPlacesSmallOnesByAlignment) {
    // The cases treat the box as 128 pixels square.
    const int box = Common::APP_ICON_PREVIEW_SIZE;
    auto* preview = new PreviewPanel(frame, wxDefaultPosition, wxSize(box, box));
    EXPECT_FALSE(preview->IsPreviewOn());
    // Before any picture is set the buffer shows the background colour.
    EXPECT_EQ(preview->Canvas().Buffer().At(5, 5), MakePixel(Common::BACKGROUND_COLOR));

    struct Case {
        int w, h, xa, ya;
        ScreenRect want;
    };
    // With alignment 0 a 64x32 picture is centred at (32, 48); -1 puts it at the top edge, 1 at
    // the far edge (128 - 64 = 64, 128 - 32 = 96); 2000x1 is centred unscaled at (128 - 2000) / 2
    // = -936 and (128 - 1) / 2 = 63.
    const std::vector<Case> cases{
        {256, 256, 0, 0, {0, 0, 128, 128}}, {64, 32, 0, 0, {32, 48, 64, 32}},     {64, 32, 0, -1, {32, 0, 64, 32}},
        {64, 32, 1, 1, {64, 96, 64, 32}},   {2000, 1, 0, 0, {-936, 63, 2000, 1}},  // cannot keep its proportions: shown
                                                                                   // unscaled, cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        preview->SetPreviewImage(Picture(c.w, c.h, MakePixel(200, 10, 10)), c.xa, c.ya);
        EXPECT_TRUE(preview->IsPreviewOn());
        EXPECT_EQ(preview->Canvas().GetLayerRect(LAYER_PREVIEW).first, c.want);
    }
    // The default alignment centres, as the pixels at (32, 48) and (31, 48) show.
    preview->SetPreviewImage(Picture(64, 32, MakePixel(200, 10, 10)));
    EXPECT_EQ(preview->Canvas().Buffer().At(32, 48), MakePixel(200, 10, 10));
    EXPECT_EQ(preview->Canvas().Buffer().At(31, 48), MakePixel(Common::BACKGROUND_COLOR));

    // A null picture turns the preview off and restores the background.
    preview->SetPreviewImage(nullptr);
    EXPECT_FALSE(preview->IsPreviewOn());
    EXPECT_EQ(preview->Canvas().Buffer().At(32, 48), MakePixel(Common::BACKGROUND_COLOR));
}

TEST_F(WidgetTest, ReportListNumbersRowsAndRenumbersAfterRemoval) {
    int selected = -2;
    auto* list =
        new Matrix(frame, wxDefaultPosition, wxSize(300, 200), 0, {{"Name", 100, "left"}, {"Address", 120, "center"}},
                   true, [&](int row) { selected = row; });
    // The two given columns plus a row-number column.
    EXPECT_EQ(list->GetColumnCount(), 3);
    EXPECT_EQ(list->GetFocusRowNo(), -1);
    for (int i = 0; i < 5; ++i) list->AppendRow({"n" + std::to_string(i), "a" + std::to_string(i)});
    // Column 0 holds row numbers from 1, so row 4 shows "5".
    EXPECT_EQ(list->GetItemText(4, 0), "5");
    // GetRow and GetCell index the data columns only; column 2 is past them.
    EXPECT_EQ(list->GetRow(1), (std::vector<std::string>{"n1", "a1"}));
    EXPECT_EQ(list->GetCell(2, 1), "a2");
    EXPECT_EQ(list->GetCell(2, 2), std::nullopt);
    EXPECT_EQ(list->GetRow(5), std::nullopt);

    list->RemoveRow(2);
    ASSERT_EQ(list->GetItemCount(), 4);
    // Numbers are rewritten after a removal: the former row 3, now at index 2, shows "3".
    EXPECT_EQ(list->GetItemText(2, 0), "3");
    EXPECT_EQ(list->GetItemText(3, 0), "4");
    EXPECT_EQ(list->GetCell(2, 0), "n3");
    // Removing a row past the end changes nothing.
    list->RemoveRow(7);
    EXPECT_EQ(list->GetItemCount(), 4);

    list->SetRow(9, {"x", "y"});
    // A shorter list replaces only the cells it gives.
    list->SetRow(0, {"first"});
    EXPECT_EQ(list->GetRow(0), (std::vector<std::string>{"first", "a0"}));

    // A synthetic selection event for row 1 both moves the focus and reaches the callback.
    wxListEvent ev(wxEVT_LIST_ITEM_SELECTED, list->GetId());
    ev.SetEventObject(list);
    ev.m_itemIndex = 1;
    list->GetEventHandler()->ProcessEvent(ev);
    EXPECT_EQ(list->GetFocusRowNo(), 1);
    EXPECT_EQ(selected, 1);

    list->Clear();
    EXPECT_EQ(list->GetItemCount(), 0);
}
