// The package check of app packages on the PC, the folder check, the embedded dealer-app
// packages, and the install chips on the board.
#include <gtest/gtest.h>

#include "AppFolderParser.h"
#include "AppInstallApis.h"
#include "DealerAppPackages.h"
#include "DeviceTestFixture.h"
#include "FakeDeviceInstall.h"
#include "InstallChipNames.h"
#include "LogCapture.h"
#include "UtilFileSystem.h"

namespace glx::test {

namespace {

// Builds a package descriptor whose defaults pass the check: the href names "app.dalp", the apk
// href names "app.apk", and two information blocks (one without a locale, one en_US) carry the
// same title and version. Each failing case changes one field, so the reason it expects can come
// only from that change.
struct Dalp {
    std::string href = "./app.dalp";
    std::string apkElement = "<resources><apk href=\"./app.apk\"/></resources>";
    // Each pair is a locale and the inner XML of one information element. An empty locale writes
    // the element with no locale attribute at all.
    std::vector<std::pair<std::string, std::string>> infos = {
        {"", "<title>Scan Tool</title><vendor>V</vendor><application-ver>2.1</application-ver>"},
        {"en_US", "<title>Scan Tool</title><vendor>V</vendor><application-ver>2.1</application-ver>"},
    };
    // An empty href drops the whole href attribute rather than writing href="". The same holds for
    // an empty locale. The apk element follows every information element.
    std::string Text() const {
        std::string x = "<?xml version=\"1.0\"?><dalp spec=\"1.0\"" + (href.empty() ? "" : " href=\"" + href + "\"") +
                        "><product-id>42</product-id>";
        for (const auto& [locale, body] : infos)
            x += "<information" + (locale.empty() ? "" : " locale=\"" + locale + "\"") + ">" + body + "</information>";
        return x + apkElement + "</dalp>";
    }
};

// Gives the body of one information element with a fixed vendor, so cases differ only in title and
// version.
std::string Info(const std::string& title, const std::string& version) {
    return "<title>" + title + "</title><vendor>V</vendor><application-ver>" + version + "</application-ver>";
}

// Writes its zips into the fixture's own temporary folder, which is also the folder that
// FolderCheck parses.
class FolderTest : public DeviceTest {
protected:
    // WriteZipFromMemory returns a falsy value on success, as the expectation shows. The full path
    // is returned so the check can be pointed at it.
    std::string Zip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
        const std::string file = dir / name;
        EXPECT_FALSE(UtilFileSystem::WriteZipFromMemory(file, entries));
        return file;
    }
    // The entry names match the default hrefs of Dalp. With a default Dalp the package is valid.
    std::string Package(const std::string& name, const Dalp& dalp = {}) {
        return Zip(name, {{"app.apk", "apk bytes"}, {"app.dalp", dalp.Text()}});
    }
};

}  // namespace

// Each case must fail with exactly its reason text, so a change to the wording or to the order of
// the checks shows here.
TEST_F(FolderTest, PackageCheckReasons) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
        std::string reason;
    };
    // Starts from the valid descriptor and applies one change. The apk entry keeps the name
    // "app.apk", so only the changed field can make the check fail.
    auto with = [](auto change) {
        Dalp d;
        change(d);
        return std::vector<std::pair<std::string, std::string>>{{"app.apk", "x"}, {"app.dalp", d.Text()}};
    };
    // Some cases are less obvious. "b.APK" still counts as a second apk, so the extension is
    // matched without case. "&amp;" in a title is refused once it is read as "&". A title of 2.2
    // in the en_US block against 2.1 in the block without a locale is a version error.
    const std::vector<Case> cases = {
        {"only a readme", {{"readme.txt", "x"}}, "Invalid zip file."},
        {"no descriptor", {{"app.apk", "x"}, {"notes.txt", "x"}}, "Invalid zip file."},
        {"two packages",
         {{"a.apk", "x"}, {"b.APK", "x"}, {"app.dalp", Dalp{}.Text()}},
         "More than one apk file in zip file."},
        {"two descriptors",
         {{"app.apk", "x"}, {"app.dalp", Dalp{}.Text()}, {"b.dalp", "x"}},
         "More than one dalp file in zip file."},
        {"broken XML", {{"app.apk", "x"}, {"app.dalp", "<dalp><information>"}}, "Xml parse error."},
        {"no descriptor href", with([](Dalp& d) { d.href.clear(); }), "No href info in dalp file."},
        {"other descriptor href", with([](Dalp& d) { d.href = "./other.dalp"; }),
         "File name in dalp href is different from dalp file."},
        {"no apk element", with([](Dalp& d) { d.apkElement = "<resources/>"; }), "No apk info in dalp file."},
        {"no apk href", with([](Dalp& d) { d.apkElement = "<resources><apk/></resources>"; }),
         "No apk href in dalp file."},
        {"other apk href", with([](Dalp& d) { d.apkElement = "<resources><apk href=\"./x.apk\"/></resources>"; }),
         "File name in apk href is different with apk file."},
        {"ampersand in a title", with([](Dalp& d) { d.infos[1].second = Info("Scan &amp; Send", "2.1"); }),
         "Title format is incorrect."},
        {"versions differ", with([](Dalp& d) { d.infos[1].second = Info("Scan Tool", "2.2"); }),
         "Version info is not correct."},
        {"version with Ver.", with([](Dalp& d) {
             // Both blocks carry the same "Ver.2". They agree with each other, so the refusal
             // comes from the form of the version and not from a mismatch.
             d.infos[0].second = Info("Scan Tool", "Ver.2");
             d.infos[1].second = Info("Scan Tool", "Ver.2");
         }),
         "Version info is not correct."},
        {"every information has a locale", with([](Dalp& d) { d.infos[0].first = "ja_JP"; }), "Text error in xml."},
        {"no title", with([](Dalp& d) {
             // The one block has no locale and a version but no title. That is a text error, not a
             // parse error.
             d.infos = {{"", "<application-ver>1</application-ver>"}};
         }),
         "Text error in xml."},
        {"no information", with([](Dalp& d) { d.infos.clear(); }), "Text error in xml."},
    };
    // SCOPED_TRACE puts the case name on any failure inside this loop iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // CheckPackage returns an optional package info and a reason. The info must be empty
        // whenever a reason is given.
        auto [info, why] = AppFolderParser::CheckPackage(Zip("p.zip", c.entries));
        EXPECT_FALSE(info);
        EXPECT_EQ(why, c.reason);
    }
    // A file that is not a zip at all gets its own reason, unlike a zip whose entries are wrong.
    const std::string notZip = dir / "not.zip";
    ASSERT_FALSE(UtilFileSystem::WriteFile(notZip, "plain text"));
    EXPECT_EQ(AppFolderParser::CheckPackage(notZip).second, "No file in zip file.");
}

