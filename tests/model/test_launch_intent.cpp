// Launch intents, the browser table and the URL check.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LaunchIntent.h"
#include "UtilDebug.h"

namespace glx {
namespace {

using namespace Common;

// Intents of the shapes the launcher database holds. Classic intents are built from the legacy
// app manager's format the way the built-in app table builds them.
const std::string APP_INTENT =
    "#Intent;action=android.intent.action.MAIN;category=android.intent.category.LAUNCHER;launchFlags=0x10200000;"
    "component=com.example.scanapp/.MainActivity;end";
const std::string APP_INTENT_OTHER_ACTIVITY =
    "#Intent;action=android.intent.action.MAIN;component=com.example.scanapp/.SettingsActivity;end";

// Builds a classic app intent in the legacy app manager's format. Only the icon code changes
// between calls, so LegacyIntent(1) and LegacyIntent(2) are different targets, while two calls
// with the same code give equal strings.
std::string LegacyIntent(int code) {
    return "Copier#Intent;action=android.intent.action.VIEW;launchFlags=0x800000;"
           "component=jp.co.velmo.hubix.legacyappmanager/.LegacyAppActivity;i.type=2;i.icon_code=" +
           std::to_string(code) + ";i.info_0=0;end";
}

// Builds the intent from the table's own pattern, so these tests follow the stored format.
// FindBrowserInfo must find the type, or the dereference fails.
std::string PanelIntent(std::string_view url) {
    return ConstructIntentURL(BROWSER_TYPE_PANEL, FindBrowserInfo(BROWSER_TYPE_PANEL)->intent, url);
}
// Same as PanelIntent, but for the Web Browser, whose pattern puts the raw URL in front of
// "#Intent;".
std::string WebIntent(std::string_view url) {
    return ConstructIntentURL(BROWSER_TYPE_WEB, FindBrowserInfo(BROWSER_TYPE_WEB)->intent, url);
}

// Collects warning lines while alive.
class WarningLog {
public:
    // Installs the hook on construction and appends each captured line in the order it arrives.
    WarningLog() {
        UtilDebug::HookWrnLog([this](const std::string& line) { m_lines.push_back(line); });
    }
    // Removing the hook on destruction means a log only holds warnings raised while it was alive.
    ~WarningLog() { UtilDebug::UnHookWrnLog(); }
    // Matches substrings, so a test can look for a message without knowing any prefix around it.
    bool Has(std::string_view text) const {
        for (const auto& l : m_lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    size_t Count() const { return m_lines.size(); }

private:
    std::vector<std::string> m_lines;
};

// Index 0 must be the Panel Browser and index 1 the Web Browser; the test name ties this order to
// the order in which intents are recognised.
TEST(BrowserTable, TwoBrowsersInRecognitionOrder) {
    ASSERT_EQ(SHORTCUT_INFO_MAP.size(), 2u);
    const BrowserInfo& panel = SHORTCUT_INFO_MAP[0];
    const BrowserInfo& web = SHORTCUT_INFO_MAP[1];
    EXPECT_EQ(panel.type, "Panel Browser");
    EXPECT_TRUE(panel.quoteUrl);
    EXPECT_EQ(panel.package, "jp.co.velmo.kavro.browser");
    EXPECT_EQ(panel.resource, "jp.co.velmo.kavro.browser:drawable/sys_icon_app_browsersdkshortcut");
    EXPECT_EQ(panel.dftIconName, "__PanelBrowser.png");
    EXPECT_EQ(panel.dftIconData.Size(), (ScreenSize{74, 74}));
    EXPECT_TRUE(panel.intent.starts_with("#Intent;action=android.intent.action.VIEW;"));
    EXPECT_TRUE(panel.intent.ends_with(";S.url=%s;end"));

    EXPECT_EQ(web.type, "Web Browser");
    EXPECT_FALSE(web.quoteUrl);
    EXPECT_EQ(web.package, "com.android.browser");
    EXPECT_EQ(web.resource, "com.android.browser:drawable/ic_launcher_shortcut_browser_bookmark");
    EXPECT_EQ(web.dftIconName, "__Bookmark.png");
    EXPECT_EQ(web.dftIconData.name, "ResBookmark");
    EXPECT_TRUE(web.intent.starts_with("%s#Intent;"));

    EXPECT_EQ(FindBrowserInfo("Web Browser"), &web);
    // FindBrowserInfo matches the type name exactly, so a lower-case spelling finds nothing.
    EXPECT_EQ(FindBrowserInfo("web browser"), nullptr);
}

TEST(BrowserTable, PanelBrowserStoresTheUrlFormEncodedAndGivesItBack) {
    const std::string url = "http://intranet.example/a b:c/d?x=1&y=~z";
    const std::string intent = PanelIntent(url);
    // Form encoding writes the space as "+", percent-encodes ':', '/', '?', '=' and '&', and keeps
    // '~' as it is.
    EXPECT_EQ(intent,
              "#Intent;action=android.intent.action.VIEW;category=android.intent.category.LAUNCHER;"
              "launchFlags=0x20000000;component=jp.co.velmo.kavro.browser/.BrowserLauncherActivity;"
              "S.url=http%3A%2F%2Fintranet.example%2Fa+b%3Ac%2Fd%3Fx%3D1%26y%3D~z;end");
    // The round trip holds only because reading reverses every step, including turning "+" back
    // into a space.
    EXPECT_EQ(ExtractURL(BROWSER_TYPE_PANEL, intent), url);
    EXPECT_EQ(GetBrowserTypeOfIntent(intent), "Panel Browser");
    // GetBrowserType reads the row's "intent" field and gives the same answer as the intent alone.
    EXPECT_EQ(GetBrowserType(LauncherRow{{"intent", intent}, {"itemType", 1}}), "Panel Browser");

    // Non-ASCII text goes through as UTF-8 bytes.
    const std::string utf8 = "http://example.com/\xC3\xA9t\xC3\xA9";
    EXPECT_NE(PanelIntent(utf8).find("S.url=http%3A%2F%2Fexample.com%2F%C3%A9t%C3%A9;end"), std::string::npos);
    EXPECT_EQ(ExtractURL(BROWSER_TYPE_PANEL, PanelIntent(utf8)), utf8);
}

TEST(BrowserTable, WebBrowserKeepsTheUrlAsTyped) {
    const std::string url = "https://example.com/a%20b?q=1";
    const std::string intent = WebIntent(url);
    // The URL goes in front unchanged, so the existing "%20" stays "%20" and is not encoded a
    // second time.
    EXPECT_EQ(intent, url +
                          "#Intent;action=android.intent.action.VIEW;"
                          "S.com.android.browser.application_id=-3542510392124021816;end");
    EXPECT_EQ(ExtractURL(BROWSER_TYPE_WEB, intent), url);
    EXPECT_EQ(GetBrowserTypeOfIntent(intent), "Web Browser");
    // The URL runs up to the last "#Intent;", so a URL that itself holds one survives.
    const std::string odd = "http://example.com/#Intent;x";
    // The raw URL holds one "#Intent;" and the pattern adds another; cutting at the last one gives
    // back the whole odd URL.
    EXPECT_EQ(ExtractURL(BROWSER_TYPE_WEB, WebIntent(odd)), odd);
}

// Each case lists what each browser type reads back; an empty string means the intent is not a
// shortcut of that type.
TEST(BrowserTable, IntentsOfOtherShapesAreNoShortcuts) {
    struct Case {
        const char* what;
        std::string intent;
        const char* panelUrl;
        const char* webUrl;
    } cases[] = {
        {"app", APP_INTENT, "", ""},
        {"legacy app", LegacyIntent(1), "", ""},
        {"empty", "", "", ""},
        {"panel intent without the closing end", "#Intent;S.url=http%3A%2F%2Fa;end;x", "", ""},
        {"url value is no http address", "#Intent;component=a/.B;S.url=ftp%3A%2F%2Fa;end", "", ""},
        {"web intent without the intent mark", "http://example.com", "", ""},
        {"web intent not starting with the url", "x http://example.com#Intent;end", "", ""},
        // The last ";S.url=" followed by "http" wins; later keys with other values are skipped.
        {"two url keys", "#Intent;S.url=http%3A%2F%2Fa;S.url=http%3A%2F%2Fb;end", "http://b", ""},
        {"later url key without http", "#Intent;S.url=http%3A%2F%2Fa;S.ref_url=x;end", "http://a;S.ref_url=x", ""},
        // Only the extra the browser's format writes counts, not any "url=" in the text.
        {"bare url key", "#Intent;component=a/.B;url=http%3A%2F%2Fa;end", "", ""},
        {"other extra ending in url", "#Intent;S.ref_url=http%3A%2F%2Fa;end", "", ""},
    };
    // SCOPED_TRACE names the failing case, since every case runs through the same two
    // expectations.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ExtractURL(BROWSER_TYPE_PANEL, c.intent), c.panelUrl);
        EXPECT_EQ(ExtractURL(BROWSER_TYPE_WEB, c.intent), c.webUrl);
    }
    EXPECT_FALSE(GetBrowserTypeOfIntent(APP_INTENT).has_value());
    EXPECT_FALSE(GetBrowserType(LauncherRow{{"title", "x"}}).has_value());
    // A null intent field counts as no intent at all, not as an error.
    EXPECT_FALSE(GetBrowserType(LauncherRow{{"intent", nullptr}}).has_value());
    // An unknown browser type gives empty strings both ways, instead of falling back to either
    // table entry.
    EXPECT_EQ(ExtractURL("Other Browser", WebIntent("http://a")), "");
    EXPECT_EQ(ConstructIntentURL("Other Browser", "%s#Intent;end", "http://a"), "");
}

// The "url=" in a web link's query has no ";S.url=" in front of it, so the Panel Browser reading
// finds nothing and the link stays a Web Browser shortcut.
TEST(BrowserTable, WebLinkWithUrlParameterStaysAWebBrowserShortcut) {
    const std::string url = "http://a.example/?url=https://b.example";
    const std::string intent = WebIntent(url);
    EXPECT_EQ(ExtractURL(BROWSER_TYPE_PANEL, intent), "");
    EXPECT_EQ(GetBrowserTypeOfIntent(intent), "Web Browser");
    EXPECT_EQ(ExtractURL(BROWSER_TYPE_WEB, intent), url);

    // Panel Browser intents built by the program still read back unchanged, also when their
    // address carries a "url=" parameter or a "#Intent;" of its own.
    for (const char* panelUrl : {"http://a.example/?url=https://b.example", "https://x.example/S.url=http;end",
                                 "http://c.example/#Intent;end"}) {
        SCOPED_TRACE(panelUrl);
        // Form encoding turns the ';' and '=' of these addresses into percent escapes, so none of
        // them can put a raw ";S.url=" or ";end" into the intent where the reader would cut.
        const std::string built = PanelIntent(panelUrl);
        EXPECT_EQ(GetBrowserTypeOfIntent(built), "Panel Browser");
        EXPECT_EQ(ExtractURL(BROWSER_TYPE_PANEL, built), panelUrl);
    }
}

TEST(UrlCheck, RulesInOrder) {
    const std::string letters12 = "http://abcd";  // 11 characters; the 12th comes next
    struct Case {
        const char* what;
        std::string url;
        ErrorInfo expected;
    } cases[] = {
        {"plain http", "http://a", std::nullopt},
        {"https with path and query", "https://example.com/x?y=1#z", std::nullopt},
        {"tab as 12th character", letters12 + "\tx", WordRef("non_ascii_found_in_url", {"12", "\t"})},
        {"non-Latin 12th character", letters12 + "\xE6\x97\xA5" + "x",
         WordRef("non_ascii_found_in_url", {"12", "\xE6\x97\xA5"})},
        {"broken UTF-8", "http://\xFF", WordRef("non_ascii_found_in_url", {"8", "\xEF\xBF\xBD"})},
        {"DEL", "http://a\x7F", WordRef("non_ascii_found_in_url", {"9", "\x7F"})},
        {"non-ASCII is checked before the format", "ftp://\xC3\xA9",
         WordRef("non_ascii_found_in_url", {"7", "\xC3\xA9"})},
        {"ftp scheme", "ftp://example.com", WordRef("invalid_url_format")},
        {"single slash", "http:/example.com", WordRef("invalid_url_format")},
        {"nothing after the scheme", "https://", WordRef("invalid_url_format")},
        {"upper-case scheme", "HTTP://example.com", WordRef("invalid_url_format")},
        {"leading blank", " http://example.com", WordRef("invalid_url_format")},
        {"empty", "", WordRef("invalid_url_format")},
        // CR and LF count as ASCII, but no line may break the address.
        {"line feed", "http://a\nb", WordRef("invalid_url_format")},
        {"carriage return", "http://a\r", WordRef("invalid_url_format")},
        {"format is checked before the length", "ftp://" + std::string(2000, 'a'), WordRef("invalid_url_format")},
        {"exactly 1024", "http://" + std::string(1024 - 7, 'a'), std::nullopt},
        {"1025", "http://" + std::string(1025 - 7, 'a'), WordRef("url_too_long", {"1024"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsURLValid(c.url), c.expected);
    }
}

TEST(UrlCheck, LongUrlsAreOnlyWarnedAbout) {
    {
        // This log sits in its own block, so its hook is gone before the second log is created and
        // counts from zero.
        WarningLog log;
        EXPECT_EQ(IsURLValid("http://" + std::string(256 - 7, 'a')), std::nullopt);
        EXPECT_EQ(log.Count(), 0u);
    }
    WarningLog log;
    // Lengths from 257 through 1024 still pass but each writes one warning, so the two calls give
    // a count of 2, while 256 above gave none.
    EXPECT_EQ(IsURLValid("http://" + std::string(257 - 7, 'a')), std::nullopt);
    EXPECT_EQ(IsURLValid("http://" + std::string(1024 - 7, 'a')), std::nullopt);
    EXPECT_EQ(log.Count(), 2u);
}

TEST(UrlCheck, WithoutTheAsciiRuleLengthCountsCharacters) {
    // 1024 characters, more than 2000 bytes.
    const std::string accented = "\xC3\xA9";
    std::string url = "http://";
    for (int i = 0; i < 1024 - 7; ++i) url += accented;
    // With the ASCII rule off, length counts characters, not bytes: 7 + 1017 two-byte characters
    // is 1024 characters (2041 bytes) and passes, and one more fails.
    EXPECT_EQ(IsURLValid(url, false), std::nullopt);
    EXPECT_EQ(IsURLValid(url + accented, false), WordRef("url_too_long", {"1024"}));
    // With the ASCII rule off, the format rule alone accepts a tab after the scheme; CR and LF are
    // what the format rule refuses.
    EXPECT_EQ(IsURLValid("http://\t", false), std::nullopt);
}

TEST(IntentComponent, ComponentsAndPartComponents) {
    // The component runs from "component=" up to the final ";end", without that ";end".
    EXPECT_EQ(ExtractIntentComponent(APP_INTENT), "component=com.example.scanapp/.MainActivity");
    // Legacy apps keep their extras in the component: that is what tells them apart.
    EXPECT_EQ(ExtractIntentComponent(LegacyIntent(1)),
              "component=jp.co.velmo.hubix.legacyappmanager/.LegacyAppActivity;i.type=2;i.icon_code=1;i.info_0=0");
    // Everything between the last ";component=" and the last ";end".
    EXPECT_EQ(ExtractIntentComponent("#Intent;component=a/.A;end;component=b/.B;x;end"), "component=b/.B;x");
    // A component after the last ";end" cannot end there; the one before it is taken.
    EXPECT_EQ(ExtractIntentComponent("#Intent;component=a/.A;end;component=b/.B"), "component=a/.A");

    EXPECT_EQ(ExtractIntentPartComponent(APP_INTENT), "component=com.example.scanapp");
    // Legacy intents come back whole even though their component holds a "/", so they are compared
    // in full, extras included.
    EXPECT_EQ(ExtractIntentPartComponent(LegacyIntent(3)), LegacyIntent(3));
    const std::string webIntent = WebIntent("http://a/b");
    // A web shortcut intent also comes back whole, although its URL holds slashes.
    EXPECT_EQ(ExtractIntentPartComponent(webIntent), webIntent);
    // With no "/" there is nothing to cut at, so the whole intent comes back.
    EXPECT_EQ(ExtractIntentPartComponent("#Intent;component=noslash;end"), "#Intent;component=noslash;end");
    // The cut is at the intent's last "/", wherever it is.
    EXPECT_EQ(ExtractIntentPartComponent("#Intent;component=p/.A;S.x=a/b;end"), "component=p/.A;S.x=a");

    WarningLog log;
    const std::string none = "#Intent;action=android.intent.action.VIEW;end";
    // With no component, the whole intent is returned and a warning quoting it is logged.
    EXPECT_EQ(ExtractIntentComponent(none), none);
    EXPECT_TRUE(log.Has("No component found in intent: " + none + "."));
    EXPECT_EQ(ExtractIntentPartComponent(""), "");
    EXPECT_TRUE(log.Has("Input intent is empty."));
}

TEST(IntentComponent, TargetIntents) {
    // Matching goes by part components: two activities of one package match, while legacy intents
    // match only with the same icon code.
    EXPECT_TRUE(IsTargetIntent(APP_INTENT, APP_INTENT_OTHER_ACTIVITY));
    EXPECT_TRUE(IsTargetIntent(LegacyIntent(2), LegacyIntent(2)));
    EXPECT_FALSE(IsTargetIntent(LegacyIntent(1), LegacyIntent(2)));
    EXPECT_FALSE(IsTargetIntent(APP_INTENT, LegacyIntent(1)));

    const std::vector<std::string> list = {LegacyIntent(1), LegacyIntent(5), APP_INTENT};
    EXPECT_TRUE(IsTargetIntentInList(LegacyIntent(5), list));
    // This matches through APP_INTENT's package, not through equal strings.
    EXPECT_TRUE(IsTargetIntentInList(APP_INTENT_OTHER_ACTIVITY, list));
    EXPECT_FALSE(IsTargetIntentInList(LegacyIntent(4), list));

    WarningLog log;
    // An empty list gives false and logs a warning.
    EXPECT_FALSE(IsTargetIntentInList(APP_INTENT, {}));
    EXPECT_TRUE(log.Has("Input intentList is empty."));
}

// Fixture with a baseline row that IsCustomApp accepts, and a two-entry classic table pairing each
// classic intent with its icon package and resource.
class CustomAppTest : public testing::Test {
protected:
    // A custom app as the program writes it: a shortcut row with an icon blob whose package and
    // resource are the launched app's package.
    LauncherRow Row() const {
        // Most refusal cases below change just one field of this row, so each field shown here is
        // needed for acceptance.
        return {{"_id", 7},
                {"itemType", 1},
                {"iconType", 1},
                {"title", "Scan"},
                {"intent", APP_INTENT},
                {"iconPackage", "com.example.scanapp"},
                {"iconResource", "com.example.scanapp"}};
    }
    const std::string legacyPkg = "jp.co.velmo.hubix.legacyappmanager";
    const std::string legacyRes = "jp.co.velmo.hubix.legacyappmanager:drawable/copier";
    // A row with a classic intent is accepted only when its icon resource is the one listed here
    // for that intent.
    std::vector<ClassicAppIcon> classic{{LegacyIntent(1), legacyPkg, legacyRes},
                                        {LegacyIntent(5), legacyPkg, legacyPkg + ":drawable/scanner"}};
};

TEST_F(CustomAppTest, RecognisesRowsWrittenForCustomApps) {
    EXPECT_TRUE(IsCustomApp(Row(), classic));
    // With an empty table a plain app row is still accepted; the table only matters for classic
    // intents.
    EXPECT_TRUE(IsCustomApp(Row(), {}));

    LauncherRow legacy = Row();
    legacy["intent"] = LegacyIntent(1);
    legacy["iconPackage"] = legacyPkg;
    legacy["iconResource"] = legacyRes;
    EXPECT_TRUE(IsCustomApp(legacy, classic));
    // A classic intent needs the table's icon, not its own package.
    legacy["iconResource"] = legacyPkg;
    // Replacing the resource with the bare package, as plain apps use, makes the classic row fail.
    EXPECT_FALSE(IsCustomApp(legacy, classic));
}

// Starting from the accepted row, each case breaks it one way: a missing key, a null, a browser
// shortcut intent, a different icon package or a drawable-style resource.
TEST_F(CustomAppTest, RefusesEveryOtherRow) {
    struct Case {
        const char* what;
        std::function<void(LauncherRow&)> edit;
    } cases[] = {
        {"no itemType", [](LauncherRow& r) { r.erase("itemType"); }},
        {"no iconPackage", [](LauncherRow& r) { r.erase("iconPackage"); }},
        {"no iconResource", [](LauncherRow& r) { r.erase("iconResource"); }},
        {"no title", [](LauncherRow& r) { r.erase("title"); }},
        {"no iconType", [](LauncherRow& r) { r.erase("iconType"); }},
        {"no intent", [](LauncherRow& r) { r.erase("intent"); }},
        {"an app row", [](LauncherRow& r) { r["itemType"] = 0; }},
        {"icon by resource", [](LauncherRow& r) { r["iconType"] = 0; }},
        {"icon type NULL", [](LauncherRow& r) { r["iconType"] = nullptr; }},
        {"URL shortcut", [](LauncherRow& r) { r["intent"] = PanelIntent("http://example.com"); }},
        {"web shortcut", [](LauncherRow& r) { r["intent"] = WebIntent("http://example.com"); }},
        {"other icon package", [](LauncherRow& r) { r["iconPackage"] = "com.example.other"; }},
        {"resource of a drawable", [](LauncherRow& r) { r["iconResource"] = "com.example.scanapp:drawable/x"; }},
        {"icon package NULL", [](LauncherRow& r) { r["iconPackage"] = nullptr; }},
        {"classic intent with own package",
         [](LauncherRow& r) {
             r["intent"] = LegacyIntent(5);
             // The chained assignment sets both icon fields to the whole intent string.
             r["iconPackage"] = r["iconResource"] = LegacyIntent(5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LauncherRow row = Row();
        c.edit(row);
        EXPECT_FALSE(IsCustomApp(row, classic));
    }
    // An array instead of an object has none of the keys and is refused.
    EXPECT_FALSE(IsCustomApp(LauncherRow::array(), classic));
}

}  // namespace
}  // namespace glx
