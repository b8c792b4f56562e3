// The dealer's path through the designer on the real program (under Xvfb): the driver opens a
// save file from the guide panel, slides, drags, removes and adds items, saves to the PC and
// opens the saved file again (DealerPath.cpp). Here: what it reported, and the launcher rows of
// the file it saved next to those of the file it opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "LauncherDbWriter.h"
#include "PictureFixtures.h"
#include "PrefCsvWriter.h"
#include "TestFiles.h"
#include "UtilEncryption.h"
#include "UtilFileSystem.h"

using namespace glx;
using namespace glx::test;

namespace {

std::string Intent(const std::string& name) {
    return "#Intent;component=com.example." + name + "/.Main;end";
}

// Page 2 (the one a load shows) holds four apps side by side; page 0, a folder with an app in
// it and the dock hold rows the dealer never touches.
std::string Database() {
    return LauncherDbWriter::Current()
        .Add(FavoriteRow::App(17, 2, 0, 0, "Scan Box", Intent("scan")).Icon(SolidPng(74, 74, 40, true)))
        .Add(FavoriteRow::App(5, 2, 1, 0, "Notes", Intent("notes")).Icon(SolidPng(144, 144, 90, true)))
        .Add(FavoriteRow::App(6, 2, 2, 0, "Mail", Intent("mail")))
        .Add(FavoriteRow::App(7, 2, 3, 0, "漢字のタイトル", Intent("kanji")))
        .Add(FavoriteRow::App(30, 0, 0, 0, "Far Away", Intent("far")).Icon(SolidPng(2000, 1, 10)))
        .Add(FavoriteRow::Folder(10, 1, 0, 0, "Tools"))
        .Add(FavoriteRow::App(11, 0, 0, 0, "Inside", Intent("inside")).In(10))
        .Add(FavoriteRow::App(40, 0, 0, 0, "Docked", Intent("dock")).In(kDock))
        .Build();
}

std::string SaveFile(const std::string& db) {
    const std::string csv =
        PrefCsvWriter::G2()
            .Section("#general", {{"2", "100141", "1"}})
            .Section("#home", {{"11", "10200000", B64(db)}, {"11", "10200005", B64(SolidPng(64, 40, 200))}})
            .Build();
    const std::string prio =
        R"({"func-priority": {"func": [{"id": "a#Intent;end", "name": "Copy"}]}, "priority-func-id": "a#Intent;end"})";
    auto [zip, err] = UtilFileSystem::MakeZipInMemory({{"layout.csv", csv}, {"prioapp.json", prio}});
    EXPECT_FALSE(err);
    return zip;
}

// The launcher database inside a save file's preference CSV.
std::string DatabaseOf(const std::string& saveFile) {
    auto [csv, err] = UtilFileSystem::ReadFileInZipFile(saveFile, "layout.csv");
    EXPECT_FALSE(err);
    size_t at = csv.find("\"10200000\"");
    if (at == std::string::npos) return {};
    size_t end = csv.find('\n', at);
    std::string line = csv.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() < 2 || line.back() != '"') return {};
    line.pop_back();
    return UtilEncryption::Base64Decrypt(line.substr(line.rfind('"') + 1)).value_or("");
}

}  // namespace

TEST(DealerPath, EditedPagesSaveAndReopenLeavingOtherRowsAsTheyWere) {
    TempDir dir;
    const std::string db = Database();
    WriteAll(dir / "in.DZN_CFG", SaveFile(db));
    const std::string cmd = "cd '" + dir.path().string() + "' && '" GLX_AUTOTEST_BIN "' 100 --deadline 90 " +
                            "--dealer-path '" + dir.path().string() + "' >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const std::string log = ReadAll(dir / "GLX_Designer_Log.txt");
    EXPECT_EQ(log.find("Autotest: dealer FAILED"), std::string::npos)
        << log.substr(log.find("Autotest: dealer FAILED"), 400);
    EXPECT_NE(log.find("Autotest: dealer reopened the same pages. Done."), std::string::npos);
    for (const char* step : {"slid the pages.", "swapped items 17 and 5.", "removed items 6 and 7.", "by a drop."})
        EXPECT_NE(log.find(step), std::string::npos) << step;

    const std::string saved = DatabaseOf(dir / "out.DZN_CFG");
    ASSERT_FALSE(saved.empty());
    // Rows the designer did not touch are the same, value for value and type for type.
    for (std::int64_t id : {30, 10, 11, 40}) EXPECT_EQ(FavoriteById(saved, id), FavoriteById(db, id)) << id;
    // The two swapped apps changed their cell only; the removed ones are gone.
    EXPECT_EQ(FavoriteValue(saved, 17, "cellX"), "i:1");
    EXPECT_EQ(FavoriteValue(saved, 5, "cellX"), "i:0");
    EXPECT_EQ(FavoriteValue(saved, 17, "icon"), FavoriteValue(db, 17, "icon"));
    EXPECT_EQ(FavoriteById(saved, 6), "");
    EXPECT_EQ(FavoriteById(saved, 7), "");
    EXPECT_EQ(FavoriteIds(saved).size(), FavoriteIds(db).size() - 1);  // two removed, one added
}