// A valid package yields the title as its name, the zip path as given, and the version from the
// descriptor.
TEST_F(FolderTest, ValidPackagesGiveNameAndVersion) {
    const std::string two = Package("two.zip");
    EXPECT_EQ(AppFolderParser::CheckPackage(two).first, (AppPackageInfo{"Scan Tool", two, "2.1"}));
    // A lone en_US block is accepted. A ja_JP block next to an en_US block is refused in
    // PackageCheckReasons.
    Dalp single;
    single.infos = {{"en_US", Info("Only One", "3.0")}};
    const std::string one = Package("one.zip", single);
    EXPECT_EQ(AppFolderParser::CheckPackage(one).first, (AppPackageInfo{"Only One", one, "3.0"}));

    // The packages the program carries pass the same check.
    for (const auto& [app, title] :
         {std::pair<std::string, std::string>{"MeterPost App", "MeterPost"}, {"DealerDesk Utils", "DealerDesk"}}) {
        SCOPED_TRACE(app);
        const std::string file = dir / (title + ".zip");
        // The third argument writes the bytes as binary. The package is read back from disk, as a
        // user's file would be.
        ASSERT_FALSE(UtilFileSystem::WriteFile(file, DealerAppPackage(app), true));
        auto [info, why] = AppFolderParser::CheckPackage(file);
        ASSERT_TRUE(info) << why;
        EXPECT_EQ(info->name, title);
        EXPECT_EQ(info->version, InstallConst::METERPOST_VERSION);
    }
    // A name with no embedded package gives empty bytes, not an error.
    EXPECT_TRUE(DealerAppPackage("Other").empty());
}

// b.zip is written before a.zip with the same title, so the result cannot depend on write order.
TEST_F(FolderTest, FolderCheck) {
    auto titled = [](const std::string& title) {
        Dalp d;
        d.infos = {{"", Info(title, "1.0")}};
        return d;
    };
    Package("b.zip", titled("Same"));
    Package("a.zip", titled("Same"));
    Package("c.zip", titled("Alpha"));
    // This zip holds two apks, so it fails the package check. It is left out of the result and
    // does not fail the folder.
    Zip("d.zip", {{"a.apk", "x"}, {"b.apk", "x"}, {"app.dalp", titled("Broken").Text()}});
    // Three of the four zips are valid. Infos are sorted by name and keep both "Same" entries. The
    // name-to-path map keeps one path per name, here b.zip.
    AppFolderResult r = AppFolderParser::ParseFolder(dir.path().string());
    ASSERT_FALSE(r.error);
    ASSERT_EQ(r.infos.size(), 3u);
    EXPECT_EQ(r.infos[0].name, "Alpha");
    EXPECT_EQ(r.infos[1].name, "Same");
    EXPECT_EQ(r.infos[2].name, "Same");
    EXPECT_EQ(r.paths.at("Same"), dir / "b.zip");  // the last one in name order

    // With eight more packages the folder holds twelve zips. The error carries "10" as its
    // argument.
    for (int i = 0; i < 8; ++i) Package("m" + std::to_string(i) + ".zip", titled("M" + std::to_string(i)));
    r = AppFolderParser::ParseFolder(dir.path().string());
    EXPECT_EQ(r.error, WordRef("too_many_zip_files", {"10"}));

    // A folder whose only zip is invalid gives a different error from one with too many zips.
    TempDir invalidOnly;
    ASSERT_FALSE(UtilFileSystem::WriteZipFromMemory(invalidOnly / "d.zip", {{"readme.txt", "x"}}));
    EXPECT_EQ(AppFolderParser::ParseFolder(invalidOnly.path().string()).error, WordRef("no_card_file_open"));
}

