// The five guide panels of the main window: their size and stacking per mode, hover and click
// over whole item bands, and the enabling rules drawn on them.
#include <gtest/gtest.h>

#include "MainWindowFixture.h"
#include "ScreenNames.h"

namespace glx::test {
namespace {

namespace G = glx::MainGuider;

std::vector<int> Tops(winMain* main) {
    std::vector<int> tops;
    for (int g = 0; g < G::GROUP_COUNT; ++g) tops.push_back(main->GetGuiderPanel(g)->GetPosition().y);
    return tops;
}

TEST_F(MainWindowTest, GuidePanelsStackByTheirHeightsInEveryMode) {
    Make();
    Start();
    // Standard: header 27, items 30 (+ deltas), one-pixel separators; MFP has an end separator.
    EXPECT_EQ(Tops(main), (std::vector<int>{0, 88, 176, 359, 481}));
    EXPECT_EQ(main->GetGuiderPanel(G::GROUP_MFP_MANAGEMENT)->PanelHeight(), 59);
    for (int g = 0; g < G::GROUP_COUNT; ++g) EXPECT_EQ(main->GetGuiderPanel(g)->GetSize().x, G::GUIDER_WIDTH);

    Menu(MainMenuId::EXTEND_ALL);
    // All: Customize gains Apply Classic Layout; App Management gains Install from PC.
    EXPECT_EQ(Tops(main), (std::vector<int>{0, 88, 176, 388, 541}));
    EXPECT_EQ(main->GetGuiderPanel(G::GROUP_MFP_MANAGEMENT)->PanelHeight(), 58);
}

TEST_F(MainWindowTest, LightEditionHasNoDeviceManagementPanel) {
    Make("CU");
    Start();
    EXPECT_EQ(main->GetGuiderPanel(G::GROUP_MFP_MANAGEMENT)->PanelHeight(), 0);
    EXPECT_FALSE(main->GetGuiderPanel(G::GROUP_MFP_MANAGEMENT)->IsShown());
}

TEST_F(MainWindowTest, GuideItemsHoverAndClickOverTheirWholeBand) {
    Make("CE", false);
    Start();
    GuiderPanel* apps = main->GetGuiderPanel(G::GROUP_APP_MANAGEMENT);
    // Bands from the header bottom: Install [27, 58), Uninstall [58, 89), Settings [89, 120).
    EXPECT_EQ(apps->ItemAt(26), std::nullopt);
    EXPECT_EQ(apps->ItemAt(57), 0u);
    EXPECT_EQ(apps->ItemAt(88), 1u);
    EXPECT_EQ(apps->ItemAt(89), 2u);
    EXPECT_EQ(apps->ItemAt(120), std::nullopt);

    // Windows this program lacks keep their items disabled: no hover bar, no click.
    EXPECT_EQ(apps->IsItemEnabled(G::MENU_ID_INSTALL), false);
    apps->HoverAt(40);
    EXPECT_EQ(apps->Hovered(), std::nullopt);

    // A click on the header does nothing; "to PC" stays disabled until something is valid.
    GuiderPanel* save = main->GetGuiderPanel(G::GROUP_SAVE);
    const int toPc = *save->ItemMiddle(G::MENU_ID_SAVE_LOCAL);
    save->ClickAt(5);
    save->ClickAt(toPc);
    EXPECT_TRUE(dialogs.Requests().empty());
    driver.valid = {"Wallpaper and Layout"};
    driver.Send(EVT_CONFIG_DATA_READY);
    EXPECT_EQ(save->IsItemEnabled(G::MENU_ID_SAVE_LOCAL), true);
    EXPECT_EQ(save->IsItemEnabled(G::MENU_ID_UPLOAD), false);  // no upload window yet

    save->HoverAt(toPc);
    ASSERT_EQ(save->Hovered(), 1u);
    // One pixel per separator above the item.
    auto [bar, err] = save->Canvas().GetLayerRect("guider_hover");
    EXPECT_EQ(bar.y, 27 + 30 + 1);
    EXPECT_EQ(save->Canvas().FindLayer("guider_hover")->visible.height, 30);
    save->Leave();
    EXPECT_EQ(save->Hovered(), std::nullopt);

    driver.saveLocalResult = WordRef("save_fail");
    save->ClickAt(toPc);
    ASSERT_EQ(dialogs.Requests().size(), 1u);  // the save ran and its error was shown
}

TEST_F(MainWindowTest, DisabledGuideItemsAreFaded) {
    Make();
    Start();
    GuiderPanel* save = main->GetGuiderPanel(G::GROUP_SAVE);
    const designer::CanvasLayer* icon = save->Canvas().FindLayer("guider_icon_1");
    ASSERT_NE(icon, nullptr);
    bool faded = false, clear = false;
    for (designer::Pixel p : icon->bitmap->Pixels()) {
        faded = faded || designer::PixelA(p) == 102;
        clear = clear || designer::PixelA(p) == 255;
    }
    EXPECT_TRUE(faded);
    EXPECT_FALSE(clear);
}

}  // namespace
}  // namespace glx::test
