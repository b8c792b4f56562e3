// The data parser on a board with the real codecs, work area and SQLite manager; a fake chip
// stands in for the configuration manager, the main window and the I/O managers' receivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "BuiltinApps.h"
#include "CSVPacker.h"
#include "DataParser.h"
#include "DataSourceDaemon.h"
#include "DealerAppDocs.h"
#include "LauncherDbWriter.h"
#include "LogCapture.h"
#include "PrefCsv.h"
#include "PictureFixtures.h"
#include "PrefCsvWriter.h"
#include "SQLiteManagerChip.h"
#include "UtilEncryption.h"
#include "UtilFileSystem.h"
#include "UtilJson.h"
#include "ScriptedUserServices.h"

using namespace glx;
using glx::test::FavoriteRow;
using glx::test::LauncherDbWriter;
using glx::test::PrefCsvWriter;
using glx::test::PrefRow;

namespace {

// Default answer to the key question and the key the encrypted test files are written with, so
// decryption succeeds unless a test resets `fake.key`.
const std::string kKey = "Dealer#Key-2024";
// Intent of most rows in the test databases, and of the row the submit test adds.
const std::string kCustomIntent = "#Intent;component=com.example.notes/.Main;end";

using test::B64;

// Wraps the fixture's solid-colour PNG. It fails the current test, without stopping it, when the
// fixture returns no bytes. `shade` fills every pixel, as the scaling test's check of rgb[0]
// relies on, and `alpha` adds an alpha plane.
std::string Png(int w, int h, unsigned char shade, bool alpha = false) {
    std::string png = test::SolidPng(w, h, shade, alpha);
    EXPECT_FALSE(png.empty());
    return png;
}

// A PNG as a device writes it: with a text chunk our encoder never writes, so encoding the
// decoded picture again cannot give the same bytes.
std::string DevicePng(int w, int h, unsigned char shade) {
    std::string png = Png(w, h, shade, true);
    // The explicit length of 20 keeps the NUL that separates the text chunk's keyword from its
    // text; building the string from the literal alone would stop at that NUL.
    const std::string type = "tEXt", body = std::string("Comment\0panel export", 20);
    // PNG chunk CRC-32, with initial and final inversion and the reflected polynomial, computed
    // bit by bit over the chunk type and body but not the length field.
    unsigned crc = 0xFFFFFFFFu;
    for (unsigned char c : type + body) {
        crc ^= c;
        // `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only on odd values.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    // PNG stores chunk lengths and CRCs big-endian.
    auto be32 = [](unsigned v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // The last 12 bytes of a PNG are the empty IEND chunk (length, type, CRC). Inserting before
    // them keeps IEND last and the file well formed.
    png.insert(png.size() - 12, be32(static_cast<unsigned>(body.size())) + type + body + be32(crc));
    return png;
}

// 74 x 74 icon blobs. kIcon17 is compared byte for byte with what the icon store holds for row 17,
// and its 74 x 74 size feeds the pixel-limit arithmetic further down.
const std::string kIcon17 = Png(74, 74, 17);
const std::string kFolderBlob = Png(74, 74, 10);

// A launcher database as a device exports it: desktop rows, a folder with a child and a dock row.
std::string Database() {
    // Rows are added out of id order (17 before 5) so the tests can check that the layout comes
    // back sorted by id. Row 11 sits in folder 10 and row 30 in the dock, and neither reaches the
    // released layout. Row 5 has no icon blob.
    return LauncherDbWriter::Current()
        .Add(FavoriteRow::App(17, 0, 0, 0, "Quick Copy", std::string(Common::QUICK_COPY_INTENT)).Icon(kIcon17))
        .Add(FavoriteRow::App(5, 0, 1, 0, "Notes", kCustomIntent))
        .Add(FavoriteRow::Folder(10, 1, 0, 0, "Tools").Icon(kFolderBlob))
        .Add(FavoriteRow::App(11, 0, 0, 0, "Inside", kCustomIntent).In(10))
        .Add(FavoriteRow::Widget(20, 2, 0, 0, 2, 1, std::string(Common::SYSTEM_MESSAGE_INTENT), 3))
        .Add(FavoriteRow::App(30, 0, 0, 0, "Docked", kCustomIntent).In(test::kDock))
        .Build();
}

// Notification preference rows. The first test expects each value back under its own Notification
// key. The last value holds quotes, so the writer's escaping and the parser's unescaping are both
// exercised.
const std::vector<PrefRow> kNotifyRows{
    {"7", "877416243", "Toner low, order now"}, {"7", "877425233", "Sales"},      {"7", "877425234", "Service"},
    {"7", "877426332", "sales@dealer.example"}, {"7", "877431233", "say \"hi\""},
};

// A G2 device file holding general, notification and home-screen sections.
PrefCsvWriter G2Device(const std::string& db, const std::string& png, bool keyboard = true) {
    PrefCsvWriter w = PrefCsvWriter::G2();
    // Without the keyboard preference the general section holds only a line the codec drops.
    std::vector<PrefRow> general{{"2", "100141", "1"}};
    if (!keyboard) general = {{"2", "100150", "x"}};
    w.Section("#general", general);
    w.Section("#notify", kNotifyRows);
    // The third home row is unrelated to the layout and wallpaper. The unchanged-submit test
    // expects it back byte for byte, like every master line except the database line.
    w.Section("#home", {{"11", "10200000", B64(db)}, {"11", "10200005", B64(png)}, {"11", "10200009", "keep"}});
    return w;
}

// A G1 master file; it names 10200000 outside its home-screen lines too, as G1 exports do.
PrefCsvWriter G1Master(const std::string& db, const std::string& png) {
    // Unlike the G2 file, the database and wallpaper sit under other ids here, and there is no
    // notification section.
    PrefCsvWriter w = PrefCsvWriter::G1();
    w.Section("#general", {{"2", "10200000", "0"}, {"2", "52006", "dropped"}});
    w.Section("#home", {{"11", "52001", B64(db)}, {"11", "52005", B64(png)}});
    return w;
}

// The device's app-list archive: apps and widgets mixed, one PNG per app.
std::string AppListArchive(const nlohmann::json& list, const std::vector<std::string>& icons) {
    // data.json holds the list itself; each name in `icons` becomes an entry `<name>.png`.
    std::vector<std::pair<std::string, std::string>> entries{{"data.json", list.dump()}};
    // Each icon gets the next shade, so no two icon files are alike.
    unsigned char shade = 100;
    for (const std::string& icon : icons) entries.push_back({icon + ".png", Png(64, 64, shade++)});
    // MakeZipInMemory returns the bytes and an error. A failed build fails the test but still
    // returns whatever bytes came back.
    auto [zip, err] = UtilFileSystem::MakeZipInMemory(entries);
    EXPECT_FALSE(err);
    return zip;
}

// Widgets are interleaved with apps so the first test can check that only non-widget entries get
// their icons renamed, in list order: Copy, Scan and Fax become __app_1 to __app_3, while both
// widgets are left as they are.
const nlohmann::json kAppList = nlohmann::json::parse(R"([
    {"isWidget": false, "name": "Copy", "intent": "a#Intent;end", "icon": "copy"},
    {"isWidget": true, "name": "Clock", "WIDGET_PROVIDER": "c.clock,c.clock.W", "width": 2, "height": 1},
    {"isWidget": false, "name": "Scan", "intent": "b#Intent;end", "icon": "scan"},
    {"isWidget": true, "name": "Toner", "WIDGET_PROVIDER": "c.toner,c.toner.W", "width": 1, "height": 1},
    {"isWidget": false, "name": "Fax", "intent": "c#Intent;end", "icon": "fax"}
])");

// Released and submitted as the whole document, without a wrapping key.
const nlohmann::json kPriority = nlohmann::json::parse(
    R"({"priority-func-id": "a#Intent;end", "func-priority": {"func": [{"id": "a#Intent;end", "name": "Copy"}]}})");
// The meter-post, dealer-info, bulletin and smtp documents travel wrapped under a top-level key
// (see Documents()). The parser releases only the inner object and writes it back wrapped on
// submit.
const nlohmann::json kMeterPost = nlohmann::json::parse(
    R"({"version": "0.0.0.5", "address_list": {"to_list": ["m@dealer.example"]}, "sender_mail": "s@x.example"})");
const nlohmann::json kDealerInfo = nlohmann::json::parse(R"({"version": "0.0.0.3", "dealer_info": "Call us"})");
const nlohmann::json kBulletin = nlohmann::json::parse(R"({"version": "0.0.0.3", "message_list": []})");
// Its password, server name and address values are among the strings the log test requires never
// to appear in the log.
const nlohmann::json kSmtp = nlohmann::json::parse(
    R"({"smtpServerName": "mail.example", "smtpPortNo": 25, "smtpAuthPassword": "Pw-Secret-77"})");

// Serializes with the project's JSON writer and drops its error part, so expected bytes match what
// the parser writes on submit.
std::string Json(const nlohmann::json& j) {
    return UtilJson::SaveToJsonString(j).first;
}

// One call to the release API: the key, the value, and the error passed with it.
struct Released {
    std::string key;
    CfgValue value;
    ErrorInfo error;
};

// One call to a data I/O receiver: the request type, the raw files, and the request arguments.
struct Submitted {
    std::string type;
    RawSubmitSet set;
    std::vector<std::string> args;
};

// Stands in for the configuration manager, the main window and the data I/O managers.
class FakeNeighbours : public mixinChip {
public:
    FakeNeighbours() : mixinChip("chip_fake_neighbours") {}
    // Provides three APIs the parser calls and consumes the registration API. It handles the
    // events the parser fires, recording each so a test can inspect them.
    bool DefineInterface(ChipInterface& itf) override {
        // Records every release. A null value is answered with INTERNAL_ERROR and any other value
        // with no error.
        itf.Provide(API_RELEASE_CFG_DATA,
                    std::function<ErrorInfo(const std::string&, const CfgValue&, const ErrorInfo&)>(
                        [this](const std::string& k, const CfgValue& v, const ErrorInfo& e) -> ErrorInfo {
                            released.push_back({k, v, e});
                            return v.IsNull() ? ErrorInfo(WordRef(INTERNAL_ERROR)) : std::nullopt;
                        }));
        // Keeps only the latest error per key; the submit tests compare the whole map.
        itf.Provide(API_REPORT_SUBMIT_ERROR,
                    std::function<void(const std::string&, const ErrorInfo&)>(
                        [this](const std::string& k, const ErrorInfo& e) { submitErrors[k] = e; }));
        // Only the "common" set exists, and only while wordingFails is false. Its two item names
        // become the names carried in error events, as in
        // "ferror_parse_master_data_failed|Wallpaper, Layout and App List".
        itf.Provide(API_WORD_GET_SET_RES,
                    std::function<WordSetResult(const std::string&, const std::optional<std::string>&)>(
                        [this](const std::string& set, const std::optional<std::string>&) -> WordSetResult {
                            if (wordingFails || set != "common") return {nullptr, WordRef(INTERNAL_ERROR)};
                            auto t = std::make_shared<WordingTable>();
                            (*t)["_cmn_io_item_master_download"] = "Wallpaper, Layout and App List";
                            (*t)["_cmn_io_item_notification"] = "Auto Email Notification";
                            return {t, std::nullopt};
                        }));
        // Filled in by the board. The ready handler below and ReceiverResultIsTheResult register
        // receivers through it.
        itf.Consume(API_REGISTER_DATA_IO, registerDataIO);
        // When the data daemon reports ready, one receiver is registered per request type:
        // network, local and card. Each receiver records the submission and reports success.
        itf.Handle(EVT_DATA_DAEMON_READY, "OnReady", std::function<void()>([this] {
                       for (const char* type : {Common::DS_TYPE_NETWORK, Common::DS_TYPE_LOCAL, Common::DS_TYPE_CARD})
                           registerDataIO(type, [this, type](const RawSubmitSet& s, const std::vector<std::string>& a) {
                               submits.push_back({type, s, a});
                               return ErrorInfo{};
                           });
                   }));
        itf.Handle(EVT_ERROR_HAPPENED, "OnError",
                   std::function<void(const std::string&, const std::vector<std::string>&)>(
                       [this](const std::string& code, const std::vector<std::string>& names) {
                           // Only the first name is kept, with "-" when there is none, e.g.
                           // "ferror_load_data_failed|meterPost".
                           errors.push_back(code + "|" + (names.empty() ? std::string("-") : names.front()));
                       }));
        itf.Handle(EVT_GRID_ARRAY_DECIDED, "OnGrid",
                   std::function<void(const std::string&)>([this](const std::string& g) { grids.push_back(g); }));
        itf.Handle(EVT_NOTIFICATION_MULTIGROUP_DECIDED, "OnMultigroup",
                   std::function<void(bool)>([this](bool m) { multigroup.push_back(m); }));
        itf.Handle(EVT_NOTIFY_SUBMIT_DONE, "OnSubmitDone", std::function<void()>([this] { ++submitDone; }));
        itf.Handle(EVT_SCREEN_CONFIG_LOADING, "OnLoading", std::function<void()>([] {}));
        return true;
    }

    // The last value released under the key; fails the test when there is none.
    const Released& Last(const std::string& k) const {
        // Searches newest first, so a key released several times yields its latest release.
        for (auto it = released.rbegin(); it != released.rend(); ++it)
            if (it->key == k) return *it;
        ADD_FAILURE() << "nothing released under " << k;
        // Returned after the failure so the caller can go on. It is one shared object with default
        // members.
        static Released none;
        return none;
    }
    // Every released key in release order, duplicates included.
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const Released& r : released) keys.push_back(r.key);
        return keys;
    }
    // Resets what each case inspects. The key answer, keyAsked, wordingFails and registerDataIO
    // are kept across calls.
    void Clear() {
        released.clear();
        errors.clear();
        grids.clear();
        multigroup.clear();
        user->Clear();
        submits.clear();
        submitErrors.clear();
        submitDone = 0;
    }

    // What the user answers when asked for the key. reset() makes the answer empty, which the
    // refused-key test expects to fail decryption.
    std::optional<std::string> key = kKey;
    // How often the key question was asked; Clear() leaves it counting.
    int keyAsked = 0;
    // Makes the common wording set unavailable, so the parser has no item name for its error
    // events.
    bool wordingFails = false;
    std::vector<Released> released;
    std::vector<std::string> errors;  // "code|name"
    std::vector<std::string> grids;
    std::vector<bool> multigroup;
    // The user: error boxes recorded, the key question answered from `key`.
    std::shared_ptr<test::ScriptedUserServices> user = [this] {
        auto u = test::ScriptedUserServices::Make();
        u->KeyFrom([this] {
            ++keyAsked;
            return DecryptKeyResult{key, std::nullopt};
        });
        return u;
    }();
    // Must be declared after `user`, which it takes, because members are initialised in
    // declaration order. The tests rely on user questions reaching `user` while it is installed.
    ScopedUserServices installed{user};
    // Error messages shown to the user, turned into ErrorInfo so they compare with the parser's
    // errors.
    std::vector<ErrorInfo> Reported() const {
        std::vector<ErrorInfo> out;
        for (const WordRef& r : user->Errors()) out.push_back(r);
        return out;
    }
    std::vector<Submitted> submits;
    std::map<std::string, ErrorInfo> submitErrors;
    int submitDone = 0;
    std::function<ErrorInfo(const std::string&, const DataIOReceiver&)> registerDataIO;
};

// The error for a literal message, for comparing with the errors the parser releases.
ErrorInfo Plain(const char* text) {
    return WordRef::Text(text);
}

class DataParserTest : public ::testing::Test {
protected:
    // PlugInChip and Start each return an empty error on success. Boot-done is handled before any
    // test releases data.
    void SetUp() override {
        // The parser holds references to the daemon, both codecs and the SQLite manager, so all of
        // them are plugged into the same board.
        for (mixinChip* c : std::vector<mixinChip*>{&fake, &g1, &g2, &daemon, &sqlite, &parser})
            ASSERT_FALSE(board.PlugInChip(c));
        ASSERT_FALSE(board.Start());
        ASSERT_TRUE(board.HandleEvent(EVT_BOOT_DONE));
        EXPECT_EQ(parser.GetChipId(), "chip_data_parser");
    }
    // Lets the chips react to closing while every member still exists; members are destroyed only
    // after TearDown.
    void TearDown() override { board.HandleEvent(EVT_APP_CLOSING); }

