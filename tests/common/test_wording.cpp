// The wording tables and the wording manager: the build-time check of the sources, look-ups
// and their errors, relabelling at a language switch, the locale table, and the real tables.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "LogCapture.h"
#include "TestFiles.h"
#include "WordingData.h"
#include "WordingManager.h"
#include "WordingNames.h"

using namespace glx;
using glx::test::ReadAll;
using glx::test::TempDir;
using glx::test::WriteAll;

namespace {

// Collects the debug and error lines written while it lives.
using test::LogCapture;

// ------------------------------------------------------------------ generator

// One id in the source format, texts given in the order eng ger fre ita spa dut chs.
std::string Block(const std::string& id, const std::vector<std::string>& texts) {
    // Callers pass at most seven texts; fewer leave the trailing language lines out, which is how
    // the broken-source cases produce a missing line.
    static const char* codes[] = {"eng", "ger", "fre", "ita", "spa", "dut", "chs"};
    std::string out = "[" + id + "]\n";
    // Each language line is written as "code = text", so an empty text still yields a line with
    // nothing after the equals sign.
    for (size_t i = 0; i < texts.size(); ++i) out += std::string(codes[i]) + " = " + texts[i] + "\n";
    return out;
}

// Seven copies, one for each language code Block writes.
std::vector<std::string> Same(const std::string& text) {
    return std::vector<std::string>(7, text);
}

// Outcome of one generator run: its exit status, captured stderr, whether the tables file exists,
// and the contents of both output files.
struct GenRun {
    int rc;
    std::string err;
    bool wroteTables;
    std::string tables;
    std::string names;
};

// Writes each named source into the temp dir, runs the generator binary through the shell with
// every source path appended as a quoted argument, sends stderr to a file, and reads everything
// back after the run.
GenRun RunWordgen(const TempDir& dir, const std::map<std::string, std::string>& files) {
    std::string cmd = "'" GLX_WORDGEN_BIN "' --cpp '" + dir / "out/T.cpp" + "' --names '" + dir / "out/N.h" + "'";
    for (const auto& [name, text] : files) {
        WriteAll(dir / name, text);
        cmd += " '" + dir / name + "'";
    }
    // Only stderr is redirected; the error messages the tests look for are read from this file.
    cmd += " 2>'" + dir / "stderr.txt" + "'";
    GenRun r;
    r.rc = std::system(cmd.c_str());
    r.err = ReadAll(dir / "stderr.txt");
    // Checked apart from the contents because a refused run must leave no tables file behind at
    // all.
    r.wroteTables = std::filesystem::exists(dir / "out/T.cpp");
    r.tables = ReadAll(dir / "out/T.cpp");
    r.names = ReadAll(dir / "out/N.h");
    return r;
}

}  // namespace

