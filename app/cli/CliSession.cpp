#include "CliSession.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "CSVPacker.h"
#include "ConfigManager.h"
#include "ConsoleServices.h"
#include "CsvFileSource.h"
#include "DataIOCardManager.h"
#include "DataIOLocalManager.h"
#include "DataParser.h"
#include "DataSourceDaemon.h"
#include "ModelNames.h"
#include "ParserNames.h"
#include "SQLiteManagerChip.h"
#include "StrFormat.h"
#include "UtilFileSystem.h"
#include "WordingManager.h"
#include "WordingNames.h"

namespace glx::cli {

namespace fs = std::filesystem;
using StatusIds = WordingNameList::MSG_STATUSBAR;
using namespace Common;

namespace {

// The application chip of the tool: sends the boot events and, for the commands, the events a
// window would send (file chosen, editor OK).
class CliApp : public mixinChip {
public:
    CliApp() : mixinChip(CHIP_ID_APP) {}
    bool DefineInterface(ChipInterface& itf) override {
        itf.Fires(EVT_BOOT_DONE)
            .Fires(EVT_EVERYTHING_DONE)
            .Fires(EVT_START_WORKING)
            .Fires(EVT_APP_CLOSING)
            .Fires(EVT_EXPORT_CARD_SELECTED)
            .Fires(EVT_CONFIG_DONE_WALLPAPER)
            .Fires(EVT_CONFIG_DONE_NOTIFICATION);
        itf.Handle(EVT_PANEL_TYPE_DECIDED, "OnPanelTypeDecided",
                   std::function<void(const std::string&)>([this](const std::string& t) { panelType = t; }));
        return true;
    }
    template <typename... A, typename... Args>
    bool Send(const Event<A...>& ev, Args&&... args) {
        return Fire(ev, std::forward<Args>(args)...);
    }
    std::string panelType = "G2";
};

template <typename T>
ChipInfo Owned(T** keep, std::function<T*()> make) {
    ChipInfo info;
    info.creator = [keep, make = std::move(make)](mixinChip*) -> mixinChip* {
        T* chip = make();
        if (keep) *keep = chip;
        return chip;
    };
    return info;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// True when the step showed the status of that wording id (a save says so only on success).
bool Said(const ConsoleServices::Said& said, const char* statusId) {
    return std::find(said.statusIds.begin(), said.statusIds.end(), statusId) != said.statusIds.end();
}

// The texts a step leaves for the user: error boxes first, then failure lines of reports, then
// the last status text when nothing more specific was said.
StepErrors Collect(ConsoleServices::Said said, bool failed) {
    StepErrors out = said.errors;
    for (const std::string& report : said.results) {
        size_t start = 0;
        while (start <= report.size()) {
            size_t end = report.find('\n', start);
            std::string line = report.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (line.find("Failure") != std::string::npos) out.push_back(line.substr(line.find_first_not_of(' ')));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    if (failed && out.empty() && !said.statuses.empty()) out.push_back(said.statuses.back());
    if (failed && out.empty()) out.push_back("internal error.");
    return out;
}

}  // namespace

CliSession::CliSession(std::istream& keyInput, std::FILE* err)
    : m_console(std::make_unique<ConsoleServices>(keyInput, err)) {
    InstallUserServices(std::shared_ptr<UserServices>(std::shared_ptr<UserServices>(), m_console.get()));
}

CliSession::~CliSession() {
    if (m_booted) {
        if (auto* app = dynamic_cast<CliApp*>(m_app.get())) app->Send(EVT_APP_CLOSING);
    }
    // A session made before this one went has taken over; it stays.
    if (GetUserServices().get() == m_console.get()) InstallUserServices(nullptr);
}

// The tool has no windows: what the configuration chips tell the windows goes unheard here.
std::set<std::string> CliSession::UnheardEvents() {
    return {EVT_EVERYTHING_DONE.name(),        EVT_START_WORKING.name(),
            EVT_ALL_CONFIG_LOADED.name(),      EVT_CONFIG_DATA_READY.name(),
            EVT_SUB_WINDOW_OPENED.name(),      EVT_LANG_SWITCHED.name(),
            EVT_SCREEN_CONFIG_LOADING.name(),  EVT_PRIORITY_CONFIG_LOADED.name(),
            EVT_NOTIFICATION_MULTIGROUP_DECIDED.name(), EVT_NOTIFY_SUBMIT_DONE.name()};
}

std::optional<std::string> CliSession::Boot() {
    m_app = std::make_unique<CliApp>();
    ChipInfo app;
    app.instance = m_app.get();
    m_chips.push_back(app);
    ChipInfo console;
    console.instance = m_console.get();
    m_chips.push_back(console);
    m_chips.push_back(Owned<WordingManager>(nullptr, [] { return new WordingManager(CHIP_ID_WORDING_MANAGER); }));
    m_chips.push_back(Owned<DataSourceDaemon>(&m_daemon, [] { return new DataSourceDaemon(); }));
    m_chips.push_back(Owned<CSVPackerG1>(nullptr, [] { return new CSVPackerG1(); }));
    m_chips.push_back(Owned<CSVPackerG2>(nullptr, [] { return new CSVPackerG2(); }));
    m_chips.push_back(Owned<SQLiteManagerChip>(nullptr, [] { return new SQLiteManagerChip(); }));
    m_chips.push_back(Owned<DataParser>(nullptr, [] { return new DataParser(); }));
    m_chips.push_back(Owned<ConfigManager>(&m_config, [] { return new ConfigManager(); }));
    m_chips.push_back(Owned<DataIOLocalManager>(&m_local, [] { return new DataIOLocalManager(); }));
    m_chips.push_back(Owned<DataIOCardManager>(&m_card, [] { return new DataIOCardManager(); }));
    m_chips.push_back(Owned<CsvFileSource>(&m_csv, [] { return new CsvFileSource(); }));

    m_machine = std::make_unique<Machine>(false);
    m_machine->GetBoard().SetUnheardEvents(UnheardEvents());
    m_machine->CreateChips(m_chips);
    if (auto err = m_machine->Boot()) return err;
    m_console->SetPageSource([this] { return m_config->GetConfigSet().GetValue("layout"); });

    auto* cli = static_cast<CliApp*>(m_app.get());
    m_booted = true;
    cli->Send(EVT_BOOT_DONE);
    cli->Send(EVT_EVERYTHING_DONE);
    cli->Send(EVT_START_WORKING);
    m_console->Take();
    return std::nullopt;
}

FileKind CliSession::DetectKind(const std::string& path) {
    std::ifstream in(glx::UtilFileSystem::ToPath(path), std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    if (in.gcount() == 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4)
        return FileKind::LocalSave;
    return FileKind::PrefCsv;
}

StepErrors CliSession::Load(const std::string& path, bool forCard, const std::optional<std::string>& profile) {
    m_itemFailures.clear();
    m_loadedAnyItem = false;
    std::error_code ec;
    if (!fs::is_regular_file(glx::UtilFileSystem::ToPath(path), ec)) return {Format("Cannot read \"%s\": no such file.", path)};
    const std::string full = glx::UtilFileSystem::FromPath(fs::absolute(glx::UtilFileSystem::ToPath(path), ec));
    const bool isCsv = DetectKind(path) != FileKind::LocalSave;
    if (!isCsv) {
        m_local->SetOpenFileDialog([full](const std::string&, const std::string&, const std::string&) {
            return std::optional<std::string>(full);
        });
        m_local->OpenRawDataLocal();
    } else if (ErrorInfo err = m_csv->Load(full, forCard, profile)) {
        m_console->ForgetKey();
        m_console->Take();
        return {m_console->Text(err)};
    }
    // Both parts of the file are loaded: nothing asks for the key any more.
    m_console->ForgetKey();
    ConsoleServices::Said said = m_console->Take();

    // A load fails when nothing arrived, or when an item the file held could not be released.
    StepErrors out = said.errors;
    bool failed = !said.releaseResult || said.releaseItems.empty();
    if (said.releaseResult) {
        for (const auto& [item, err] : *said.releaseResult) {
            if (!err) {
                // The priority list of a bare device file is the tool's own, not the file's.
                if (!(isCsv && item == IO_ITEM_PRIORITY)) m_loadedAnyItem = true;
                continue;
            }
            failed = true;
            ItemFailure f{item, err->id, m_console->Text(err)};
            // A wrong key leaves no line of the encrypted file readable: the home screen then
            // fails as the parse of its data, which is what the user has to hear.
            if (item == IO_ITEM_MASTER && m_console->KeyGiven() &&
                (err->id == ERR_UNPACK_WALLPAPER || err->id == ERR_UNPACK_LAYOUT || err->id == INTERNAL_ERROR)) {
                f.id = FERROR_PARSE_DATA_FAILED;
                f.text = m_console->Text(WordRef("parse_data_fail_what", {m_console->CommonText(CMN_IO_ITEM_MASTER_DOWNLOAD)})) +
                         " " + m_console->Text(WordRef("parse_data_fail_why"));
            }
            out.push_back(Format("%s: %s", f.item, f.text));
            m_itemFailures.push_back(std::move(f));
        }
    }
    if (!failed) return {};
    if (out.empty() && !said.statuses.empty()) out.push_back(said.statuses.back());
    if (out.empty()) out.push_back("Failed to open data.");
    return out;
}

nlohmann::json CliSession::ConfigurationSet() const {
    nlohmann::json set = nlohmann::json::object();
    const ConfigSet& cs = m_config->GetConfigSet();
    for (std::string_view name : Common::CONFIG_NAME_LIST) set[std::string(name)] = cs.GetValue(std::string(name));
    set[Common::CFG_NAME_APP_LIST] = cs.GetValue(Common::CFG_NAME_APP_LIST);
    return set;
}

nlohmann::json CliSession::Value(const std::string& name) const { return m_config->GetConfigSet().GetValue(name); }

std::optional<std::string> CliSession::WallpaperPng(const std::string& name) const {
    auto [image, err] = m_daemon->LoadWpImage(name);
    if (err || !image) return std::nullopt;
    auto [png, perr] = UtilPng::Encode(*image);
    if (perr) return std::nullopt;
    return png;
}

ImageRef CliSession::WallpaperImage(const std::string& name) const {
    auto [image, err] = m_daemon->LoadWpImage(name);
    return err ? nullptr : image;
}

ImageRef CliSession::IconImage(const std::string& name) const {
    auto [image, err] = m_daemon->LoadIconImage(name);
    return err ? nullptr : image;
}

std::optional<std::string> CliSession::IconPng(const std::string& name) const {
    auto [data, err] = m_daemon->LoadIconData(name);
    if (err || !data) return std::nullopt;
    return data;
}

StepErrors CliSession::ReplaceWallpaper(const std::string& png, const std::string& layout) {
    static const std::vector<std::string> layouts = {"center", "stretch", "fit", "fill", "tile"};
    const std::string lower = Lower(layout);
    if (std::find(layouts.begin(), layouts.end(), lower) == layouts.end())
        return {Format("Unknown wallpaper layout \"%s\".", layout)};
    auto [image, err] = UtilPng::Decode(png);
    if (err || !image) return {"The wallpaper picture is not a PNG that can be read."};
    ConfigSet& cs = m_config->GetConfigSet();
    const nlohmann::json view = cs.GetConfigData("wallpaper");
    if (!view.is_object() || !view.contains("screen_size") || !view["screen_size"].is_array())
        return {"The configuration has no home screen to put a wallpaper on."};
    const int W = view["screen_size"][0].get<int>();
    const int H = view["screen_size"][1].get<int>();
    if (ErrorInfo e = m_daemon->SaveWpImage(image, std::string("wallpaper.png"))) return {m_console->Text(e)};
    const int top = static_cast<CliApp*>(m_app.get())->panelType == Common::PANEL_TYPE_G25 ? Common::LCD_V_OFFSET_G25 : 0;
    nlohmann::json config = {{"filename", "wallpaper.png"},
                             {"layout", lower},
                             {"scope", nlohmann::json::array({0, top, W, H})},
                             {"screen_size", nlohmann::json::array({W, H})}};
    static_cast<CliApp*>(m_app.get())->Send(EVT_CONFIG_DONE_WALLPAPER, config);
    return Collect(m_console->Take(), false);
}

StepErrors CliSession::ChangeNotification(const std::map<std::string, std::string>& values) {
    nlohmann::json map = m_config->GetConfigSet().GetValue("notification");
    if (!map.is_object()) return {"The configuration holds no notification settings to change."};
    for (const auto& [key, value] : values) {
        if (!map.contains(key)) return {Format("Unknown notification key \"%s\".", key)};
        map[key] = value;
    }
    static_cast<CliApp*>(m_app.get())->Send(EVT_CONFIG_DONE_NOTIFICATION, map);
    return Collect(m_console->Take(), false);
}

StepErrors CliSession::SaveLocal(const std::string& path, bool overwrite) {
    std::error_code ec;
    const std::string full = glx::UtilFileSystem::FromPath(fs::absolute(glx::UtilFileSystem::ToPath(path), ec));
    m_console->SetOverwriteAllowed(overwrite);
    m_config->SetSaveFileDialogFn([full](const std::string&, const std::string&, const std::string&,
                                         const std::string&) { return std::optional<std::string>(full); });
    ErrorInfo err = m_config->GetConfigSet().SaveConfigLocal();
    ConsoleServices::Said said = m_console->Take();
    const bool saved = Said(said, StatusIds::data_saved);
    StepErrors out = Collect(said, err || !saved);
    if (err) out.push_back(m_console->Text(err));
    return out;
}

StepErrors CliSession::SaveCard(const std::string& path) {
    std::error_code ec;
    const std::string full = glx::UtilFileSystem::FromPath(fs::absolute(glx::UtilFileSystem::ToPath(path), ec));
    static_cast<CliApp*>(m_app.get())->Send(EVT_EXPORT_CARD_SELECTED, full);
    ConsoleServices::Said said = m_console->Take();
    const bool saved = Said(said, StatusIds::data_saved_to);
    return Collect(said, !saved);
}

}  // namespace glx::cli