    // As the I/O managers do: through the work area, in release order.
    void ReleaseAll(const RawDataSet& set, const DataSource& source = DataSource::Network("10.0.0.7", "u", "p")) {
        // Goes through the board's API rather than calling the parser, as the I/O managers do.
        auto refresh = board.GetApi(API_REFRESH_RAW_DATA);
        ASSERT_TRUE(refresh);
        // Entries are released in DS_DATA_FILE_LIST order, not the set's order, and the first
        // test's expected key order follows it. Names absent from the list are never released.
        for (const Common::DsDataFile& f : Common::DS_DATA_FILE_LIST) {
            auto it = set.find(std::string(f.name));
            if (it != set.end()) refresh(std::string(f.name), it->second, source);
        }
    }
    // Releases a single named entry through the same path.
    void Release(const std::string& name, const RawDataEntry& entry) { ReleaseAll({{name, entry}}); }

    // Every downloaded document except the master, notification and configuration-info files, each
    // with no error.
    RawDataSet Documents() {
        return {{Common::DS_DATA_APP_LIST, {AppListArchive(kAppList, {"copy", "scan", "fax"}), std::nullopt}},
                {Common::DS_DATA_PRIORITY, {Json(kPriority), std::nullopt}},
                {Common::DS_DATA_METERPOST_CONFIG, {Json({{"meterPost", kMeterPost}}), std::nullopt}},
                {Common::DS_DATA_DEALERINFO_CONFIG, {Json({{"dealerInfo", kDealerInfo}}), std::nullopt}},
                {Common::DS_DATA_BULLETIN_CONFIG, {Json({{"bulletin", kBulletin}}), std::nullopt}},
                {Common::DS_DATA_SMTP_CONFIG, {Json({{"smtp", kSmtp}}), std::nullopt}}};
    }

    // A complete G2 download: the device file split as the network manager does, plus documents.
    RawDataSet G2Set(const std::string& file) {
        RawDataSet set = Documents();
        // With the flag set, extraction splits the device file into master, notification and
        // configuration info, and also fires the grid and multi-group events.
        EXPECT_FALSE(parser.Core().ExtractCsvData(file, set, true));
        return set;
    }