TEST(WordGen, RefusesBrokenSourcesNamingFileLineAndId) {
    const std::string ok = Block("fine", Same("Fine"));
    struct Case {
        const char* what;
        std::string file;
        std::string text;
        std::vector<std::string> expected;  // each a part of stderr
    };
    const Case cases[] = {
        {"language line missing in the middle",
         "win_x.txt",
         ok + Block("title", {"Title", "Titel", "Titre", "Titolo", "Titulo", "Titel"}) + Block("next", Same("N")),
         {"win_x.txt:16: error: id \"title\": missing line \"chs\""}},
        {"language lines out of order",
         "win_x.txt",
         "[title]\neng = a\nger = b\nita = c\nfre = d\nspa = e\ndut = f\nchs = g\n",
         {"win_x.txt:4: error: id \"title\": expected line \"fre\", found \"ita\""}},
        {"source ends inside an id",
         "win_x.txt",
         ok + "[last]\neng = Last\n",
         {"win_x.txt:10: error: id \"last\": missing line \"ger\""}},
        {"eighth language line",
         "win_x.txt",
         ok + "chs = again\n",
         {"win_x.txt:9: error: id \"fine\": language line \"chs\" outside an id"}},
        {"placeholder of another kind",
         "win_x.txt",
         Block("msg", {"Saved to %s.", "Nach %d gespeichert.", "%s", "%s", "%s", "%s", "%s"}),
         {"win_x.txt:3: error: id \"msg\": placeholders of \"ger\" (%d) differ from English (%s)"}},
        {"placeholders in another order",
         "win_x.txt",
         Block("msg", {"%s of %d", "%s von %d", "%d de %s", "%s %d", "%s %d", "%s %d", "%s %d"}),
         {"win_x.txt:4: error: id \"msg\": placeholders of \"fre\" (%d %s) differ from English (%s %d)"}},
        {"placeholder missing",
         "win_x.txt",
         Block("msg", {"Page %d.", "Seite %d.", "Page %d.", "Pagina.", "%d", "%d", "%d"}),
         {"win_x.txt:5: error: id \"msg\": placeholders of \"ita\" (none) differ from English (%d)"}},
        {"escaped percent dropped",
         "win_x.txt",
         Block("msg", {"100%% of %s", "100%% von %s", "100%% %s", "100%% %s", "100%% %s", "100%% %s", "100 %s"}),
         {"win_x.txt:8: error: id \"msg\": placeholders of \"chs\" (%s) differ from English (%% %s)"}},
        {"duplicate id", "win_x.txt", ok + ok, {"win_x.txt:9: error: id \"fine\": duplicate id (first at line 1)"}},
        {"_cmn_ id outside the common set",
         "win_x.txt",
         ok + Block("_cmn_ok", Same("OK")),
         {"win_x.txt:9: error: id \"_cmn_ok\": \"_cmn_\" ids belong to the common set only"}},
        {"common id without the prefix",
         "common.txt",
         Block("_cmn_ok", Same("OK")) + Block("ok", Same("OK")),
         {"common.txt:9: error: id \"ok\": every id of the common set begins with \"_cmn_\""}},
        {"unknown escape",
         "win_x.txt",
         Block("path", {"C:\\Users", "a", "a", "a", "a", "a", "a"}),
         {"win_x.txt:2: error: id \"path\": unknown escape \\U"}},
        {"unknown language code",
         "win_x.txt",
         "[t]\neng = a\njpn = b\n",
         {"win_x.txt:3: error: id \"t\": expected \"[id]\" or \"<language code> = <text>\""}},
        {"invalid UTF-8",
         "win_x.txt",
         Block("t", {"a", "\xC3(", "a", "a", "a", "a", "a"}),
         {"win_x.txt:3: error: id \"t\": the text is not valid UTF-8"}},
    };
    // Each case gets a fresh temp dir, so a tables file left by an earlier case cannot hide a
    // later one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        GenRun r = RunWordgen(dir, {{c.file, c.text}});
        // A refused source must give a non-zero exit status as well as the messages.
        EXPECT_NE(r.rc, 0);
        EXPECT_FALSE(r.wroteTables);
        // Only fragments are matched, so extra diagnostics do not fail a case; the whole stderr is
        // printed when a fragment is missing.
        for (const std::string& e : c.expected) EXPECT_NE(r.err.find(e), std::string::npos) << r.err;
        // Every refusal must also report the summary line, beside the messages naming file, line
        // and id.
        EXPECT_NE(r.err.find("no wording tables written"), std::string::npos);
    }
}

TEST(WordGen, AcceptsEquivalentPlaceholdersAndWritesEscapedTables) {
    TempDir dir;
    // This source must be accepted although it opens with raw bytes before a comment line, mixes
    // CRLF and LF endings, leaves the German quote text empty, puts a lone percent in French and
    // uses backslash escapes in English. The German step text uses %02d where English has %d,
    // which the generator counts as the same placeholder.
    const std::string winX = "\xEF\xBB\xBF# comment\n\n" +
                             Block("step", {"Step %d/%d: %s", "Schritt %02d/%d: %s", "%d/%d %s", "%d/%d %s", "%d/%d %s",
                                            "%d/%d %s", "第%d/%d步：%s"}) +
                             "\n[quote]\r\neng = Say \"hi\"\\n\\sC:\\\\x\r\n"
                             "ger =\nfre = 50 % off\nita = a\nspa = a\ndut = a\nchs = 简体中文\n";
    // Two sources in one run: win_x and the common set, whose id carries the required prefix.
    GenRun r = RunWordgen(dir, {{"win_x.txt", winX}, {"common.txt", Block("_cmn_ok", Same("OK"))}});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    // Sets sorted by name; texts with their escapes resolved, written as plain-ASCII literals.
    EXPECT_LT(r.tables.find("{\"common\", 1, IDS_0, TEXTS_0}"), r.tables.find("{\"win_x\", 2, IDS_1, TEXTS_1}"));
    // Escaped quotes stay escaped, the newline escape becomes the octal \012, the \s escape
    // becomes a plain space and the doubled backslash stays one escaped backslash in the C
    // literal.
    EXPECT_NE(r.tables.find("\"Say \\\"hi\\\"\\012 C:\\\\x\""), std::string::npos);
    EXPECT_NE(r.tables.find("\"\\347\\256\\200"), std::string::npos);  // 简 in UTF-8
    // The names header gets a struct per set, named in upper case, with each id as a constexpr
    // string equal to itself.
    EXPECT_NE(r.names.find("struct WIN_X {"), std::string::npos);
    EXPECT_NE(r.names.find("static constexpr const char* _cmn_ok = \"_cmn_ok\";"), std::string::npos);
}

