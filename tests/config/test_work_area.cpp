/*
 * Tests a data-source daemon chip and its work area: a private temporary folder for each run, name
 * checks on every file operation, flat zip packing and unpacking, in-memory icon and wallpaper
 * stores, and routing of released and submitted data. WorkAreaTest plugs the daemon and a
 * FakeNeighbours chip into a board, starts it and fires the boot event, then drives the daemon
 * mostly through typed board APIs fetched by Api_; TearDown fires the closing event.
 * FakeNeighbours records what it is handed and returns results the test sets, so routing and call
 * order can be compared. Pictures are built from a seed, so an altered or mixed-up picture stands
 * out.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "DataSourceDaemon.h"
#include "Platform.h"
#include "TestFiles.h"
#include "UtilDebug.h"
#include "UtilFileSystem.h"

using namespace glx;
namespace fs = std::filesystem;

namespace {

// A picture whose every pixel encodes `seed`, so a reader can tell whether it was changed.
ImageRef MakeImage(int w, int h, unsigned char seed, bool withAlpha) {
    // Each rgb byte is seed + (i mod 7), wrapping at 256, so seed 40 gives 40..46 repeating;
    // distinct seeds give distinct pixel planes that SamePixels can tell apart.
    auto img = std::make_shared<PlainImage>();
    img->width = w;
    img->height = h;
    // The width is widened to size_t first, so w * h * 3 is computed in size_t rather than int.
    img->rgb.resize(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < img->rgb.size(); ++i) img->rgb[i] = static_cast<unsigned char>(seed + i % 7);
    if (withAlpha) {
        img->alpha.resize(static_cast<size_t>(w) * h);
        // Every third alpha byte (index 0, 3, 6, ...) is 0 and the rest are 255, so a round trip
        // must keep both transparent and opaque values.
        for (size_t i = 0; i < img->alpha.size(); ++i) img->alpha[i] = static_cast<unsigned char>(i % 3 ? 255 : 0);
    }
    return img;
}

bool SamePixels(const PlainImage& a, const PlainImage& b) {
    // Both planes are compared whole, so a picture without alpha differs from one with alpha even
    // when the rgb bytes match.
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb && a.alpha == b.alpha;
}

std::string Png(const ImageRef& img) {
    // The streamed *err is only evaluated when the expectation fails, that is when err holds a
    // value.
    auto [png, err] = UtilPng::Encode(*img);
    EXPECT_FALSE(err) << *err;
    return png;
}

// Writes an archive exactly as given, hostile entry names included.
void MakeRawZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    // ZIP_TRUNCATE empties an archive left at the path; a failed ASSERT here returns only from
    // this helper, not from the calling test.
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, data] : entries) {
        // With freep 0 the source refers to the caller's bytes without taking them over; they stay
        // alive until zip_close writes the archive because entries outlives this call.
        zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
        ASSERT_NE(src, nullptr);
        // Names go into the archive verbatim, including parent references and absolute or
        // drive-prefixed paths.
        ASSERT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(za), 0);
}

// Takes the vector by value and returns it sorted, so comparisons do not depend on the order files
// are enumerated in.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Stands in for the data parser and the I/O managers: records what the daemon routes to it.
class FakeNeighbours : public mixinChip {
public:
    FakeNeighbours() : mixinChip("chip_fake_neighbours") {}
    bool DefineInterface(ChipInterface& itf) override {
        // The daemon hands each released item here; the call is logged to trace and released under
        // the mutex, and releaseResult becomes the daemon's answer.
        itf.Provide(API_RELEASE_RAW_DATA,
                    std::function<ErrorInfo(const std::string&, RawDataEntry, const DataSource&)>(
                        [this](const std::string& name, RawDataEntry entry, const DataSource& source) {
                            std::lock_guard<std::mutex> lk(mutex);
                            trace.push_back("release:" + name);
                            released.push_back({name, entry, source});
                            return releaseResult;
                        }));
        // Fills registerDataIO with the daemon's registration function, which the ready handler
        // below calls.
        itf.Consume(API_REGISTER_DATA_IO, registerDataIO);
        // Plays the I/O managers: on each ready event it registers one receiver for each of the
        // three source types and expects every registration to succeed.
        itf.Handle(EVT_DATA_DAEMON_READY, "OnReady", std::function<void()>([this] {
                       ++readyCount;
                       for (const char* type : {Common::DS_TYPE_NETWORK, Common::DS_TYPE_LOCAL, Common::DS_TYPE_CARD})
                           EXPECT_FALSE(registerDataIO(type, Receiver(type)));
                   }));
        // Logs into the same trace as releases, so a test can check that loading is announced
        // before a master release reaches the parser.
        itf.Handle(EVT_SCREEN_CONFIG_LOADING, "OnLoading", std::function<void()>([this] {
                       std::lock_guard<std::mutex> lk(mutex);
                       trace.push_back("loading");
                   }));
        return true;
    }
    // The type is captured by value so each receiver reports the source type it was registered
    // for; receiverResult becomes the submit's answer.
    DataIOReceiver Receiver(std::string type) {
        return [this, type](const RawSubmitSet& set, const std::vector<std::string>& args) -> ErrorInfo {
            submits.push_back({type, set, args});
            return receiverResult;
        };
    }

    struct Released {
        std::string name;
        RawDataEntry entry;
        DataSource source;
    };
    struct Submitted {
        std::string type;
        RawSubmitSet set;
        std::vector<std::string> args;
    };
    // Guards trace and released, which the release API and the loading handler may fill from other
    // threads.
    std::mutex mutex;
    std::vector<std::string> trace;
    std::vector<Released> released;
    std::vector<Submitted> submits;
    // Left empty, a release succeeds; a test sets an error here to see it passed back through the
    // daemon.
    ErrorInfo releaseResult;
    ErrorInfo receiverResult;
    int readyCount = 0;
    std::function<ErrorInfo(const std::string&, const DataIOReceiver&)> registerDataIO;
};

// A booted daemon on a board, with its neighbours; closing runs at the end of the test.
class WorkAreaTest : public ::testing::Test {
protected:
    // Both chips are plugged in before Start; the boot event makes the daemon create its work
    // folder and fire the ready event, and the folder path is kept for later path checks.
    void SetUp() override {
        ASSERT_FALSE(board.PlugInChip(&daemon));
        ASSERT_FALSE(board.PlugInChip(&fake));
        ASSERT_FALSE(board.Start());
        ASSERT_TRUE(board.HandleEvent(EVT_BOOT_DONE));
        folder = daemon.Core().GetWorkArea().GetFolder();
        ASSERT_FALSE(folder.empty());
    }
    // Runs even when a test has already closed the board itself, as
    // FolderIsFreshPrivateAndGoneAfterClosing does.
    void TearDown() override { board.HandleEvent(EVT_APP_CLOSING); }

    // R and A are deduced from the Api signature, so each call site gets a typed std::function; a
    // missing API fails the test by name, and calling the empty function it returns would throw
    // std::bad_function_call.
    template <typename R, typename... A>
    std::function<R(A...)> Api_(const Api<R(A...)>& api) {
        auto fn = board.GetApi(api);
        EXPECT_TRUE(fn) << api.name();
        return fn;
    }

    Board board;
    DataSourceDaemonChip daemon;
    FakeNeighbours fake;
    std::string folder;
};

// The error every refused or failed call in these tests is expected to give.
const ErrorInfo kInternal = WordRef(INTERNAL_ERROR);

}  // namespace

// ---------------------------------------------------------------- work folder

TEST_F(WorkAreaTest, FolderIsFreshPrivateAndGoneAfterClosing) {
    const fs::path p = UtilFileSystem::ToPath(folder);
    EXPECT_EQ(fs::weakly_canonical(p.parent_path()),
              fs::weakly_canonical(UtilFileSystem::ToPath(platform::GetTempWorkingDir())));
    const std::string name = UtilFileSystem::FromPath(p.filename());
    // The name must be the 8-character prefix "__dealer" followed by 16 hexadecimal digits.
    ASSERT_EQ(name.size(), 8u + 16u) << name;
    EXPECT_EQ(name.substr(0, 8), "__dealer");
    EXPECT_TRUE(std::all_of(name.begin() + 8, name.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c));
    })) << name;
#ifndef _WIN32
    // Masking with perms::all drops special bits, so only read, write and execute for the owner
    // may remain set.
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_all);
#endif

    // A second boot keeps this run's folder; another daemon never shares it.
    ASSERT_TRUE(board.HandleEvent(EVT_BOOT_DONE));
    EXPECT_EQ(daemon.Core().GetWorkArea().GetFolder(), folder);
    // A WorkArea made on its own creates a second folder, which must differ from the daemon's.
    WorkArea other;
    ASSERT_FALSE(other.Create());
    EXPECT_NE(other.GetFolder(), folder);

    // Closing removes everything, also what the temp-file clean-up does not cover.
    ASSERT_FALSE(Api_(API_DS_SAVE_TEMP_FILE)("zandor.db", "db", std::nullopt).second);
    ASSERT_FALSE(Api_(API_DS_MAKE_SUB_FOLDER)("sendhistory").second);
    ASSERT_FALSE(Api_(API_DS_SAVE_TEMP_FILE)("mail.txt", "x", "sendhistory").second);
    ASSERT_TRUE(board.HandleEvent(EVT_APP_CLOSING));
    EXPECT_FALSE(fs::exists(p));
    // Nothing is written after closing, and the folder does not come back.
    EXPECT_EQ(Api_(API_DS_SAVE_TEMP_FILE)("late.json", "{}", std::nullopt), (TempPathResult{"", kInternal}));
    EXPECT_FALSE(Api_(API_DS_HAS_TEMP_FILE)("zandor.db"));
    EXPECT_FALSE(fs::exists(p));
}

TEST_F(WorkAreaTest, TempFilesAndSubFolders) {
    auto save = Api_(API_DS_SAVE_TEMP_FILE);
    auto load = Api_(API_DS_LOAD_TEMP_FILE);
    // The explicit length keeps the NUL byte and the 0xff byte, so the round trip is checked on
    // binary data.
    const std::string bytes("PK\0\x01\r\n\xff", 7);

    auto [path, err] = save("applist.zip", bytes, std::nullopt);
    ASSERT_FALSE(err);
    EXPECT_EQ(path, UtilFileSystem::FromPath(UtilFileSystem::ToPath(folder) / "applist.zip"));
    EXPECT_EQ(load("applist.zip"), (TempDataResult{bytes, std::nullopt}));
    // Overwrites in the work folder.
    ASSERT_FALSE(save("applist.zip", "new", std::nullopt).second);
    EXPECT_EQ(load("applist.zip").first, "new");
    EXPECT_TRUE(Api_(API_DS_HAS_TEMP_FILE)("applist.zip"));
    // A missing file gives no data and the internal error, not an empty string.
    EXPECT_EQ(load("missing.json"), (TempDataResult{std::nullopt, kInternal}));

    // A sub-folder that was never made: saving fails, listing gives null, cleaning fails.
    const std::string stage = "20240102_03-04-05";
    EXPECT_FALSE(Api_(API_DS_HAS_SUB_FOLDER)(stage));
    EXPECT_EQ(save("layout.csv", "x", stage), (TempPathResult{"", kInternal}));
    EXPECT_EQ(Api_(API_DS_ENUM_FILE_BY_EXT)({"csv"}, stage, false), std::nullopt);
    EXPECT_EQ(Api_(API_DS_CLEAN_SUB_FOLDER)(stage, {"csv"}), kInternal);

    auto [sub, subErr] = Api_(API_DS_MAKE_SUB_FOLDER)(stage);
    ASSERT_FALSE(subErr);
    // Making an existing sub-folder again succeeds and returns the same path.
    EXPECT_EQ(Api_(API_DS_MAKE_SUB_FOLDER)(stage).first, sub);  // already there: same path
    EXPECT_TRUE(Api_(API_DS_HAS_SUB_FOLDER)(stage));
    for (const char* f : {"layout.csv", "prioapp.json", "keep.txt"}) ASSERT_FALSE(save(f, f, stage).second);
    EXPECT_EQ(Sorted(*Api_(API_DS_ENUM_FILE_BY_EXT)({"csv", "json"}, stage, false)),
              (std::vector<std::string>{"layout.csv", "prioapp.json"}));
    // With the last argument true, full paths inside the sub-folder are returned instead of bare
    // names.
    EXPECT_EQ(*Api_(API_DS_ENUM_FILE_BY_EXT)({"txt"}, stage, true),
              (std::vector<std::string>{UtilFileSystem::FromPath(UtilFileSystem::ToPath(sub) / "keep.txt")}));
    // Only the listed extensions are removed; keep.txt stays, and "*" matches every file.
    EXPECT_FALSE(Api_(API_DS_CLEAN_SUB_FOLDER)(stage, {"csv", "json"}));
    EXPECT_EQ(*Api_(API_DS_ENUM_FILE_BY_EXT)({"*"}, stage, false), (std::vector<std::string>{"keep.txt"}));

    // Cleaning the work folder removes the temporary kinds directly in it, nothing else.
    ASSERT_FALSE(save("zandor.db", "db", std::nullopt).second);
    ASSERT_FALSE(save("app.ico", "ico", std::nullopt).second);
    // After this, of applist.zip, zandor.db and app.ico only app.ico remains, so .zip and .db
    // files count as temporary kinds and .ico does not; the sub-folder survives.
    EXPECT_FALSE(Api_(API_DS_PRE_LOAD_DATA)());
    EXPECT_EQ(*Api_(API_DS_ENUM_FILE_BY_EXT)({"*"}, std::nullopt, false), (std::vector<std::string>{"app.ico"}));
    EXPECT_TRUE(Api_(API_DS_HAS_SUB_FOLDER)(stage));
    EXPECT_FALSE(Api_(API_DS_CLEAN_WORK_DIR)());
}

TEST_F(WorkAreaTest, NamesThatCouldLeaveTheFolderAreRefused) {
    glx::test::TempDir outside;
    std::random_device rd;
    // A random tag per run means a file left by another run cannot make the existence checks below
    // pass or fail.
    const std::string tag = "glx_escape_" + std::to_string(rd());
    const std::string absFile = outside / (tag + ".json");
    // Parent references with either separator, an absolute path, a nested path, dot names, the
    // empty name, a drive prefix, a space and a newline.
    const std::vector<std::string> badNames = {
        "../" + tag + ".json",
        "..\\" + tag + ".json",
        "../../" + tag + ".json",
        absFile,
        "sub/" + tag + ".json",
        "..",
        ".",
        "",
        "C:" + tag,
        "a b.png",
        tag + "\n.png",
    };
    auto save = Api_(API_DS_SAVE_TEMP_FILE);
    auto makeSub = Api_(API_DS_MAKE_SUB_FOLDER);
    ASSERT_FALSE(makeSub("good").second);
    ASSERT_FALSE(save("victim.json", "keep", "good").second);
    // Victim files both in a sub-folder and outside the work folder, so a refused call that still
    // deleted or overwrote something would be noticed.
    glx::test::WriteAll(outside / "victim.json", "keep");

    // Each bad name is tried both as a file name and as a sub-folder name on every file API, and
    // each must be refused with the internal error or a null result.
    for (const std::string& bad : badNames) {
        SCOPED_TRACE("name: " + bad);
        EXPECT_FALSE(WorkArea::IsSafeName(bad));
        EXPECT_EQ(save(bad, "data", std::nullopt), (TempPathResult{"", kInternal}));
        EXPECT_EQ(save("x.json", "data", bad), (TempPathResult{"", kInternal}));
        EXPECT_EQ(Api_(API_DS_LOAD_TEMP_FILE)(bad).second, kInternal);
        EXPECT_FALSE(Api_(API_DS_HAS_TEMP_FILE)(bad));
        EXPECT_EQ(makeSub(bad), (TempPathResult{"", kInternal}));
        EXPECT_FALSE(Api_(API_DS_HAS_SUB_FOLDER)(bad));
        EXPECT_EQ(Api_(API_DS_CLEAN_SUB_FOLDER)(bad, {"json"}), kInternal);
        EXPECT_EQ(Api_(API_DS_ENUM_FILE_BY_EXT)({"json"}, bad, false), std::nullopt);
        EXPECT_EQ(Api_(API_DS_ZIP_TEMP_FILE)(outside / "out.zip", bad), kInternal);
        EXPECT_EQ(Api_(API_DS_UNZIP_TEMP_FILE)(outside / "none.zip", bad), kInternal);
    }
    // Nothing appeared beside the work folder or in the other folder, and nothing was deleted.
    const fs::path temp = UtilFileSystem::ToPath(folder).parent_path();
    for (const fs::path& f : {temp / (tag + ".json"), temp.parent_path() / (tag + ".json"), fs::path(absFile),
                              UtilFileSystem::ToPath(folder) / (tag + ".json")})
        EXPECT_FALSE(fs::exists(f)) << f;
    // The outside folder must still hold only the victim file, with its content unchanged.
    EXPECT_EQ(Sorted(UtilFileSystem::EnumFolderFiles(outside.path().string(), {"*"})),
              (std::vector<std::string>{"victim.json"}));
    EXPECT_EQ(glx::test::ReadAll(outside / "victim.json"), "keep");
    EXPECT_EQ(Api_(API_DS_ENUM_FILE_BY_EXT)({"json"}, "good", false), (std::vector<std::string>{"victim.json"}));

    // Names the program itself uses are accepted.
    for (const char* good : {"zandor.db", "__app_12.png", "20240102_03-04-05", "MyConfig.DZN_CFG", "17.png"}) {
        SCOPED_TRACE(good);
        EXPECT_TRUE(WorkArea::IsSafeName(good));
    }
}

TEST_F(WorkAreaTest, ZipAndUnzipStayFlatAndInside) {
    glx::test::TempDir outside;
    auto save = Api_(API_DS_SAVE_TEMP_FILE);
    ASSERT_FALSE(Api_(API_DS_MAKE_SUB_FOLDER)("stage").second);
    ASSERT_FALSE(save("layout.csv", "csv", "stage").second);
    ASSERT_FALSE(save("prioapp.json", "{}", "stage").second);
    // A second sub-folder, so zipping the stage must pick up only the stage's own files.
    ASSERT_FALSE(Api_(API_DS_MAKE_SUB_FOLDER)("nested").second);  // beside, not inside, the stage

    const std::string saveFile = outside / "MyConfig.DZN_CFG";
    // The archive holds only the stage's two files, by base name.
    ASSERT_FALSE(Api_(API_DS_ZIP_TEMP_FILE)(saveFile, "stage"));
    EXPECT_EQ(Sorted(*UtilFileSystem::ReadNameListInZipFile(saveFile)),
              (std::vector<std::string>{"layout.csv", "prioapp.json"}));
    EXPECT_EQ(Api_(API_DS_ZIP_TEMP_FILE)(outside / "x.zip", "missing"), kInternal);

    // Opening a save file: clear, then unpack flat into the work folder.
    ASSERT_FALSE(Api_(API_DS_PRE_LOAD_DATA)());
    ASSERT_FALSE(Api_(API_DS_UNZIP_TEMP_FILE)(saveFile, std::nullopt));
    EXPECT_EQ(Api_(API_DS_LOAD_TEMP_FILE)("layout.csv").first, "csv");
    // Unpacking into a sub-folder that was never made fails, as does a missing archive.
    EXPECT_EQ(Api_(API_DS_UNZIP_TEMP_FILE)(saveFile, "sendhistory"), kInternal);  // never made
    EXPECT_EQ(Api_(API_DS_UNZIP_TEMP_FILE)(outside / "absent.zip", std::nullopt), kInternal);

    // A hostile archive: only the harmless entries land, under their base names.
    std::random_device rd;
    const std::string tag = "glx_escape_" + std::to_string(rd());
    const std::string evil = outside / "evil.zip";
    // Four entries aim outside the folder through parent references, an absolute path or a drive
    // prefix; only the nested entry is harmless.
    MakeRawZip(evil, {{"../" + tag + ".json", "x"},
                      {"..\\..\\" + tag + ".bat", "x"},
                      {"/tmp/" + tag + ".json", "x"},
                      {"C:" + tag + ".json", "x"},
                      {"icons/data.json", "[]"}});
    ASSERT_FALSE(Api_(API_DS_MAKE_SUB_FOLDER)("sendhistory").second);
    // Unpacking still succeeds; only data.json, stripped of its icons/ directory, lands in the
    // sub-folder, and none of the escaping names appear anywhere checked.
    EXPECT_FALSE(Api_(API_DS_UNZIP_TEMP_FILE)(evil, "sendhistory"));
    EXPECT_EQ(*Api_(API_DS_ENUM_FILE_BY_EXT)({"*"}, "sendhistory", false), (std::vector<std::string>{"data.json"}));
    const fs::path work = UtilFileSystem::ToPath(folder);
    for (const fs::path& f : {work / (tag + ".json"), work.parent_path() / (tag + ".json"),
                              work.parent_path() / (tag + ".bat"), fs::path("/tmp") / (tag + ".json")})
        EXPECT_FALSE(fs::exists(f)) << f;
}

// ---------------------------------------------------------------- stores

TEST(PlainImage, PngRoundTripKeepsPixelsAndAlpha) {
    // Both an RGB and an RGBA picture must decode to the same size and the same planes.
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "RGBA" : "RGB");
        ImageRef img = MakeImage(5, 3, 40, alpha);
        auto [back, err] = UtilPng::Decode(Png(img));
        ASSERT_FALSE(err) << *err;
        EXPECT_TRUE(SamePixels(*img, *back));
    }
    // Empty input, text and a PNG cut to 40 bytes must each give no picture and an error.
    for (const std::string& bad :
         {std::string(), std::string("not a png"), Png(MakeImage(4, 4, 1, true)).substr(0, 40)}) {
        auto [img, err] = UtilPng::Decode(bad);
        EXPECT_FALSE(img);
        EXPECT_TRUE(err);
    }
    PlainImage broken;
    broken.width = 2;
    broken.height = 2;
    // Five rgb bytes for a 2x2 picture, which needs 12, so encoding must report an error.
    broken.rgb.resize(5);
    EXPECT_TRUE(UtilPng::Encode(broken).second);
}

TEST_F(WorkAreaTest, IconAndWallpaperStores) {
    ImageRef red = MakeImage(74, 74, 200, true);
    const std::string redPng = Png(red);

    EXPECT_FALSE(Api_(API_DS_IS_ICON_EXISTED)("17.png"));
    ASSERT_FALSE(Api_(API_DS_SAVE_ICON_DATA)("17.png", redPng));
    EXPECT_TRUE(Api_(API_DS_IS_ICON_EXISTED)("17.png"));
    auto [img, err] = Api_(API_DS_LOAD_ICON_IMAGE)("17.png");
    ASSERT_TRUE(img);
    EXPECT_TRUE(SamePixels(*img, *red));
    // The bytes an icon came from are the bytes handed back.
    EXPECT_EQ(Api_(API_DS_LOAD_ICON_DATA)("17.png"), (TempDataResult{redPng, std::nullopt}));

    ImageRef blue = MakeImage(10, 20, 3, false);
    // Saving a picture under an existing name replaces the entry; the red picture loaded earlier
    // must stay unchanged, so the store never writes into a picture it has handed out.
    ASSERT_FALSE(Api_(API_DS_SAVE_ICON_IMAGE)("17.png", blue));  // replaces
    auto [png, pngErr] = Api_(API_DS_LOAD_ICON_DATA)("17.png");
    ASSERT_TRUE(png);
    EXPECT_TRUE(SamePixels(*UtilPng::Decode(*png).first, *blue));
    EXPECT_TRUE(SamePixels(*img, *red)) << "a picture handed out changed";

    EXPECT_EQ(Api_(API_DS_SAVE_ICON_DATA)("bad.png", "garbage"), kInternal);
    EXPECT_FALSE(Api_(API_DS_IS_ICON_EXISTED)("bad.png"));
    EXPECT_EQ(Api_(API_DS_SAVE_ICON_IMAGE)("null.png", nullptr), kInternal);
    EXPECT_EQ(Api_(API_DS_LOAD_ICON_IMAGE)("nope.png"), (ImageResult{nullptr, kInternal}));
    EXPECT_EQ(Api_(API_DS_LOAD_ICON_DATA)("nope.png"), (TempDataResult{std::nullopt, kInternal}));

    // Wallpapers: the default name, and other names beside it.
    ASSERT_FALSE(Api_(API_DS_SAVE_WP_IMAGE)(red, std::nullopt));
    ASSERT_FALSE(Api_(API_DS_SAVE_WP_IMAGE)(blue, "beach.jpg"));
    EXPECT_EQ(Api_(API_DS_LOAD_WP_IMAGE)("wallpaper.png").first, red);
    EXPECT_EQ(Api_(API_DS_LOAD_WP_IMAGE)("beach.jpg").first, blue);
    EXPECT_EQ(Api_(API_DS_LOAD_WP_IMAGE)("other.png"), (ImageResult{nullptr, kInternal}));
    EXPECT_EQ(Api_(API_DS_SAVE_WP_IMAGE)(nullptr, std::nullopt), kInternal);
}

TEST_F(WorkAreaTest, StoresUnderConcurrentAccess) {
    // Load actions write the stores and reset them on a master release while the GUI thread
    // reads them; every picture handed out must stay intact.
    constexpr int kRounds = 300;
    // One writer saves PNG bytes and wallpapers and every 50 rounds sends a master release,
    // another saves pictures directly, and two readers load; bad counts every failed save or
    // picture not among pics.
    auto saveIconImage = Api_(API_DS_SAVE_ICON_IMAGE);
    auto saveIconData = Api_(API_DS_SAVE_ICON_DATA);
    auto loadIconImage = Api_(API_DS_LOAD_ICON_IMAGE);
    auto loadIconData = Api_(API_DS_LOAD_ICON_DATA);
    auto isIcon = Api_(API_DS_IS_ICON_EXISTED);
    auto saveWp = Api_(API_DS_SAVE_WP_IMAGE);
    auto loadWp = Api_(API_DS_LOAD_WP_IMAGE);
    auto refresh = Api_(API_REFRESH_RAW_DATA);

    // The unknown and folder icons are saved first; master releases keep them, as the checks after
    // join show.
    ASSERT_FALSE(saveIconImage(Common::UNKNOWN_ICON_NAME, MakeImage(8, 8, 0, true)));
    ASSERT_FALSE(saveIconImage(Common::FOLDER_ICON_NAME, MakeImage(8, 8, 1, true)));
    std::vector<ImageRef> pics;
    std::vector<std::string> pngs;
    for (int i = 0; i < 4; ++i) {
        // Four small pictures, every second one with alpha, so a torn or mixed picture would match
        // none of them.
        pics.push_back(MakeImage(6, 6, static_cast<unsigned char>(10 * i), i % 2 == 0));
        pngs.push_back(Png(pics.back()));
    }
    auto known = [&](const PlainImage& img) {
        return std::any_of(pics.begin(), pics.end(), [&](const ImageRef& p) { return SamePixels(*p, img); });
    };

    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {  // a download: icons from PNG bytes, wallpaper, and master releases
        for (int r = 0; r < kRounds; ++r) {
            if (r % 50 == 0)
                refresh(Common::DS_DATA_MASTER, RawDataEntry{"csv", std::nullopt}, DataSource::File("local", "a"));
            if (saveIconData("__app_" + std::to_string(r % 5) + ".png", pngs[r % 4])) ++bad;
            if (saveWp(pics[r % 4], std::nullopt)) ++bad;
        }
    });
    threads.emplace_back([&] {  // an editor: pictures stored directly
        for (int r = 0; r < kRounds; ++r)
            if (saveIconImage("__url_" + std::to_string(r % 3) + ".png", pics[(r + 1) % 4])) ++bad;
    });
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {  // the designer reading
            for (int r = 0; r < kRounds; ++r) {
                // unknown.png is skipped in the known check because it is not one of pics; other
                // names may be missing right after a reset, which counts only when a picture is
                // returned.
                for (const std::string name : {"__app_1.png", "__url_2.png", "unknown.png"}) {
                    isIcon(name);
                    if (auto [img, err] = loadIconImage(name); img && name != "unknown.png" && !known(*img)) ++bad;
                    if (auto [png, err] = loadIconData(name); png && name != "unknown.png") {
                        auto [img, derr] = UtilPng::Decode(*png);
                        if (!img || !known(*img)) ++bad;
                    }
                }
                if (auto [img, err] = loadWp(Common::WALLPAPER_FILE); img && !known(*img)) ++bad;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_TRUE(isIcon(Common::UNKNOWN_ICON_NAME));
    EXPECT_TRUE(isIcon(Common::FOLDER_ICON_NAME));
}

// ---------------------------------------------------------------- routing

TEST_F(WorkAreaTest, ReleaseRoutingResetsStoresOnMasterOnly) {
    auto refresh = Api_(API_REFRESH_RAW_DATA);
    auto saveIcon = Api_(API_DS_SAVE_ICON_IMAGE);
    // Five icons, two of which (unknown and folder) are the ones a master release keeps.
    for (const char* name : {"unknown.png", "folder.png", "17.png", "__app_1.png", "Web_Browser.png"})
        ASSERT_FALSE(saveIcon(name, MakeImage(4, 4, 9, true)));
    ASSERT_FALSE(Api_(API_DS_SAVE_WP_IMAGE)(MakeImage(4, 4, 1, false), std::nullopt));

    const DataSource host = DataSource::Network("192.168.0.10:8080", "admin", "s3cret!pw");
    const RawDataEntry prio{"{\"func-priority\": {}}", std::nullopt};
    // A priority release goes to the parser unchanged, with its entry and source, and leaves the
    // stores alone.
    EXPECT_FALSE(refresh(Common::DS_DATA_PRIORITY, prio, host));
    ASSERT_EQ(fake.released.size(), 1u);
    EXPECT_EQ(fake.released[0].name, Common::DS_DATA_PRIORITY);
    EXPECT_EQ(fake.released[0].entry, prio);
    EXPECT_EQ(fake.released[0].source, host);
    EXPECT_EQ(daemon.Core().GetIconStore().Names().size(), 5u);  // other items leave the stores alone
    EXPECT_EQ(fake.trace, (std::vector<std::string>{"release:ds_data_priority"}));

    // The parser's answer is the caller's; a failed item keeps its error on the way through.
    fake.releaseResult = WordRef("Not found");
    // An item carrying its own error must still reach the parser unchanged, and the parser's error
    // comes back to the caller.
    const RawDataEntry failed{std::nullopt, WordRef("Not found")};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(refresh(Common::DS_DATA_MASTER, failed, host), WordRef("Not found"));
        // After a master release only the unknown and folder icons remain and the wallpaper store
        // is empty; 17.png is saved again so the second round has something to drop.
        EXPECT_EQ(Sorted(daemon.Core().GetIconStore().Names()),
                  (std::vector<std::string>{"folder.png", "unknown.png"}));
        EXPECT_TRUE(daemon.Core().GetWallpaperStore().Names().empty());
        EXPECT_EQ(fake.released.back().entry, failed);
        ASSERT_FALSE(saveIcon("17.png", MakeImage(4, 4, 9, true)));
    }
    // The designer hears of the new configuration before the parser fills the stores again.
    EXPECT_EQ(fake.trace, (std::vector<std::string>{"release:ds_data_priority", "loading", "release:ds_data_master",
                                                    "loading", "release:ds_data_master"}));

    fake.releaseResult.reset();
    const DataSource file = DataSource::File(Common::DS_TYPE_LOCAL, "/home/dealer/MyConfig.DZN_CFG");
    // With no parser error set, a config-info release succeeds and the file source reaches the
    // parser as given.
    EXPECT_FALSE(refresh(Common::DS_DATA_CONFIG_INFO, {"{}", std::nullopt}, file));
    EXPECT_EQ(fake.released.back().source, file);
}

TEST_F(WorkAreaTest, SubmitRoutingToRegisteredReceivers) {
    // The I/O managers registered at the ready event, which the boot fired once.
    EXPECT_EQ(fake.readyCount, 1);
    auto submit = Api_(API_SUBMIT_RAW_DATA);
    const RawSubmitSet set{{Common::DS_DATA_MASTER, "csv"}, {Common::DS_DATA_PRIORITY, "{}"}};

    // The network submit succeeds; the local one returns the receiver's error unchanged, and both
    // reach their receivers with the set and arguments intact.
    EXPECT_FALSE(submit(set, {Common::DS_TYPE_NETWORK, {"10.0.0.5", "admin", "pw"}}));
    fake.receiverResult = WordRef("save_config_local_fail");
    EXPECT_EQ(submit(set, {Common::DS_TYPE_LOCAL, {"/tmp/MyConfig.DZN_CFG"}}), WordRef("save_config_local_fail"));
    ASSERT_EQ(fake.submits.size(), 2u);
    EXPECT_EQ(fake.submits[0].type, "network");
    EXPECT_EQ(fake.submits[0].args, (std::vector<std::string>{"10.0.0.5", "admin", "pw"}));
    EXPECT_EQ(fake.submits[0].set, set);
    EXPECT_EQ(fake.submits[1].type, "local");
    EXPECT_EQ(fake.submits[1].args, (std::vector<std::string>{"/tmp/MyConfig.DZN_CFG"}));

    // Registration: only the three types; a new receiver replaces the old one.
    auto reg = Api_(API_REGISTER_DATA_IO);
    // A type other than the three is refused at registration, and a submit to it fails with the
    // internal error.
    EXPECT_EQ(reg("usb", fake.Receiver("usb")), kInternal);
    EXPECT_EQ(submit(set, {"usb", {}}), kInternal);
    int replaced = 0;
    // Replacing the card receiver sends the next card submit to the new receiver only, so
    // fake.submits stays at two.
    ASSERT_FALSE(reg(Common::DS_TYPE_CARD, [&](const RawSubmitSet&, const std::vector<std::string>&) -> ErrorInfo {
        ++replaced;
        return std::nullopt;
    }));
    EXPECT_FALSE(submit(set, {Common::DS_TYPE_CARD, {"c_20240101000000.csv"}}));
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(fake.submits.size(), 2u);

    // A new boot empties the table before the managers register again.
    fake.receiverResult.reset();
    // FakeNeighbours registers again on the new ready event, so the card submit reaches it and the
    // counting receiver is no longer called.
    ASSERT_TRUE(board.HandleEvent(EVT_BOOT_DONE));
    EXPECT_EQ(fake.readyCount, 2);
    EXPECT_FALSE(submit(set, {Common::DS_TYPE_CARD, {"c.csv"}}));
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(fake.submits.back().type, "card");
}

TEST_F(WorkAreaTest, DevicePasswordNeverLogged) {
    const std::string password = "pw-7f3a9c-never-log";
    std::mutex m;
    std::string logged;
    // Collects lines from all three log levels; the mutex covers logging from other threads.
    auto hook = [&](const std::string& line) {
        std::lock_guard<std::mutex> lk(m);
        logged += line;
    };
    UtilDebug::HookDbgLog(hook);
    UtilDebug::HookWrnLog(hook);
    UtilDebug::HookErrLog(hook);
    Api_(API_REFRESH_RAW_DATA)(Common::DS_DATA_MASTER, {"csv", std::nullopt},
                               DataSource::Network("10.0.0.5", "admin", password));
    Api_(API_SUBMIT_RAW_DATA)({{Common::DS_DATA_MASTER, "csv"}},
                              {Common::DS_TYPE_NETWORK, {"10.0.0.5", "admin", password}});
    // A submit to an unregistered type goes through the error path, which must not log the
    // password either.
    Api_(API_SUBMIT_RAW_DATA)({{Common::DS_DATA_MASTER, "csv"}}, {"usb", {"10.0.0.5", "admin", password}});
    UtilDebug::UnHookAll();
    // The host must appear, showing the calls did log, while the password must appear in no line.
    EXPECT_NE(logged.find("10.0.0.5"), std::string::npos);
    EXPECT_EQ(logged.find(password), std::string::npos);
}

// The work area is plain code: without a board it hands releases straight to its receiver and
// announces through its notice, and without a receiver a release fails rather than vanishing.
TEST(WorkAreaWithoutBoard, ReleasesToItsReceiverAndAnnounces) {
    // Answers every release with success except the app list, which gets the internal error.
    struct Receiver : RawDataReceiver {
        ErrorInfo ReleaseRawData(const std::string& name, RawDataEntry, const DataSource&) override {
            names.push_back(name);
            return name == Common::DS_DATA_APP_LIST ? ErrorInfo(WordRef(INTERNAL_ERROR)) : std::nullopt;
        }
        std::vector<std::string> names;
    } receiver;
    DataSourceDaemon work;
    std::vector<WorkAreaNotice> notices;
    work.SetNotice([&notices](WorkAreaNotice n) { notices.push_back(n); });
    const DataSource source = DataSource::File(Common::DS_TYPE_LOCAL, "/tmp/x.DZN_CFG");

    // Before any receiver is set, a release fails with the internal error instead of being
    // dropped.
    EXPECT_EQ(work.RefreshRawData(Common::DS_DATA_PRIORITY, {}, source), kInternal);
    work.ReleaseTo(&receiver);
    // The receiver is set before Start; Start creates the folder and announces Ready through the
    // notice.
    work.Start();
    EXPECT_FALSE(work.GetWorkArea().GetFolder().empty());
    EXPECT_FALSE(work.RefreshRawData(Common::DS_DATA_MASTER, {std::string("csv"), std::nullopt}, source));
    EXPECT_EQ(work.RefreshRawData(Common::DS_DATA_APP_LIST, {}, source), kInternal);
    EXPECT_EQ(receiver.names, (std::vector<std::string>{Common::DS_DATA_MASTER, Common::DS_DATA_APP_LIST}));
    // Only the master release announces loading; the failed app-list release adds no notice.
    EXPECT_EQ(notices, (std::vector<WorkAreaNotice>{WorkAreaNotice::Ready, WorkAreaNotice::ScreenConfigLoading}));
    // Closing clears the folder path the work area reports.
    work.Close();
    EXPECT_TRUE(work.GetWorkArea().GetFolder().empty());
}
