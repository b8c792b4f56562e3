/*
 * Exercises UtilFileSystem and WriteFileAtomic on real files inside a fresh temporary folder per
 * test, made in SetUp and removed in TearDown. The fixture's P, Put, Get and Tree build paths
 * under that root, write and read bytes, and list what ended up on disk, so a test can compare the
 * whole result. MakeRawZip writes archives through libzip with any entry name, Unix mode or long
 * run of streamed zero bytes, which lets the unzip tests feed hostile names and oversized entries.
 * Tests of file modes, umask and process ids are built only outside Windows.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "AtomicFile.h"
#include "UtilFileSystem.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace glx;
namespace fs = std::filesystem;
using FS = UtilFileSystem;

namespace {

// A fresh folder per test, removed afterwards.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two draws from std::random_device make a clash with another run sharing the temp folder
        // unlikely.
        std::random_device rd;
        root = fs::temp_directory_path() / ("glx_files_test_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(root);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code form keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(root, ec);
    }
    std::string P(const std::string& rel) const { return (root / rel).string(); }
    void Put(const std::string& rel, const std::string& data) const {
        fs::create_directories((root / rel).parent_path());
        // Binary mode writes the bytes unchanged, so the line-end tests see exactly what was put.
        std::ofstream(root / rel, std::ios::binary) << data;
    }
    std::string Get(const std::string& rel) const {
        // true reads in binary mode; a read error is recorded as a test failure with its text.
        auto [data, err] = FS::ReadFile(P(rel), true);
        EXPECT_FALSE(err) << *err;
        return data;
    }
    // Every regular file and link below the root, relative, in name order.
    std::vector<std::string> Tree() const {
        std::vector<std::string> out;
        for (auto& e : fs::recursive_directory_iterator(root))
            if (!e.is_directory() || e.is_symlink()) out.push_back(fs::relative(e.path(), root).generic_string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path root;
};

// A libzip source producing `size` zero bytes without holding them in memory.
struct ZeroSource {
    // Total bytes the source yields; pos counts how many were handed out since the last open.
    zip_uint64_t size;
    zip_uint64_t pos = 0;
};

// Answers libzip's source commands; the ZeroSource belongs to the source and is deleted on
// ZIP_SOURCE_FREE.
zip_int64_t ZeroCallback(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* z = static_cast<ZeroSource*>(ud);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            // A reopened source starts again from the first byte.
            z->pos = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // Returns at most what remains, so reads return 0 once size bytes were given.
            zip_uint64_t n = std::min(len, z->size - z->pos);
            std::memset(data, 0, n);
            z->pos += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = z->size;
            // Only the size is reported; the other stat fields stay as zip_stat_init left them.
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            // Reports no error: two zero ints fill the error data.
            std::memset(data, 0, 2 * sizeof(int));
            return 2 * sizeof(int);
        case ZIP_SOURCE_FREE:
            delete z;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // Lists exactly the commands handled above; anything else falls to the default and
            // returns -1.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
    }
}

struct RawEntry {
    std::string name;
    std::string data;
    // Shifted into the upper 16 bits of the external attributes, where the Unix mode goes for
    // ZIP_OPSYS_UNIX.
    zip_uint32_t unixMode = 0;   // 0: libzip's default attributes
    zip_uint64_t zeroBytes = 0;  // > 0: this many zero bytes instead of data
};

// Writes an archive exactly as given, hostile names included.
void MakeRawZip(const std::string& path, const std::vector<RawEntry>& entries) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // A failed ASSERT ends this void helper early and the failure is recorded on the running test.
    ASSERT_NE(za, nullptr);
    for (const RawEntry& e : entries) {
        zip_source_t* src = e.zeroBytes ? zip_source_function(za, ZeroCallback, new ZeroSource{e.zeroBytes})
                                        : zip_source_buffer(za, e.data.data(), e.data.size(), 0);
        ASSERT_NE(src, nullptr);
        zip_int64_t idx = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(idx, 0) << e.name;
        // The fastest DEFLATE level keeps hundreds of megabytes of zeros in a small archive.
        if (e.zeroBytes) zip_set_file_compression(za, idx, ZIP_CM_DEFLATE, 1);
        if (e.unixMode) {
            ASSERT_EQ(zip_file_set_external_attributes(za, idx, 0, ZIP_OPSYS_UNIX, e.unixMode << 16), 0);
        }
    }
    ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
}

}  // namespace

TEST_F(FilesTest, ReadWriteAppendClear) {
    // WriteFile returns no error text on success; the third argument writes the bytes unchanged.
    EXPECT_FALSE(FS::WriteFile(P("a.txt"), "one\r\ntwo\rthree\n", true));
    EXPECT_EQ(Get("a.txt"), "one\r\ntwo\rthree\n");
    // Without the binary flag, CR LF and a lone CR both read back as LF.
    auto [text, err] = FS::ReadFile(P("a.txt"));  // text mode: universal line ends
    EXPECT_FALSE(err);
    EXPECT_EQ(text, "one\ntwo\nthree\n");

    // The fourth argument appends instead of replacing.
    EXPECT_FALSE(FS::WriteFile(P("a.txt"), "four", true, true));
    EXPECT_EQ(Get("a.txt"), "one\r\ntwo\rthree\nfour");
    EXPECT_FALSE(FS::ClearFile(P("a.txt")));
    EXPECT_EQ(fs::file_size(root / "a.txt"), 0u);

    const std::string utf8Name = P("d\xC3\xA9j\xC3\xA0.bin");  // non-ASCII names stay UTF-8
    EXPECT_FALSE(FS::WriteFile(utf8Name, std::string("\0\xFF", 2), true));
    EXPECT_EQ(FS::ReadFile(utf8Name, true).first, std::string("\0\xFF", 2));

    auto [none, readErr] = FS::ReadFile(P("missing.txt"));
    ASSERT_TRUE(readErr);
    // rfind at position 0 checks only the prefix; the rest of the text is the system's reason.
    EXPECT_EQ(readErr->rfind("Failed in reading file <" + P("missing.txt") + "> due to:\n <", 0), 0u) << *readErr;
    ErrorText writeErr = FS::WriteFile(P("no/such/dir/x.txt"), "x");
    ASSERT_TRUE(writeErr);
    EXPECT_EQ(writeErr->rfind("Failed in writing file <" + P("no/such/dir/x.txt") + "> due to:\n <", 0), 0u);
}

TEST_F(FilesTest, WriteRepeatedFileNumbering) {
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        // Returns the error and the name used, numbering (1), (2) once the plain name exists.
        auto [err, name] = FS::WriteRepeatedFile(root.string(), "Upload_result.txt", "run " + std::to_string(i));
        EXPECT_FALSE(err);
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Upload_result.txt", "Upload_result(1).txt", "Upload_result(2).txt"}));
    EXPECT_EQ(Get("Upload_result(2).txt"), "run 2");

    struct Case {
        std::vector<std::string> existing;
        std::string want;
    };
    // The new number is one above the highest existing one, at most 9999; at that cap the last
    // file is overwritten, and files with another base or extension do not count.
    const Case cases[] = {
        {{"Install_result(5).txt"}, "Install_result(6).txt"},  // only a numbered one
        {{"Install_result.txt", "Install_result(2).txt", "Install_result(7).txt"}, "Install_result(8).txt"},
        {{"Install_result(9999).txt", "Install_result(3).txt"}, "Install_result(9999).txt"},  // last slot reused
        {{"Install_result(4).csv", "Other(9).txt"}, "Install_result.txt"},                    // other extension or base
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        fs::path dir = root / "case";
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const std::string& f : c.existing) std::ofstream(dir / f) << "old";
        auto [err, name] = FS::WriteRepeatedFile(dir.string(), "Install_result.txt", "new");
        EXPECT_FALSE(err);
        EXPECT_EQ(name, c.want);
        // The chosen file holds the new text, which in the capped case replaced the old one.
        EXPECT_EQ(FS::ReadFile((dir / c.want).string()).first, "new");
    }
}

TEST_F(FilesTest, RenameFileRules) {
    Put("src.txt", "source");
    Put("dst.txt", "old");
    // Errors come back as text; without the overwrite flag an existing target is left as it was.
    EXPECT_EQ(FS::RenameFile(P("nothing.txt"), P("x.txt")), "Specified file \"" + P("nothing.txt") + "\" NOT found!");
    EXPECT_EQ(FS::RenameFile(P("src.txt"), P("dst.txt")), "Specified new name existed:\"" + P("dst.txt") + "\"");
    EXPECT_EQ(Get("dst.txt"), "old");
    EXPECT_FALSE(FS::RenameFile(P("src.txt"), P("dst.txt"), true));
    EXPECT_EQ(Get("dst.txt"), "source");
    EXPECT_FALSE(fs::exists(root / "src.txt"));

    // A case-only rename, and other spellings of the same entry, must never delete the file.
    EXPECT_FALSE(FS::RenameFile(P("dst.txt"), P("DST.txt"), true));
    EXPECT_EQ(Get("DST.txt"), "source");
    EXPECT_FALSE(FS::RenameFile(P("DST.txt"), P("DST.txt"), true));
    EXPECT_EQ(Get("DST.txt"), "source");
    // A path through "." names the same file and must also leave it in place.
    EXPECT_FALSE(FS::RenameFile(P("DST.txt"), (root / "." / "DST.txt").string(), true));
    EXPECT_EQ(Get("DST.txt"), "source");
}

TEST_F(FilesTest, CopyMoveAndRemove) {
    Put("a.txt", "A");
    fs::create_directories(root / "out");
    // A folder as target copies into it under the source's name.
    EXPECT_FALSE(FS::CopyFile(P("a.txt"), P("out")));  // into a folder under its own name
    EXPECT_EQ(Get("out/a.txt"), "A");
    EXPECT_FALSE(FS::MoveFile(P("a.txt"), P("b.txt")));
    EXPECT_FALSE(fs::exists(root / "a.txt"));
    EXPECT_EQ(Get("b.txt"), "A");
    // Copying the moved-away source returns an error text.
    EXPECT_TRUE(FS::CopyFile(P("a.txt"), P("c.txt")));

    Put("r/x.TMP", "");
    Put("r/y.tmp", "");
    Put("r/z.log", "");
    Put("r/keep.txt", "");
    Put("r/sub/w.tmp", "");
    // Extensions match regardless of case, with or without the dot, and only in the folder itself,
    // not in sub.
    EXPECT_FALSE(FS::RemoveFileByExt(P("r"), {"tmp", ".log"}));
    EXPECT_EQ(FS::EnumFolderFiles(P("r"), {"*"}), std::vector<std::string>{"keep.txt"});
    EXPECT_TRUE(fs::exists(root / "r/sub/w.tmp"));
    EXPECT_EQ(FS::RemoveFileByExt(P("none"), {"tmp"}), "Can NOT find specified folder \"" + P("none") + "\"");

    EXPECT_FALSE(FS::RemoveFolder(P("r")));
    EXPECT_FALSE(fs::exists(root / "r"));
    // Removing a folder that is already gone is not an error.
    EXPECT_FALSE(FS::RemoveFolder(P("r")));  // already gone
}

TEST_F(FilesTest, EnumerationAndPathParts) {
    for (const char* f : {"b.png", "a.PNG", "c.jpg", "d.png.bak", "e.txt"}) Put(std::string("e/") + f, "");
    Put("e/sub2/x.png", "");
    Put("e/sub1/y.png", "");
    // An extension given twice counts once; jpg files come before png ones with names sorted
    // within each, the extension matches regardless of case, and d.png.bak and files in subfolders
    // are left out.
    EXPECT_EQ(FS::EnumFolderFiles(P("e"), {"jpg", "png", "jpg"}),
              (std::vector<std::string>{"c.jpg", "a.PNG", "b.png"}));
    // true returns full paths instead of bare names.
    EXPECT_EQ(FS::EnumFolderFiles(P("e"), {"txt"}, true), std::vector<std::string>{P("e/e.txt")});
    EXPECT_TRUE(FS::EnumFolderFiles(P("missing"), {"png"}).empty());
    EXPECT_EQ(FS::EnumSubFolders(P("e")), (std::vector<std::string>{"sub1", "sub2"}));
    EXPECT_EQ(FS::EnumSubFolders(P("e"), true), (std::vector<std::string>{P("e/sub1"), P("e/sub2")}));

    using T = std::tuple<std::string, std::string, std::string>;
    // The split is at the last dot and the extension keeps it; false drops the dot, and a name
    // starting with a dot has no extension.
    EXPECT_EQ(FS::SplitPathName("/a/b/name.tar.gz"), T("/a/b", "name.tar", ".gz"));
    EXPECT_EQ(FS::SplitPathName("/a/b/name.txt", false), T("/a/b", "name", "txt"));
    EXPECT_EQ(FS::SplitPathName("name"), T("", "name", ""));
    EXPECT_EQ(FS::SplitPathName("/a/.profile"), T("/a", ".profile", ""));
    // A trailing separator is ignored.
    EXPECT_EQ(FS::GetPathEndPart("/a/b/"), "b");
    EXPECT_EQ(FS::GetPathEndPart("/a/b.txt"), "b.txt");

    Put("s.bin", std::string(1234, 'x'));
    EXPECT_EQ(FS::GetFileSize(P("s.bin")), std::make_pair(std::uint64_t{1234}, ErrorText{}));
    // A folder and a missing path get the same error text.
    EXPECT_EQ(FS::GetFileSize(P("e")).second, "Invalid file name.");
    EXPECT_EQ(FS::GetFileUpdateTime(P("nope")).second, "Invalid file name.");
    auto [t, err] = FS::GetFileCreateTime(P("s.bin"));
    EXPECT_FALSE(err);
    // Compared with the clock, allowing ten minutes of difference.
    EXPECT_NEAR(t, static_cast<double>(std::time(nullptr)), 600.0);
}

TEST_F(FilesTest, CreateTempFolderIsNewAndPrivate) {
    // Two calls with the same prefix must give two different folders.
    auto [a, errA] = FS::CreateTempFolder("__glxtest");
    auto [b, errB] = FS::CreateTempFolder("__glxtest");
    ASSERT_FALSE(errA);
    ASSERT_FALSE(errB);
    EXPECT_NE(a, b);
    for (const std::string& dir : {a, b}) {
        const std::string name = fs::path(dir).filename().string();
        // The prefix is followed by exactly 16 lowercase hex digits.
        EXPECT_EQ(name.size(), 9u + 16u) << name;
        EXPECT_EQ(name.rfind("__glxtest", 0), 0u);
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 9), std::string::npos) << name;
        EXPECT_TRUE(fs::is_directory(dir));
#ifndef _WIN32
        // Only the owner may read, write or enter the folder.
        EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
        fs::remove_all(dir);
    }
}

TEST_F(FilesTest, ZipFolderAndReadBack) {
    Put("src/one.json", "{\"a\": 1}");
    Put("src/two.bin", std::string(100000, 'z'));
    Put("src/sub/inner.txt", "not packed");
    // Only files directly in the folder are packed; sub/inner.txt stays out.
    EXPECT_FALSE(FS::ZipFile(P("src"), P("out.zip")));
    EXPECT_EQ(FS::ReadNameListInZipFile(P("out.zip")), (std::vector<std::string>{"one.json", "two.bin"}));
    // 100000 equal bytes would not fit under 2000 bytes if stored uncompressed.
    EXPECT_LT(fs::file_size(root / "out.zip"), 2000u);  // DEFLATE, not stored
    EXPECT_EQ(FS::ReadFileInZipFile(P("out.zip"), "one.json"), std::make_pair(std::string("{\"a\": 1}"), ErrorText{}));
    EXPECT_TRUE(FS::ReadFileInZipFile(P("out.zip"), "sub/inner.txt").second);

    // Re-zipping replaces the archive, even when it sits in the folder being packed.
    Put("src/three.txt", "3");
    // The archive being written is not packed into itself, and the second run replaces the first
    // archive instead of adding to it.
    EXPECT_FALSE(FS::ZipFile(P("src"), P("src/self.zip")));
    EXPECT_FALSE(FS::ZipFile(P("src"), P("src/self.zip")));
    EXPECT_EQ(FS::ReadNameListInZipFile(P("src/self.zip")),
              (std::vector<std::string>{"one.json", "three.txt", "two.bin"}));

    fs::create_directories(root / "dst");
    EXPECT_FALSE(FS::UnzipFile(P("out.zip"), P("dst")));
    EXPECT_EQ(Get("dst/two.bin"), std::string(100000, 'z'));
    EXPECT_EQ(FS::ZipFile(P("nowhere"), P("x.zip")), "Invalid source folder to zip with.");

    // In-memory archives keep their order and refuse names that are not bare.
    const std::vector<std::pair<std::string, std::string>> entries = {{"z.csv", "1"}, {"a.db", "2"}};
    EXPECT_FALSE(FS::WriteZipFromMemory(P("mem.zip"), entries));
    EXPECT_EQ(FS::ReadNameListInZipFile(P("mem.zip")), (std::vector<std::string>{"z.csv", "a.db"}));
    auto [bytes, err] = FS::MakeZipInMemory(entries);
    ASSERT_FALSE(err);
    EXPECT_EQ(FS::ReadFileInZipData(bytes, "a.db").first, "2");
    const std::string before = Get("mem.zip");
    // Names with a folder part, a parent reference, a drive colon or no name are refused, and the
    // archive on disk keeps its earlier bytes.
    for (const char* bad : {"a/b.txt", "..", "c:x", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(FS::WriteZipFromMemory(P("mem.zip"), {{bad, "x"}}));
    }
    EXPECT_EQ(Get("mem.zip"), before);
}

TEST_F(FilesTest, UnzipNeverLeavesTargetFolder) {
    fs::create_directories(root / "t/a/target");
    Put("outside.txt", "keep");
    // This link points outside the target, so writing through it would change outside.txt.
    fs::create_symlink(root / "outside.txt", root / "t/a/target/planted.json");
    const std::string absName = (root / "abs.txt").string();
    MakeRawZip(P("evil.zip"), {
                                  {"..\\..\\x.bat", "bad"},
                                  {"../../y.bat", "bad"},
                                  {"C:x.json", "bad"},
                                  {"sub/D:\\z.json", "bad"},
                                  {absName, "bad"},
                                  {"\\\\server\\share\\u.txt", "bad"},
                                  {"a/b/..", "bad"},
                                  {"a/b/.", "bad"},
                                  {"NUL.json", "bad"},
                                  {"x/com1", "bad"},
                                  {"emptydir/", ""},
                                  {"attrdir", "", 0040755},
                                  {"link.json", "/etc/passwd", 0120777},
                                  {"a/b/data.json", "{\"ok\": true}"},
                                  {"x\\planted.json", "fresh"},
                              });
    // Unsafe entries are skipped without an error; only the two plain files are written.
    EXPECT_FALSE(FS::UnzipFile(P("evil.zip"), P("t/a/target")));
    // Folder parts are dropped, so a/b/data.json and x\planted.json land directly in the target,
    // and no folder, link or device-named file is made.
    EXPECT_EQ(Tree(),
              (std::vector<std::string>{"evil.zip", "outside.txt", "t/a/target/data.json", "t/a/target/planted.json"}));
    EXPECT_EQ(Get("t/a/target/data.json"), "{\"ok\": true}");
    // The planted link is replaced by a regular file instead of being written through.
    EXPECT_FALSE(fs::is_symlink(root / "t/a/target/planted.json"));
    EXPECT_EQ(Get("t/a/target/planted.json"), "fresh");
    EXPECT_EQ(Get("outside.txt"), "keep");
}

TEST_F(FilesTest, UnzipErrors) {
    fs::create_directories(root / "dst");
    Put("garbage.zip", "PK\x03\x04 this is not an archive at all");
    // A broken archive and a missing one get the same error.
    EXPECT_EQ(FS::UnzipFile(P("garbage.zip"), P("dst")), "Invalid zip file to unzip.");
    EXPECT_EQ(FS::UnzipFile(P("missing.zip"), P("dst")), "Invalid zip file to unzip.");
    EXPECT_EQ(FS::ReadNameListInZipFile(P("garbage.zip")), std::nullopt);
    EXPECT_TRUE(FS::ReadFileInZipFile(P("garbage.zip"), "x").second);

    EXPECT_FALSE(FS::WriteZipFromMemory(P("empty.zip"), {}));
    // An archive without entries can be read but has nothing to unpack.
    EXPECT_EQ(FS::ReadNameListInZipFile(P("empty.zip")), std::vector<std::string>{});  // a valid archive
    EXPECT_EQ(FS::UnzipFile(P("empty.zip"), P("dst")), "No data found in zip file.");
    MakeRawZip(P("one.zip"), {{"a.txt", "a"}});
    EXPECT_EQ(FS::UnzipFile(P("one.zip"), P("nodir")), "Invalid target folder to unzip to.");
    // None of these failures wrote anything into the target.
    EXPECT_TRUE(fs::is_empty(root / "dst"));
}

TEST_F(FilesTest, UnzipLimits) {
    fs::create_directories(root / "dst");
    std::vector<RawEntry> many;
    // 4097 entries are over the entry limit, which is found before anything is written.
    for (int i = 0; i < 4097; ++i) many.push_back({"f" + std::to_string(i), "x"});
    MakeRawZip(P("many.zip"), many);
    EXPECT_EQ(FS::UnzipFile(P("many.zip"), P("dst")), "Archive exceeds unpack limits.");
    EXPECT_TRUE(fs::is_empty(root / "dst"));

    // Counted over all entries while writing; what was written is removed again.
    const zip_uint64_t MiB = 1024 * 1024;
    // Together the two 130 MiB entries make 260 MiB, over the limit, and the failure comes after
    // small.txt was already written.
    MakeRawZip(P("bomb.zip"), {{"small.txt", "s"}, {"a.bin", "", 0, 130 * MiB}, {"b.bin", "", 0, 130 * MiB}});
    EXPECT_LT(fs::file_size(root / "bomb.zip"), 4 * MiB);
    EXPECT_EQ(FS::UnzipFile(P("bomb.zip"), P("dst")), "Archive exceeds unpack limits.");
    EXPECT_TRUE(fs::is_empty(root / "dst"));

    // A single entry one byte over 256 MiB is refused when read into memory.
    MakeRawZip(P("big.zip"), {{"big.bin", "", 0, 256 * MiB + 1}});
    EXPECT_EQ(FS::ReadFileInZipFile(P("big.zip"), "big.bin").second, "Archive exceeds unpack limits.");
}

TEST_F(FilesTest, DiskSerial) {
    // An empty path gives 0, and the two root spellings must give the same number on either
    // platform.
    EXPECT_EQ(FS::GetDiskDriveSerialNumber(""), 0u);
    EXPECT_EQ(FS::GetDiskDriveSerialNumber("C:\\"), FS::GetDiskDriveSerialNumber("/"));
}

#ifndef _WIN32
TEST_F(FilesTest, AtomicWriteModesForNewAndReplacedFiles) {
    struct Case {
        const char* name;
        int existing;  // -1: no file before
        bool ownerOnly;
        mode_t umaskBits;
        unsigned want;
    };
    // A new file gets 0666 narrowed by the umask; a replaced file keeps its old mode even under a
    // stricter umask; ownerOnly gives 0600 in both cases.
    const Case cases[] = {
        {"new file gets the user's default", -1, false, 022, 0644},
        {"new file under a strict umask", -1, false, 077, 0600},
        {"replaced private file stays private", 0600, false, 022, 0600},
        {"replaced file keeps a mode the umask would narrow", 0664, false, 077, 0664},
        {"owner-only file is private from the start", -1, true, 0, 0600},
        {"owner-only replaces an open file", 0644, true, 022, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = P(std::string(c.name) + ".bin");
        if (c.existing >= 0) {
            Put(fs::path(file).filename().string(), "old");
            fs::permissions(file, static_cast<fs::perms>(c.existing), fs::perm_options::replace);
        }
        // The umask is process-wide, so it is restored right after the write.
        const mode_t before = ::umask(c.umaskBits);
        const auto err = WriteFileAtomic(file, "new", c.ownerOnly);
        ::umask(before);
        ASSERT_FALSE(err) << *err;
        EXPECT_EQ(Get(fs::path(file).filename().string()), "new");
        EXPECT_EQ(static_cast<unsigned>(fs::status(file).permissions() & fs::perms::all), c.want);
    }
    // A failure names its cause.
    const auto err = WriteFileAtomic(P("missing/x.bin"), "x", true);
    ASSERT_TRUE(err);
    // The message carries the system's text for a missing folder.
    EXPECT_NE(err->find(std::strerror(ENOENT)), std::string::npos) << *err;
}

namespace {

// A process id that has just ended (its parent has reaped it).
pid_t EndedProcessId() {
    // The child exits at once and waitpid reaps it, so the id no longer names a running process.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

}  // namespace

TEST_F(FilesTest, StaleTempFoldersOfEndedProcessesAreRemovedAndNothingElse) {
    // TMPDIR is pointed at a folder under the test root so the temp folder functions work there.
    const std::string tmp = P("tmp");
    fs::create_directories(tmp);
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);

    const std::string dead = ".owner-" + std::to_string(EndedProcessId());
    // The parent of the test process is alive while the test runs.
    const std::string alive = ".owner-" + std::to_string(::getppid());
    // Builds a candidate folder holding the given record folder and one file, and returns its
    // path.
    auto make = [&](const std::string& name, const std::string& record) {
        fs::create_directories(fs::path(tmp) / name / record);
        std::ofstream(fs::path(tmp) / name / "left.json") << "{}";
        return (fs::path(tmp) / name).string();
    };
    // Only the first has every mark of a stale folder: the prefix, 16 lowercase hex digits and the
    // record of an ended process.
    const std::string stale = make("__glxtest0123456789abcdef", dead);
    const std::string live = make("__glxtest1111111111111111", alive);
    const std::string unmarked = make("__glxtest2222222222222222", "sub");
    const std::string otherName = make("__glxtest0123456789ABCDEF", dead);
    const std::string otherPrefix = make("__other00123456789abcdef", dead);
    // A link of the right form that points at a folder of an ended process.
    const std::string target = make("target", dead);
    // Neither this link nor the folder it points to may be removed.
    fs::create_directory_symlink(target, fs::path(tmp) / "__glxtest3333333333333333");
    std::vector<std::string> kept = {live,        unmarked, otherName,
                                     otherPrefix, target,   (fs::path(tmp) / "__glxtest3333333333333333").string()};
    // Another user's folder (only an administrator can make one here).
    const std::string foreign = make("__glxtest4444444444444444", dead);
    // Only root can hand the folder to another user; otherwise it is removed, since as our own
    // folder with a dead record it would be taken as stale.
    if (::geteuid() == 0 && ::chown(foreign.c_str(), 65534, 65534) == 0)
        kept.push_back(foreign);
    else
        fs::remove_all(foreign);

    // A folder made now carries this process's record and is not taken for a stale one.
    auto [mine, err] = FS::CreateTempFolder("__glxtest");
    ASSERT_FALSE(err) << *err;
    // The record is a subfolder named .owner- followed by the process id.
    EXPECT_TRUE(fs::is_directory(fs::path(mine) / (".owner-" + std::to_string(::getpid()))));
    kept.push_back(mine);

    const std::vector<std::string> removed = FS::RemoveStaleTempFolders("__glxtest");
    ::setenv("TMPDIR", savedTmp.c_str(), 1);
    // TMPDIR is restored, and removed again if it was not set before.
    if (!oldTmp) ::unsetenv("TMPDIR");

    EXPECT_EQ(removed, std::vector<std::string>{stale});
    EXPECT_FALSE(fs::exists(stale));
    // symlink_status checks the kept link itself, not the folder it points to.
    for (const std::string& k : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(k))) << k;
    EXPECT_TRUE(fs::exists(fs::path(target) / "left.json"));
}
#endif