    // Everything the parser released, handed back unchanged as a configuration manager would.
    CfgDataSet AsReleased(const std::vector<std::string>& keys) {
        // Each key takes the value of its latest release, so the submit tests send back exactly
        // what the designer would have been given.
        CfgDataSet data;
        for (const std::string& k : keys) data[k] = fake.Last(k).value;
        return data;
    }

    ErrorInfo Submit(const CfgDataSet& data, const std::string& type) {
        // Every submit names one target argument and UTF-8 encoding; the receivers record both.
        return board.GetApi(API_SUBMIT_CFG_DATA)(data, SubmitRequest{type, {"target"}}, "utf-8");
    }
    const RawSubmitSet& LastSubmit() {
        // Returned after the failure so the caller's `at` or iteration finds an empty set.
        static const RawSubmitSet none;
        if (fake.submits.empty()) {
            ADD_FAILURE() << "nothing submitted";
            return none;
        }
        // The set from the most recent receiver call, whatever its request type.
        return fake.submits.back().set;
    }

    // Declaration order matters. The parser, built from the chips above it, is destroyed first,
    // and the board outlives every chip.
    Board board;
    FakeNeighbours fake;
    CSVPackerG1 g1;
    CSVPackerG2 g2;
    DataSourceDaemonChip daemon;
    SQLiteManagerChip sqlite;
    DataParserChip parser{daemon, g1, g2, sqlite};
};

// -1 marks a row without an _id.
std::vector<std::int64_t> RowIds(const nlohmann::json& rows) {
    std::vector<std::int64_t> ids;
    for (const auto& r : rows) ids.push_back(r.value("_id", std::int64_t{-1}));
    return ids;
}

// Splits text with the CSV code's own line reader, so the comparison sees the lines the parser
// sees. NextCsvLine must move pos forward for the loop to end.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) out.emplace_back(NextCsvLine(text, pos));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Wallpaper scaling

// The scaler written the plain way: a float copy of the whole picture after the horizontal pass.
// The scaler proper keeps only a window of rows; the pixels must come out the same.
ImageRef ScaleReference(const PlainImage& src, int w, int h) {
    // One source pixel and its weight in a destination pixel.
    struct Tap {
        int src;
        float weight;
    };
    // For each destination index, the source indices and weights. Shrinking or keeping the size
    // (scale >= 1) is a box filter: each source pixel weighs the share of the span [d*scale,
    // (d+1)*scale) it covers, divided by scale, so the weights sum to 1. For example, 37 -> 16
    // gives scale 2.3125, and d = 0 takes sources 0, 1 and 2 with covers 1, 1 and 0.3125.
    auto taps = [](int srcLen, int dstLen) {
        std::vector<std::vector<Tap>> out(static_cast<size_t>(dstLen));
        const double scale = static_cast<double>(srcLen) / dstLen;
        for (int d = 0; d < dstLen; ++d) {
            double from = d * scale, to = (d + 1) * scale;
            // Enlarging takes the one source pixel under the destination pixel's centre. For 5 ->
            // 13 and d = 6, that is 2.308 + 0.192 = 2.5, truncated to 2. The min keeps the index
            // inside the row.
            if (scale < 1.0) {
                out[static_cast<size_t>(d)].push_back({std::min(srcLen - 1, static_cast<int>(from + scale / 2)), 1.0f});
                continue;
            }
            // The s < srcLen bound keeps s inside the row even if `to` comes out slightly above
            // srcLen.
            for (int s = static_cast<int>(std::floor(from)); s < srcLen && s < to; ++s) {
                double cover = std::min<double>(s + 1, to) - std::max<double>(s, from);
                if (cover > 0) out[static_cast<size_t>(d)].push_back({s, static_cast<float>(cover / scale)});
            }
        }
        return out;
    };
    // Rounds to nearest, then clamps to 0..255.
    auto toByte = [](float v) { return static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L)); };
    // Without an alpha plane every pixel counts as fully opaque, with a = 1.
    const bool alpha = src.HasAlpha();
    const auto xs = taps(src.width, w), ys = taps(src.height, h);
    // The horizontal pass result: w x src.height pixels of four floats each, colour premultiplied
    // by alpha plus the alpha sum. It is kept unrounded for the vertical pass.
    std::vector<float> mid(static_cast<size_t>(w) * static_cast<size_t>(src.height) * 4, 0.0f);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (const Tap& t : xs[static_cast<size_t>(x)]) {
                const size_t p = static_cast<size_t>(y) * static_cast<size_t>(src.width) + static_cast<size_t>(t.src);
                // Premultiplying keeps the colour of clear pixels from bleeding into their
                // neighbours.
                const float a = alpha ? src.alpha[p] / 255.0f : 1.0f;
                acc[0] += t.weight * src.rgb[p * 3] * a;
                acc[1] += t.weight * src.rgb[p * 3 + 1] * a;
                acc[2] += t.weight * src.rgb[p * 3 + 2] * a;
                // acc[3] is the weighted alpha. With no alpha plane it is the weight sum, which is
                // 1 for both filters.
                acc[3] += t.weight * a;
            }
            std::copy(acc, acc + 4,
                      &mid[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4]);
        }
    auto img = std::make_shared<PlainImage>();
    img->width = w;
    img->height = h;
    img->rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    if (alpha) img->alpha.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            // The vertical taps are applied to the intermediate columns, again in float and in tap
            // order.
            for (const Tap& t : ys[static_cast<size_t>(y)]) {
                const float* in =
                    &mid[(static_cast<size_t>(t.src) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += t.weight * in[c];
            }
            const size_t p = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            for (int c = 0; c < 3; ++c)
                img->rgb[p * 3 + static_cast<size_t>(c)] = acc[3] > 0 ? toByte(acc[c] / acc[3]) : 0;
            // An alpha plane is written only when the source has one; an all-255 source plane
            // still produces one.
            if (alpha) img->alpha[p] = toByte(acc[3] * 255.0f);
        }
    return img;
}

TEST(DataParserScale, ScaledPixelsMatchTheWholePictureComputation) {
    struct Case {
        int sw, sh, w, h;
    };
    // Shrinking by odd ratios, enlarging, mixed, very tall taps, unchanged.
    const Case cases[] = {{37, 23, 16, 9},  {5, 4, 13, 11},   {30, 7, 12, 19},      {9, 200, 4, 3},
                          {200, 3, 3, 200}, {17, 17, 17, 17}, {1400, 78, 1005, 56}, {1005, 56, 1024, 56}};
    // Fixed seed, so every run scales the same pixels.
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        // 0: no alpha plane, 1: mixed alpha, 2: a plane of 255 only (an opaque PNG with alpha)
        for (int alphaKind : {0, 1, 2}) {
            const bool alpha = alphaKind != 0;
            SCOPED_TRACE(testing::Message()
                         << c.sw << "x" << c.sh << " -> " << c.w << "x" << c.h << " alpha " << alphaKind);
            PlainImage src;
            src.width = c.sw;
            src.height = c.sh;
            src.rgb.resize(static_cast<size_t>(c.sw) * static_cast<size_t>(c.sh) * 3);
            for (auto& b : src.rgb) b = static_cast<unsigned char>(rng());
            if (alpha) {
                src.alpha.resize(static_cast<size_t>(c.sw) * static_cast<size_t>(c.sh));
                // Fully clear, fully opaque and partial values all occur.
                for (auto& a : src.alpha)
                    a = alphaKind == 2 ? 255 : static_cast<unsigned char>(rng() % 3 == 0 ? 0 : rng() % 2 ? 255 : rng());
            }
            // Exact byte equality is required. The scaler's taps, float precision and summing
            // order must match the reference's, since a difference in any of them can flip a
            // rounding.
            ImageRef got = DataParser::ScaleImage(src, c.w, c.h);
            ImageRef want = ScaleReference(src, c.w, c.h);
            ASSERT_TRUE(got);
            EXPECT_EQ(got->width, c.w);
            EXPECT_EQ(got->height, c.h);
            EXPECT_TRUE(got->rgb == want->rgb);
            EXPECT_TRUE(got->alpha == want->alpha);
        }
    }
    // An image with no pixels gives a null result rather than an empty picture.
    PlainImage empty;
    EXPECT_FALSE(DataParser::ScaleImage(empty, 4, 4));
}

// ---------------------------------------------------------------------------------------------
// Release