// ------------------------------------------------------------------ manager

namespace {

// Hand-made tables: win_a lacks French and has an English-only id; common has three languages.
WordingSource SmallSource() {
    WordingSource s;
    // win_a has no French table at all and only_eng exists in English only; both cases drive the
    // failures tested below.
    s["win_a"]["English"] = {{"title", "Title"}, {"count", "%d items"}, {"only_eng", "Only"}};
    s["win_a"]["German"] = {{"title", "Titel"}, {"count", "%d Elemente"}};
    s["common"]["English"] = {{"_cmn_button_ok", "OK"}, {"_cmn_exit", "Exit"}};
    s["common"]["German"] = {{"_cmn_button_ok", "OK (de)"}, {"_cmn_exit", "Beenden"}};
    s["common"]["French"] = {{"_cmn_button_ok", "OK (fr)"}, {"_cmn_exit", "Quitter"}};
    return s;
}

// A window stand-in: registers items at boot and records the language events.
class FakeWindow : public mixinChip {
public:
    FakeWindow() : mixinChip("chip_fake_window") {}
    bool DefineInterface(ChipInterface& itf) override {
        // Binds every wording API the manager provides, so after Start the tests call the manager
        // through these function members.
        itf.Consume(API_WORD_REGISTER_ITEM, register_);
        itf.Consume(API_WORD_SWITCH_LANGUAGE, switch_);
        itf.Consume(API_WORD_GET_SET_RES, getSet);
        itf.Consume(API_WORD_GET_COMMON_RES, getCommon);
        itf.Consume(API_WORD_GET_SINGLE_RES, getSingle);
        itf.Consume(API_WORD_GET_GUI_LANGUAGE, getLanguage);
        // Records each language switched to and how many labels had been set by then, letting a
        // test check that the event comes after all relabelling.
        itf.Handle(EVT_LANG_SWITCHED, "OnLangSwitched",
                   std::function<void(const std::string&)>([this](const std::string& l) {
                       switched.push_back(l);
                       labelsAtEvent = labels.size();
                   }));
        return true;
    }
    WordingSetter Set(const std::string& key) {
        // Each setter appends "key=text", so labels records every relabel in call order.
        return [this, key](const std::string& t) { labels.push_back(key + "=" + t); };
    }
    std::function<void(const std::string&, const WordingItemList&)> register_;
    std::function<ErrorInfo(const std::optional<std::string>&)> switch_;
    std::function<WordSetResult(const std::string&, const std::optional<std::string>&)> getSet;
    std::function<WordSetResult(const std::optional<std::string>&)> getCommon;
    std::function<WordResult(const std::string&, const std::string&, const std::optional<std::string>&)> getSingle;
    std::function<std::string()> getLanguage;
    std::vector<std::string> labels;
    std::vector<std::string> switched;
    size_t labelsAtEvent = 0;
};

struct WordingBoard {
    WordingManager manager{"chip_wording_manager", SmallSource()};
    FakeWindow window;
    Board board;
    WordingBoard() {
        EXPECT_FALSE(board.PlugInChip(&manager));
        EXPECT_FALSE(board.PlugInChip(&window));
        // A false result from plugging in and starting counts as success here, as in the other
        // fixtures.
        EXPECT_FALSE(board.Start());
    }
};

// Every failed look-up is expected to return this one generic error; what actually went wrong goes
// only to the log.
const ErrorInfo INTERNAL = WordRef(INTERNAL_ERROR);

}  // namespace

