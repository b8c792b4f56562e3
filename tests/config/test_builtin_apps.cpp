/*
 * Checks the built-in app table and the program-list code built on it. The table tests pin its row
 * count, its legacy columns, the intents made from the format strings, the component map and the
 * classic and card lists. The program-list tests follow the data path: BuildIconMaps collects
 * icons from layout rows and the app list, and FindAppIcon resolves one app's icon from those maps
 * and the table. Build merges a priority document with widget apps into items, and
 * CompleteLayoutRows fills widget titles and missing icons in layout rows. Small helpers build the
 * intents, rows and documents that these calls take.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "BuiltinApps.h"
#include "DealerAppDocs.h"
#include "StrFormat.h"
#include "WorkAreaNames.h"

using namespace glx;
using nlohmann::json;

namespace {

// Owned copy of a view, so gtest messages and json comparisons work on text.
std::string S(std::string_view v) {
    return std::string(v);
}

// A missing intent records a non-fatal failure and returns a static empty row, so the test keeps
// running without dereferencing null.
const BuiltinApp& Row(std::string_view intent) {
    const BuiltinApp* row = Common::FindBuiltinApp(intent);
    EXPECT_NE(row, nullptr) << intent;
    static const BuiltinApp none{};
    return row ? *row : none;
}

// A row with only an intent and an English name, which is enough for BuildComponentTable to key it
// by component.
BuiltinApp Named(std::string_view intent, std::string_view name) {
    BuiltinApp row;
    row.intent = intent;
    row.engName = name;
    return row;
}

// Priority document in the shape Build reads: a null priority-func-id and a func array of {id,
// name} objects kept in the given order.
json PriorityOf(const std::vector<std::pair<std::string, std::string>>& funcs) {
    json list = json::array();
    for (const auto& [name, id] : funcs) list.push_back({{"id", id}, {"name", name}});
    return {{"priority-func-id", nullptr}, {"func-priority", {{"func", list}}}};
}

// A layout row of item type 0 (an app).
json AppRow(int id, const std::string& title, const std::string& intent, const json& icon) {
    return {{"_id", id}, {"itemType", 0}, {"title", title}, {"intent", intent}, {"icon", icon}};
}

// An app intent that no table row has, used as a third-party app.
const std::string kOtherApp = "#Intent;action=android.intent.action.MAIN;component=com.example.notes/.Main;end";
// Home launcher intent; Build leaves it out of the program list, as the expected names below show.
const std::string kLauncher =
    "#Intent;action=android.intent.action.MAIN;category=android.intent.category.HOME;component=com.android.launcher/"
    ".Launcher;end";

}  // namespace

// ---- The table ---------------------------------------------------------------------------------

TEST(BuiltinAppTable, RowsFollowTheGroupsAndColumns) {
    const auto& table = Common::BUILT_IN_APP_TABLE;
    // Equal counts of rows and distinct intents mean that no intent appears twice.
    ASSERT_EQ(table.size(), 29u);
    std::set<std::string_view> intents;
    for (const BuiltinApp& row : table) intents.insert(row.intent);
    EXPECT_EQ(intents.size(), 29u);

    for (const BuiltinApp& row : table) {
        SCOPED_TRACE(S(row.engName));
        // Legacy rows use item type 1 and are the only rows carrying an icon package and resource.
        EXPECT_EQ(row.itemType, row.isLegacy ? 1 : 0);
        EXPECT_EQ(row.iconPkg.has_value(), row.isLegacy);
        EXPECT_EQ(row.iconRes.has_value(), row.isLegacy);
        if (row.isLegacy) {
            EXPECT_EQ(*row.iconPkg, Common::LEGACY_ICON_PKG);
            // rfind at position 0 returning 0 means iconRes starts with the resource format filled
            // with an empty string.
            EXPECT_EQ(row.iconRes->rfind(Format(Common::LEGACY_ICON_RES_FMT, ""), 0), 0u);
            EXPECT_NE(row.intent.find(Common::LEGACY_APP_PART_COMPONENT), std::string_view::npos);
        }
        EXPECT_EQ(row.iconType.has_value(), row.hasIcon);
        EXPECT_FALSE(row.iconImage.empty());
        EXPECT_EQ(row.iconImage.substr(row.iconImage.size() - 4), ".png");
    }

    // Must-have rows, and the rows that leave for_card out.
    std::vector<std::string> must;
    for (const BuiltinApp* row : Common::MustHaveApps()) must.push_back(S(row->engName));
    EXPECT_EQ(must, (std::vector<std::string>{"User Tools", "Address Book Management", "Screen Features"}));
    // These rows leave forCard unset, while the two SDK rows set it to false; both kinds stay off
    // the card list.
    for (std::string_view intent : {Common::USER_TOOLS_INTENT, Common::ADDRESS_MANAGE_INTENT,
                                    Common::SCREEN_FEATURES_INTENT, Common::ADDRESS_INTENT_G25})
        EXPECT_FALSE(Row(intent).forCard.has_value()) << intent;
    for (std::string_view intent : {Common::LEGACY_SDK_APP1_INTENT, Common::LEGACY_SDK_APP2_INTENT})
        EXPECT_EQ(Row(intent).forCard, std::optional<bool>(false));
    EXPECT_FALSE(Row(Common::WEB_BROWSER_APP_INTENT).hasIcon);
    EXPECT_FALSE(Row(Common::SCREEN_FEATURES_INTENT).hasIcon);

    // Two different copy intents share one icon-store name.
    EXPECT_EQ(Row(Common::QUICK_COPY_INTENT).IconStoreName(), "Quick_Copy.png");
    EXPECT_EQ(Row(Common::QUICK_COPY_INTENT_2).IconStoreName(), "Quick_Copy.png");
}

TEST(BuiltinAppTable, LegacyIntentsAreMadeFromTheFormats) {
    struct Legacy {
        std::string_view g2;
        std::string_view g25;
        int code;
    };
    for (const Legacy& l : {Legacy{Common::COPIER_CLASSIC_INTENT, Common::COPIER_CLASSIC_INTENT_G25, 1},
                            Legacy{Common::DOCUMENT_SERVER_INTENT, Common::DOCUMENT_SERVER_INTENT_G25, 2},
                            Legacy{Common::PRINTER_CLASSIC_INTENT, Common::PRINTER_CLASSIC_INTENT_G25, 3},
                            Legacy{Common::FAX_CLASSIC_INTENT, Common::FAX_CLASSIC_INTENT_G25, 4},
                            Legacy{Common::SCANNER_CLASSIC_INTENT, Common::SCANNER_CLASSIC_INTENT_G25, 5}}) {
        // Example: printer code 3 gives prefix "3" and the G2 intent Format(INTENT_FMT, "3", 2, 3,
        // 0); the G25 format takes the same values in another order.
        const std::string prefix = std::to_string(l.code);
        EXPECT_EQ(S(l.g2), Format(Common::INTENT_FMT, prefix, 2, l.code, 0));
        EXPECT_EQ(S(l.g25), Format(Common::INTENT_FMT_G25, prefix, l.code, 0, 2));
        EXPECT_TRUE(Row(l.g2).isLegacy);
        EXPECT_EQ(Row(l.g2).engName, Row(l.g25).engName);
    }
    // The remaining legacy intents come from the same format with their own numbers.
    EXPECT_EQ(S(Common::ADDRESS_MANAGE_INTENT), Format(Common::INTENT_FMT, "27", 7, 27, 0));
    EXPECT_EQ(S(Common::LEGACY_BROWSER_INTENT), Format(Common::INTENT_FMT, "6", 3, 6, 0));
    EXPECT_EQ(S(Common::LEGACY_SDK_APP1_INTENT), Format(Common::INTENT_FMT, "20", 5, 20, 1));
    EXPECT_EQ(S(Common::LEGACY_SDK_APP2_INTENT), Format(Common::INTENT_FMT, "21", 5, 21, 2));
}

TEST(BuiltinAppTable, ComponentTable) {
    const auto& light = Common::BUILT_IN_APP_TABLE_LIGHT();
    // Each entry points into BUILT_IN_APP_TABLE itself, and there are as many entries as rows, so
    // no two rows share a component.
    EXPECT_EQ(light.size(), 29u);  // legacy apps differ in their extras, so every row has its own
    for (const BuiltinApp& row : Common::BUILT_IN_APP_TABLE)
        EXPECT_EQ(light.at(Common::ExtractIntentComponent(row.intent)), &row);

    // A later row with the same component replaces an earlier one.
    const std::string first = std::string("A") + S(Common::QUICK_FAX_INTENT);
    const std::array<BuiltinApp, 3> rows{
        Named(Common::QUICK_FAX_INTENT, "Fax One"),
        Named(Common::QUICK_COPY_INTENT, "Copy"),
        Named(first, "Fax Two"),
    };
    const auto table = Common::BuildComponentTable(rows.data(), rows.size());
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at(Common::ExtractIntentComponent(Common::QUICK_FAX_INTENT))->engName, "Fax Two");
}

TEST(BuiltinAppTable, ClassicAndTemplateLists) {
    EXPECT_EQ(Common::CLASSIC_TEMPLATE_PROGRAM_LIST.size(), 18u);
    // Every classic intent is a legacy row placed on page 3.
    for (std::string_view intent : Common::CLASSIC_INTENT_LIST) {
        EXPECT_TRUE(Row(intent).isLegacy);
        ASSERT_NE(Common::FindClassicAttr(intent), nullptr);
        EXPECT_EQ(Common::FindClassicAttr(intent)->page, 3);
    }
    // Rows that cannot be edited sit on page 4, carry their own icon image and also have a table
    // row.
    for (const auto* list : {&Common::CLASSIC_NOT_EDIT_APP_LIST, &Common::CLASSIC_NOT_EDIT_APP_G25_LIST})
        for (std::string_view intent : *list) {
            const ClassicAttr* a = Common::FindClassicAttr(intent);
            ASSERT_NE(a, nullptr) << intent;
            EXPECT_EQ(a->page, 4);
            EXPECT_TRUE(a->iconImage.has_value());
            EXPECT_NE(Common::FindBuiltinApp(intent), nullptr);
        }
    for (std::string_view w : Common::CLASSIC_WIDGET_LIST) {
        ASSERT_NE(Common::FindClassicAttr(w), nullptr) << w;
        EXPECT_GE(Common::FindClassicAttr(w)->cell, 8);
    }
    EXPECT_EQ(Common::FindClassicAttr(Common::SYSTEM_MESSAGE_INTENT)->spanCols, 2);
    EXPECT_EQ(Common::FindClassicAttr(kOtherApp), nullptr);
    // IntentList converts the remove list for IsTargetIntentInList; the G25 fax intent is in it,
    // the G2 document server intent is not.
    const auto remove = Common::IntentList(Common::CLASSIC_REMOVE_APP_LIST);
    EXPECT_FALSE(Common::IsTargetIntentInList(Common::DOCUMENT_SERVER_INTENT, remove));
    EXPECT_TRUE(Common::IsTargetIntentInList(Common::FAX_CLASSIC_INTENT_G25, remove));

    // The G2 user tools are a different app from the table's user tools.
    EXPECT_EQ(Common::ExtractIntentComponent(Common::USERTOOLS_G2_INTENT),
              "component=jp.co.velmo.hubix.settingsroot/.activity.MainActivity");
    EXPECT_EQ(Common::FindBuiltinApp(Common::USERTOOLS_G2_INTENT), nullptr);
    EXPECT_FALSE(Common::IsTargetIntent(Common::USERTOOLS_G2_INTENT, Common::USER_TOOLS_INTENT));
}

TEST(BuiltinAppTable, LargeAppsAreWidgetProviders) {
    // Three distinct providers. They use the widget-provider form rather than "#Intent", each
    // resolves to a known widget name, and none has classic attributes.
    std::set<std::string_view> providers(Common::LARGE_APP_INTENT_LIST.begin(), Common::LARGE_APP_INTENT_LIST.end());
    EXPECT_EQ(providers.size(), 3u);
    for (std::string_view p : Common::LARGE_APP_INTENT_LIST) {
        EXPECT_EQ(p.find("#Intent"), std::string_view::npos);
        EXPECT_NE(ProgramList::WidgetNameFromProvider(S(p)), Common::UNKNOWN_WIDGET_NAME) << p;
        EXPECT_EQ(Common::FindClassicAttr(p), nullptr);
    }
    EXPECT_EQ(Common::LARGE_APP_HEIGHT_SPAN, 2);
    EXPECT_EQ(Common::LARGE_APP_WIDTH_SPAN, 1);
}

TEST(BuiltinAppTable, CardPriorityListOffersTheCardRows) {
    // Build reads this document the same way as the device's own priority data.
    const json doc = ProgramList::MakeCardPriorityDocument();
    EXPECT_TRUE(doc["priority-func-id"].is_null());
    EXPECT_FALSE(PriorityDoc::CheckShape(doc));
    std::vector<std::string> ids;
    for (const json& f : doc["func-priority"]["func"]) {
        ids.push_back(f["id"]);
        EXPECT_EQ(f["name"], S(Row(f["id"].get<std::string>()).engName));
    }
    std::vector<std::string> expected;
    for (const BuiltinApp& row : Common::BUILT_IN_APP_TABLE)
        if (row.forCard == true) expected.push_back(S(row.intent));
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(ids.size(), 23u);
    for (std::string_view left :
         {Common::USER_TOOLS_INTENT, Common::ADDRESS_MANAGE_INTENT, Common::SCREEN_FEATURES_INTENT,
          Common::LEGACY_SDK_APP1_INTENT, Common::LEGACY_SDK_APP2_INTENT})
        EXPECT_EQ(std::find(ids.begin(), ids.end(), S(left)), ids.end()) << left;
}

// ---- Icon maps and the program list -----------------------------------------------------------

TEST(ProgramList, IconMapsSkipCustomAppsWidgetsAndRowsWithoutIcon) {
    // A classic copier shortcut with icon type 1 is recognised as a custom app by IsCustomApp and
    // gives no icon-map entry.
    const BuiltinApp& copier = Row(Common::COPIER_CLASSIC_INTENT);
    json custom = {{"_id", 3},
                   {"itemType", 1},
                   {"title", "My Copier"},
                   {"intent", S(copier.intent)},
                   {"icon", "3.png"},
                   {"iconType", 1},
                   {"iconPackage", S(*copier.iconPkg)},
                   {"iconResource", S(*copier.iconRes)}};
    ASSERT_TRUE(Common::IsCustomApp(custom, Common::ClassicAppIcons()));
    // The same shortcut with icon type 0 is the device's own, so its icon 4.png is recorded.
    json shortcut = custom;  // the device's own classic shortcut: icon type 0
    shortcut["_id"] = 4;
    shortcut["icon"] = "4.png";
    shortcut["iconType"] = 0;
    // Of these rows, the custom app, the Notes row with an empty icon, the widget row and the
    // folder add nothing, so layoutIcon ends with just the copier and quick-copy components.
    const json rows = json::array({
        custom,
        shortcut,
        AppRow(5, "Notes", kOtherApp, ""),
        {{"_id", 6}, {"itemType", 4}, {"title", S(Common::TONER_STATE_INTENT)}, {"intent", ""}, {"icon", "6.png"}},
        {{"_id", 7}, {"itemType", 2}, {"title", "Folder"}, {"icon", "folder.png"}},
        AppRow(8, "Copy", S(Common::QUICK_COPY_INTENT), "8.png"),
    });
    // From the app list, the widget and the empty-icon entry are skipped; only Notes reaches
    // appListIcon.
    const json apps = json::array({
        {{"isWidget", true}, {"name", "Toner Widget"}, {"WIDGET_PROVIDER", S(Common::TONER_STATE_INTENT)}},
        {{"isWidget", false}, {"name", "Notes"}, {"intent", kOtherApp}, {"icon", "__app_1.png"}},
        {{"isWidget", false}, {"name", "Empty"}, {"intent", S(Common::QUICK_FAX_INTENT)}, {"icon", ""}},
    });
    const IconMaps maps = ProgramList::BuildIconMaps(rows, apps);
    const std::string copierC = Common::ExtractIntentComponent(copier.intent);
    EXPECT_EQ(maps.layoutIcon.at(copierC), "4.png");
    EXPECT_EQ(maps.layoutIconType.at(copierC), 0);
    EXPECT_EQ(maps.layoutIcon.size(), 2u);
    EXPECT_EQ(maps.layoutIcon.at(Common::ExtractIntentComponent(Common::QUICK_COPY_INTENT)), "8.png");
    // Quick copy is not a legacy row, so it has no icon package entry.
    EXPECT_FALSE(maps.layoutIconPackage.count(Common::ExtractIntentComponent(Common::QUICK_COPY_INTENT)));
    EXPECT_EQ(maps.appListIcon,
              (std::map<std::string, std::string>{{Common::ExtractIntentComponent(kOtherApp), "__app_1.png"}}));
    // A null app list leaves appListIcon empty, while the layout maps are still built.
    EXPECT_TRUE(ProgramList::BuildIconMaps(rows, nullptr).appListIcon.empty());
}

TEST(ProgramList, IconResolutionOrder) {
    IconMaps maps;
    const std::string copy = Common::ExtractIntentComponent(Common::QUICK_COPY_INTENT);
    const std::string fax = Common::ExtractIntentComponent(Common::FAX_CLASSIC_INTENT);
    const std::string other = Common::ExtractIntentComponent(kOtherApp);
    maps.appListIcon[copy] = "__app_2.png";
    maps.appListIcon[other] = "__app_1.png";
    maps.layoutIcon[other] = "12.png";
    maps.layoutIconResource[fax] = "dealer:drawable/own";

    // The layout icon wins over the app-list icon; the intent has no table row, so there is no
    // builtin and no icon type.
    IconChoice c = ProgramList::FindAppIcon(maps, "Notes", kOtherApp);
    EXPECT_EQ(c.icon, "12.png");  // layout before app list
    EXPECT_EQ(c.builtin, nullptr);
    EXPECT_FALSE(c.iconType);

    // Only the first copy intent's component is in the app list, so this intent falls back to its
    // table row: the icon-store name, the row as builtin, icon type 0 and no package or resource.
    c = ProgramList::FindAppIcon(maps, "Copy", S(Common::QUICK_COPY_INTENT_2));
    EXPECT_EQ(c.icon, "Quick_Copy.png");  // the other intent is not in the app list
    EXPECT_EQ(c.builtin, &Row(Common::QUICK_COPY_INTENT_2));
    EXPECT_EQ(c.iconType, std::optional<int>(0));
    EXPECT_FALSE(c.iconPackage);
    EXPECT_FALSE(c.iconResource);

    // The app-list icon replaces the table picture, so builtin stays null, but the icon type is
    // still taken from the row.
    c = ProgramList::FindAppIcon(maps, "Copy", S(Common::QUICK_COPY_INTENT));
    EXPECT_EQ(c.icon, "__app_2.png");
    EXPECT_EQ(c.builtin, nullptr);
    EXPECT_EQ(c.iconType, std::optional<int>(0));  // still from the table

    // The picture and package come from the table row; layoutIconResource supplies the resource
    // instead of the row's.
    c = ProgramList::FindAppIcon(maps, "Fax (Classic)", S(Common::FAX_CLASSIC_INTENT));
    EXPECT_EQ(c.icon, "Fax_(Classic).png");
    EXPECT_EQ(c.iconPackage, S(*Row(Common::FAX_CLASSIC_INTENT).iconPkg));
    EXPECT_EQ(c.iconResource, std::optional<std::string>("dealer:drawable/own"));

    // The web browser row has hasIcon false, so no icon type is given.
    c = ProgramList::FindAppIcon(maps, "Web", S(Common::WEB_BROWSER_APP_INTENT));
    EXPECT_EQ(c.icon, "Web_Browser.png");
    EXPECT_FALSE(c.iconType);

    // With no match anywhere, the choice falls back to the unknown icon, with every optional field
    // empty and no builtin.
    c = ProgramList::FindAppIcon(IconMaps{}, "Mystery", "#Intent;component=com.example.mystery/.M;end");
    EXPECT_EQ(c.icon, Common::UNKNOWN_ICON_NAME);
    EXPECT_FALSE(c.iconType);
    EXPECT_FALSE(c.iconPackage);
    EXPECT_FALSE(c.iconResource);
    EXPECT_EQ(c.builtin, nullptr);
}

TEST(ProgramList, BuiltFromPriorityThenWidgets) {
    IconMaps maps;
    maps.layoutIcon[Common::ExtractIntentComponent(kOtherApp)] = "12.png";
    maps.layoutIconType[Common::ExtractIntentComponent(kOtherApp)] = 1;
    // Named "Home", but its component differs from the launcher's, so it stays in the list.
    const std::string homeElsewhere = "#Intent;component=jp.co.velmo.home/.HomeActivity;end";
    const json priority = PriorityOf({{"Quick Copy", S(Common::QUICK_COPY_INTENT)},
                                      {"home", kLauncher},
                                      {"Notes", kOtherApp},
                                      {"Home", homeElsewhere},
                                      {"Also Copy", S(Common::QUICK_COPY_INTENT_2)},
                                      {"Fax (Classic)", S(Common::FAX_CLASSIC_INTENT_G25)}});
    // A func without an id and an unknown top-level key are ignored without an error.
    json withBad = priority;
    withBad["func-priority"]["func"].push_back({{"name", "no id"}});
    withBad["future"] = true;
    // Widget names are trimmed and lose the word "Widget": " Toner Widget " becomes "Toner" and
    // "Copy Widget" becomes "Copy".
    const json apps = json::array({
        {{"isWidget", true},
         {"name", " Toner Widget "},
         {"WIDGET_PROVIDER", S(Common::TONER_STATE_INTENT)},
         {"width", 2},
         {"height", 1}},
        {{"isWidget", false}, {"name", "Notes"}, {"intent", kOtherApp}, {"icon", "__app_1.png"}},
        {{"isWidget", true},
         {"name", "Copy Widget"},
         {"WIDGET_PROVIDER", S(Common::LARGE_APP_INTENT_LIST[0])},
         {"width", 1},
         {"height", 2}},
    });

    const ProgramListResult r = ProgramList::Build(withBad, apps, maps);
    ASSERT_FALSE(r.error);
    std::vector<std::string> names;
    for (const ProgramItem& item : r.items) names.push_back(item.name);
    // Priority entries come first in their order, minus the launcher; widgets follow in app-list
    // order. The Notes app from the app list is not added a second time.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Quick Copy", "Notes", "Home", "Also Copy", "Fax (Classic)", "Toner", "Copy"}));

    EXPECT_EQ(r.items[0].icon, std::optional<std::string>("Quick_Copy.png"));
    EXPECT_EQ(r.items[1].icon, std::optional<std::string>("12.png"));
    EXPECT_EQ(r.items[1].iconType, std::optional<int>(1));
    EXPECT_EQ(r.items[2].icon, std::optional<std::string>(Common::UNKNOWN_ICON_NAME));
    // The G25 classic fax row is legacy, so its item carries the legacy icon package.
    EXPECT_EQ(r.items[4].iconPackage, std::optional<std::string>(Common::LEGACY_ICON_PKG));
    // A widget item has a null icon and takes its width and height from the app list.
    EXPECT_EQ(r.items[5].ToJson(), json({{"type", "widget"},
                                         {"icon", nullptr},
                                         {"name", "Toner"},
                                         {"intent", S(Common::TONER_STATE_INTENT)},
                                         {"width", 2},
                                         {"height", 1}}));
    EXPECT_EQ(r.items[2].ToJson(), json({{"type", "app"},
                                         {"name", "Home"},
                                         {"intent", homeElsewhere},
                                         {"icon", "unknown.png"},
                                         {"iconType", nullptr},
                                         {"iconPackage", nullptr},
                                         {"iconResource", nullptr}}));
    EXPECT_EQ(r.widgets.size(), 2u);
    EXPECT_EQ(r.widgets.at(S(Common::LARGE_APP_INTENT_LIST[0])).height, 2);
    // Both copy intents share one stored picture.
    EXPECT_EQ(r.builtinIcons, (std::vector<BuiltinIconUse>{{"Quick_Copy.png", "icon_quick_copy.png"},
                                                           {"Fax_(Classic).png", "icon_fax_classic.png"}}));
    EXPECT_EQ(r.ToJson().size(), 7u);

    // Without an app list there are no widgets, and the five priority items remain once the
    // launcher is dropped.
    const ProgramListResult noApps = ProgramList::Build(priority, nullptr, maps);
    EXPECT_EQ(noApps.items.size(), 5u);
    EXPECT_TRUE(noApps.widgets.empty());

    const ProgramListResult none = ProgramList::Build(nullptr, apps, maps);
    EXPECT_EQ(none.error, std::optional<std::string>("No priority data found to construct program list."));
    EXPECT_TRUE(none.items.empty());
    // A func-priority that is an array instead of an object is also reported as an error.
    EXPECT_TRUE(ProgramList::Build({{"func-priority", json::array()}}, apps, maps).error);
}

TEST(ProgramList, CompletingLayoutRows) {
    WidgetMap widgets;
    ProgramItem w;
    w.type = "widget";
    w.name = "Fax Receive";
    w.intent = S(Common::FAX_RECEIVE_INTENT);
    widgets[w.intent] = w;

    // Widget rows (item type 4) keep their provider in the title. A provider found in the widget
    // map takes that item's name and intent, one not found takes its name from the provider with a
    // null icon, and an unknown provider gets UNKNOWN_WIDGET_NAME. App rows with an empty or null
    // icon get the table picture; rows with an icon, without an intent or of other types stay as
    // they were.
    json rows = json::array({
        {{"_id", 1}, {"itemType", 4}, {"title", S(Common::FAX_RECEIVE_INTENT)}, {"intent", ""}, {"icon", nullptr}},
        {{"_id", 2}, {"itemType", 4}, {"title", S(Common::TONER_STATE_INTENT)}, {"intent", ""}, {"icon", "x"}},
        {{"_id", 3}, {"itemType", 4}, {"title", "com.example.clock,com.example.clock.Clock"}, {"intent", ""}},
        {{"_id", 4}, {"itemType", 4}, {"intent", ""}},
        AppRow(5, "Copy", S(Common::QUICK_COPY_INTENT), ""),
        AppRow(6, "Notes", kOtherApp, "6.png"),
        {{"_id", 7}, {"itemType", 1}, {"title", "Broken"}, {"icon", nullptr}},
        {{"_id", 8}, {"itemType", 2}, {"title", "Folder"}, {"icon", "folder.png"}},
        AppRow(9, "Old Copy", S(Common::QUICK_COPY_INTENT_2), nullptr),
    });
    const json untouched3 = rows[3];
    const json untouched5 = rows[5];
    const json untouched6 = rows[6];
    const json untouched7 = rows[7];

    // The icon maps are empty, so any filled icon comes from the table.
    const auto uses = ProgramList::CompleteLayoutRows(rows, IconMaps{}, widgets);
    EXPECT_EQ(rows[0]["title"], "Fax Receive");
    EXPECT_EQ(rows[0]["intent"], S(Common::FAX_RECEIVE_INTENT));
    EXPECT_EQ(rows[1]["title"], "tonerstate");
    EXPECT_TRUE(rows[1]["icon"].is_null());
    EXPECT_EQ(rows[2]["title"], Common::UNKNOWN_WIDGET_NAME);
    EXPECT_EQ(rows[3], untouched3);
    EXPECT_EQ(rows[4]["icon"], "Quick_Copy.png");
    EXPECT_EQ(rows[5], untouched5);
    EXPECT_EQ(rows[6], untouched6);
    EXPECT_EQ(rows[7], untouched7);
    EXPECT_EQ(rows[8]["icon"], "Quick_Copy.png");
    // Two rows took the copy picture, but it is reported once.
    EXPECT_EQ(uses, (std::vector<BuiltinIconUse>{{"Quick_Copy.png", "icon_quick_copy.png"}}));
}

TEST(ProgramList, WidgetNames) {
    struct Case {
        std::string in;
        std::string renamed;
    };
    // Whitespace and the word "Widget" are removed, and the match is case-sensitive:
    // "WidgetWidget" becomes empty, while "widget" is left as it is.
    for (const Case& c : {Case{"Toner Widget", "Toner"}, Case{"  Widget Clock ", "Clock"}, Case{"WidgetWidget", ""},
                          Case{"Clock", "Clock"}, Case{"widget", "widget"}})
        EXPECT_EQ(ProgramList::RenameWidget(c.in), c.renamed) << c.in;

    struct Provider {
        std::string text;
        std::string name;
    };
    // The accepted form is "package,class", where package is the fixed prefix plus one segment and
    // class is that package plus a class name; the name returned is the segment. Each variation
    // below gives UNKNOWN_WIDGET_NAME: a class outside the package, a two-segment package, no
    // comma, another package prefix and an empty segment.
    for (const Provider& p : {
             Provider{S(Common::TONER_STATE_INTENT), "tonerstate"},
             Provider{"jp.co.velmo.hubix.clock,jp.co.velmo.hubix.clock.Clock", "clock"},
             Provider{"jp.co.velmo.hubix.clock,jp.co.velmo.hubix.Clock", Common::UNKNOWN_WIDGET_NAME},
             Provider{"jp.co.velmo.hubix.a.b,jp.co.velmo.hubix.a.B", Common::UNKNOWN_WIDGET_NAME},
             Provider{"jp.co.velmo.hubix.clock", Common::UNKNOWN_WIDGET_NAME},
             Provider{"com.example.clock,jp.co.velmo.hubix.clock.Clock", Common::UNKNOWN_WIDGET_NAME},
             Provider{"jp.co.velmo.hubix.,jp.co.velmo.hubix.clock.Clock", Common::UNKNOWN_WIDGET_NAME},
         })
        EXPECT_EQ(ProgramList::WidgetNameFromProvider(p.text), p.name) << p.text;
}