TEST_F(DataParserTest, CompleteG2DownloadGivesOneValuePerKey) {
    const std::string db = Database();
    const std::string wp = Png(1024, 560, 200);
    // Extraction happens here, before release. It decides the 4*3 grid and multi-group
    // notification from the device file.
    RawDataSet set = G2Set(G2Device(db, wp).Build());
    ASSERT_TRUE(set.count(Common::DS_DATA_MASTER) && set.count(Common::DS_DATA_NOTIFICATION_CONFIG));
    EXPECT_EQ(fake.grids, std::vector<std::string>{"4*3"});
    EXPECT_EQ(fake.multigroup, std::vector<bool>{true});
    ReleaseAll(set);

    // The master's three keys come first, then the documents in file-list order, with notification
    // and configuration info last: one release per key.
    EXPECT_EQ(fake.Keys(),
              (std::vector<std::string>{"wallpaper", "layout", "profile", "app_list", "priority", "meter_post",
                                        "dealer_info", "bulletin", "smtp", "Notification", "config_info"}));
    for (const Released& r : fake.released) EXPECT_FALSE(r.error) << r.key << ": " << r.error->id;
    EXPECT_TRUE(fake.errors.empty());
    // The machine type follows the released master.
    EXPECT_EQ(board.GetApi(API_GET_MACHINE_TYPE)(), "G2");

    EXPECT_EQ(fake.Last("profile").value.data, Common::ScreenProfileToJson(*Common::FindScreenProfile("G2")));

    // Desktop rows in database (rowid) order; folder contents and the dock stay out.
    const nlohmann::json& rows = fake.Last("layout").value.data;
    ASSERT_EQ(RowIds(rows), (std::vector<std::int64_t>{5, 10, 17, 20}));
    // Rows are sorted by id, so rows[2] is row 17, whose blob is stored as "17.png". Row 5 has no
    // blob and gets an empty name, folder 10 gets the shared folder icon, and widget 20 gets a
    // null icon with the widget intent as its title.
    EXPECT_EQ(rows[2]["icon"], "17.png");
    EXPECT_EQ(rows[2]["intent"], std::string(Common::QUICK_COPY_INTENT));
    EXPECT_EQ(rows[0]["icon"], "");
    EXPECT_EQ(rows[1]["icon"], "folder.png");
    EXPECT_TRUE(rows[3]["icon"].is_null());
    EXPECT_EQ(rows[3]["title"], std::string(Common::SYSTEM_MESSAGE_INTENT));
    EXPECT_EQ(rows[3]["appWidgetId"], 3);
    EXPECT_EQ(daemon.Core().GetIconStore().GetPng("17.png").first, kIcon17);
    // The folder's own blob is not put into the icon store.
    EXPECT_FALSE(daemon.Core().GetIconStore().Has("10.png"));
    // The parser keeps the database bytes it read, so a later submit can write into them.
    EXPECT_EQ(parser.Core().GetHeldDatabase(), db);

    // The wallpaper already fits the 1024 x 560 page, so it is released at its own size, with its
    // original PNG bytes kept beside the decoded picture.
    const CfgValue& wallpaper = fake.Last("wallpaper").value;
    ASSERT_TRUE(wallpaper.image && wallpaper.png);
    EXPECT_EQ(*wallpaper.png, wp);
    EXPECT_EQ(wallpaper.image->width, 1024);
    EXPECT_EQ(wallpaper.image->height, 560);
    // The same picture object is shared with the daemon's wallpaper store.
    EXPECT_EQ(daemon.Core().GetWallpaperStore().Get("wallpaper.png"), wallpaper.image);

    // Notification rows come back keyed by pref-id names, with values unescaped, the quoted one
    // included.
    EXPECT_EQ(fake.Last("Notification").value.data,
              nlohmann::json({{"notification_message_pref_id", "Toner low, order now"},
                              {"group1_name_pref_id", "Sales"},
                              {"group2_name_pref_id", "Service"},
                              {"group1_address1_addr_pref_id", "sales@dealer.example"},
                              {"group1_subject_pref_id", "say \"hi\""}}));
    EXPECT_EQ(fake.Last("priority").value.data, kPriority);
    EXPECT_EQ(fake.Last("meter_post").value.data, kMeterPost);
    EXPECT_EQ(fake.Last("dealer_info").value.data, kDealerInfo);
    EXPECT_EQ(fake.Last("bulletin").value.data, kBulletin);
    EXPECT_EQ(fake.Last("smtp").value.data, kSmtp);
    // With the keyboard row present, id_100141 is "valid"; the keyboard-less file in
    // ExtractSplitsAndClassifiesDeviceFiles gives "invalid".
    EXPECT_EQ(fake.Last("config_info").value.data,
              nlohmann::json::parse(
                  R"({"dzncfgInfo": {"displayKind": "HXPanelG2", "id_100141": "valid", "version": "0.0.0.1"}})"));

    // Apps are numbered in list order past the widgets; the rest of each entry is unchanged.
    nlohmann::json apps = kAppList;
    apps[0]["icon"] = "__app_1.png";
    apps[2]["icon"] = "__app_2.png";
    apps[4]["icon"] = "__app_3.png";
    EXPECT_EQ(fake.Last("app_list").value.data, apps);
    for (const char* name : {"__app_1.png", "__app_2.png", "__app_3.png"})
        EXPECT_TRUE(daemon.Core().GetIconStore().Has(name)) << name;
    // The app-list archive is held as downloaded, for resubmission.
    EXPECT_EQ(parser.Core().GetHeldAppList(), set[Common::DS_DATA_APP_LIST].data);
}

TEST_F(DataParserTest, CompleteG1DownloadKeepsTheG1Page) {
    const std::string db = Database();
    const std::string wp = Png(1024, 600, 90);
    RawDataSet set = Documents();
    // The G1 master is released whole, without being extracted.
    set[Common::DS_DATA_MASTER] = {G1Master(db, wp).Build(), std::nullopt};
    // Neither data nor error: a load with no notification part.
    set[Common::DS_DATA_NOTIFICATION_CONFIG] = {std::nullopt, std::nullopt};
    // The configuration info is the default document, and it is expected back unchanged.
    set[Common::DS_DATA_CONFIG_INFO] = {Json(ConfigInfoDoc::Default()), std::nullopt};
    ReleaseAll(set);

    EXPECT_EQ(board.GetApi(API_GET_MACHINE_TYPE)(), "G1");
    EXPECT_EQ(fake.Last("profile").value.data, Common::ScreenProfileToJson(*Common::FindScreenProfile("G1")));
    EXPECT_EQ(RowIds(fake.Last("layout").value.data), (std::vector<std::int64_t>{5, 10, 17, 20}));
    // Drawn on the G1 page of 1024 x 600: not shrunk, the whole page its scope.
    const CfgValue& wallpaper = fake.Last("wallpaper").value;
    ASSERT_TRUE(wallpaper.image);
    EXPECT_EQ(wallpaper.image->width, 1024);
    EXPECT_EQ(wallpaper.image->height, 600);
    // Png without alpha, so the picture keeps no alpha plane.
    EXPECT_FALSE(wallpaper.image->HasAlpha());
    // A notification entry with no data and no error yields a null value without an error.
    EXPECT_TRUE(fake.Last("Notification").value.IsNull());
    EXPECT_FALSE(fake.Last("Notification").error);
    EXPECT_EQ(fake.Last("smtp").value.data, kSmtp);
    EXPECT_EQ(fake.Last("config_info").value.data, ConfigInfoDoc::Default());
    EXPECT_TRUE(fake.errors.empty());
}

TEST_F(DataParserTest, ProfileFollowsGenerationGridAndPanelType) {
    struct Case {
        bool g1;
        bool keyboard;
        const char* panelType;
        const char* profile;
    };
    const std::string db = Database();
    for (const Case& c :
         {Case{true, true, "G2", "G1"}, Case{false, true, "G2", "G2"}, Case{false, true, "G2.5", "G2.5"},
          Case{false, false, "G2", "G2_7inch"}, Case{false, false, "G2.5", "G25_7inch"}}) {
        SCOPED_TRACE(c.profile);
        fake.Clear();
        // A G1 master gives the G1 profile whatever the panel type. A G2 file with the keyboard
        // row gives the panel type's profile. Without that row, extraction decides a 3*2 grid and
        // the 7-inch profile of that panel type.
        board.HandleEvent(EVT_PANEL_TYPE_DECIDED, std::string(c.panelType));
        board.HandleEvent(EVT_GRID_ARRAY_DECIDED, std::string("4*3"));
        // A 100 x 100 wallpaper fits every page, so no case fails on the wallpaper.
        const std::string wp = Png(100, 100, 1);
        RawDataSet set;
        if (c.g1)
            set[Common::DS_DATA_MASTER] = {G1Master(db, wp).Build(), std::nullopt};
        else
            set = G2Set(G2Device(db, wp, c.keyboard).Build());
        ReleaseAll(set);
        EXPECT_EQ(fake.Last("profile").value.data, Common::ScreenProfileToJson(*Common::FindScreenProfile(c.profile)));
    }
}

