#include "DataParser.h"

#include "UserServices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "BuiltinApps.h"
#include "LaunchIntent.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilFileSystem.h"
#include "WordingConst.h"

namespace glx {

DataParser::DataParser(DataSourceDaemon& work, CsvCodec g1, CsvCodec g2, SQLiteManager& db)
    : m_work(work), m_g1(std::move(g1)), m_g2(std::move(g2)), m_db(db) {}

void DataParser::OnBootDone() {
    // The layout writer looks launcher rows up in the built-in table; build its index now rather
    // than inside the first save.
    const auto& table = Common::BUILT_IN_APP_TABLE_LIGHT();
    GLX_DBG("Built-in app table ready: %d components.", table.size());
}

void DataParser::OnReleaseDataBegin(const DataSource& source, const std::vector<std::string>& items) {
    GLX_DBG("Release of %d user items begins from %s.", items.size(), source.Describe());
    m_pixelsLeft = m_pixelLimit;
}

void DataParser::OnWindowReady(const std::string& chipId, WindowRef window) {
    if (chipId == Common::CHIP_ID_DOWNLOAD_WINDOW) m_errorParents[chipId] = window;
}

const DataParser::Entry* DataParser::GetEntry(const std::string& key) const {
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

LayoutWriteServices DataParser::WriteServices() const {
    LayoutWriteServices s;
    DataSourceDaemon* work = &m_work;
    s.loadIconPng = [work](const std::string& name) -> std::optional<std::string> {
        auto [png, err] = work->LoadIconData(name);
        if (err) return std::nullopt;
        return png;
    };
    s.findBuiltInApp = [](const std::string& intent) -> std::optional<LauncherAppEntry> {
        const BuiltinApp* app = Common::FindBuiltinApp(intent);
        if (!app) return std::nullopt;
        LauncherAppEntry e;
        e.itemType = app->itemType;
        if (app->iconType) e.iconType = *app->iconType;
        if (app->iconPkg) e.iconPackage = std::string(*app->iconPkg);
        if (app->iconRes) e.iconResource = std::string(*app->iconRes);
        e.hasIcon = app->hasIcon;
        e.isClassic = std::find(Common::CLASSIC_INTENT_LIST.begin(), Common::CLASSIC_INTENT_LIST.end(), app->intent) !=
                      Common::CLASSIC_INTENT_LIST.end();
        return e;
    };
    s.findBrowser = [](const std::string& kind) -> std::optional<LauncherBrowserEntry> {
        const BrowserInfo* b = Common::FindBrowserInfo(kind);
        if (!b) return std::nullopt;
        return LauncherBrowserEntry{std::string(b->package), std::string(b->resource), std::string(b->dftIconName)};
    };
    return s;
}

std::string DataParser::FolderOf(const std::string& path) {
    return UtilFileSystem::FromPath(UtilFileSystem::ToPath(path).parent_path());
}

void DataParser::FireError(const std::string& code, const std::optional<std::string>& name) {
    GLX_WRN("Failure \"%s\" with \"%s\".", code, name.value_or("null"));
    std::vector<std::string> names;
    if (name) names.push_back(*name);
    if (m_out.errorHappened) m_out.errorHappened(code, names);
}

void DataParser::FireErrorWithWording(const std::string& code, const std::string& wordingId) {
    std::optional<std::string> text;
    if (m_out.wordGetSetRes) {
        auto [table, err] = m_out.wordGetSetRes(WordingConst::COMMON, std::nullopt);
        if (!err && table) {
            auto it = table->find(wordingId);
            if (it != table->end()) text = it->second;
        }
    }
    if (!text) {
        GLX_ERR("Failed in reading \"%s\" of the common wording set for \"%s\".", wordingId, code);
        GetUserServices()->ReportError(ErrorParent(), WordRef(INTERNAL_ERROR));
        return;
    }
    FireError(code, text);
}

WindowRef DataParser::ErrorParent() const {
    auto it = m_errorParents.find(Common::CHIP_ID_DOWNLOAD_WINDOW);
    return it == m_errorParents.end() ? nullptr : it->second;
}

// ---- The chip -----------------------------------------------------------------------------------

// Hands values and submit failures over the board, for a parser on its own.
class DataParserChip::BoardConfig : public CfgDataReceiver {
public:
    ErrorInfo ReleaseCfgData(const std::string& key, const CfgValue& value, const ErrorInfo& error) override {
        if (!release) {
            GLX_ERR("Nobody takes the released configuration \"%s\".", key);
            return WordRef(INTERNAL_ERROR);
        }
        return release(key, value, error);
    }
    void ReportSubmitError(const std::string& key, const ErrorInfo& error) override {
        if (report) report(key, error);
    }
    std::function<ErrorInfo(const std::string&, const CfgValue&, const ErrorInfo&)> release;
    std::function<void(const std::string&, const ErrorInfo&)> report;
};

DataParserChip::DataParserChip(DataSourceDaemonChip& work, CSVPacker& g1, CSVPacker& g2, SQLiteManagerChip& db,
                               const std::string& chipId)
    : mixinChip(chipId),
      m_own(std::make_unique<DataParser>(work.Core(), CsvCodec{g1.Csv(), g1.KeyProvider()},
                                         CsvCodec{g2.Csv(), g2.KeyProvider()}, db.Manager())),
      m_boardConfig(std::make_unique<BoardConfig>()),
      m_core(m_own.get()) {
    m_core->SendTo(m_boardConfig.get());
}

DataParserChip::DataParserChip(DataParser& core, const std::string& chipId) : mixinChip(chipId), m_core(&core) {}

DataParserChip::~DataParserChip() = default;

bool DataParserChip::DefineInterface(ChipInterface& itf) {
    DataParser* p = m_core;
    itf.Provide(API_RELEASE_RAW_DATA, std::function<ErrorInfo(const std::string&, RawDataEntry, const DataSource&)>(
                                          [p](const std::string& name, RawDataEntry entry, const DataSource& source) {
                                              return p->ReleaseRawData(name, std::move(entry), source);
                                          }));
    itf.Provide(API_EXTRACT_CSV_DATA, p, &DataParser::ExtractCsvData);
    itf.Provide(API_GET_MACHINE_TYPE, std::function<std::string()>([p] { return p->GetMachineType(); }));
    itf.Provide(API_SUBMIT_CFG_DATA, p, &DataParser::SubmitCfgData);

    DataParser::Outside& out = p->GetOutside();
    itf.Consume(API_WORD_GET_SET_RES, out.wordGetSetRes);
    if (m_boardConfig) {
        // On its own its values go to whoever takes them over the board; in a session they go to
        // the configuration set directly, and the session begins each release itself.
        itf.Consume(API_RELEASE_CFG_DATA, m_boardConfig->release);
        itf.Consume(API_REPORT_SUBMIT_ERROR, m_boardConfig->report);
        itf.Handle(EVT_RELEASE_DATA_BEGIN, p, &DataParser::OnReleaseDataBegin, "OnReleaseDataBegin");
        itf.Handle(EVT_GRID_ARRAY_DECIDED, p, &DataParser::OnGridArrayDecided, "OnGridArrayDecided");
        itf.Handle(EVT_PANEL_TYPE_DECIDED, p, &DataParser::OnPanelTypeDecided, "OnPanelTypeDecided");
    }
    itf.Handle(EVT_BOOT_DONE, p, &DataParser::OnBootDone, "OnBootDone");
    itf.Handle(EVT_WINDOW_READY, p, &DataParser::OnWindowReady, "OnWindowReady");
    itf.Handle(EVT_NOTIFY_NEW_ITEM_ID, p, &DataParser::OnNotifyNewItemId, "OnNotifyNewItemId");
    itf.Handle(EVT_NOTIFY_KEPT_ITEM_IDS, p, &DataParser::OnNotifyKeptItemIds, "OnNotifyKeptItemIds");

    itf.Fires(EVT_ERROR_HAPPENED);
    itf.Fires(EVT_GRID_ARRAY_DECIDED);
    itf.Fires(EVT_NOTIFICATION_MULTIGROUP_DECIDED);
    itf.Fires(EVT_NOTIFY_SUBMIT_DONE);
    out.errorHappened = [this](const std::string& code, const std::vector<std::string>& names) {
        Fire(EVT_ERROR_HAPPENED, code, names);
    };
    out.gridArrayDecided = [this](const std::string& grid) { Fire(EVT_GRID_ARRAY_DECIDED, grid); };
    out.multigroupDecided = [this](bool multigroup) { Fire(EVT_NOTIFICATION_MULTIGROUP_DECIDED, multigroup); };
    out.submitDone = [this] { Fire(EVT_NOTIFY_SUBMIT_DONE); };
    return true;
}

// ---- Wallpaper scaling -------------------------------------------------------------------------

std::optional<ScreenSize> DataParser::FitWallpaperSize(int w, int h, int pw, int ph) {
    if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0) return std::nullopt;
    if (w <= pw && h <= ph) return ScreenSize{w, h};
    const std::int64_t W = w, H = h, PW = pw, PH = ph;
    std::int64_t nw = 0, nh = 0;
    // w / pw >= h / ph, compared without division.
    if (W * PH >= H * PW) {
        nw = PW;
        nh = H * PW / W;
    } else {
        nw = W * PH / H;
        nh = PH;
    }
    if (nw <= 0 || nh <= 0) return std::nullopt;
    return ScreenSize{static_cast<int>(nw), static_cast<int>(nh)};
}

namespace {

// For each target index, the source indexes it covers with the share of each.
struct Tap {
    int src;
    float weight;
};

std::vector<std::vector<Tap>> AreaTaps(int srcLen, int dstLen) {
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(dstLen));
    const double scale = static_cast<double>(srcLen) / dstLen;
    for (int d = 0; d < dstLen; ++d) {
        double from = d * scale, to = (d + 1) * scale;
        if (scale < 1.0) {  // enlarging: take the nearest source pixel
            int s = std::min(srcLen - 1, static_cast<int>(from + scale / 2));
            taps[static_cast<size_t>(d)].push_back({s, 1.0f});
            continue;
        }
        for (int s = static_cast<int>(std::floor(from)); s < srcLen && s < to; ++s) {
            double cover = std::min<double>(s + 1, to) - std::max<double>(s, from);
            if (cover > 0) taps[static_cast<size_t>(d)].push_back({s, static_cast<float>(cover / scale)});
        }
    }
    return taps;
}

// Rounds half away from zero and clamps to 0..255, as lround and a clamp would, without the
// library call per channel. A float plus one half is exact in double.
unsigned char ToByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): v > 0, and v + 0.5 is exact in double
    return static_cast<unsigned char>(static_cast<long>(static_cast<double>(v) + 0.5));
}