namespace {

// Stands in for the main window, the wording manager and the network data manager.
class Shell : public mixinChip {
public:
    // The error callback of AppInstallApis records code and arguments so the test can read them.
    // The second argument is null.
    Shell()
        : mixinChip("chip_test_shell"),
          apis([this](const std::string& code,
                      const std::vector<std::string>& args) { errors.emplace_back(code, args); },
               nullptr) {}
    // Provides what the install and parser chips call on the board: status and error reports, a
    // common wording table, and the parse-done event.
    bool DefineInterface(ChipInterface& itf) override {
        apis.Define(itf);
        itf.Provide(API_REPORT_STATUS,
                    std::function<void(const WordRef&)>([this](const WordRef& w) { statuses.push_back(w); }));
        itf.Provide(API_REPORT_ERROR, std::function<void(WindowRef, const ErrorInfo&)>(
                                          [this](WindowRef, const ErrorInfo& e) { reported.push_back(e); }));
        itf.Provide(API_WORD_GET_COMMON_RES, std::function<WordSetResult(const std::optional<std::string>&)>(
                                                 [](const std::optional<std::string>&) -> WordSetResult {
                                                     // The table holds only the display name of the first
                                                     // dealer app and the word "Success". The report line
                                                     // "    Success: MeterPost App" is built from these
                                                     // two entries.
                                                     auto t = std::make_shared<WordingTable>();
                                                     (*t)["_cmn_app_meterpost"] = "MeterPost App";
                                                     (*t)["_cmn_result_success"] = "Success";
                                                     return {t, std::nullopt};
                                                 }));
        itf.Handle(EVT_APP_FOLDER_PARSE_DONE, "OnParsed",
                   std::function<void(const std::vector<AppPackageInfo>&, const std::map<std::string, std::string>&)>(
                       [this](const std::vector<AppPackageInfo>& infos, const std::map<std::string, std::string>&) {
                           // Only the number of parsed packages is kept. One valid zip in the
                           // folder must give 1.
                           parsed.push_back(infos.size());
                       }));
        // Returning true accepts the interface definition.
        return true;
    }
    AppInstallApis apis;
    std::vector<std::pair<std::string, std::vector<std::string>>> errors;
    std::vector<WordRef> statuses;
    std::vector<ErrorInfo> reported;
    std::vector<size_t> parsed;
};

}  // namespace

TEST_F(FolderTest, TheInstallChipsWorkThroughTheBoard) {
    auto device = Device();
    // Default options. RemapPorts makes the program's install port reach this fake service.
    FakeDeviceInstall service(*device, {});
    service.RemapPorts();
    Shell shell;
    AppFolderParser parser(CHIP_ID_APP_FOLDER_PARSER);
    Board board;
    // PlugInChip and Start return a falsy value on success. Both chips must be plugged in before
    // Start.
    ASSERT_FALSE(board.PlugInChip(&shell));
    ASSERT_FALSE(board.PlugInChip(&parser));
    ASSERT_FALSE(board.Start());

    InstallRequest req;
    req.host = "127.000.000.001";  // written back without leading zeros before any request
    req.apps = {"MeterPost App"};
    // GetApi gives a callable that returns an optional error and the report text.
    auto [err, report] = board.GetApi(API_INSTALL_APP)(req);
    ASSERT_FALSE(err);
    // Each report line is four spaces, the result word, a colon and the app's display name.
    EXPECT_EQ(report, "    Success: MeterPost App");
    // The request leaves reset at its default, and one reboot follows the install.
    EXPECT_EQ(service.Reboots(), 1);
    EXPECT_EQ(shell.statuses.front(), WordRef("install_app_to", {"MeterPost App", "127.0.0.1"}));
    // Uninstalling with the same request removes the app installed just before.
    auto [uerr, ureport] = board.GetApi(API_UNINSTALL_APP)(req);
    EXPECT_FALSE(uerr);
    EXPECT_TRUE(service.Installed().empty());

    Package("a.zip");
    std::vector<bool> success;
    // The event carries the folder path and a vector that the parser appends its result to.
    board.HandleEvent(EVT_OPEN_APP_FOLDER_DONE, dir.path().string(), &success);
    EXPECT_EQ(shell.parsed, std::vector<size_t>{1});
    EXPECT_EQ(success, std::vector<bool>{true});
    TempDir empty;
    // An empty folder appends nothing to success. The no_card_file_open error goes out through the
    // report-error API instead.
    board.HandleEvent(EVT_OPEN_APP_FOLDER_DONE, empty.path().string(), &success);
    EXPECT_EQ(success.size(), 1u);
    EXPECT_EQ(shell.reported, std::vector<ErrorInfo>{WordRef("no_card_file_open")});
}

}  // namespace glx::test
