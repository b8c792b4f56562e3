/*
 * Links the parts of the configuration core and runs its loads, releases and submits, turning any
 * exception into a result that carries internal_error instead of throwing. A load asks a
 * ConfigSource to read its place, and Release then frames the refresh of each item through the
 * work area with begin and done notices to the parser, the configuration set and the configuration
 * chip, and collects the per-item outcome from the set. DecideGrid and DecidePanelType write the
 * shared PanelFacts before announcing, so readers of the facts already see the new value. The two
 * sources fill a raw data set from a local save file or from a card file.
 */
#include "ConfigSession.h"

#include "BuiltinApps.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilFileSystem.h"
#include "UtilJson.h"

namespace glx {

using namespace Common;

// Members are all constructed before the body runs, so Wire links objects that already exist.
ConfigSession::ConfigSession() {
    Wire();
}

std::vector<mixinChip*> ConfigSession::Chips() {
    // The pointers are members of this session, so the session must outlive every use the board
    // makes of them.
    return {&m_daemonChip, &m_g1, &m_g2, &m_sqlite, &m_parserChip, &m_config, &m_local, &m_card};
}

// Who calls whom inside the core. Everything else a part needs (the user's services, the wording,
// the screen model, the wallpaper preview) comes over the board, bound by its chip.
void ConfigSession::Wire() {
    DataSourceDaemon& work = m_daemon;
    DataParser& parser = m_parser;
    ConfigSet& set = m_set;

    // Released items flow work area to parser to set; the set in turn reads back through the
    // parser and the work area.
    work.ReleaseTo(&parser);

    parser.UseFacts(m_facts);
    parser.SendTo(&set);

    m_config.JoinSession(m_facts);
    set.Use(&parser, &work);
}

namespace {

// What a load answers when a part of the core threw: the load failed, whatever it released.
LoadResult LoadFailed(const DataSource& source) {
    GLX_ERR("Failed in loading from %s: %s", source.Describe(), UtilDebug::GetExceptionMsg());
    LoadResult failed;
    failed.error = WordRef(INTERNAL_ERROR);
    failed.source = source;
    return failed;
}

}  // namespace

// Release catches its own exceptions, so the handler below only sees throws from Read; the source
// is unknown there, so the failure carries an empty DataSource.
LoadResult ConfigSession::Load(ConfigSource& source) try {
    SourceData read = source.Read(*this);
    // A read error is passed back with its source, and no release happens, so no begin or done
    // notice goes out.
    if (read.error) {
        LoadResult failed;
        failed.error = read.error;
        failed.source = read.source;
        return failed;
    }
    return Release(std::move(read.data), read.source, std::move(read.items));
} catch (...) {
    return LoadFailed(DataSource{});
}

LoadResult ConfigSession::Release(RawDataSet data, const DataSource& source, std::vector<std::string> items,
                                  ReleaseResultDetail* detail) try {
    // Items come from the data names the set holds, in release order, when the caller gives none.
    if (items.empty()) items = mixinDataIOManager::ItemsOf(data);
    GLX_DBG("Releasing %d raw data items from %s.", static_cast<int>(data.size()), source.Describe());
    ConfigSet& set = Config();
    // The begin notices go to the parser, the set, then the chip; the done notices below skip the
    // parser.
    m_parser.OnReleaseDataBegin(source, items);
    set.OnReleaseDataBegin(source, items);
    m_config.AnnounceReleaseBegin(source, items);

    mixinDataIOManager::RefreshEach(data, detail, [this, &source](const std::string& name, RawDataEntry entry) {
        return m_daemon.RefreshRawData(name, std::move(entry), source);
    });

    set.OnReleaseDataDone(source, items);
    m_config.AnnounceReleaseDone(source, items);

    LoadResult result;
    result.source = source;
    result.items = items;
    // Per-item outcomes come from the set, not from the refresh results; those only reach the
    // optional detail map.
    result.itemErrors = set.GetReleaseResult();
    return result;
} catch (...) {
    return LoadFailed(source);
}

SubmitResult ConfigSession::Submit(const SubmitRequest& request,
                                   const std::optional<std::vector<std::string>>& keys) try {
    // Failures the set reports are returned as they are; only a throw becomes internal_error with
    // no keys, so Ok() is false.
    return Config().Submit(request, keys);
} catch (...) {
    GLX_ERR("Failed in submitting to \"%s\": %s", request.type, UtilDebug::GetExceptionMsg());
    SubmitResult failed;
    failed.error = WordRef(INTERNAL_ERROR);
    return failed;
}

void ConfigSession::DecideGrid(const std::string& grid) {
    // The facts keep the normalised grid while the announcement carries the grid as given.
    m_facts->DecideGrid(grid);
    m_config.AnnounceGridArray(grid);
}

void ConfigSession::DecidePanelType(const std::string& panelType) {
    m_facts->panelType = panelType;
    m_config.AnnouncePanelType(panelType);
}

// ---- Sources ------------------------------------------------------------------------------------

SourceData LocalFileSource::Read(ConfigSession& session) {
    SourceData out;
    // The source is set before reading, so a failed read still names its file.
    out.source = DataSource::File(DS_TYPE_LOCAL, m_file);
    auto [data, err] = session.LocalFiles().LoadLocalFile(m_file);
    out.data = std::move(data);
    out.error = std::move(err);
    return out;
}

SourceData CardFileSource::Read(ConfigSession&) {
    return Read();
}

SourceData CardFileSource::Read() {
    SourceData out;
    out.source = DataSource::File(DS_TYPE_CARD, m_file);
    auto [bytes, err] = UtilFileSystem::ReadFile(m_file, true);
    if (err) {
        GLX_ERR("Failed in reading the card file \"%s\": %s", m_file, *err);
        out.error = WordRef("read_sdcard_file_fail");
        return out;
    }
    auto [priority, jsonErr] = UtilJson::SaveToJsonString(ProgramList::MakeCardPriorityDocument());
    if (jsonErr) {
        GLX_ERR("Failed in making the card priority list: %s", *jsonErr);
        out.error = WordRef(INTERNAL_ERROR);
        return out;
    }
    // Entries are (data, error) pairs; these two carry data and no error.
    out.data[DS_DATA_MASTER] = {std::move(bytes), std::nullopt};
    out.data[DS_DATA_PRIORITY] = {std::move(priority), std::nullopt};
    // A card file has no app list; the old one must not stay with the new layout.
    out.data[DS_DATA_APP_LIST] = {std::nullopt, std::nullopt};
    return out;
}

// ---- Host ---------------------------------------------------------------------------------------

ConfigSessionHost::ConfigSessionHost()
    : mixinChip(CHIP_ID_CONFIG_SESSION), m_session(std::make_unique<ConfigSession>()) {}

}  // namespace glx