// Alpha byte -> alpha / 255.0f, the same floats the division gives.
const std::array<float, 256>& AlphaScale() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<float>(i) / 255.0f;
        return t;
    }();
    return table;
}

// The scaling of pictures whose every output pixel is one source pixel taken whole.
ImageRef CopyPixels(const PlainImage& src, const std::vector<std::vector<Tap>>& xs,
                    const std::vector<std::vector<Tap>>& ys) {
    const int w = static_cast<int>(xs.size()), h = static_cast<int>(ys.size());
    auto img = std::make_shared<PlainImage>();
    img->width = w;
    img->height = h;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    img->rgb.resize(n * 3);
    if (src.HasAlpha()) img->alpha.resize(n);
    for (int y = 0; y < h; ++y) {
        const size_t from =
            static_cast<size_t>(ys[static_cast<size_t>(y)].front().src) * static_cast<size_t>(src.width);
        const size_t to = static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) {
            const size_t s = from + static_cast<size_t>(xs[static_cast<size_t>(x)].front().src);
            const size_t d = to + static_cast<size_t>(x);
            const bool seen = !src.HasAlpha() || src.alpha[s] > 0;
            for (int c = 0; c < 3; ++c)
                img->rgb[d * 3 + static_cast<size_t>(c)] = seen ? src.rgb[s * 3 + static_cast<size_t>(c)] : 0;
            if (src.HasAlpha()) img->alpha[d] = src.alpha[s];
        }
    }
    return img;
}

}  // namespace

