#include "ConfigSession.h"

#include "BuiltinApps.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilFileSystem.h"
#include "UtilJson.h"

namespace glx {

using namespace Common;

ConfigSession::ConfigSession() {
    Wire();
}

std::vector<mixinChip*> ConfigSession::Chips() {
    return {&m_daemon, &m_g1, &m_g2, &m_sqlite, &m_parser, &m_config, &m_local, &m_card};
}

namespace {

void BindCodec(DataParser::CodecApis& codec, CSVPacker& packer, bool notification) {
    PrefCsv& csv = packer.Csv();
    codec.load = [&csv, key = packer.KeyProvider()](CsvTextStream& stream, const CsvSectionMap& sections,
                                                    const std::string& dataType) {
        return csv.Load(stream, sections, dataType, key);
    };
    codec.flush = [&csv](const std::string& item) { return csv.Flush(item); };
    codec.unpackWp = [&csv] { return csv.UnpackWallpaper(); };
    codec.unpackLayout = [&csv] { return csv.UnpackLayout(); };
    codec.packWp = [&csv](const std::string& png) { return csv.PackWallpaper(png); };
    codec.packLayout = [&csv](const std::string& db) { return csv.PackLayout(db); };
    if (!notification) return;
    codec.unpackNotify = [&csv] { return csv.UnpackNotification(); };
    codec.packNotify = [&csv](const NotifyConfig& config) { return csv.PackNotification(config); };
}

}  // namespace

// Who calls whom inside the core. Everything else a part needs (the user's services, the wording,
// the screen model, the wallpaper preview) comes over the board, bound by its chip.
void ConfigSession::Wire() {
    DataSourceDaemon& work = m_daemon;
    DataParser& parser = m_parser;
    ConfigSet& set = m_config.GetConfigSet();
    SQLiteManager& db = m_sqlite.Manager();

    work.ReleaseTo([&parser](const std::string& name, RawDataEntry entry, const DataSource& source) {
        return parser.ReleaseRawData(name, std::move(entry), source);
    });

    parser.JoinSession(m_facts);
    DataParser::Services& p = parser.GetServices();
    p.releaseCfgData = [&set](const std::string& key, const CfgValue& value, const ErrorInfo& error) {
        return set.ReleaseCfgData(key, value, error);
    };
    p.reportSubmitError = [&set](const std::string& key, const ErrorInfo& error) { set.ReportSubmitError(key, error); };
    p.submitRawData = [&work](const RawSubmitSet& data, const SubmitRequest& request) {
        return work.SubmitRawData(data, request);
    };
    p.csvGetVersion = [](CsvTextStream& stream) { return PrefCsv::GetVersion(stream); };
    BindCodec(p.g1, m_g1, false);
    BindCodec(p.g2, m_g2, true);
    p.saveTempFile = [&work](const std::string& name, const std::string& data, const std::optional<std::string>& sub) {
        return work.SaveTempFile(name, data, sub);
    };
    p.loadTempFile = [&work](const std::string& name) { return work.LoadTempFile(name); };
    p.unzipTempFile = [&work](const std::string& zip, const std::optional<std::string>& sub) {
        return work.UnzipTempFile(zip, sub);
    };
    p.saveIconData = [&work](const std::string& name, const std::string& png) { return work.SaveIconData(name, png); };
    p.loadIconData = [&work](const std::string& name) { return work.LoadIconData(name); };
    p.saveWpImage = [&work](const ImageRef& image, const std::optional<std::string>& name) {
        return work.SaveWpImage(image, name);
    };
    p.sqlmLoad = [&db](const std::string& file) { return db.LoadDatabase(file); };
    p.sqlmClose = [&db] { return db.CloseDatabase(); };
    p.sqlmEnumFields = [&db](const std::string& table) { return db.EnumFieldList(table); };
    p.sqlmGetAllAsDict = [&db](const std::string& table, const SqlColumns& columns, int max) {
        return db.GetAllAsDict(table, columns, max);
    };
    p.sqlmInsert = [&db](const std::string& table, const SqlRow& row, const SqlBlobColumns& blobs) {
        return db.InsertOneRow(table, row, blobs);
    };
    p.sqlmUpdate = [&db](const std::string& table, const std::string& keyColumn, const SqlValue& key, const SqlRow& row,
                         const SqlBlobColumns& blobs) { return db.UpdateOneRow(table, keyColumn, key, row, blobs); };
    p.sqlmDelete = [&db](const std::string& table, const std::string& keyColumn, const SqlValue& key) {
        return db.DeleteOneRow(table, keyColumn, key);
    };

    m_config.JoinSession(m_facts);
    ConfigSet::Services& c = set.GetServices();
    c.submitCfgData = [&parser](const CfgDataSet& data, const SubmitRequest& request, const std::string& encoding) {
        return parser.SubmitCfgData(data, request, encoding);
    };
    c.getMachineType = [&parser] { return parser.GetMachineType(); };
    c.loadWpImage = [&work](const std::string& name) { return work.LoadWpImage(name); };
    c.saveWpImage = [&work](const ImageRef& image, const std::optional<std::string>& name) {
        return work.SaveWpImage(image, name);
    };
    c.saveIconImage = [&work](const std::string& name, const ImageRef& image) {
        return work.SaveIconImage(name, image);
    };

    m_local.JoinSession(*this);
    m_card.JoinSession(*this);
}

LoadResult ConfigSession::Load(ConfigSource& source) {
    SourceData read = source.Read(*this);
    if (read.error) {
        LoadResult failed;
        failed.error = read.error;
        failed.source = read.source;
        return failed;
    }
    return Release(std::move(read.data), read.source, std::move(read.items));
}

LoadResult ConfigSession::Release(RawDataSet data, const DataSource& source, std::vector<std::string> items,
                                  ReleaseResultDetail* detail) {
    if (items.empty()) items = mixinDataIOManager::ItemsOf(data);
    GLX_DBG("Releasing %d raw data items from %s.", static_cast<int>(data.size()), source.Describe());
    ConfigSet& set = Config();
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
    result.itemErrors = set.GetReleaseResult();
    return result;
}

void ConfigSession::DecideGrid(const std::string& grid) {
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