// The expected sizes fit a G2 page of 1024 x 560 and a G2.5 page 520 high, with both sides scaled
// by one factor and truncated. On G2, 1024 x 600 scaled by 560/600 gives 955.7, kept as 955. On
// G2.5, 1024 x 520/600 gives 887.5, kept as 887. 2048 x 1120 halves exactly, and 800 x 400 already
// fits.
TEST_F(DataParserTest, WallpaperLargerThanThePageShrinksKeepingItsShape) {
    struct Case {
        int w, h;
        const char* panelType;
        int ew, eh;  // expected; 0: refused
    };
    const std::string db = Database();
    for (const Case& c :
         {Case{2048, 1120, "G2", 1024, 560}, Case{1024, 600, "G2", 955, 560}, Case{1024, 600, "G2.5", 887, 520},
          Case{800, 400, "G2", 800, 400}, Case{4000, 1, "G2", 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.panelType);
        fake.Clear();
        board.HandleEvent(EVT_PANEL_TYPE_DECIDED, std::string(c.panelType));
        // Png(..., true) carries an alpha plane. It is expected to stay all 255 after scaling, and
        // the solid shade 50 survives the box filter.
        ReleaseAll(G2Set(G2Device(db, Png(c.w, c.h, 50, true)).Build()));
        const Released& wp = fake.Last("wallpaper");
        if (c.ew == 0) {
            EXPECT_TRUE(wp.value.IsNull());
            EXPECT_EQ(wp.error, Plain("Invalid wallpaper size."));
            EXPECT_EQ(fake.errors,
                      std::vector<std::string>{"ferror_parse_master_data_failed|Wallpaper, Layout and App List"});
            EXPECT_FALSE(fake.Last("layout").value.IsNull());  // the layout is still extracted
            continue;
        }
        ASSERT_TRUE(wp.value.image);
        EXPECT_EQ(wp.value.image->width, c.ew);
        EXPECT_EQ(wp.value.image->height, c.eh);
        EXPECT_EQ(wp.value.image->alpha, std::vector<unsigned char>(static_cast<size_t>(c.ew * c.eh), 255));
        EXPECT_EQ(wp.value.image->rgb[0], 50);
    }
}

TEST_F(DataParserTest, MasterFailuresReleaseTheirKeysAsNull) {
    const std::string db = Database();
    const std::string wp = Png(64, 64, 3);
    const std::string masterFailed = "ferror_parse_master_data_failed|Wallpaper, Layout and App List";
    // home() puts 10200000 in a comment line, so the file is recognised as master data whatever
    // rows follow.
    auto home = [](std::vector<PrefRow> rows) {
        // "10200000" stays in the text when the home line itself is missing.
        return PrefCsvWriter::G2().Raw("#home 10200000").Section("#data", rows).Build();
    };
    struct Case {
        const char* name;
        RawDataEntry entry;
        ErrorInfo wallpaper, layout, profile;  // expected errors; a null error with a value means success
        std::vector<std::string> errors;
        bool layoutOk, wallpaperOk;
    };
    // An empty ErrorInfo: success for that key.
    const ErrorInfo ok;
    // Whole-file failures (no data, bad encoding, no home screen, unknown header) fail all three
    // keys with the same error and fire no event. Failures inside the home screen fail only the
    // key they touch, release the other two, and fire the master-data event once.
    const std::vector<Case> cases{
        {"no data",
         {std::nullopt, Plain("Loading failed.")},
         Plain("Loading failed."),
         Plain("Loading failed."),
         Plain("Loading failed."),
         {},
         false,
         false},
        {"not UTF-8",
         {std::string("\xff\xfe 10200000"), ok},
         Plain("Failed in decoding master data."),
         Plain("Failed in decoding master data."),
         Plain("Failed in decoding master data."),
         {},
         false,
         false},
        // Encrypted pref ids hide the home-screen id: no key is asked for.
        {"no home screen",
         {PrefCsvWriter::G2().Encrypted(kKey).Section("#h", {{"11", "10200000", B64(db)}}).Build(), ok},
         Plain("No config data."),
         Plain("No config data."),
         Plain("No config data."),
         {},
         false,
         false},
        {"unknown header",
         {PrefCsvWriter::WithHeaderLines(12).Section("#h", {{"11", "10200000", B64(db)}}).Build(), ok},
         Plain("Invalid panel type."),
         Plain("Invalid panel type."),
         Plain("Invalid panel type."),
         {},
         false,
         false},
        {"layout line missing",
         {home({{"11", "10200005", B64(wp)}}), ok},
         ok,
         Plain("Failed in unpacking layout."),
         ok,
         {masterFailed},
         false,
         true},
        {"wallpaper line missing",
         {home({{"11", "10200000", B64(db)}}), ok},
         Plain("Failed in unpacking wallpaper."),
         ok,
         ok,
         {masterFailed},
         true,
         false},
        {"corrupt Base64",
         {home({{"11", "10200000", "QUJD="}, {"11", "10200005", B64(wp)}}), ok},
         ok,
         Plain("Failed in unpacking layout."),
         ok,
         {masterFailed},
         false,
         true},
        {"bad PNG",
         {home({{"11", "10200000", B64(db)}, {"11", "10200005", B64("not a picture")}}), ok},
         Plain("Failed in loading wallpaper image."),
         ok,
         ok,
         {masterFailed},
         true,
         false},
        {"icon blob not a picture",
         {home({{"11", "10200000",
                 B64(LauncherDbWriter::Current()
                         .Add(FavoriteRow::App(3, 0, 0, 0, "A", kCustomIntent).Icon("GIF89a"))
                         .Build())},
                {"11", "10200005", B64(wp)}}),
          ok},
         ok,
         Plain("Failed in extracting app layout due to expections."),
         ok,
         {masterFailed},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.Clear();
        Release(Common::DS_DATA_MASTER, c.entry);
        // All three keys are released in every case, even when nothing could be read.
        EXPECT_EQ(fake.Keys(), (std::vector<std::string>{"wallpaper", "layout", "profile"}));
        EXPECT_EQ(fake.Last("wallpaper").error, c.wallpaper);
        EXPECT_EQ(fake.Last("layout").error, c.layout);
        EXPECT_EQ(fake.Last("profile").error, c.profile);
        EXPECT_EQ(!fake.Last("wallpaper").value.IsNull(), c.wallpaperOk);
        EXPECT_EQ(!fake.Last("layout").value.IsNull(), c.layoutOk);
        EXPECT_EQ(fake.errors, c.errors);
        // A database is held exactly when the layout was released.
        EXPECT_EQ(parser.Core().GetHeldDatabase().has_value(), c.layoutOk);
    }
    // No case asks for a key, because the encrypted case is rejected before decryption.
    EXPECT_EQ(fake.keyAsked, 0);
}

// An icon over 1024 pixels a side is drawn as the unknown icon without being decoded, and once a
// load has decoded its pixels (the wallpaper's among them), further pictures are treated as
// undecodable. The next load starts afresh.
TEST_F(DataParserTest, PicturesOverTheLoadLimitsAreNotDecoded) {
    const std::string db = LauncherDbWriter::Current()
                               .Add(FavoriteRow::App(1, 0, 0, 0, "Wide", kCustomIntent).Icon(Png(1025, 1, 1)))
                               .Add(FavoriteRow::App(2, 0, 1, 0, "Tall", kCustomIntent).Icon(Png(1, 1025, 2)))
                               .Add(FavoriteRow::App(3, 0, 2, 0, "Edge", kCustomIntent).Icon(Png(1024, 1, 3)))
                               .Add(FavoriteRow::App(4, 1, 0, 0, "First", kCustomIntent).Icon(kIcon17))
                               .Add(FavoriteRow::App(5, 1, 1, 0, "Second", kCustomIntent).Icon(kIcon17))
                               .Build();
    const std::string file = G2Device(db, Png(64, 64, 3)).Build();
    // Each load begins with a release-begin event, releases only the master, and maps each layout
    // row id to its icon name. The second call expects the same map, so the pixel budget does not
    // carry over between loads.
    auto load = [&] {
        fake.Clear();
        board.HandleEvent(EVT_RELEASE_DATA_BEGIN, DataSource::Network("10.0.0.7", "u", "p"),
                          std::vector<std::string>{});
        Release(Common::DS_DATA_MASTER, {file, std::nullopt});
        std::map<std::int64_t, std::string> icons;
        const Released& layout = fake.Last("layout");
        EXPECT_FALSE(layout.error);
        for (const auto& row : layout.value.data) icons[row["_id"].get<std::int64_t>()] = row["icon"];
        EXPECT_FALSE(fake.Last("wallpaper").value.IsNull());
        return icons;
    };
    const std::string unknown = Common::UNKNOWN_ICON_NAME;

    // Room for the wallpaper, the 1024-pixel icon and one 74 x 74 icon, not for two.
    parser.Core().SetLoadPixelLimit(64 * 64 + 1024 + 2 * 74 * 74 - 1);
    // The limit is 4096 + 1024 + 10952 - 1 = 16071 pixels. Rows 1 and 2 exceed 1024 on a side. The
    // wallpaper (4096), row 3 (1024) and row 4 (5476) total 10596. Row 5 would bring the total to
    // 16072, one over, so it too gets the unknown icon.
    const std::map<std::int64_t, std::string> expected{
        {1, unknown}, {2, unknown}, {3, "3.png"}, {4, "4.png"}, {5, unknown}};
    test::LogCapture log;
    EXPECT_EQ(load(), expected);
    // Pictures that were not decoded are not put into the icon store.
    for (const char* name : {"1.png", "2.png", "5.png"}) EXPECT_FALSE(daemon.Core().GetIconStore().Has(name)) << name;
    EXPECT_NE(log.Text().find("treated as undecodable"), std::string::npos);
    EXPECT_EQ(load(), expected);  // the wallpaper too is decoded again
}

// The layout line decodes from Base64 but is not a database. The released error comes from reading
// the database, not the generic unpacking message, and the wallpaper still loads.
TEST_F(DataParserTest, LayoutThatIsNotADatabaseKeepsTheDatabaseError) {
    const std::string file = PrefCsvWriter::G2()
                                 .Section("#home", {{"11", "10200000", B64("hello, not a database at all")},
                                                    {"11", "10200005", B64(Png(8, 8, 1))}})
                                 .Build();
    Release(Common::DS_DATA_MASTER, {file, std::nullopt});
    const Released& layout = fake.Last("layout");
    EXPECT_TRUE(layout.value.IsNull());
    ASSERT_TRUE(layout.error);
    EXPECT_NE(layout.error->Name(), "Failed in unpacking layout.");
    EXPECT_FALSE(fake.Last("wallpaper").value.IsNull());
    EXPECT_EQ(fake.errors, std::vector<std::string>{"ferror_parse_master_data_failed|Wallpaper, Layout and App List"});
}

// The key comes from the user services, asked once per encrypted file, and never reaches the log.
TEST_F(DataParserTest, EncryptedFileIsReadWithTheKeyTheUserTypes) {
    PrefCsvWriter w = PrefCsvWriter::G2().Encrypted(kKey);
    // The comment line keeps 10200000 readable in the encrypted file, so the file is recognised as
    // master data and the key is asked for.
    w.Raw("# home screen 10200000")
        .Section("#home", {{"11", "10200000", B64(Database())}, {"11", "10200005", B64(Png(8, 8, 1))}});
    // A second user-services object installed for this scope answers the key question instead of
    // fake.user, scripted with the right key.
    auto typist = test::ScriptedUserServices::Make();
    typist->AnswerKey({std::string(kKey), std::nullopt});
    ScopedUserServices typing(typist);
    test::LogCapture log;
    Release(Common::DS_DATA_MASTER, {w.Build(), std::nullopt});
    EXPECT_EQ(typist->Of(test::ScriptedUserServices::Kind::AskKey).size(), 1u);
    // No question reached it that it was not scripted for.
    EXPECT_TRUE(typist->Unscripted().empty());
    EXPECT_FALSE(fake.Last("layout").error);
    EXPECT_FALSE(fake.Last("layout").value.IsNull());
    EXPECT_FALSE(fake.Last("wallpaper").value.IsNull());
    EXPECT_TRUE(fake.errors.empty());
    // The key text must appear nowhere in the captured log.
    EXPECT_EQ(log.Text().find(kKey), std::string::npos);
}

TEST_F(DataParserTest, RefusedDecryptionKeyIsAParseFailureOfTheItem) {
    PrefCsvWriter w = PrefCsvWriter::G2().Encrypted(kKey);
    w.Raw("# home screen 10200000").Section("#home", {{"11", "10200000", B64(Database())}});
    // An empty answer is a refused key.
    fake.key.reset();
    Release(Common::DS_DATA_MASTER, {w.Build(), std::nullopt});
    EXPECT_EQ(fake.keyAsked, 1);
    for (const char* key : {"wallpaper", "layout", "profile"})
        EXPECT_EQ(fake.Last(key).error, Plain("No decryption key found."));
    // A refused key fires ferror_parse_data_failed, not the master-data event that home-screen
    // failures fire.
    EXPECT_EQ(fake.errors, std::vector<std::string>{"ferror_parse_data_failed|Wallpaper, Layout and App List"});

    // Without the common wording set there is no message to fire: internal_error is shown instead.
    fake.Clear();
    fake.wordingFails = true;
    Release(Common::DS_DATA_MASTER, {w.Build(), std::nullopt});
    EXPECT_TRUE(fake.errors.empty());
    EXPECT_EQ(fake.Reported(), std::vector<ErrorInfo>{WordRef(INTERNAL_ERROR)});
}

TEST_F(DataParserTest, DealerDocumentFailures) {
    struct Case {
        const char* name;
        RawDataEntry entry;
        ErrorInfo error;
        std::vector<std::string> errors;
    };
    // A top-level "error" member wins even when the bulletin key is present. A missing top key and
    // a JSON array both count as no valid data. A failed download fires no event.
    const std::vector<Case> cases{
        {"no data", {std::nullopt, Plain("Loading failed.")}, Plain("Loading failed."), {}},
        {"error reply",
         {R"({"error": "busy", "bulletin": {}})", std::nullopt},
         Plain("Error message found in \"bulletin\" config."),
         {"ferror_error_message_replied|bulletin"}},
        {"no top key",
         {R"({"dealerInfo": {}})", std::nullopt},
         Plain("No valid data found in \"bulletin\" config."),
         {"ferror_parse_data_failed|bulletin"}},
        {"a list",
         {R"([1, 2])", std::nullopt},
         Plain("No valid data found in \"bulletin\" config."),
         {"ferror_parse_data_failed|bulletin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.Clear();
        Release(Common::DS_DATA_BULLETIN_CONFIG, c.entry);
        EXPECT_TRUE(fake.Last("bulletin").value.IsNull());
        EXPECT_EQ(fake.Last("bulletin").error, c.error);
        EXPECT_EQ(fake.errors, c.errors);
    }
    fake.Clear();
    // Truncated JSON fails to load and fires ferror_load_data_failed, named by the top key
    // meterPost.
    Release(Common::DS_DATA_METERPOST_CONFIG, {"{\"meterPost\": ", std::nullopt});
    EXPECT_TRUE(fake.Last("meter_post").value.IsNull());
    EXPECT_TRUE(fake.Last("meter_post").error);
    EXPECT_EQ(fake.errors, std::vector<std::string>{"ferror_load_data_failed|meterPost"});

    fake.Clear();
    // Priority parse failures release an error but fire no event.
    Release(Common::DS_DATA_PRIORITY, {"{oops", std::nullopt});
    EXPECT_TRUE(fake.Last("priority").value.IsNull());
    EXPECT_TRUE(fake.Last("priority").error);
    EXPECT_TRUE(fake.errors.empty());
}

TEST_F(DataParserTest, AppListFailuresReleaseNullAndDropTheHeldArchive) {
    // A one-app archive. `icon` is the name written into data.json, while the archive always holds
    // x.png only.
    auto listWith = [](const char* icon) {
        return AppListArchive(nlohmann::json::array({{{"isWidget", false}, {"name", "X"}, {"icon", icon}}}), {"x"});
    };
    struct Case {
        const char* name;
        std::string archive;
        ErrorInfo error;
    };
    // Icon names that lead outside the archive's folder or to no entry, bytes that cannot be
    // unzipped, a missing data.json, and a data.json that is an object all release null with an
    // error.
    const std::vector<Case> cases{
        {"icon outside the folder", listWith("../../x"), Plain("Failed in loading app list.")},
        {"icon not in the archive", listWith("y"), Plain("Failed in loading app list.")},
        {"not an archive", "PK but no zip", Plain("Failed in unzipping app list appListData.")},
        {"no data.json", UtilFileSystem::MakeZipInMemory({{"x.png", Png(4, 4, 4)}}).first,
         Plain("Failed in loading data.json.")},
        {"data.json not a list", AppListArchive({{"isWidget", false}}, {}), Plain("Failed in loading app list.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good list first, so there is a held archive for the failure to drop.
        Release(Common::DS_DATA_APP_LIST, {listWith("x"), std::nullopt});
        ASSERT_TRUE(parser.Core().GetHeldAppList());
        fake.Clear();
        Release(Common::DS_DATA_APP_LIST, {c.archive, std::nullopt});
        EXPECT_TRUE(fake.Last("app_list").value.IsNull());
        EXPECT_EQ(fake.Last("app_list").error, c.error);
        EXPECT_FALSE(parser.Core().GetHeldAppList());
    }
    // No app list at all (a 3 x 2 panel, a card file): no value, no error, no archive.
    Release(Common::DS_DATA_APP_LIST, {listWith("x"), std::nullopt});
    fake.Clear();
    Release(Common::DS_DATA_APP_LIST, {std::nullopt, Plain("Loading failed.")});
    EXPECT_TRUE(fake.Last("app_list").value.IsNull());
    EXPECT_FALSE(fake.Last("app_list").error);
    EXPECT_FALSE(parser.Core().GetHeldAppList());
}

TEST_F(DataParserTest, NotificationItemRules) {
    const std::string notify = PrefCsvWriter::G2().Section("#notify", kNotifyRows).Build();
    Release(Common::DS_DATA_NOTIFICATION_CONFIG, {notify, std::nullopt});
    EXPECT_EQ(fake.Last("Notification").value.data["group2_name_pref_id"], "Service");
    // A notification file on its own also sets the machine type to G2.
    EXPECT_EQ(board.GetApi(API_GET_MACHINE_TYPE)(), "G2");

    struct Case {
        const char* name;
        RawDataEntry entry;
        ErrorInfo error;
    };
    // None of these fire an error event.
    const std::vector<Case> cases{
        {"no data", {std::nullopt, Plain("Loading failed.")}, Plain("Loading failed.")},
        {"no notification id",
         {PrefCsvWriter::G2().Section("#g", {{"2", "100141", "1"}}).Build(), std::nullopt},
         Plain("No config data.")},
        {"G1 file",
         {PrefCsvWriter::G1().Section("#n", {{"7", "877416243", "m"}}).Build(), std::nullopt},
         Plain("No notification settings in G1 data.")},
        // Present by its must-have id in a comment only: nothing to unpack is no error.
        {"no notification lines",
         {PrefCsvWriter::G2().Raw("#877416243").Section("#g", {{"2", "100141", "1"}}).Build(), std::nullopt},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.Clear();
        Release(Common::DS_DATA_NOTIFICATION_CONFIG, c.entry);
        EXPECT_TRUE(fake.Last("Notification").value.IsNull());
        EXPECT_EQ(fake.Last("Notification").error, c.error);
        EXPECT_TRUE(fake.errors.empty());
    }
}

TEST_F(DataParserTest, ExtractSplitsAndClassifiesDeviceFiles) {
    const std::string db = Database();
    const std::string wp = Png(8, 8, 8);
    // The panel type decides displayKind in the configuration info: G2.5 gives HXPanelG2.5.
    board.HandleEvent(EVT_PANEL_TYPE_DECIDED, std::string("G2.5"));

    // Both parts, no external keyboard: a 3 x 2 panel.
    const std::string both = G2Device(db, wp, false).Build();
    RawDataSet set;
    // Goes through the board's API; the stored parts must equal SplitCsvData's parts exactly.
    EXPECT_FALSE(board.GetApi(API_EXTRACT_CSV_DATA)(both, set, true));
    CsvSplitResult parts = SplitCsvData(both);
    EXPECT_EQ(set[Common::DS_DATA_MASTER], (RawDataEntry{parts.master, std::nullopt}));
    EXPECT_EQ(set[Common::DS_DATA_NOTIFICATION_CONFIG], (RawDataEntry{parts.notification, std::nullopt}));
    EXPECT_EQ(nlohmann::json::parse(*set[Common::DS_DATA_CONFIG_INFO].data),
              nlohmann::json::parse(
                  R"({"dzncfgInfo": {"displayKind": "HXPanelG2.5", "id_100141": "invalid", "version": "0.0.0.1"}})"));
    // Without the keyboard row the grid is 3*2. It is fired once and kept by the parser.
    EXPECT_EQ(fake.grids, std::vector<std::string>{"3*2"});
    EXPECT_EQ(parser.Core().GetGridArray(), "3*2");
    EXPECT_EQ(fake.multigroup, std::vector<bool>{true});

    // One part only: stored unchanged under its own name; without the flag nothing is decided.
    fake.Clear();
    // A master-only file with the flag off is stored as is, with no grid fired and no
    // configuration info made.
    const std::string masterOnly = PrefCsvWriter::G2().Section("#home", {{"11", "10200000", B64(db)}}).Build();
    RawDataSet m;
    EXPECT_FALSE(parser.Core().ExtractCsvData(masterOnly, m, false));
    EXPECT_EQ(m, (RawDataSet{{Common::DS_DATA_MASTER, {masterOnly, std::nullopt}}}));
    const std::string notifyOnly = PrefCsvWriter::G2().Section("#notify", {{"7", "877416243", "m"}}).Build();
    RawDataSet n;
    // A notification-only file with the flag on decides multi-group as false.
    EXPECT_FALSE(parser.Core().ExtractCsvData(notifyOnly, n, true));
    EXPECT_EQ(n, (RawDataSet{{Common::DS_DATA_NOTIFICATION_CONFIG, {notifyOnly, std::nullopt}}}));
    EXPECT_TRUE(fake.grids.empty());
    EXPECT_EQ(fake.multigroup, std::vector<bool>{false});

    RawDataSet none;
    // A file with neither part is an error and adds nothing to the set.
    EXPECT_EQ(parser.Core().ExtractCsvData(PrefCsvWriter::G2().Section("#g", {{"2", "1", "1"}}).Build(), none, true),
              Plain("No config data."));
    // \xc3 followed by \x28 is invalid UTF-8, so decoding fails even though the home id is
    // present.
    EXPECT_EQ(parser.Core().ExtractCsvData("\xc3\x28 10200000", none, true), Plain("Failed in decoding master data."));
    EXPECT_TRUE(none.empty());
}

// ---------------------------------------------------------------------------------------------
// Submit

class DataParserSubmitTest : public DataParserTest {
protected:
    void SetUp() override {
        DataParserTest::SetUp();
        // The wallpaper carries an extra text chunk, so any re-encoding would change its bytes.
        // Every test in this group submits against this load.
        file = G2Device(Database(), DevicePng(1024, 560, 200)).Build();
        ReleaseAll(G2Set(file));
        ASSERT_TRUE(fake.errors.empty());
    }
    CfgDataSet Everything() {
        // The released values of every key but profile and app_list, handed back unchanged.
        CfgDataSet data = AsReleased({"wallpaper", "layout", "priority", "meter_post", "dealer_info", "bulletin",
                                      "smtp", "Notification", "config_info"});
        return data;
    }
    std::string file;
};

TEST_F(DataParserSubmitTest, UnchangedValuesGoBackAsTheyCame) {
    // Copied, because the comparison below is against the database the parser holds after the
    // submit.
    const std::string heldBefore = *parser.Core().GetHeldDatabase();
    EXPECT_FALSE(Submit(Everything(), Common::DS_TYPE_LOCAL));
    EXPECT_TRUE(fake.submitErrors.empty());
    const RawSubmitSet& raw = LastSubmit();
    // The request type and arguments reach the receiver as given.
    EXPECT_EQ(fake.submits.back().type, "local");
    EXPECT_EQ(fake.submits.back().args, std::vector<std::string>{"target"});

    CsvSplitResult parts = SplitCsvData(file);
    // Every line of the master file as it came, the home-layout line aside (a written database
    // carries a new change counter), so the wallpaper line is byte-identical.
    std::vector<std::string> before = Lines(parts.master), after = Lines(raw.at(Common::DS_DATA_MASTER));
    // The line counts must match before lines are compared pairwise.
    ASSERT_EQ(before.size(), after.size()) << testing::PrintToString(before) << "\n" << testing::PrintToString(after);
    int differing = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) continue;
        ++differing;
        // Only the database line may differ.
        EXPECT_NE(before[i].find("\"10200000\""), std::string::npos) << "line " << i << " changed";
    }
    EXPECT_LE(differing, 1);
    // The wallpaper line carries the original PNG bytes, text chunk included, rather than a
    // re-encoding of the decoded picture.
    EXPECT_NE(raw.at(Common::DS_DATA_MASTER).find(B64(*fake.Last("wallpaper").value.png)), std::string::npos);
    EXPECT_EQ(raw.at(Common::DS_DATA_NOTIFICATION_CONFIG), parts.notification);
    // The two halves must still merge into one device file.
    EXPECT_EQ(
        Common::MergeCsvData(raw.at(Common::DS_DATA_MASTER), raw.at(Common::DS_DATA_NOTIFICATION_CONFIG)).has_value(),
        true);

    // The database keeps every row with its values.
    ASSERT_TRUE(parser.Core().GetHeldDatabase());
    // Compares row contents, not bytes.
    EXPECT_EQ(test::DumpLauncherDb(*parser.Core().GetHeldDatabase()), test::DumpLauncherDb(heldBefore));
    // The submit-done event fires once per submit.
    EXPECT_EQ(fake.submitDone, 1);

    // A local request carries the held app list even though app_list is not in the data.
    EXPECT_EQ(raw.at(Common::DS_DATA_APP_LIST), *parser.Core().GetHeldAppList());
    EXPECT_EQ(raw.at(Common::DS_DATA_PRIORITY), Json(kPriority));
    EXPECT_EQ(raw.at(Common::DS_DATA_METERPOST_CONFIG), Json({{"meterPost", kMeterPost}}));
    EXPECT_EQ(raw.at(Common::DS_DATA_DEALERINFO_CONFIG), Json({{"dealerInfo", kDealerInfo}}));
    EXPECT_EQ(raw.at(Common::DS_DATA_BULLETIN_CONFIG), Json({{"bulletin", kBulletin}}));
    EXPECT_EQ(raw.at(Common::DS_DATA_SMTP_CONFIG), Json({{"smtp", kSmtp}}));
    EXPECT_EQ(raw.at(Common::DS_DATA_CONFIG_INFO), Json(fake.Last("config_info").value.data));
    // Nine files in all for a local request.
    EXPECT_EQ(raw.size(), 9u);
}

TEST_F(DataParserSubmitTest, ChangedWallpaperAndLayoutAreWritten) {
    CfgDataSet data = Everything();
    // A decoded picture, so the master must carry its fresh encoding.
    auto changed = UtilPng::Decode(Png(1024, 560, 7)).first;
    data["wallpaper"] = CfgValue::Picture(changed);
    nlohmann::json rows = data["layout"].data;
    rows.erase(0);         // row 5 removed in the designer
    rows[1]["cellX"] = 3;  // row 17 moved
    rows.push_back({{"_id", 31},
                    {"screen", 4},
                    {"cellX", 0},
                    {"cellY", 0},
                    {"spanX", 1},
                    {"spanY", 1},
                    {"title", "Notes"},
                    {"intent", kCustomIntent},
                    {"itemType", 0},
                    {"icon", "unknown.png"}});
    data["layout"] = CfgValue::Json(rows);
    // Row 31 is announced as a new item before the submit that carries it.
    board.HandleEvent(EVT_NOTIFY_NEW_ITEM_ID, std::int64_t{31});
    EXPECT_FALSE(Submit(data, Common::DS_TYPE_NETWORK));
    EXPECT_TRUE(fake.submitErrors.empty());

    const RawSubmitSet& raw = LastSubmit();
    const std::string& master = raw.at(Common::DS_DATA_MASTER);
    EXPECT_NE(master.find(B64(UtilPng::Encode(*changed).first)), std::string::npos);
    const std::string& db = *parser.Core().GetHeldDatabase();
    // Row 5 is deleted. Folder child 11 and dock row 30 were never in the designer's rows and
    // stay. Row 31 is added.
    EXPECT_EQ(test::FavoriteIds(db), (std::vector<std::int64_t>{10, 11, 17, 20, 30, 31}));
    EXPECT_EQ(test::FavoriteValue(db, 17, "cellX"), "i:3");
    EXPECT_EQ(test::FavoriteValue(db, 31, "title"), "t:'Notes'");
    EXPECT_NE(master.find(B64(db)), std::string::npos);
    EXPECT_EQ(fake.submitDone, 1);
    // A network request never carries the app list or the configuration info.
    EXPECT_FALSE(raw.count(Common::DS_DATA_APP_LIST));
    EXPECT_FALSE(raw.count(Common::DS_DATA_CONFIG_INFO));
}

TEST_F(DataParserSubmitTest, RowsTheDesignerLeftOutAtLoadAreKept) {
    CfgDataSet data = Everything();
    nlohmann::json rows = data["layout"].data;
    rows.erase(0);  // row 5 never reached the designer
    data["layout"] = CfgValue::Json(rows);
    // Row 5 is declared kept, so its absence from the rows does not delete it.
    board.HandleEvent(EVT_NOTIFY_KEPT_ITEM_IDS, std::vector<std::int64_t>{5});
    EXPECT_FALSE(Submit(data, Common::DS_TYPE_LOCAL));
    EXPECT_EQ(test::FavoriteValue(*parser.Core().GetHeldDatabase(), 5, "title"), "t:'Notes'");

    // A new load forgets them: the same rows without row 5 now delete it.
    ReleaseAll(G2Set(file));
    EXPECT_FALSE(Submit(data, Common::DS_TYPE_LOCAL));
    EXPECT_EQ(test::FavoriteValue(*parser.Core().GetHeldDatabase(), 5, "title"), "<none>");
}

TEST_F(DataParserSubmitTest, HandlersServeTheirRequestTypesOnly) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        const char* type;
        std::vector<std::string> made;
    };
    // File names are listed in the order the submitted set yields them. Card with only the
    // bulletin makes nothing. Card with everything makes only the master. Local layout without
    // wallpaper makes no master but still sends the held app list. Network drops config_info.
    const std::vector<Case> cases{
        {"card with the bulletin only", {"bulletin"}, "card", {}},
        {"card with everything", {"wallpaper", "layout", "bulletin", "config_info"}, "card", {"ds_data_master"}},
        {"layout without wallpaper", {"layout", "priority"}, "local", {"ds_data_app_list", "ds_data_priority"}},
        {"network", {"priority", "smtp", "config_info"}, "network", {"ds_data_priority", "ds_data_smtp_config"}},
    };
    const CfgDataSet everything = Everything();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.Clear();
        CfgDataSet data;
        // Each case sends only its own keys, taken from the same released values.
        for (const std::string& k : c.keys) data[k] = everything.at(k);
        EXPECT_FALSE(Submit(data, c.type));
        std::vector<std::string> made;
        for (const auto& [name, bytes] : LastSubmit()) made.push_back(name);
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(fake.submits.back().type, c.type);
        EXPECT_TRUE(fake.submitErrors.empty());
    }
}

TEST_F(DataParserSubmitTest, ConfigurationInfoIsWrittenWithTheCurrentVersion) {
    CfgDataSet data{{"config_info", CfgValue::Json(nlohmann::json::parse(
                                        R"({"dzncfgInfo": {"version": "9.9.9.9", "id_100141": "invalid"}})"))}};
    EXPECT_FALSE(Submit(data, Common::DS_TYPE_LOCAL));
    EXPECT_EQ(nlohmann::json::parse(LastSubmit().at(Common::DS_DATA_CONFIG_INFO)),
              nlohmann::json::parse(R"({"dzncfgInfo": {"version": "0.0.0.1", "id_100141": "invalid"}})"));

    // Without the dzncfgInfo top key the document is refused. Nothing is written and the key gets
    // INTERNAL_ERROR, while the submit itself still succeeds.
    data["config_info"] = CfgValue::Json({{"version", "0.0.0.1"}});
    EXPECT_FALSE(Submit(data, Common::DS_TYPE_LOCAL));
    EXPECT_FALSE(LastSubmit().count(Common::DS_DATA_CONFIG_INFO));
    EXPECT_EQ(fake.submitErrors, (std::map<std::string, ErrorInfo>{{"config_info", WordRef(INTERNAL_ERROR)}}));
}

TEST_F(DataParserSubmitTest, OneFailingHandlerLeavesTheOthers) {
    CfgDataSet data = AsReleased({"priority", "bulletin"});
    data["smtp"] = CfgValue::Json({{"smtpServerName", std::string("\xff\xfe")}});  // cannot be written as JSON
    // The submit as a whole succeeds; only smtp is failed.
    EXPECT_FALSE(Submit(data, Common::DS_TYPE_NETWORK));
    std::vector<std::string> made;
    for (const auto& [name, bytes] : LastSubmit()) made.push_back(name);
    EXPECT_EQ(made, (std::vector<std::string>{"ds_data_bulletin_config", "ds_data_priority"}));
    EXPECT_EQ(fake.submitErrors, (std::map<std::string, ErrorInfo>{{"smtp", WordRef(INTERNAL_ERROR)}}));
}

TEST_F(DataParserSubmitTest, MasterWithoutSectionsCannotTravelWithTheNotification) {
    // A master file whose data lines stand under no comment cannot be merged with the
    // notification file: neither goes, and all three keys are failed.
    const std::string db = Database();
    const std::string bare = PrefCsvWriter::G2()
                                 .Raw(PrefCsvWriter::G2().Row({"11", "10200000", B64(db)}))
                                 .Raw(PrefCsvWriter::G2().Row({"11", "10200005", B64(Png(16, 16, 16))}))
                                 .Build();
    // Released on its own, so the layout and wallpaper come from this file while Notification
    // stays from SetUp's load.
    Release(Common::DS_DATA_MASTER, {bare, std::nullopt});
    ASSERT_FALSE(fake.Last("layout").value.IsNull());
    const CfgDataSet data = AsReleased({"wallpaper", "layout", "Notification", "priority"});
    fake.Clear();
    // The submit succeeds overall, and the app list and priority still go.
    ASSERT_FALSE(Submit(data, Common::DS_TYPE_LOCAL));
    std::vector<std::string> made;
    for (const auto& [name, bytes] : LastSubmit()) made.push_back(name);
    EXPECT_EQ(made, (std::vector<std::string>{"ds_data_app_list", "ds_data_priority"}));
    EXPECT_EQ(fake.submitErrors, (std::map<std::string, ErrorInfo>{{"wallpaper", WordRef(INTERNAL_ERROR)},
                                                                   {"layout", WordRef(INTERNAL_ERROR)},
                                                                   {"Notification", WordRef(INTERNAL_ERROR)}}));
}

TEST_F(DataParserSubmitTest, AppListOfALaterLoadReplacesTheHeldOne) {
    // A save file without "applist.zip" opened after a download: the next save has no app list.
    Release(Common::DS_DATA_APP_LIST, {std::nullopt, std::nullopt});
    EXPECT_FALSE(Submit(AsReleased({"priority"}), Common::DS_TYPE_LOCAL));
    EXPECT_FALSE(LastSubmit().count(Common::DS_DATA_APP_LIST));
}

TEST_F(DataParserSubmitTest, NotificationCannotBeWrittenIntoG1Data) {
    // Taken from SetUp's G2 load before a G1 master replaces it.
    CfgDataSet data = AsReleased({"Notification"});
    ReleaseAll({{Common::DS_DATA_MASTER, {G1Master(Database(), Png(8, 8, 8)).Build(), std::nullopt}}});
    ASSERT_EQ(parser.Core().GetMachineType(), "G1");
    EXPECT_FALSE(Submit(data, Common::DS_TYPE_NETWORK));
    // The receiver is still called, with an empty set.
    EXPECT_TRUE(LastSubmit().empty());
    EXPECT_EQ(fake.submitErrors, (std::map<std::string, ErrorInfo>{{"Notification", WordRef(INTERNAL_ERROR)}}));
}

TEST_F(DataParserSubmitTest, SubmittedSecretsStayOutOfTheLog) {
    test::LogCapture log;
    CfgDataSet data = Everything();
    ASSERT_FALSE(Submit(data, Common::DS_TYPE_LOCAL));
    const std::string text = log.Text();
    EXPECT_TRUE(log.Has("Submit data"));
    // Values from the smtp, meter-post and notification documents.
    for (const char* secret : {"Pw-Secret-77", "mail.example", "sales@dealer.example", "m@dealer.example", "Service"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST_F(DataParserSubmitTest, ReceiverResultIsTheResult) {
    // Registering again for local replaces the receiver the ready handler registered, and its
    // error becomes Submit's result.
    fake.registerDataIO(Common::DS_TYPE_LOCAL, [](const RawSubmitSet&, const std::vector<std::string>&) {
        return ErrorInfo(WordRef("save_config_local_fail"));
    });
    EXPECT_EQ(Submit(AsReleased({"bulletin"}), Common::DS_TYPE_LOCAL), ErrorInfo(WordRef("save_config_local_fail")));
}

}  // namespace