TEST(WordingManager, LookUpsAnswerInTheAskedOrCurrentLanguage) {
    WordingBoard b;
    // The manager starts out in English before any switch.
    EXPECT_EQ(b.window.getLanguage(), "English");
    EXPECT_EQ(b.window.getSingle("win_a", "title", std::nullopt), (WordResult{"Title", std::nullopt}));
    EXPECT_EQ(b.window.getSingle("win_a", "title", "German"), (WordResult{"Titel", std::nullopt}));
    // A named language applies to that call only; the current language stays English until the
    // switch below.
    auto [common, err] = b.window.getCommon("French");
    ASSERT_TRUE(common);
    EXPECT_FALSE(err);
    EXPECT_EQ(common->at("_cmn_exit"), "Quitter");

    // switch_ returns an empty ErrorInfo on success, so a false result means the switch worked.
    ASSERT_FALSE(b.window.switch_("German"));
    EXPECT_EQ(b.window.getLanguage(), "German");
    auto [table, err2] = b.window.getSet("win_a", std::nullopt);
    ASSERT_TRUE(table);
    // With no language given, the set comes in the current language, German, and holds only the
    // ids German has, so only_eng is absent.
    EXPECT_EQ(*table, (WordingTable{{"title", "Titel"}, {"count", "%d Elemente"}}));
    // A single look-up reaches the common set when the set is named explicitly.
    EXPECT_EQ(b.window.getSingle("common", "_cmn_exit", std::nullopt), (WordResult{"Beenden", std::nullopt}));
}

