// The guider's data: which items a loaded configuration enables, and the three mode specs.
#include <gtest/gtest.h>

#include "MainGuiderSpec.h"

using namespace glx;
namespace G = glx::MainGuider;

// ---------------------------------------------------------------- guider data

TEST(MainGuider, EnabledItemsFollowTheLoadedConfiguration) {
    // valid lists the loaded configuration items fed to the predicate. expect holds only the items
    // a case checks, and other ids are left unchecked.
    struct Case {
        const char* name;
        std::string mode;
        std::string grid;
        std::set<std::string> valid;
        std::map<int, bool> expect;  // the items checked
    };
    // For example, in Light mode MeterPost Config and SMTP are loaded, yet upload and save stay
    // off, while a loaded Bulletin Config turns upload on. The 3*2 grid keeps wallpaper enabled
    // but not the classic layout.
    const Case cases[] = {
        {"nothing loaded",
         G::MODE_STANDARD,
         "4*3",
         {},
         {{G::MENU_ID_DOWNLOAD, true},
          {G::MENU_ID_INSTALL, true},
          {G::MENU_ID_UPLOAD, false},
          {G::MENU_ID_WALLPAPER, false},
          {G::MENU_ID_PRIORITY, false},
          {G::MENU_ID_MFP_SETTINGS, false}}},
        {"any config saves outside Light",
         G::MODE_STANDARD,
         "4*3",
         {"MeterPost Config"},
         {{G::MENU_ID_UPLOAD, true}, {G::MENU_ID_SAVE_LOCAL, true}, {G::MENU_ID_WALLPAPER, false}}},
        {"Light saves only what it edits",
         G::MODE_LIGHT,
         "4*3",
         {"MeterPost Config", "SMTP"},
         {{G::MENU_ID_UPLOAD, false}, {G::MENU_ID_SAVE_LOCAL, false}}},
        {"Light saves a bulletin", G::MODE_LIGHT, "4*3", {"Bulletin Config"}, {{G::MENU_ID_UPLOAD, true}}},
        {"layout enables customizing",
         G::MODE_ALL,
         "4*3",
         {"Wallpaper and Layout"},
         {{G::MENU_ID_WALLPAPER, true},
          {G::MENU_ID_CLASSIC_MODE, true},
          {G::MENU_ID_CUSTOM_APP, true},
          {G::MENU_ID_SHORTCUT, true},
          {G::MENU_ID_PROGRAM, true},
          {G::MENU_ID_PRIORITY, false}}},
        {"3*2 has no classic layout",
         G::MODE_ALL,
         "3*2",
         {"Wallpaper and Layout"},
         {{G::MENU_ID_WALLPAPER, true}, {G::MENU_ID_CLASSIC_MODE, false}}},
        {"priority alone",
         G::MODE_STANDARD,
         "4*3",
         {"Function Priority Config"},
         {{G::MENU_ID_PRIORITY, true}, {G::MENU_ID_WALLPAPER, false}}},
        {"e-mail settings enable MFP management",
         G::MODE_STANDARD,
         "4*3",
         {"Auto Email Notification"},
         {{G::MENU_ID_MFP_SETTINGS, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ComputeEnabled receives the mode, the grid string and a predicate that answers whether a
        // named configuration item is loaded.
        auto enabled =
            G::ComputeEnabled(c.mode, c.grid, [&](const std::string& item) { return c.valid.count(item) > 0; });
        for (auto [id, on] : c.expect) {
            // ASSERT rather than EXPECT, because at() on a missing id would throw.
            ASSERT_TRUE(enabled.count(id)) << id;
            EXPECT_EQ(enabled.at(id), on) << id;
        }
    }
    // Items outside a mode's spec are not there to enable.
    auto light = G::ComputeEnabled(G::MODE_LIGHT, "4*3", [](const std::string&) { return true; });
    EXPECT_FALSE(light.count(G::MENU_ID_MFP_SETTINGS));
    EXPECT_FALSE(light.count(G::MENU_ID_CLASSIC_MODE));
    EXPECT_FALSE(light.count(G::MENU_ID_INSTALL_FROM_PC));
}

TEST(MainGuider, ModeSpecsDifferInItemsHeightsAndEndSeparators) {
    // Each group of a spec is optional; Light has no MFP management group.
    auto ids = [](const G::ModeSpec& spec, int group) {
        std::vector<int> out;
        for (const auto& item : spec[group]->items) out.push_back(item.commandId);
        return out;
    };
    G::ModeSpec all = G::MakeModeSpec(G::MODE_ALL), standard = G::MakeModeSpec(G::MODE_STANDARD),
                light = G::MakeModeSpec(G::MODE_LIGHT);
    // The All and Standard lists differ only by 1016 in second place, and Light also drops 1015.
    EXPECT_EQ(ids(all, G::GROUP_CUSTOMIZE), (std::vector<int>{1007, 1016, 1008, 1015, 1009, 1010}));
    EXPECT_EQ(ids(standard, G::GROUP_CUSTOMIZE), (std::vector<int>{1007, 1008, 1015, 1009, 1010}));
    EXPECT_EQ(ids(light, G::GROUP_CUSTOMIZE), (std::vector<int>{1007, 1008, 1009, 1010}));
    EXPECT_EQ(ids(all, G::GROUP_APP_MANAGEMENT), (std::vector<int>{1011, 1012, 1014, 1013}));
    EXPECT_FALSE(light[G::GROUP_MFP_MANAGEMENT].has_value());
    EXPECT_EQ(standard[G::GROUP_CUSTOMIZE]->items[3].heightDelta,
              1);  // Add Shortcut
    EXPECT_EQ(all[G::GROUP_APP_MANAGEMENT]->items[0].heightDelta,
              0);  // Install / Update
    EXPECT_TRUE(standard[G::GROUP_MFP_MANAGEMENT]->endSeparator);
    EXPECT_TRUE(light[G::GROUP_CUSTOMIZE]->endSeparator && light[G::GROUP_APP_MANAGEMENT]->endSeparator);
    // No group in All mode has an end separator.
    for (const auto& g : all) EXPECT_FALSE(g->endSeparator);
}
