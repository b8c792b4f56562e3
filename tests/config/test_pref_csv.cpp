/*
 * Tests the preference CSV code for the two panel generations, G1 and G2, end to end.
 * PrefCsv::GetVersion reads the header from a CsvTextStream, names the generation and leaves the
 * stream at the first data line. Load then reads that same stream into a filtered section, asking
 * a CsvKeyProvider for the key when a G2 header marks the file as encrypted. Unpack and Pack read
 * or replace single Base64 or notification values in the loaded lines, and Flush rebuilds the file
 * text, so a load must come before any of them. SplitCsvData and MergeCsvData cut a combined
 * device file into master and notification parts and join them again, and the CSVPacker chips
 * expose the same calls through Board APIs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "CSVPacker.h"
#include "PrefCsv.h"
#include "PrefCsvWriter.h"
#include "ScriptedUserServices.h"
#include "UtilDebug.h"
#include "UtilEncryption.h"

using namespace glx;
using glx::test::PrefCsvWriter;
using glx::test::PrefRow;

namespace {

using namespace std::string_literals;
// Holds NUL bytes, double quotes and a comma, so it is only stored intact as Base64; the s suffix
// keeps the bytes after each embedded NUL, which a plain char pointer literal would cut off.
const std::string kPng = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\"quoted\",comma"s;
// Another binary value with embedded NULs, kept whole by the s suffix, used as the layout data.
const std::string kDb = "SQLite format 3\0\x10\0\x01\x01\0"s;
// Key for every encrypted G2 case; the round-trip test also checks that it never appears in the
// log.
const std::string kKey = "Dealer#Key-2024";

// File values are compared against Base64 text built here, so a writer-built row and a packed row
// must use the same encoding to match byte for byte.
std::string B64(const std::string& s) {
    return UtilEncryption::Base64Encrypt(s);
}

// Fills n bytes from a seeded std::mt19937, keeping the low 8 bits of each draw; the generator's
// sequence is fixed by the standard, so the same seed gives the same bytes on every platform.
std::string Bytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

// The key is captured by value, so the provider stays valid after the argument is gone; an empty
// key still makes the load fail with kNoKey.
CsvKeyProvider KeyIs(std::string key) {
    return [key] { return DecryptKeyResult{key, std::nullopt}; };
}

// Detection followed by the load, as the data parser calls them.
ErrorInfo LoadInto(PrefCsv& csv, const std::string& text, std::string_view dataType, const CsvKeyProvider& key = {}) {
    // The same stream goes to Load, which therefore starts where GetVersion stopped reading the
    // header.
    CsvTextStream stream(text);
    CsvVersionResult v = PrefCsv::GetVersion(stream);
    if (v.error) return v.error;
    // A non-fatal check, so the load still runs when the profile and the header disagree; a
    // detection error is returned before Load is reached.
    EXPECT_EQ(v.version, csv.Profile().version);
    return csv.Load(stream, v.sections, dataType, key);
}

ErrorInfo LoadMaster(PrefCsv& csv, const std::string& text, const CsvKeyProvider& key = {}) {
    return LoadInto(csv, text, Common::CSV_DATA_TYPE_MASTER, key);
}
ErrorInfo LoadNotify(PrefCsv& csv, const std::string& text, const CsvKeyProvider& key = {}) {
    return LoadInto(csv, text, Common::CSV_DATA_TYPE_NOTIFICATION, key);
}

// The lines of the master section as texts.
std::vector<std::string> MasterLines(const PrefCsv& csv) {
    std::vector<std::string> out;
    // Holds the lines that survived the load filters, section comment lines included, in file
    // order.
    for (const CsvLine& l : csv.Section(PrefCsv::Part::Master)->lines) out.emplace_back(l.Text());
    return out;
}

// A missing text becomes "<no text>", so a following equality check fails with a readable value
// instead of throwing on an empty optional.
std::string FlushOk(const PrefCsv& csv, std::string_view item) {
    CsvDataResult r = csv.Flush(item);
    EXPECT_FALSE(r.second);
    return r.first.value_or("<no text>");
}

// Expected error values, built once and compared by equality in many tests.
const ErrorInfo kInternal = WordRef(INTERNAL_ERROR);
const ErrorInfo kNoKey = WordRef::Text(Common::ERR_NO_DECRYPT_KEY);

// Master files that hold only lines every filter keeps, so a load/flush gives them back as
// they are.
PrefCsvWriter G1Master(const std::string& png = kPng, const std::string& db = kDb) {
    // 41001 and the SPECIAL raw line are kept by G1 only; in the home section 52001 holds the
    // layout and 52005 the wallpaper, both Base64.
    return std::move(PrefCsvWriter::G1()
                         .Section("#general", {{"2", "100141", "1"}, {"2", "41001", "on"}})
                         .Raw("SPECIAL;kept,as it is")
                         .Section("#home", {{"11", "52001", B64(db)}, {"11", "52005", B64(png)}}));
}

// Encrypted is applied before any section is added, and only for a non-empty key. 10200000 holds
// the layout, 10200005 the wallpaper, and 10200001 is an ordinary kept row.
PrefCsvWriter G2Master(const std::string& key = {}, const std::string& png = kPng, const std::string& db = kDb) {
    PrefCsvWriter w = PrefCsvWriter::G2();
    if (!key.empty()) w.Encrypted(key);
    w.Section("#general", {{"2", "100141", "1"}})
        .Section("#home", {{"11", "10200000", B64(db)}, {"11", "10200001", "5"}, {"11", "10200005", B64(png)}});
    return w;
}

// Five notification keys in the map's key order; the address value is later checked to stay out of
// the log.
const NotifyConfig kNotify = {
    {"notification_message_pref_id", "Printer needs care"},
    {"group1_name_pref_id", "Service"},
    {"group1_address1_addr_pref_id", "svc@example.com"},
    {"group2_name_pref_id", "Office"},
    {"call_service_pref_id", "3"},
};

// Each key is turned into its numeric id by FindNotifyPrefId and written under group 7, in the
// map's iteration order, so equal configs always build equal files.
PrefCsvWriter G2Notify(const std::string& key = {}, const NotifyConfig& cfg = kNotify) {
    PrefCsvWriter w = PrefCsvWriter::G2();
    if (!key.empty()) w.Encrypted(key);
    std::vector<PrefRow> rows;
    for (const auto& [k, v] : cfg) rows.push_back({"7", std::string(Common::FindNotifyPrefId(k)), v});
    w.Section("#notification", rows);
    return w;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Generation detection

TEST(PrefCsvVersion, HeaderSizeNamesTheGenerationAndLeavesTheStreamAtTheData) {
    struct Case {
        size_t headerLines;
        std::string version;
        ErrorInfo error;
    };
    // 10 header lines mean G1 and 14 mean G2; 12 or 0 give ERR_INVALID_PANEL_TYPE. In every case
    // the header lines are still consumed, so the stream stands at "#first" afterwards.
    const Case cases[] = {
        {10, "G1", std::nullopt},
        {14, "G2", std::nullopt},
        {12, "", WordRef::Text(Common::ERR_INVALID_PANEL_TYPE)},
        {0, "", WordRef::Text(Common::ERR_INVALID_PANEL_TYPE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headerLines);
        // Builds exactly headerLines header lines followed by one "#first" line.
        const std::string text = PrefCsvWriter::WithHeaderLines(c.headerLines).Raw("#first").Build();
        CsvTextStream stream(text);
        CsvVersionResult v = PrefCsv::GetVersion(stream);
        EXPECT_EQ(v.version, c.version);
        EXPECT_EQ(v.error, c.error);
        EXPECT_EQ(v.sections.secHeader.size(), c.headerLines);
        EXPECT_EQ(stream.ReadLine(), std::optional<std::string_view>("#first"));
    }
}

// ---------------------------------------------------------------------------------------------
// Round trips

TEST(PrefCsv, PlainAndEncryptedFilesRoundTripByteForByte) {
    struct Case {
        std::string name;
        const Common::ZandorProfile& profile;
        PrefCsvWriter master;
        std::optional<PrefCsvWriter> notify;
        std::string key;
    };
    // G1 has no notification file here; the encrypted G2 case uses kKey for both of its files.
    const Case cases[] = {
        {"G1", Common::ZANDOR_PROFILE_G1, G1Master(), std::nullopt, ""},
        {"G2 plain", Common::ZANDOR_PROFILE_G2, G2Master(), G2Notify(), ""},
        {"G2 encrypted", Common::ZANDOR_PROFILE_G2, G2Master(kKey), G2Notify(kKey), kKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Captures every log line from the load to the last flush, so the checks at the end see
        // all of it.
        test::LogCapture log;
        PrefCsv csv(c.profile);
        const std::string master = c.master.Build();
        // ErrorInfo is an optional error, so ASSERT_FALSE means the load succeeded.
        ASSERT_FALSE(LoadMaster(csv, master, KeyIs(c.key)));

        CsvDataResult wp = csv.UnpackWallpaper();
        CsvDataResult db = csv.UnpackLayout();
        // The unpacked bytes must keep their embedded NULs, which shows that decoding does not
        // stop at the first zero byte.
        EXPECT_EQ(wp, CsvDataResult(kPng, std::nullopt));
        EXPECT_EQ(db, CsvDataResult(kDb, std::nullopt));
        // Packing the same values back and flushing must reproduce the loaded text exactly, so
        // encoding, quoting and the line ends must all be deterministic.
        EXPECT_FALSE(csv.PackWallpaper(*wp.first));
        EXPECT_FALSE(csv.PackLayout(*db.first));
        EXPECT_EQ(FlushOk(csv, Common::CSV_FLUSH_MASTER), master);

        if (c.notify) {
            const std::string notify = c.notify->Build();
            // A second load of the other data type into the same object; the master part it
            // already holds must stay as it was.
            ASSERT_FALSE(LoadNotify(csv, notify, KeyIs(c.key)));
            CsvNotifyResult n = csv.UnpackNotification();
            EXPECT_EQ(n, CsvNotifyResult(kNotify, std::nullopt));
            EXPECT_FALSE(csv.PackNotification(kNotify));
            EXPECT_EQ(FlushOk(csv, Common::CSV_FLUSH_NOTIFICATION), notify);
            // The master section keeps its own header and key after the second load.
            EXPECT_EQ(FlushOk(csv, Common::CSV_FLUSH_MASTER), master);
        }

        // Secrets and device values stay out of the log.
        if (!c.key.empty()) {
            // The key text must not reach the log in any form the search would find.
            EXPECT_EQ(log.Text().find(c.key), std::string::npos);
        }
        EXPECT_EQ(log.Text().find("svc@example.com"), std::string::npos);
        EXPECT_EQ(log.Text().find("SPECIAL;kept"), std::string::npos);
    }
}

// The section outlives the text it was loaded from, whether the stream owned that text or
// only borrowed it; a pack leaves the other lines as loaded.
TEST(PrefCsv, SectionOutlivesTheLoadedText) {
    // Runs the same steps with a stream that owns its text and with one that only borrows it.
    for (const bool borrowed : {false, true}) {
        SCOPED_TRACE(borrowed ? "borrowed" : "owned");
        PrefCsv csv(Common::ZANDOR_PROFILE_G2);
        const std::string master = G2Master(kKey).Build();
        {
            std::string text = master;
            // Borrow reads the caller's string in place; the owning constructor takes the string
            // over by move.
            CsvTextStream stream = borrowed ? CsvTextStream::Borrow(text) : CsvTextStream(std::move(text));
            CsvVersionResult v = PrefCsv::GetVersion(stream);
            ASSERT_FALSE(csv.Load(stream, v.sections, Common::CSV_DATA_TYPE_MASTER, KeyIs(kKey)));
            // Once the load is done, overwriting the source text must not show up in later
            // flushes, so the loaded lines cannot still point into it.
            text.assign(master.size(), 'x');  // a borrowed text changes once the load is done
        }
        EXPECT_EQ(FlushOk(csv, Common::CSV_FLUSH_MASTER), master);
        EXPECT_EQ(csv.UnpackWallpaper().first, kPng);
        // Packing a different value and then the original one must give back the loaded file, so
        // no other line or field changes along the way.
        const std::string newPng = Bytes(500, 3);
        ASSERT_FALSE(csv.PackWallpaper(newPng));
        ASSERT_FALSE(csv.PackWallpaper(kPng));
        EXPECT_EQ(FlushOk(csv, Common::CSV_FLUSH_MASTER), master);
    }
}

TEST(PrefCsv, PackChangesOnlyTheValueFieldOfItsLine) {
    // Sizes 3000 and 2000 are chosen to differ clearly from the loaded values, so a pack that kept
    // the old length would show in the comparison.
    const std::string newPng = Bytes(3000, 7);
    const std::string newDb = Bytes(2000, 8);
    struct Case {
        std::string name;
        const Common::ZandorProfile& profile;
        PrefCsvWriter before, after;
        std::string key;
    };
    const Case cases[] = {
        {"G1", Common::ZANDOR_PROFILE_G1, G1Master(), G1Master(newPng, newDb), ""},
        {"G2 plain", Common::ZANDOR_PROFILE_G2, G2Master(), G2Master("", newPng, newDb), ""},
        {"G2 encrypted", Common::ZANDOR_PROFILE_G2, G2Master(kKey), G2Master(kKey, newPng, newDb), kKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrefCsv csv(c.profile);
        ASSERT_FALSE(LoadMaster(csv, c.before.Build(), KeyIs(c.key)));
        EXPECT_FALSE(csv.PackWallpaper(newPng));
        EXPECT_FALSE(csv.PackLayout(newDb));
        // The expected file is built by the writer with the new values; for the encrypted case
        // this needs the same key to encrypt the same row to the same text.
        EXPECT_EQ(FlushOk(csv, Common::CSV_FLUSH_MASTER), c.after.Build());

        // And the result reads back with the same key.
        PrefCsv again(c.profile);
        // A fresh object loads the flushed text, so the packed values must also decode with the
        // same key.
        ASSERT_FALSE(LoadMaster(again, c.after.Build(), KeyIs(c.key)));
        EXPECT_EQ(again.UnpackWallpaper().first, newPng);
        EXPECT_EQ(again.UnpackLayout().first, newDb);
    }
}

// ---------------------------------------------------------------------------------------------
// Line filters, empty sections, line ends

TEST(PrefCsv, LineFiltersKeepWhatEachGenerationExpects) {
    const std::string v = B64(kPng);
    struct Line {
        std::string text;
        bool kept;
    };
    struct Case {
        std::string name;
        const Common::ZandorProfile& profile;
        std::vector<Line> lines;
    };
    // G1 drops only priority id 52006 and keeps non-data lines as special. G2 keeps ids that start
    // with 102 (except 10200004) or 8774 and have more digits, plus exactly 100141 in group 2; it
    // drops "102", "8774", 1001410, 41001 and all non-data lines.
    const Case cases[] = {
        {"G1",
         Common::ZANDOR_PROFILE_G1,
         {
             {R"("11","52005","0","x","w")", true},
             {R"("11","52006","0","x","priority")", false},
             {R"("2","41001","0","x","any pref")", true},
             {"not a data line, kept as special", true},
             {R"("11","","0","x","empty id")", true},  // not a data line: special
         }},
        {"G2",
         Common::ZANDOR_PROFILE_G2,
         {
             {R"("11","10200005","0","x","w")", true},
             {R"("11","10200004","0","x","priority")", false},
             {R"("11","10300001","0","x","other panel pref")", false},
             {R"("11","102","0","x","too short for 102.+")", false},
             {R"("7","877425233","0","x","Service")", true},
             {R"("7","8774","0","x","too short for 8774.+")", false},
             {R"("2","100141","0","x","1")", true},
             {R"("2","1001410","0","x","1")", false},
             {R"("2","41001","0","x","on")", false},
             {"not a data line", false},
             {R"("11","10200005",)", false},  // nothing after the second comma
             {R"("11","","0","x","empty id")", false},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The writer chosen must match the profile, otherwise GetVersion's check in LoadInto
        // fails.
        PrefCsvWriter w = c.profile.version == "G1" ? PrefCsvWriter::G1() : PrefCsvWriter::G2();
        w.Raw("#section");
        // The section comment line is expected to be kept in both generations.
        std::vector<std::string> expected = {"#section"};
        for (const Line& l : c.lines) {
            w.Raw(l.text);
            if (l.kept) expected.push_back(l.text);
        }
        PrefCsv csv(c.profile);
        ASSERT_FALSE(LoadMaster(csv, w.Build()));
        EXPECT_EQ(MasterLines(csv), expected);
    }
}

TEST(PrefCsv, EncryptedLinesAreFilteredByTheirDecryptedPrefId) {
    PrefCsvWriter w = PrefCsvWriter::G2().Encrypted(kKey);
    // Row encrypts the fields under the writer's key; this is the only line expected to remain.
    const std::string keep = w.Row({"11", "10200005", "w"});
    // A line is kept only when its id decrypts to an accepted id: an unacceptable decrypted id, a
    // field that is no cipher text, and a clear-text id in an encrypted file are all dropped.
    w.Raw("#home")
        .Raw(keep)
        .Raw(w.Row({"11", "10200004", "priority"}))
        .Raw(w.Row({"11", "10300001", "other"}))
        .Raw(R"("11","0123abcd","0","x","not a cipher of anything")")
        .Raw(R"("11","10200000","0","x","clear text id in an encrypted file")");
    PrefCsv csv(Common::ZANDOR_PROFILE_G2);
    ASSERT_FALSE(LoadMaster(csv, w.Build(), KeyIs(kKey)));
    EXPECT_EQ(MasterLines(csv), (std::vector<std::string>{"#home", keep}));
}

TEST(PrefCsv, ASectionLeftWithoutDataLosesItsCommentOnlyForTheFirstPair) {
    const std::string a1 = R"("2","100141","0","x","1")";
    const std::string c1 = R"("11","10200005","0","x","w")";
    const std::string gone = R"("11","10300000","0","x","filtered")";
    struct Case {
        std::string name;
        std::vector<std::string> body, expected;
    };
    // An emptied #B directly before #C is removed; with #A and #B both emptied only #A goes; an
    // emptied last section keeps its comment line.
    const Case cases[] = {
        {"middle section emptied", {"#A", a1, "#B", gone, "#C", c1}, {"#A", a1, "#C", c1}},
        {"first two emptied", {"#A", gone, "#B", gone, "#C", c1}, {"#B", "#C", c1}},
        {"last section emptied", {"#A", a1, "#B", gone}, {"#A", a1, "#B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrefCsvWriter w = PrefCsvWriter::G2();
        for (const auto& l : c.body) w.Raw(l);
        PrefCsv csv(Common::ZANDOR_PROFILE_G2);
        ASSERT_FALSE(LoadMaster(csv, w.Build()));
        EXPECT_EQ(MasterLines(csv), c.expected);
    }
}

TEST(PrefCsv, LfAndCrLfReadAndFlushWithTheGenerationSeparator) {
    struct Case {
        std::string eol;
        bool trailing;
    };
    // Each line end, with and without a final line end, must flush as the canonical file with the
    // generation's own separator and no trailing end.
    const Case cases[] = {{"\n", false}, {"\r\n", false}, {"\r\n", true}, {"\n", true}};
    for (bool g1 : {true, false}) {
        PrefCsvWriter canonical = g1 ? G1Master() : G2Master();
        const Common::ZandorProfile& profile = g1 ? Common::ZANDOR_PROFILE_G1 : Common::ZANDOR_PROFILE_G2;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(profile.version) +
                         (c.eol == "\n"   ? " LF"
                          : c.eol == "\r" ? " CR"
                                          : " CRLF") +
                         (c.trailing ? " trailing" : ""));
            // A copy, so the canonical writer stays the reference for the expected output.
            PrefCsvWriter w = canonical;
            w.LineEnd(c.eol).TrailingLineEnd(c.trailing);
            PrefCsv csv(profile);
            ASSERT_FALSE(LoadMaster(csv, w.Build()));
            EXPECT_EQ(FlushOk(csv, Common::CSV_FLUSH_MASTER), canonical.Build());
        }
    }
    // Blanks around data lines and blank lines vanish; header lines keep theirs.
    PrefCsvWriter w = G2Master();
    const std::string clean = w.Build();
    std::vector<std::string> body = w.Body();
    std::vector<std::string> messy;
    for (const auto& l : body) {
        // Each body line gets leading and trailing blanks, followed by a blank-only line and an
        // empty line, all of which must vanish in the flush.
        messy.push_back(" \t" + l + "  ");
        messy.push_back("   ");
        messy.push_back("");
    }
    std::vector<std::string> lines = w.Header();
    // The empty last element makes Join end the last header line with its separator before the
    // body starts.
    lines.emplace_back();
    lines.insert(lines.end(), messy.begin(), messy.end());
    PrefCsv csv(Common::ZANDOR_PROFILE_G2);
    ASSERT_FALSE(LoadMaster(csv, PrefCsvWriter::Join(lines, "\r\n")));
    EXPECT_EQ(FlushOk(csv, Common::CSV_FLUSH_MASTER), clean);
}

// A lone CR ends no line: a file written with it has one long header line, and a line holding
// one is no data line, whatever a reader splitting at CR would find in it.
TEST(PrefCsv, ALoneCrEndsNoLine) {
    for (bool g1 : {true, false}) {
        SCOPED_TRACE(g1 ? "G1" : "G2");
        PrefCsvWriter canonical = g1 ? G1Master() : G2Master();
        const Common::ZandorProfile& profile = g1 ? Common::ZANDOR_PROFILE_G1 : Common::ZANDOR_PROFILE_G2;

        PrefCsvWriter crOnly = canonical;
        // With only CR as the separator the whole file is a single line, so the header count
        // matches neither 10 nor 14 and detection fails.
        crOnly.LineEnd("\r");
        CsvTextStream stream(crOnly.Build());
        EXPECT_EQ(PrefCsv::GetVersion(stream).error, WordRef::Text(Common::ERR_INVALID_PANEL_TYPE));

        // The header ends in CR LF, the data lines in CR: they read as one line and are dropped.
        std::vector<std::string> lines = canonical.Header();
        lines.emplace_back();
        // The header is read normally, but the body is one long line holding CRs, which no filter
        // keeps.
        const std::string text =
            PrefCsvWriter::Join(lines, "\r\n") + "\r\n" + PrefCsvWriter::Join(canonical.Body(), "\r");
        PrefCsv csv(profile);
        ASSERT_FALSE(LoadMaster(csv, text));
        EXPECT_TRUE(MasterLines(csv).empty());
        // No wallpaper line is left, so unpacking fails with the internal error.
        EXPECT_EQ(csv.UnpackWallpaper().second, kInternal);
    }

    // A line that hides a priority line behind a CR does not take it to the device.
    const std::string hidden = "\"2\",\"41001\",\"on\"\r\"11\",\"52006\",\"x\"";
    PrefCsv csv(Common::ZANDOR_PROFILE_G1);
    ASSERT_FALSE(
        LoadMaster(csv, PrefCsvWriter::G1().Section("#home", {{"11", "52001", B64(kDb)}}).Raw(hidden).Build()));
    // The flush must not contain 52006 at all, so the whole line is dropped rather than kept as a
    // special line.
    EXPECT_EQ(FlushOk(csv, Common::CSV_FLUSH_MASTER).find("52006"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Values with commas and quotes

TEST(PrefCsv, NotificationTextsWithCommasAndQuotesSurviveASaveAndReload) {
    // Includes an empty text, a lone quote, a lone comma and texts that already hold doubled
    // quotes.
    const std::vector<std::string> texts = {
        "Low toner, order now", "say \"hi\"", "a,\"b\",c", "\"", ",", "", "trailing,", "\"\"quoted twice\"\"",
    };
    // Each text is tried in a plain file and in a file encrypted with kKey.
    for (const std::string& key : {std::string(), kKey}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE((key.empty() ? "plain: " : "encrypted: ") + text);
            PrefCsv csv(Common::ZANDOR_PROFILE_G2);
            ASSERT_FALSE(LoadNotify(csv, G2Notify(key).Build(), KeyIs(key)));
            NotifyConfig changed = kNotify;
            changed["notification_message_pref_id"] = text;
            ASSERT_FALSE(csv.PackNotification(changed));
            const std::string saved = FlushOk(csv, Common::CSV_FLUSH_NOTIFICATION);
            // The saved file is what a device writing CSV would write.
            EXPECT_EQ(saved, G2Notify(key, changed).Build());

            PrefCsv reopened(Common::ZANDOR_PROFILE_G2);
            ASSERT_FALSE(LoadNotify(reopened, saved, KeyIs(key)));
            EXPECT_EQ(reopened.UnpackNotification(), CsvNotifyResult(changed, std::nullopt));
        }
    }
}

TEST(PrefCsv, ValuesThatWouldCutTheirLineAreRefusedBeforeAnyLineChanges) {
    // CR, LF, NUL, BEL and 0x1F are refused; a tab is accepted in the check further down.
    const std::vector<std::string> bads = {"a\r\nb", "a\nb", "a\rb", std::string("a\0b", 3), "bell\x07", "\x1f"};
    for (const std::string& bad : bads) {
        SCOPED_TRACE(testing::PrintToString(bad));
        PrefCsv csv(Common::ZANDOR_PROFILE_G2);
        ASSERT_FALSE(LoadNotify(csv, G2Notify().Build()));
        const std::string before = FlushOk(csv, Common::CSV_FLUSH_NOTIFICATION);
        NotifyConfig changed = kNotify;
        // This key sorts before the bad one, yet the flush must be unchanged, so every value is
        // checked before any line is written.
        changed["call_service_pref_id"] = "4";  // sorted before the bad key: must not be written either
        changed["notification_message_pref_id"] = bad;
        // The error names the offending key, not the value.
        EXPECT_EQ(csv.PackNotification(changed),
                  WordRef(Common::VALUE_HAS_CONTROL_CHAR, {"notification_message_pref_id"}));
        EXPECT_EQ(FlushOk(csv, Common::CSV_FLUSH_NOTIFICATION), before);
    }
    PrefCsv csv(Common::ZANDOR_PROFILE_G2);
    ASSERT_FALSE(LoadNotify(csv, G2Notify().Build()));
    NotifyConfig tabbed = kNotify;
    tabbed["notification_message_pref_id"] = "a\tb";
    EXPECT_FALSE(csv.PackNotification(tabbed));
}

TEST(PrefCsv, ValueIsTheLastCsvFieldWithTheOldRuleForUnquotedOrBrokenFields) {
    struct Case {
        std::string line;
        std::string value;
    };
    // Group 7 and the id of the notification message; each case varies only what follows.
    const std::string head = R"("7","877416243",)";
    // Doubled quotes unescape; a stray quote in an unquoted field is dropped; text after a closing
    // quote is appended; an unclosed quote gives the text after the last comma; a blank before a
    // quote makes the field unquoted, keeping the blank and dropping the quotes.
    const Case cases[] = {
        {head + R"("0","x","Low toner, order now")", "Low toner, order now"},
        {head + R"("0","x","say ""hi""")", "say \"hi\""},
        {head + R"("a,b","x","v")", "v"},            // commas inside a middle field
        {head + R"("0","x",plain)", "plain"},        // unquoted
        {head + R"("0","x",a"b)", "ab"},             // unquoted with a stray quote
        {head + R"("0","x","ab"c)", "abc"},          // junk after the closing quote
        {head + R"("0","x","open,ended)", "ended"},  // no closing quote
        {head + R"("0","x", "v")", " v"},            // blank before the quote: unquoted
        {head + R"("0","x","")", ""},
        {head + "x", "x"},  // the value right after the id
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        PrefCsv csv(Common::ZANDOR_PROFILE_G2);
        // Only a section line and the one data line follow the header.
        ASSERT_FALSE(LoadNotify(csv, PrefCsvWriter::G2().Raw("#n").Raw(c.line).Build()));
        EXPECT_EQ(csv.UnpackNotification().first->at("notification_message_pref_id"), c.value);
    }
}

TEST(PrefCsv, LookupToleratesBlanksAroundTheFirstTwoFields) {
    // G1 keeps lines that are not strict data lines, so the lookup meets them.
    const std::string png = B64(kPng);
    PrefCsvWriter w = PrefCsvWriter::G1();
    // Blanks and a tab around the group and id fields, and blanks inside the quoted id "52005";
    // the lookup must still find both lines.
    w.Raw("#home").Raw(" \"11\" ,\" 52005 \"\t, \"" + png + "\"").Raw(R"("11", "52001" ,")" + B64(kDb) + "\"");
    PrefCsv csv(Common::ZANDOR_PROFILE_G1);
    ASSERT_FALSE(LoadMaster(csv, w.Build()));
    // The value field of the wallpaper line starts with a blank: read as unquoted, the blank
    // is skipped by the Base64 decoder.
    EXPECT_EQ(csv.UnpackWallpaper().first, kPng);
    EXPECT_EQ(csv.UnpackLayout().first, kDb);
    EXPECT_FALSE(csv.PackLayout("new"));
    // Index 2 is the layout line after "#home" and the wallpaper line; the pack keeps the odd
    // spacing of the first two fields and writes only a new quoted value.
    EXPECT_EQ(MasterLines(csv)[2], R"("11", "52001" ,")" + B64("new") + "\"");
}

// ---------------------------------------------------------------------------------------------
// Keys and failures

TEST(PrefCsv, EncryptedLoadAsksForTheKeyAndReportsRefusals) {
    struct Case {
        std::string name;
        CsvKeyProvider provider;
        ErrorInfo loadError;
        bool readable;
    };
    // A wrong key still loads but leaves no readable line; an empty key, a cancel or no provider
    // give kNoKey; a dialog error is passed through; a throwing provider gives kInternal.
    const Case cases[] = {
        {"right key", KeyIs(kKey), std::nullopt, true},
        {"wrong key", KeyIs("not the key"), std::nullopt, false},
        {"empty key", KeyIs(""), kNoKey, false},
        {"cancelled",
         [] {
             return DecryptKeyResult{std::nullopt, std::nullopt};
         },
         kNoKey, false},
        {"dialog error",
         [] {
             return DecryptKeyResult{std::nullopt, WordRef("some_dialog_error")};
         },
         WordRef("some_dialog_error"), false},
        {"nobody to ask", CsvKeyProvider{}, kNoKey, false},
        {"asking throws", []() -> DecryptKeyResult { throw std::runtime_error("gone"); }, kInternal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrefCsv csv(Common::ZANDOR_PROFILE_G2);
        // A plain file loaded before: a failed load must leave it in place.
        ASSERT_FALSE(LoadMaster(csv, G2Master().Build()));
        ASSERT_FALSE(LoadNotify(csv, G2Notify().Build()));

        EXPECT_EQ(LoadMaster(csv, G2Master(kKey).Build(), c.provider), c.loadError);
        EXPECT_EQ(LoadNotify(csv, G2Notify(kKey).Build(), c.provider), c.loadError);
        if (c.loadError) {
            // After a refused key, both flushes still return the plain files loaded before.
            EXPECT_EQ(FlushOk(csv, Common::CSV_FLUSH_MASTER), G2Master().Build());
            EXPECT_EQ(FlushOk(csv, Common::CSV_FLUSH_NOTIFICATION), G2Notify().Build());
            continue;
        }
        if (c.readable) {
            EXPECT_EQ(csv.UnpackWallpaper().first, kPng);
            EXPECT_EQ(csv.UnpackNotification().first, kNotify);
        } else {
            // Every line failed to decrypt and was dropped.
            EXPECT_EQ(csv.UnpackWallpaper(), CsvDataResult(std::nullopt, kInternal));
            EXPECT_EQ(csv.UnpackLayout(), CsvDataResult(std::nullopt, kInternal));
            EXPECT_EQ(csv.PackWallpaper(kPng), kInternal);
            // A notification file with no matching lines gives neither a map nor an error, unlike
            // the wallpaper and layout calls.
            EXPECT_EQ(csv.UnpackNotification(), CsvNotifyResult(std::nullopt, std::nullopt));
        }
    }
}

TEST(PrefCsv, OnlyAQuotedOneInTheEncryptLineMeansEncrypted) {
    int asked = 0;
    // Counts calls, so the test can show that the key is never asked for.
    CsvKeyProvider counting = [&] {
        ++asked;
        return DecryptKeyResult{kKey, std::nullopt};
    };
    // An unquoted 1, a quoted 0 and a quoted 1 with a leading or trailing blank all mean a plain
    // file.
    for (const char* flag : {"1", "\"0\"", " \"1\"", "\"1\" "}) {
        SCOPED_TRACE(flag);
        PrefCsvWriter w = G2Master();
        w.SetHeader(12, flag);
        PrefCsv csv(Common::ZANDOR_PROFILE_G2);
        ASSERT_FALSE(LoadMaster(csv, w.Build(), counting));
        EXPECT_EQ(csv.UnpackWallpaper().first, kPng);
        EXPECT_EQ(FlushOk(csv, Common::CSV_FLUSH_MASTER), w.Build());
    }
    EXPECT_EQ(asked, 0);
    // G1 has no encryption, whatever its line 8 says.
    PrefCsvWriter g1 = G1Master();
    g1.SetHeader(8, "\"1\"");
    PrefCsv csv(Common::ZANDOR_PROFILE_G1);
    ASSERT_FALSE(LoadMaster(csv, g1.Build(), counting));
    EXPECT_EQ(asked, 0);
}

TEST(PrefCsv, MissingLinesBadValuesAndMisuseFailWithInternalError) {
    const PrefRow wp{"11", "10200005", B64(kPng)};
    const PrefRow db{"11", "10200000", B64(kDb)};
    struct Case {
        std::string name;
        std::vector<PrefRow> rows;
        bool wpReads, dbReads, wpLine, dbLine;
    };
    // wpReads and dbReads say whether the unpack succeeds; wpLine and dbLine say whether the line
    // exists, which alone decides whether a pack can write. One value has a '=' inside it, and the
    // other has a length that is not a multiple of four.
    const Case cases[] = {
        {"no wallpaper line", {db}, false, true, false, true},
        {"no layout line", {wp}, true, false, true, false},
        {"wallpaper not Base64", {{"11", "10200005", "QUJD=RA"}, db}, false, true, true, true},
        {"layout cut short", {wp, {"11", "10200000", "QUJDR"}}, true, false, true, true},
    };
    // Every case runs once in a plain file and once in an encrypted file.
    for (const std::string& key : {std::string(), kKey}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + (key.empty() ? "" : " (encrypted)"));
            PrefCsvWriter w = PrefCsvWriter::G2();
            if (!key.empty()) w.Encrypted(key);
            w.Section("#home", c.rows);
            PrefCsv csv(Common::ZANDOR_PROFILE_G2);
            ASSERT_FALSE(LoadMaster(csv, w.Build(), KeyIs(key)));
            EXPECT_EQ(csv.UnpackWallpaper().second, c.wpReads ? std::nullopt : kInternal);
            EXPECT_EQ(csv.UnpackLayout().second, c.dbReads ? std::nullopt : kInternal);
            // A missing line cannot be written either; a failed pack changes nothing.
            std::string before = FlushOk(csv, Common::CSV_FLUSH_MASTER);
            EXPECT_EQ(csv.PackWallpaper("new png"), c.wpLine ? std::nullopt : kInternal);
            // The flush changes after the pack exactly when the line exists, so a failed pack
            // leaves the file as it was.
            EXPECT_EQ(FlushOk(csv, Common::CSV_FLUSH_MASTER) == before, !c.wpLine);
            before = FlushOk(csv, Common::CSV_FLUSH_MASTER);
            EXPECT_EQ(csv.PackLayout("new db"), c.dbLine ? std::nullopt : kInternal);
            EXPECT_EQ(FlushOk(csv, Common::CSV_FLUSH_MASTER) == before, !c.dbLine);
        }
    }

    // A value that does not decrypt.
    PrefCsvWriter enc = PrefCsvWriter::G2().Encrypted(kKey);
    // The id is encrypted correctly, but the value field is no cipher text, so unpacking fails.
    enc.Raw("#home").Raw(R"("11",")" + *CsvCipher::FromKeyText(kKey).Encrypt("10200005") + R"(","0","x","00ff")");
    PrefCsv csv(Common::ZANDOR_PROFILE_G2);
    ASSERT_FALSE(LoadMaster(csv, enc.Build(), KeyIs(kKey)));
    EXPECT_EQ(csv.UnpackWallpaper(), CsvDataResult(std::nullopt, kInternal));

    // Flush before any load, or of an unknown item; a load of an unknown data type.
    PrefCsv empty(Common::ZANDOR_PROFILE_G2);
    // Before any load both flush items fail, while unpacking the notification still gives no map
    // and no error.
    EXPECT_EQ(empty.Flush(Common::CSV_FLUSH_MASTER), CsvDataResult(std::nullopt, kInternal));
    EXPECT_EQ(empty.Flush(Common::CSV_FLUSH_NOTIFICATION), CsvDataResult(std::nullopt, kInternal));
    EXPECT_EQ(empty.UnpackNotification(), CsvNotifyResult(std::nullopt, std::nullopt));
    // A data type the loader does not know is refused with kInternal.
    EXPECT_EQ(LoadInto(empty, G2Master().Build(), "Layout only"), kInternal);
    ASSERT_FALSE(LoadMaster(empty, G2Master().Build()));
    // After a master-only load, an unknown flush item and the never-loaded notification item both
    // fail.
    EXPECT_EQ(empty.Flush("Wallpaper"), CsvDataResult(std::nullopt, kInternal));
    EXPECT_EQ(empty.Flush(Common::CSV_FLUSH_NOTIFICATION), CsvDataResult(std::nullopt, kInternal));

    // A G1 header handed to the G2 load.
    CsvTextStream stream(G1Master().Build());
    CsvVersionResult v = PrefCsv::GetVersion(stream);
    EXPECT_EQ(empty.Load(stream, v.sections, Common::CSV_DATA_TYPE_MASTER),
              WordRef::Text(Common::ERR_INVALID_PANEL_TYPE));
}

TEST(PrefCsv, NotificationKeysWithoutLinesAreLeftOutOnReadAndFailOnWrite) {
    PrefCsv csv(Common::ZANDOR_PROFILE_G2);
    ASSERT_FALSE(LoadNotify(csv, G2Notify().Build()));
    // Every key of kNotify has a line, so the unpacked map has all five entries.
    EXPECT_EQ(csv.UnpackNotification().first->size(), kNotify.size());

    // Keys go in name order: "call_service_pref_id" is written before the missing
    // "group1_subject_pref_id" fails the call; the unknown key is only skipped.
    NotifyConfig update = {{"call_service_pref_id", "15"},
                           {"group1_subject_pref_id", "Alert"},
                           {"an_unknown_key", "x"},
                           {"notification_message_pref_id", "never written"}};
    // In key order "an_unknown_key" is skipped, "call_service_pref_id" is written, the missing
    // "group1_subject_pref_id" stops the call, and "notification_message_pref_id" is never
    // reached.
    EXPECT_EQ(csv.PackNotification(update), kInternal);
    NotifyConfig expected = kNotify;
    expected["call_service_pref_id"] = "15";
    EXPECT_EQ(csv.UnpackNotification().first, expected);

    // An unknown key alone does not fail the call; the known key is still written.
    EXPECT_FALSE(csv.PackNotification({{"an_unknown_key", "x"}, {"group2_name_pref_id", "Shop"}}));
    EXPECT_EQ(csv.UnpackNotification().first->at("group2_name_pref_id"), "Shop");

    // A file without any of the 46 ids: no map, no error.
    PrefCsv none(Common::ZANDOR_PROFILE_G2);
    // 877499999 is not a notification id, so the loaded section holds no value lines.
    ASSERT_FALSE(LoadNotify(none, PrefCsvWriter::G2().Section("#n", {{"7", "877499999", "x"}}).Build()));
    EXPECT_EQ(none.UnpackNotification(), CsvNotifyResult(std::nullopt, std::nullopt));
}

// ---------------------------------------------------------------------------------------------
// Split and merge

namespace {

// The combined device file and the master and notification files it is expected to split into.
struct CombinedFile {
    PrefCsvWriter all, master, notify;
};

// The message contains a comma, so a split that cut at field commas would corrupt it; the combined
// file orders its sections general, notify, home.
CombinedFile Combined(const std::string& key = {}) {
    const std::vector<PrefRow> general = {{"2", "100141", "1"}};
    const std::vector<PrefRow> notify = {{"7", "877416243", "msg, with comma"}, {"7", "877425234", "Office"}};
    const std::vector<PrefRow> home = {{"11", "10200000", B64(kDb)}, {"11", "10200005", B64(kPng)}};
    auto g2 = [&] {
        PrefCsvWriter w = PrefCsvWriter::G2();
        if (!key.empty()) w.Encrypted(key);
        return w;
    };
    return {g2().Section("#general", general).Section("#notify", notify).Section("#home", home),
            g2().Section("#general", general).Section("#home", home), g2().Section("#notify", notify)};
}

}  // namespace

TEST(PrefCsvSplit, SplitAndMergeAreInverse) {
    CombinedFile f = Combined();
    const std::string all = f.all.Build();
    // The second input uses LF with a final line end; the split and merge must still give the CRLF
    // files.
    for (const std::string& input : {all, f.all.LineEnd("\n").TrailingLineEnd().Build()}) {
        CsvSplitResult parts = SplitCsvData(input);
        EXPECT_EQ(parts.master, f.master.Build());
        EXPECT_EQ(parts.notification, f.notify.Build());
        EXPECT_EQ(Common::MergeCsvData(parts.master, parts.notification), all);
    }

    // A master with only the home section gets the notification section before it.
    PrefCsvWriter homeOnly = PrefCsvWriter::G2().Section("#home", {{"11", "10200000", "AA=="}});
    PrefCsvWriter notifyThenHome = f.notify;
    notifyThenHome.Section("#home", {{"11", "10200000", "AA=="}});
    EXPECT_EQ(Common::MergeCsvData(homeOnly.Build(), f.notify.Build()), notifyThenHome.Build());
}

TEST(PrefCsvSplit, SectionsAreChosenByTheGroupOfTheirFirstLine) {
    PrefCsvWriter w = PrefCsvWriter::G2();
    // Group 11 makes a section master; group 5 belongs to neither part; the later "#home" replaces
    // "#old home"; a "#" line with nothing after it is dropped.
    w.Section("#old home", {{"11", "10200000", "old"}})
        .Section("#other", {{"5", "5000", "x"}})
        .Section("#home", {{"11", "10200000", "new"}})  // the last qualifying start wins
        .Raw("#dangling");                              // a start with nothing after it
    // Everything after the empty line is ignored, so the notification part is only a G2 header.
    w.Raw("").Raw("#after the empty line").Raw(R"("7","877416243","0","x","ignored")");
    CsvSplitResult parts = SplitCsvData(w.Build());
    EXPECT_EQ(parts.master, PrefCsvWriter::G2().Section("#home", {{"11", "10200000", "new"}}).Build());
    EXPECT_EQ(parts.notification, PrefCsvWriter::G2().Build());
}

TEST(PrefCsvSplit, MergeFailsWhenAPartHasNoSection) {
    CombinedFile f = Combined();
    const std::string headerOnly = PrefCsvWriter::G2().Build();
    // A header line beginning with "#" does not count as a section.
    PrefCsvWriter hashHeader = PrefCsvWriter::G2();
    hashHeader.SetHeader(3, "#not a section");
    struct Case {
        std::string name, master, notify;
    };
    // Merging fails when either part lacks a section, when the only "#" line is in the header, for
    // empty text, and for an LF-joined master.
    const Case cases[] = {
        {"master without section", headerOnly, f.notify.Build()},
        {"notification without section", f.master.Build(), headerOnly},
        {"both without", headerOnly, headerOnly},
        {"master with a # header line only", hashHeader.Build(), f.notify.Build()},
        {"empty master", "", f.notify.Build()},
        {"LF-joined master", f.master.LineEnd("\n").Build(), f.notify.Build()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Common::MergeCsvData(c.master, c.notify), std::nullopt);
    }
}

// ---------------------------------------------------------------------------------------------
// Size

TEST(PrefCsvLines, LineEndsAreFoundAtAnyLengthAndStreamsKeepTheirText) {
    // Lengths around the search windows (256 bytes, doubling), each end style, a last line
    // with and without its end.
    const size_t lengths[] = {0, 1, 255, 256, 257, 767, 768, 5000, 70000};
    for (const std::string eol : {"\n", "\r\n"}) {
        for (bool trailing : {false, true}) {
            SCOPED_TRACE(testing::Message() << (eol == "\n" ? "LF" : "CRLF") << trailing);
            std::vector<std::string> expected;
            std::string text;
            for (size_t i = 0; i < std::size(lengths); ++i) {
                expected.emplace_back(lengths[i], static_cast<char>('a' + i));
                text += expected.back();
                // The last line gets its end only when trailing is set.
                if (i + 1 < std::size(lengths) || trailing) text += eol;
            }
            std::vector<std::string> got;
            size_t pos = 0;
            while (pos < text.size()) got.emplace_back(NextCsvLine(text, pos));
            if (!trailing && expected.back().empty()) expected.pop_back();
            EXPECT_EQ(got, expected);
        }
    }

    // Only the CR of a CR LF belongs to the line end.
    {
        // Lone CRs stay in the text of their line; only a CR directly before an LF belongs to the
        // line end, and the last line keeps its final CR.
        const std::string text = "a\rb\r\r\nc\r";
        std::vector<std::string> got;
        size_t pos = 0;
        while (pos < text.size()) got.emplace_back(NextCsvLine(text, pos));
        EXPECT_EQ(got, (std::vector<std::string>{"a\rb\r", "c\r"}));
    }

    // An owning stream moved or copied part-way keeps reading its own text; a borrowed one
    // reads the caller's.
    CsvTextStream owned(std::string("one\r\ntwo\r\nthree"));
    ASSERT_EQ(owned.ReadLine(), "one");
    // The copy and the moved-to stream both continue at "two", so the position and the text go
    // along with them.
    CsvTextStream copy = owned;
    CsvTextStream moved = std::move(owned);
    EXPECT_EQ(moved.ReadLine(), "two");
    EXPECT_EQ(copy.ReadLine(), "two");
    EXPECT_EQ(moved.ReadLine(), "three");
    EXPECT_TRUE(moved.AtEnd());
    const std::string text = "x\ny";
    CsvTextStream borrowed = CsvTextStream::Borrow(text);
    // Same data pointer: a borrowed stream returns views into the caller's string rather than
    // copies.
    EXPECT_EQ(borrowed.ReadLine()->data(), text.data());
}

TEST(PrefCsv, MegabyteLinesAreHandledInLinearTime) {
    const auto start = std::chrono::steady_clock::now();
    const std::string png = Bytes(4 * 1024 * 1024, 1);
    const std::string db = Bytes(1024 * 1024, 2);
    // 4 MiB is 4194304 bytes, which leaves 1 after division by 3; one byte more leaves 2, so the
    // Base64 length and padding change.
    const std::string png2 = Bytes(4 * 1024 * 1024 + 1, 3);
    // A notification text that would make a backtracking or quadratic parser crawl.
    std::string nasty;
    // One million characters of quote-comma pairs.
    for (int i = 0; i < 500000; ++i) nasty += "\",";

    for (const std::string& key : {std::string(), kKey}) {
        SCOPED_TRACE(key.empty() ? "plain" : "encrypted");
        PrefCsvWriter master = G2Master(key, png, db);
        PrefCsv csv(Common::ZANDOR_PROFILE_G2);
        ASSERT_FALSE(LoadMaster(csv, master.Build(), KeyIs(key)));
        // EXPECT_TRUE on a comparison, so a failure does not print the megabyte values.
        EXPECT_TRUE(csv.UnpackWallpaper().first == png);
        EXPECT_TRUE(csv.UnpackLayout().first == db);
        ASSERT_FALSE(csv.PackWallpaper(png2));
        const std::string flushed = FlushOk(csv, Common::CSV_FLUSH_MASTER);
        EXPECT_TRUE(flushed == G2Master(key, png2, db).Build());

        ASSERT_FALSE(LoadNotify(csv, G2Notify(key).Build(), KeyIs(key)));
        ASSERT_FALSE(csv.PackNotification({{"notification_message_pref_id", nasty}}));
        const std::string notify = FlushOk(csv, Common::CSV_FLUSH_NOTIFICATION);

        // The merge and split of the large parts must give them back unchanged.
        auto merged = Common::MergeCsvData(flushed, notify);
        ASSERT_TRUE(merged);
        CsvSplitResult parts = SplitCsvData(*merged);
        EXPECT_TRUE(parts.master == flushed);
        EXPECT_TRUE(parts.notification == notify);

        PrefCsv reopened(Common::ZANDOR_PROFILE_G2);
        ASSERT_FALSE(LoadNotify(reopened, parts.notification, KeyIs(key)));
        EXPECT_TRUE(reopened.UnpackNotification().first->at("notification_message_pref_id") == nasty);
    }
    // Generous: the work is a few passes over ~30 MB; a quadratic parser would take hours.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// ---------------------------------------------------------------------------------------------
// Chips

namespace {

// Stands in for the user answering the key question.
class FakeKeyDialog {
public:
    // The user services are set up before this body runs because members are initialized first;
    // the lambda reads answer at call time, so a later change to answer takes effect.
    FakeKeyDialog() {
        user->KeyFrom([this] {
            ++asked;
            return DecryptKeyResult{answer, std::nullopt};
        });
    }
    // Declared before installed, so the scoped installation receives this object.
    std::shared_ptr<test::ScriptedUserServices> user = test::ScriptedUserServices::Make();
    ScopedUserServices installed{user};
    std::optional<std::string> answer = kKey;
    int asked = 0;
};

}  // namespace

// The G2 load takes no key provider; its key comes from the dialog installed through the user
// services.
TEST(CSVPackerChips, DataParserCallOrderThroughTheBoard) {
    FakeKeyDialog dialog;
    CSVPackerG1 g1;
    CSVPackerG2 g2;
    Board board;
    ASSERT_FALSE(board.PlugInChip(&g1));
    ASSERT_FALSE(board.PlugInChip(&g2));
    // Every API lookup below relies on both chips being plugged in and the board started.
    ASSERT_FALSE(board.Start());
    EXPECT_EQ(g1.GetChipId(), "chip_csv_packer_g1");
    EXPECT_EQ(g2.GetChipId(), "chip_csv_packer_g2");

    // One version API serves both generations, and its result picks the G1 or G2 names.
    auto getVersion = board.GetApi(API_CSV_GET_VERSION);
    ASSERT_TRUE(getVersion);

    // G2, encrypted: master and notification from one device file.
    CombinedFile f = Combined(kKey);
    CsvSplitResult parts = SplitCsvData(f.all.Build());
    for (const auto& [text, type] : {std::pair{parts.master, Common::CSV_DATA_TYPE_MASTER},
                                     std::pair{parts.notification, Common::CSV_DATA_TYPE_NOTIFICATION}}) {
        CsvTextStream stream(text);
        CsvVersionResult v = getVersion(stream);
        ASSERT_EQ(v.version, "G2");
        EXPECT_FALSE(board.GetApi(API_CSV_LOAD_DATA_G2)(stream, v.sections, std::string(type)));
    }
    // One question per encrypted load: the master part and the notification part.
    EXPECT_EQ(dialog.asked, 2);
    EXPECT_EQ(board.GetApi(API_CSV_UNPACK_WP_G2)().first, kPng);
    EXPECT_EQ(board.GetApi(API_CSV_UNPACK_LAYOUT_G2)().first, kDb);
    auto notify = board.GetApi(API_CSV_UNPACK_NOTIFICATION_CFG_G2)();
    ASSERT_TRUE(notify.first);
    EXPECT_EQ(notify.first->at("notification_message_pref_id"), "msg, with comma");
    EXPECT_FALSE(board.GetApi(API_CSV_PACK_WP_G2)(kPng));
    EXPECT_FALSE(board.GetApi(API_CSV_PACK_LAYOUT_G2)(kDb));
    EXPECT_FALSE(board.GetApi(API_CSV_PACK_NOTIFICATION_CFG_G2)(*notify.first));
    auto master = board.GetApi(API_CSV_FLUSH_DATA_G2)(std::string(Common::CSV_FLUSH_MASTER));
    auto notification = board.GetApi(API_CSV_FLUSH_DATA_G2)(std::string(Common::CSV_FLUSH_NOTIFICATION));
    ASSERT_TRUE(master.first && notification.first);
    // Flushing and merging the packed parts must rebuild the device file byte for byte.
    EXPECT_EQ(Common::MergeCsvData(*master.first, *notification.first), f.all.Build());

    // The dialog cancelled.
    dialog.answer.reset();
    CsvTextStream again(parts.master);
    CsvVersionResult v = getVersion(again);
    EXPECT_EQ(board.GetApi(API_CSV_LOAD_DATA_G2)(again, v.sections, std::string(Common::CSV_DATA_TYPE_MASTER)), kNoKey);

    // G1 through its own names; the G2 state is untouched by it.
    const std::string g1Text = G1Master().Build();
    CsvTextStream s1(g1Text);
    CsvVersionResult v1 = getVersion(s1);
    ASSERT_EQ(v1.version, "G1");
    EXPECT_FALSE(board.GetApi(API_CSV_LOAD_DATA_G1)(s1, v1.sections, std::string(Common::CSV_DATA_TYPE_MASTER)));
    EXPECT_EQ(board.GetApi(API_CSV_UNPACK_WP_G1)().first, kPng);
    EXPECT_FALSE(board.GetApi(API_CSV_PACK_LAYOUT_G1)(kDb));
    EXPECT_FALSE(board.GetApi(API_CSV_PACK_WP_G1)(kPng));
    EXPECT_EQ(board.GetApi(API_CSV_UNPACK_LAYOUT_G1)().first, kDb);
    EXPECT_EQ(board.GetApi(API_CSV_FLUSH_DATA_G1)(std::string(Common::CSV_FLUSH_MASTER)).first, g1Text);
    // The G2 master flush matches the one from before the G1 calls and the refused load, so the
    // chips keep separate state.
    EXPECT_EQ(board.GetApi(API_CSV_FLUSH_DATA_G2)(std::string(Common::CSV_FLUSH_MASTER)).first, master.first);
}