ImageRef DataParser::ScaleImage(const PlainImage& src, int w, int h) {
    if (!src.IsValid() || w <= 0 || h <= 0) return nullptr;
    const bool alpha = src.HasAlpha();
    const auto xs = AreaTaps(src.width, w);
    const auto ys = AreaTaps(src.height, h);

    // Horizontal pass into rows of w pixels, colours premultiplied so see-through pixels do
    // not bleed their (meaningless) colour into the edge of the picture. The vertical taps
    // move down the source monotonically, so only the source rows under the current output
    // row are kept: a few rows instead of a float copy of the whole picture.
    // Every output pixel taking one source pixel whole (an axis kept or enlarged): the sums
    // below give that pixel back exactly (a see-through one without its colour), so it is
    // copied instead of computed.
    auto whole = [](const std::vector<std::vector<Tap>>& taps) {
        return std::all_of(taps.begin(), taps.end(),
                           [](const std::vector<Tap>& t) { return t.size() == 1 && t.front().weight == 1.0f; });
    };
    if (whole(xs) && whole(ys)) return CopyPixels(src, xs, ys);

    const size_t rowFloats = static_cast<size_t>(w) * 4;
    const std::array<float, 256>& alphaScale = AlphaScale();
    auto horizontal = [&](int y, float* row) {
        const size_t first = static_cast<size_t>(y) * static_cast<size_t>(src.width);
        // A row without see-through pixels multiplies by exactly 1: leaving that out changes no bit.
        const bool opaque = !alpha || std::all_of(&src.alpha[first], &src.alpha[first] + src.width,
                                                  [](unsigned char v) { return v == 255; });
        const unsigned char* rgb = src.rgb.data();
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            if (opaque) {
                for (const Tap& t : xs[static_cast<size_t>(x)]) {
                    const size_t p = first + static_cast<size_t>(t.src);
                    acc[0] += t.weight * rgb[p * 3];
                    acc[1] += t.weight * rgb[p * 3 + 1];
                    acc[2] += t.weight * rgb[p * 3 + 2];
                    acc[3] += t.weight;
                }
            } else {
                for (const Tap& t : xs[static_cast<size_t>(x)]) {
                    const size_t p = first + static_cast<size_t>(t.src);
                    const float a = alphaScale[src.alpha[p]];
                    acc[0] += t.weight * rgb[p * 3] * a;
                    acc[1] += t.weight * rgb[p * 3 + 1] * a;
                    acc[2] += t.weight * rgb[p * 3 + 2] * a;
                    acc[3] += t.weight * a;
                }
            }
            std::copy(acc, acc + 4, row + static_cast<size_t>(x) * 4);
        }
    };
    size_t window = 1;
    for (const auto& taps : ys) window = std::max(window, taps.size());
    std::vector<float> mid(window * rowFloats, 0.0f);  // source row r sits in slot r % window
    int doneUpTo = -1;                                 // source rows up to here are in `mid`

    auto img = std::make_shared<PlainImage>();
    img->width = w;
    img->height = h;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    img->rgb.resize(n * 3);
    if (alpha) img->alpha.resize(n);
    std::vector<const float*> rowsOf;
    for (int y = 0; y < h; ++y) {
        const auto& taps = ys[static_cast<size_t>(y)];
        if (!taps.empty()) {
            // Rows before the first tap were used up by earlier output rows; a window row is
            // overwritten only after the last output row that reads it.
            for (int r = std::max(doneUpTo + 1, taps.front().src); r <= taps.back().src; ++r)
                horizontal(r, &mid[(static_cast<size_t>(r) % window) * rowFloats]);
            doneUpTo = std::max(doneUpTo, taps.back().src);
        }
        // The window rows under this output row, found once for the whole row.
        rowsOf.clear();
        for (const Tap& t : taps) rowsOf.push_back(&mid[(static_cast<size_t>(t.src) % window) * rowFloats]);
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < taps.size(); ++k) {
                const float* in = rowsOf[k] + static_cast<size_t>(x) * 4;
                const float weight = taps[k].weight;
                for (int c = 0; c < 4; ++c) acc[c] += weight * in[c];
            }
            const size_t p = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
            const float a = acc[3];
            for (int c = 0; c < 3; ++c) img->rgb[p * 3 + static_cast<size_t>(c)] = a > 0 ? ToByte(acc[c] / a) : 0;
            if (alpha) img->alpha[p] = ToByte(a * 255.0f);
        }
    }
    return img;
}

}  // namespace glx
