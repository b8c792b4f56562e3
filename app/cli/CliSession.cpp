/*
 * Drives the configuration session without windows. The constructor installs the console services
 * as the user services. Boot puts the tool's application chip, the console, a wording manager and
 * the session's chips on a board and fires the boot events. Each later step (load, wallpaper or
 * notification change, local or card save) calls into the session, then drains what the console
 * was told with Take and turns it into English error texts. The console's collected messages are
 * the state the steps share: each step takes them, so the next step starts empty.
 */
#include "CliSession.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ConfigSession.h"
#include "ConsoleServices.h"
#include "CsvFileSource.h"
#include "ModelNames.h"
#include "ParserNames.h"
#include "StrFormat.h"
#include "UtilFileSystem.h"
#include "WordingManager.h"
#include "WordingNames.h"

namespace glx::cli {

namespace fs = std::filesystem;
using StatusIds = WordingNameList::MSG_STATUSBAR;
using namespace Common;

namespace {

// The application chip of the tool: sends the boot and closing events.
class CliApp : public mixinChip {
public:
    CliApp() : mixinChip(CHIP_ID_APP) {}
    bool DefineInterface(ChipInterface& itf) override {
        // These are exactly the events CliSession sends through Send, in Boot and in the
        // destructor.
        itf.Fires(EVT_BOOT_DONE).Fires(EVT_EVERYTHING_DONE).Fires(EVT_START_WORKING).Fires(EVT_APP_CLOSING);
        return true;
    }
    // Send opens the chip's Fire to the session, which fires the boot and closing events from
    // outside the chip.
    template <typename... A, typename... Args>
    bool Send(const Event<A...>& ev, Args&&... args) {
        return Fire(ev, std::forward<Args>(args)...);
    }
};

std::string Lower(std::string s) {
    // Characters go through unsigned char so bytes above 127 never reach tolower as negative
    // values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Absolute(const std::string& path) {
    // The error_code overload keeps fs::absolute from throwing; on failure it yields an empty
    // path.
    std::error_code ec;
    return glx::UtilFileSystem::FromPath(fs::absolute(glx::UtilFileSystem::ToPath(path), ec));
}

}  // namespace

CliSession::CliSession(std::istream& keyInput, std::FILE* err)
    : m_console(std::make_unique<ConsoleServices>(keyInput, err)) {
    // Aliasing constructor with an empty owner: the pointer points at the console but owns
    // nothing. m_console alone decides the lifetime, which is why the destructor uninstalls it.
    InstallUserServices(std::shared_ptr<UserServices>(std::shared_ptr<UserServices>(), m_console.get()));
}

CliSession::~CliSession() {
    // m_booted is set only after the machine booted, so a failed Boot sends no closing event.
    if (m_booted) {
        if (auto* app = dynamic_cast<CliApp*>(m_app.get())) app->Send(EVT_APP_CLOSING);
    }
    // The board holds the session's chips: it goes first.
    m_machine.reset();
    // A session made before this one went has taken over; it stays.
    if (GetUserServices().get() == m_console.get()) InstallUserServices(nullptr);
}

// The tool has no windows: what the configuration chips tell the windows goes unheard here.
std::set<std::string> CliSession::UnheardEvents() {
    return {
        EVT_EVERYTHING_DONE.name(),       EVT_START_WORKING.name(),          EVT_ALL_CONFIG_LOADED.name(),
        EVT_CONFIG_DATA_READY.name(),     EVT_SUB_WINDOW_OPENED.name(),      EVT_LANG_SWITCHED.name(),
        EVT_SCREEN_CONFIG_LOADING.name(), EVT_PRIORITY_CONFIG_LOADED.name(), EVT_NOTIFICATION_MULTIGROUP_DECIDED.name(),
        EVT_NOTIFY_SUBMIT_DONE.name(),    EVT_RELEASE_DATA_BEGIN.name(),     EVT_RELEASE_DATA_DONE.name()};
}

std::optional<std::string> CliSession::Boot() {
    // Chip order is app, console, wording manager, then the session's chips. Existing objects go
    // in as instances; the wording manager goes in only as a creator, so the machine builds and
    // owns it.
    m_app = std::make_unique<CliApp>();
    m_session = std::make_unique<ConfigSession>();
    auto present = [this](mixinChip* chip) {
        ChipInfo info;
        info.instance = chip;
        m_chips.push_back(info);
    };
    present(m_app.get());
    present(m_console.get());
    ChipInfo wording;
    wording.creator = [](mixinChip*) -> mixinChip* { return new WordingManager(CHIP_ID_WORDING_MANAGER); };
    m_chips.push_back(wording);
    for (mixinChip* chip : m_session->Chips()) present(chip);

    m_machine = std::make_unique<Machine>(false);
    m_machine->GetBoard().SetUnheardEvents(UnheardEvents());
    m_machine->CreateChips(m_chips);
    // On a boot error m_booted stays false, and the error text is the result.
    if (auto err = m_machine->Boot()) return err;
    // The source is called each time the console lists pages, so it always reads the current
    // "layout" value.
    m_console->SetPageSource([this] { return m_session->Config().GetValue("layout"); });

    // The static_cast holds because m_app was made as a CliApp just above.
    auto* cli = static_cast<CliApp*>(m_app.get());
    // Set before the events so the destructor sends EVT_APP_CLOSING even if a boot handler fails.
    m_booted = true;
    cli->Send(EVT_BOOT_DONE);
    cli->Send(EVT_EVERYTHING_DONE);
    cli->Send(EVT_START_WORKING);
    // Whatever booting told the console is discarded, so the first Load sees only its own
    // messages.
    m_console->Take();
    return std::nullopt;
}

FileKind CliSession::DetectKind(const std::string& path) {
    std::ifstream in(glx::UtilFileSystem::ToPath(path), std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    // Only a file whose first four bytes match exactly counts as a save file. A missing,
    // unreadable or shorter file leaves gcount below 4 and is read as a CSV.
    if (in.gcount() == 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4)
        return FileKind::LocalSave;
    return FileKind::PrefCsv;
}

StepErrors CliSession::Load(const std::string& path, bool forCard, const std::optional<std::string>& profile) {
    // Reset first so ItemFailures and LoadedAnyItem describe this call alone, even when it returns
    // early for a missing file.
    m_itemFailures.clear();
    m_loadedAnyItem = false;
    std::error_code ec;
    if (!fs::is_regular_file(glx::UtilFileSystem::ToPath(path), ec))
        return {Format("Cannot read \"%s\": no such file.", path)};
    const std::string full = Absolute(path);
    const bool isCsv = DetectKind(path) != FileKind::LocalSave;
    LoadResult result;
    if (isCsv) {
        CsvFileSource source(full, forCard, profile);
        result = m_session->Load(source);
    } else {
        LocalFileSource source(full);
        result = m_session->Load(source);
        // Said as the program's open says it (seen with --verbose).
        m_console->ReportStatus(WordRef(result.error ? StatusIds::open_fail : StatusIds::data_loaded));
    }
    // Both parts of the file are loaded: nothing asks for the key any more.
    m_console->ForgetKey();
    // Take both collects and clears what the load told the console, including the status reported
    // just above.
    ConsoleServices::Said said = m_console->Take();
    StepErrors out = said.errors;
    // For a whole-file error, a CSV answers with its own error only, dropping the console's texts.
    // A save file answers with the console's texts, or the open_fail status text when there are
    // none.
    if (result.error) {
        // A device file that cannot be read says why; a save file that cannot be opened says so.
        if (isCsv) return {m_console->Text(result.error)};
        if (out.empty()) out.push_back(m_console->StatusText(WordRef(StatusIds::open_fail)));
        return out;
    }

    // A load fails when nothing arrived, or when an item the file held could not be released.
    bool failed = result.items.empty();
    for (const auto& [item, err] : result.itemErrors) {
        if (!err) {
            // The priority list of a bare device file is the tool's own, not the file's.
            if (!(isCsv && item == IO_ITEM_PRIORITY)) m_loadedAnyItem = true;
            continue;
        }
        failed = true;
        // Without the rewrite below, id is the error's Name() and text is its English wording.
        ItemFailure f{item, err->Name(), m_console->Text(err)};
        // A wrong key leaves no line of the encrypted file readable: the home screen then
        // fails as the parse of its data, which is what the user has to hear.
        if (item == IO_ITEM_MASTER && m_console->KeyGiven() &&
            (err->text == ERR_UNPACK_WALLPAPER || err->text == ERR_UNPACK_LAYOUT || err->id == INTERNAL_ERROR)) {
            // Both id and text are replaced, so ItemFailures reports the parse failure rather than
            // the unpack error.
            f.id = FERROR_PARSE_DATA_FAILED;
            f.text =
                m_console->Text(WordRef("parse_data_fail_what", {m_console->CommonText(CMN_IO_ITEM_MASTER_DOWNLOAD)})) +
                " " + m_console->Text(WordRef("parse_data_fail_why"));
        }
        out.push_back(Format("%s: %s", f.item, f.text));
        m_itemFailures.push_back(std::move(f));
    }
    // On success the console's collected errors are dropped: the result decides, not what was
    // said.
    if (!failed) return {};
    if (out.empty()) out.push_back(m_console->StatusText(WordRef(StatusIds::open_fail)));
    return out;
}

nlohmann::json CliSession::ConfigurationSet() const {
    nlohmann::json set = nlohmann::json::object();
    const ConfigSet& cs = m_session->Config();
    // Every name in CONFIG_NAME_LIST gets a key, plus the application list stored under its own
    // name.
    for (std::string_view name : Common::CONFIG_NAME_LIST) set[std::string(name)] = cs.GetValue(std::string(name));
    set[Common::CFG_NAME_APP_LIST] = cs.GetValue(Common::CFG_NAME_APP_LIST);
    return set;
}

nlohmann::json CliSession::Value(const std::string& name) const {
    return m_session->Config().GetValue(name);
}

std::optional<std::string> CliSession::WallpaperPng(const std::string& name) const {
    auto [image, err] = m_session->WorkArea().LoadWpImage(name);
    // An error from loading or from encoding gives nullopt; the error's details are not passed on.
    if (err || !image) return std::nullopt;
    auto [png, perr] = UtilPng::Encode(*image);
    if (perr) return std::nullopt;
    return png;
}

ImageRef CliSession::WallpaperImage(const std::string& name) const {
    auto [image, err] = m_session->WorkArea().LoadWpImage(name);
    // An image is returned only when the load reported no error.
    return err ? nullptr : image;
}

ImageRef CliSession::IconImage(const std::string& name) const {
    auto [image, err] = m_session->WorkArea().LoadIconImage(name);
    return err ? nullptr : image;
}

std::optional<std::string> CliSession::IconPng(const std::string& name) const {
    // The icon data is returned as stored; nothing is re-encoded, unlike WallpaperPng.
    auto [data, err] = m_session->WorkArea().LoadIconData(name);
    if (err || !data) return std::nullopt;
    return data;
}

// Checks come in order: layout, picture, home screen. Nothing is stored before all three pass. The
// layout is matched case-insensitively, so "Tile" is accepted and stored as "tile".
StepErrors CliSession::ReplaceWallpaper(const std::string& png, const std::string& layout) {
    static const std::vector<std::string> layouts = {"center", "stretch", "fit", "fill", "tile"};
    const std::string lower = Lower(layout);
    if (std::find(layouts.begin(), layouts.end(), lower) == layouts.end())
        return {Format("Unknown wallpaper layout \"%s\".", layout)};
    auto [image, err] = UtilPng::Decode(png);
    if (err || !image) return {"The wallpaper picture is not a PNG that can be read."};
    ConfigSet& cs = m_session->Config();
    const nlohmann::json view = cs.GetConfigData("wallpaper");
    if (!view.is_object() || !view.contains("screen_size") || !view["screen_size"].is_array())
        return {"The configuration has no home screen to put a wallpaper on."};
    const int W = view["screen_size"][0].get<int>();
    const int H = view["screen_size"][1].get<int>();
    // If the picture cannot be stored, the configuration is left unchanged.
    if (ErrorInfo e = m_session->WorkArea().SaveWpImage(image, std::string("wallpaper.png")))
        return {m_console->Text(e)};
    // Example: screen_size [800, 480] gives scope [0, LCD_V_OFFSET_G25, 800, 480] on a G25 panel
    // and [0, 0, 800, 480] otherwise.
    const int top = m_session->Facts().panelType == Common::PANEL_TYPE_G25 ? Common::LCD_V_OFFSET_G25 : 0;
    nlohmann::json config = {{"filename", "wallpaper.png"},
                             {"layout", lower},
                             {"scope", nlohmann::json::array({0, top, W, H})},
                             {"screen_size", nlohmann::json::array({W, H})}};
    // As the wallpaper editor's OK hands it over.
    cs.OnConfigDoneWallpaper(config);
    return m_console->Take().errors;
}

StepErrors CliSession::ChangeNotification(const std::map<std::string, std::string>& values) {
    ConfigSet& cs = m_session->Config();
    nlohmann::json map = cs.GetValue("notification");
    if (!map.is_object()) return {"The configuration holds no notification settings to change."};
    // Keys are checked one by one against the stored map. An unknown key returns before
    // OnConfigDone, so earlier changes stay in the local copy and nothing is applied. Values are
    // stored as strings.
    for (const auto& [key, value] : values) {
        if (!map.contains(key)) return {Format("Unknown notification key \"%s\".", key)};
        map[key] = value;
    }
    // As the notification editor's OK hands it over.
    cs.OnConfigDone(Common::CFG_NAME_NOTIFICATION, map);
    return m_console->Take().errors;
}

// Lines come in order: console errors, then failed items prefixed with the common failure word. A
// fallback status or "internal error." is added only when the result is not Ok and nothing was
// said. The result's error text comes last. Example: not Ok, nothing said, no status id, error
// set: only the error text.
StepErrors CliSession::SaveErrors(const SaveResult& result) {
    ConsoleServices::Said said = m_console->Take();
    StepErrors out = said.errors;
    for (const SavedItem& item : result.submitted.items)
        if (!item.ok) out.push_back(m_console->CommonText("_cmn_result_failure") + ": " + item.text);
    if (!result.Ok() && out.empty()) {
        if (!result.status.id.empty())
            out.push_back(m_console->StatusText(result.status));
        else if (!result.error)
            out.push_back("internal error.");
    }
    if (result.error) out.push_back(m_console->Text(result.error));
    return out;
}

StepErrors CliSession::SaveLocal(const std::string& path, bool overwrite) {
    // The flag decides how the console answers an overwrite question during this save.
    m_console->SetOverwriteAllowed(overwrite);
    return SaveErrors(m_session->SaveLocal(Absolute(path)));
}

StepErrors CliSession::SaveCard(const std::string& path) {
    SaveResult result = m_session->SaveCard(Absolute(path));
    // The card source shows its own failures; its error is not said twice.
    if (!result.Ok() && result.error) {
        ConsoleServices::Said said = m_console->Take();
        if (!said.errors.empty()) return said.errors;
        return {"internal error."};
    }
    return SaveErrors(result);
}

}  // namespace glx::cli