TEST(WordingManager, FailedLookUpsLogAndReturnInternalError) {
    WordingBoard b;
    struct Case {
        std::string set, id;
        std::optional<std::string> language;
        std::string log;
    };
    const Case cases[] = {
        {"win_a", "title", "Japanese", "Invalid language name: Japanese."},
        {"win_zz", "title", std::nullopt, "Invalid wording set: win_zz."},
        {"win_a", "title", "French", "No wording of \"French\" found in \"win_a\"."},
        {"win_a", "nope", std::nullopt, "Invalid word name: \"nope\"."},
        // No fallback to English for a text a language lacks.
        {"win_a", "only_eng", "German", "Invalid word name: \"only_eng\"."},
        // Single look-ups do not reach into the common set.
        {"win_a", "_cmn_exit", std::nullopt, "Invalid word name: \"_cmn_exit\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        LogCapture log;
        // Every failure returns no text plus the internal error; only the log line tells the
        // causes apart.
        EXPECT_EQ(b.window.getSingle(c.set, c.id, c.language), (WordResult{std::nullopt, INTERNAL}));
        EXPECT_TRUE(log.Has(c.log));
    }
    LogCapture log;
    // French is a valid language that win_a lacks, so the set look-up fails; Klingon is no
    // language at all, so the common look-up fails and is logged.
    EXPECT_EQ(b.window.getSet("win_a", "French"), (WordSetResult{nullptr, INTERNAL}));
    EXPECT_EQ(b.window.getCommon("Klingon"), (WordSetResult{nullptr, INTERNAL}));
    EXPECT_TRUE(log.Has("Invalid language name: Klingon."));
}

TEST(WordingManager, SwitchRelabelsEveryRegisteredItemThenFiresTheEvent) {
    WordingBoard b;
    FakeWindow& w = b.window;
    int hidden = 0;  // an object the manager knows nothing about, e.g. a hidden window
    // The object pointer is only carried along with the item. An item with no id is not looked up:
    // its setter receives the language name itself, as "menu=German" shows below.
    w.register_("win_errorcollect", {{&hidden, w.Set("ok"), "_cmn_button_ok"}, {nullptr, w.Set("menu"), std::nullopt}});
    w.register_("win_a", {{nullptr, w.Set("title"), "title"},
                          {nullptr, w.Set("bad"), "no_such_id"},
                          {nullptr, w.Set("count"), "count"}});
    // A second registration of win_errorcollect adds to the first rather than starting a new set,
    // so exit is relabelled right after ok and menu and before win_a.
    w.register_("win_errorcollect", {{nullptr, w.Set("exit"), "_cmn_exit"}});

    LogCapture log;
    EXPECT_FALSE(w.switch_("German"));
    // Sets in first-registration order, items in registration order; the bad id is skipped.
    EXPECT_EQ(w.labels, (std::vector<std::string>{"ok=OK (de)", "menu=German", "exit=Beenden", "title=Titel",
                                                  "count=%d Elemente"}));
    EXPECT_EQ(w.switched, (std::vector<std::string>{"German"}));
    // Equal counts mean all five setters had run before the event handler was called.
    EXPECT_EQ(w.labelsAtEvent, w.labels.size());
    EXPECT_TRUE(log.Has("Switching wording to language \"German\"."));
    // The unknown id is only logged; the switch still succeeds and the other four items are
    // relabelled.
    EXPECT_TRUE(log.Has("Unknown resource \"no_such_id\"."));

    // Null means English; the same language again relabels again.
    w.labels.clear();
    EXPECT_FALSE(w.switch_(std::nullopt));
    EXPECT_FALSE(w.switch_("English"));
    // Two switches of five relabelled items each give ten labels.
    EXPECT_EQ(w.labels.size(), 10u);
    EXPECT_EQ(w.labels[0], "ok=OK");
    // Each successful switch fires the event, even when the language does not change.
    EXPECT_EQ(w.switched, (std::vector<std::string>{"German", "English", "English"}));

    // A name outside the list changes nothing.
    w.labels.clear();
    // An unknown language returns the internal error before any relabel or event, and the current
    // language is left as it was.
    EXPECT_EQ(w.switch_("Japanese"), INTERNAL);
    EXPECT_TRUE(log.Has("Invalid language name: Japanese."));
    EXPECT_TRUE(w.labels.empty());
    EXPECT_EQ(w.switched.size(), 3u);
    EXPECT_EQ(w.getLanguage(), "English");
}

TEST(WordingManager, WorkerLookUpsDuringSwitchesSeeOneWholeLanguage) {
    WordingBoard b;
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i) {
        // Three readers look up the common OK text in a loop while the main thread switches
        // languages; a reader that gets an error or a text from none of the three languages counts
        // as bad.
        workers.emplace_back([&] {
            while (!stop) {
                auto [text, err] = b.manager.GetSingleRes("common", "_cmn_button_ok", std::nullopt);
                // text is dereferenced only when err is empty, since a failed look-up carries no
                // text.
                if (err || (*text != "OK" && *text != "OK (de)" && *text != "OK (fr)")) ++bad;
            }
        });
    }
    // i % 3 picks 0 for English, 1 for German and 2 for French, so the 300 switches make 100 of
    // each.
    for (int i = 0; i < 300; ++i) b.manager.SwitchLanguage(i % 3 == 0 ? "English" : i % 3 == 1 ? "German" : "French");
    stop = true;
    // Joining every worker before reading bad makes sure all its increments are counted.
    for (auto& t : workers) t.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST(WordingManager, FillWordingNeverTrustsTheText) {
    struct Case {
        std::string text;
        std::vector<std::string> args;
        std::string expected;
    };
    // A %s with no argument stays literal, and so does a second %s when only one argument is
    // given. A percent not followed by a known conversion stays as typed. %n is left untouched
    // while %p takes the argument, giving "%nx%". %% becomes a single percent, and spare arguments
    // are ignored.
    const Case cases[] = {
        {"Version %s", {"1.44.0.0"}, "Version 1.44.0.0"},
        {"Switched to screen page No.%d.", {"3"}, "Switched to screen page No.3."},
        {"[%s] Installing...Step 1/4.", {}, "[%s] Installing...Step 1/4."},
        {"%s and %s", {"a"}, "a and %s"},
        {"50 % off, 100%", {"x"}, "50 % off, 100%"},
        {"%n%p%", {"x"}, "%nx%"},
        {"100%% of %s", {"x", "extra"}, "100% of x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FillWording(c.text, c.args), c.expected);
    }
    // The overload with typed arguments honours flags and width: %02d with 7 gives 07.
    EXPECT_EQ(FillWording("Page %02d of %s", 7, std::string("x")), "Page 07 of x");
}

// ------------------------------------------------------------------ languages and locales

TEST(WordingConst, LocaleTableMapsToLanguagesOfTheList) {
    using WordingConst::LookupLocaleLanguage;
    // Keys match only in lower case, and a bare language code such as de also maps; en_us, ja_jp,
    // zh_tw, de_CH and the empty string all return nullopt.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"de_ch", "German"},     {"de", "German"},        {"fr_ca", "French"},     {"it_ch", "Italian"},
        {"es_us", "Spanish"},    {"es_ve", "Spanish"},    {"nl_be", "Dutch"},      {"zh_sg", "Chinese_s"},
        {"zh_cn", "Chinese_s"},  {"ja_jp", std::nullopt}, {"en_us", std::nullopt}, {"zh_tw", std::nullopt},
        {"de_CH", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [locale, language] : cases) {
        SCOPED_TRACE(locale);
        EXPECT_EQ(LookupLocaleLanguage(locale), language);
    }
    // Each of the 42 entries must name a language FindLanguage knows, while the system-language
    // marker must not be found as one.
    EXPECT_EQ(WordingConst::GUI_LOCALE_LANG_MAP.size(), 42u);
    for (const auto& [locale, language] : WordingConst::GUI_LOCALE_LANG_MAP)
        EXPECT_NE(WordingConst::FindLanguage(language), nullptr) << locale;
    EXPECT_EQ(WordingConst::FindLanguage(WordingConst::SYSTEM_LANGUAGE), nullptr);
}

// ------------------------------------------------------------------ the real tables

TEST(WordingTables, AllSetsInAllLanguagesWithMatchingPlaceholders) {
    const std::map<std::string, size_t> expectedCounts = {{"win_main", 64},
                                                          {"win_download", 13},
                                                          {"win_upload", 28},
                                                          {"win_wallpaper", 13},
                                                          {"win_applist", 16},
                                                          {"win_shortcut", 13},
                                                          {"win_customapp", 9},
                                                          {"win_classicmode", 9},
                                                          {"win_appsettings", 8},
                                                          {"win_meterpost", 43},
                                                          {"win_dealerinfo", 10},
                                                          {"win_contactinfohyperlink", 3},
                                                          {"win_bulletin", 18},
                                                          {"win_bulletinmsgeditor", 24},
                                                          {"win_mfpsettings", 6},
                                                          {"win_smtp", 18},
                                                          {"win_notification", 37},
                                                          {"win_errorcollect", 4},
                                                          {"win_agreement", 3},
                                                          {"win_seller", 5 + 1},
                                                          {"msg_popup", 141 + 9},
                                                          {"msg_statusbar", 81},
                                                          {"common", 41}};

    WordingDataView data = GetWordingData();
    std::map<std::string, const WordingSetData*> sets;
    // Generated sets indexed by name, so they can be compared with the expected counts in any
    // order.
    for (size_t s = 0; s < data.count; ++s) sets[data.sets[s].name] = &data.sets[s];
    std::set<std::string> names;
    for (const auto& [name, count] : expectedCounts) names.insert(name);
    // The set list the program iterates and the expected counts must name exactly the same sets.
    EXPECT_EQ(std::set<std::string>(WordingConst::WORDING_SET_LIST.begin(), WordingConst::WORDING_SET_LIST.end()),
              names);

    size_t total = 0;
    for (const auto& [name, count] : expectedCounts) {
        SCOPED_TRACE(name);
        auto it = sets.find(name);
        // A missing set is reported and skipped, so the remaining sets are still checked.
        if (it == sets.end()) {
            ADD_FAILURE() << "wording set missing: " << name;
            continue;
        }
        const WordingSetData& set = *it->second;
        EXPECT_EQ(set.count, count);
        total += set.count;
        for (size_t i = 0; i < set.count; ++i) {
            std::string id = set.ids[i];
            // An id carries the common prefix exactly when its set is common, so a prefixed id
            // elsewhere and an unprefixed id in common both fail.
            EXPECT_EQ(id.rfind(WordingConst::CMN_RES_PREFIX, 0) == 0, name == WordingConst::COMMON) << id;
            // Column 0 holds English; every other language column must give the same placeholder
            // sequence.
            const auto english = FormatPlaceholders(set.texts[i][0]);
            for (size_t k = 1; k < WORDING_LANGUAGE_COUNT; ++k)
                EXPECT_EQ(FormatPlaceholders(set.texts[i][k]), english) << id << " " << WORDING_TABLE_CODES[k];
        }
    }
    EXPECT_EQ(total, 606u + 9u + 1u + 1u);  // + the status of functions not in this version yet
    EXPECT_EQ(sets.size(), expectedCounts.size());

    // Through the manager: every language holds the same ids as English.
    WordingManager manager("chip_wording_manager");
    for (const auto& [name, count] : expectedCounts) {
        // Sets already reported missing are skipped, so one gap does not stop the loop at the
        // ASSERT below.
        if (!sets.count(name)) continue;
        auto [english, err] = manager.GetSetRes(name, "English");
        ASSERT_TRUE(english) << name;
        for (const std::string& language : WordingConst::GUI_LANGUAGE_LIST) {
            auto [table, err2] = manager.GetSetRes(name, language);
            ASSERT_TRUE(table) << name << " " << language;
            ASSERT_EQ(table->size(), english->size()) << name << " " << language;
            // Walks both tables in step, so equal sizes plus the same key at every position mean
            // the id lists match.
            for (auto a = table->begin(), e = english->begin(); a != table->end(); ++a, ++e)
                EXPECT_EQ(a->first, e->first) << name << " " << language;
        }
    }

    // The ids added beside the Part's lists, and English texts exactly as given.
    using namespace WordingNameList;
    // A null English text only checks that the id can be found; a given text must match exactly.
    const std::tuple<std::string, std::string, std::optional<std::string>> texts[] = {
        {MSG_POPUP::SET, MSG_POPUP::cert_changed_what, std::nullopt},
        {MSG_POPUP::SET, MSG_POPUP::cert_changed_why, std::nullopt},
        {MSG_POPUP::SET, MSG_POPUP::cert_changed_how, std::nullopt},
        {MSG_POPUP::SET, MSG_POPUP::cert_store_damaged_what, "The list of known machine certificates cannot be read."},
        {MSG_POPUP::SET, MSG_POPUP::cert_store_damaged_why, "The file \"GLX_Designer_Certs.json\" is damaged."},
        {MSG_POPUP::SET, MSG_POPUP::cert_store_damaged_how,
         "Repair or delete the file in the program's working folder and try again."},
        {MSG_POPUP::SET, MSG_POPUP::overwrite_confirm, std::nullopt},
        {MSG_POPUP::SET, MSG_POPUP::about_title, "About"},
        {WIN_MAIN::SET, WIN_MAIN::window_title, "VELMO Glidex Panel Designer"},
        {WIN_MAIN::SET, WIN_MAIN::window_title_lite, "VELMO Glidex Panel Designer Lite"},
        {WIN_UPLOAD::SET, WIN_UPLOAD::install_title, "Install / Update"},
        {WIN_SELLER::SET, WIN_SELLER::win_title, "Select an organization where you belong."},
        {MSG_STATUSBAR::SET, MSG_STATUSBAR::downloading_log, "Downloading \"%s\" log (\"%s\")."},
        {MSG_STATUSBAR::SET, MSG_STATUSBAR::switch_screen, "Switched to screen page No.%d."},
        {MSG_STATUSBAR::SET, MSG_STATUSBAR::install_step1, "[%s] Installing...Step 1/4."},
        {MSG_STATUSBAR::SET, MSG_STATUSBAR::cancelled, "Cancelled"},
        {COMMON::SET, COMMON::_cmn_unit_seconds, "seconds"},
        {COMMON::SET, COMMON::_cmn_note_header, "Note:"},
        {COMMON::SET, COMMON::_cmn_app_dealerdesk, "GLX Designer Utility"},
    };
    for (const auto& [set, id, english] : texts) {
        // Every look-up asks for English explicitly, so the manager's current language does not
        // matter here.
        auto [text, err] = manager.GetSingleRes(set, id, "English");
        EXPECT_TRUE(text) << set << " " << id;
        if (text && english) {
            EXPECT_EQ(*text, *english) << set << " " << id;
        }
    }
    // Menu labels of the languages read the same in every language.
    for (const auto& lang : WordingConst::LANGUAGES)
        for (const std::string& language : WordingConst::GUI_LANGUAGE_LIST)
            EXPECT_EQ(manager.GetSingleRes(WordingConst::COMMON, lang.menuLabelId, language).first,
                      manager.GetSingleRes(WordingConst::COMMON, lang.menuLabelId, "English").first);
    // So a German look-up of the French menu label returns the French name, and a Dutch look-up of
    // the Chinese one returns the Chinese name.
    EXPECT_EQ(manager.GetSingleRes(WordingConst::COMMON, "_cmn_language_fre", "German").first, "Français");
    EXPECT_EQ(manager.GetSingleRes(WordingConst::COMMON, "_cmn_language_chs", "Dutch").first, "简体中文");
}
