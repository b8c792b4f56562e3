#include "DataIOLocalManager.h"

#include "UserServices.h"

#include <filesystem>

#include "Common.h"
#include "ConfigSession.h"
#include "DealerAppDocs.h"
#include "ModelNames.h"
#include "PrefCsv.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilFileSystem.h"
#include "UtilJson.h"
#include "WordingConst.h"
#include "ZipViews.h"

namespace glx {

using namespace Common;

namespace {

constexpr const char* EXTEND_MODE_LIGHT = "Light";
constexpr const char* OPEN_FILE_TITLE_ID = "open_file_title";
constexpr const char* OPEN_FILE_TITLE_ENG = "Select the data file to open.";
constexpr const char* ERR_LOADING_FAILED = "Loading failed.";
constexpr const char* ERR_MASTER_WITHOUT_PRIORITY = "Loading master data failed.";

// Items a "Light" edition leaves alone when it opens a save file.
bool IsLightSkipped(std::string_view name) {
    return name == DS_DATA_METERPOST_CONFIG || name == DS_DATA_DEALERINFO_CONFIG || name == DS_DATA_SMTP_CONFIG ||
           name == DS_DATA_NOTIFICATION_CONFIG;
}

bool IsCsvItem(std::string_view name) {
    for (std::string_view csv : DS_DATA_CSV_LIST)
        if (csv == name) return true;
    return false;
}

ErrorInfo Internal() {
    return WordRef(INTERNAL_ERROR);
}

}  // namespace

namespace DataIOFolders {

std::string FolderOf(const std::string& file) {
    std::string folder = UtilFileSystem::FromPath(UtilFileSystem::ToPath(file).parent_path());
    return folder.empty() ? std::string(".") : folder;
}

bool IsExistingFolder(const nlohmann::json& value) {
    if (!value.is_string() || value.get<std::string>().empty()) return false;
    std::error_code ec;
    return std::filesystem::is_directory(UtilFileSystem::ToPath(value.get<std::string>()), ec);
}

}  // namespace DataIOFolders

DataIOLocalManager::DataIOLocalManager(const std::string& chipId)
    : mixinDataIOManager(chipId),
      mixinMemoryOwner("DataIOLocalManager", {MEM_KEY_LATEST_OPEN_FOLDER, MEM_KEY_LATEST_SAVE_FOLDER}),
      m_extendedFeatures(std::string(PACKAGE_MODE) == "CU" ? EXTEND_MODE_LIGHT : "Standard") {}

bool DataIOLocalManager::DefineInterface(ChipInterface& itf) {
    DefineReleaseInterface(itf);
    itf.Provide(API_OPEN_RAW_DATA_LOCAL, this, &DataIOLocalManager::OpenRawDataLocal);
    itf.Provide(API_GET_LATEST_SAVE_FOLDER, std::function<std::string()>([this] { return GetLatestSaveFolder(); }));
    if (!m_session) {
        itf.Consume(API_REGISTER_DATA_IO, m_registerDataIO);
        itf.Consume(API_DS_PRE_LOAD_DATA, m_preLoadData);
        itf.Consume(API_DS_UNZIP_TEMP_FILE, m_unzipTempFile);
        itf.Consume(API_DS_LOAD_TEMP_FILE, m_loadTempFile);
        itf.Consume(API_DS_HAS_TEMP_FILE, m_hasTempFile);
        itf.Consume(API_EXTRACT_CSV_DATA, m_extractCsvData);
        itf.Consume(API_REPORT_SUBMIT_ERROR, m_reportSubmitError);
    }
    itf.Consume(API_WORD_REGISTER_ITEM, m_wordRegisterItem);
    itf.Consume(API_WORD_GET_SINGLE_RES, m_wordGetSingleRes);
    itf.Handle(EVT_DATA_DAEMON_READY, this, &DataIOLocalManager::OnDataDaemonReady, "OnDataDaemonReady");
    itf.Handle(EVT_BOOT_DONE, this, &DataIOLocalManager::OnBootDone, "OnBootDone");
    itf.Handle(EVT_SWITCH_EXTENDED_FEATURES, this, &DataIOLocalManager::OnSwitchExtendedFeatures,
               "OnSwitchExtendedFeatures");
    itf.Fires(EVT_SUB_WINDOW_OPENED);
    itf.Fires(EVT_GRID_ARRAY_DECIDED);
    itf.Fires(EVT_PANEL_TYPE_DECIDED);
    return true;
}

void DataIOLocalManager::JoinSession(ConfigSession& session) {
    m_session = &session;
    DataSourceDaemon& work = session.WorkArea();
    DataParser& parser = session.Parser();
    ConfigSet& set = session.Config();
    m_registerDataIO = [&work](const std::string& type, const DataIOReceiver& receiver) {
        return work.RegisterDataIO(type, receiver);
    };
    m_preLoadData = [&work] { return work.CleanWorkDir(); };
    m_unzipTempFile = [&work](const std::string& zip, const std::optional<std::string>& sub) {
        return work.UnzipTempFile(zip, sub);
    };
    m_loadTempFile = [&work](const std::string& name) { return work.LoadTempFile(name); };
    m_hasTempFile = [&work](const std::string& name) { return work.HasTempFile(name); };
    m_extractCsvData = [&parser](std::string bytes, RawDataSet& data, bool checkConfigInfo) {
        return parser.ExtractCsvData(std::move(bytes), data, checkConfigInfo);
    };
    m_reportSubmitError = [&set](const std::string& key, const ErrorInfo& error) { set.ReportSubmitError(key, error); };
}

void DataIOLocalManager::PrepareAnnounceMemory() {
    SetMemItem(MEM_KEY_LATEST_OPEN_FOLDER, m_latestOpenFolder);
    SetMemItem(MEM_KEY_LATEST_SAVE_FOLDER, m_latestSaveFolder);
}

void DataIOLocalManager::HandleResumeMemory() {
    nlohmann::json open = GetMemItem(MEM_KEY_LATEST_OPEN_FOLDER);
    nlohmann::json save = GetMemItem(MEM_KEY_LATEST_SAVE_FOLDER);
    m_latestOpenFolder = DataIOFolders::IsExistingFolder(open) ? open.get<std::string>() : ".";
    m_latestSaveFolder = DataIOFolders::IsExistingFolder(save) ? save.get<std::string>() : ".";
}

bool DataIOLocalManager::IsLightMode() const {
    return m_extendedFeatures == EXTEND_MODE_LIGHT;
}

void DataIOLocalManager::OnDataDaemonReady() {
    if (!m_registerDataIO) return;
    ErrorInfo err = m_registerDataIO(
        DS_TYPE_LOCAL, [this](const RawSubmitSet& data, const std::vector<std::string>& args) -> ErrorInfo {
            if (args.empty()) {
                GLX_ERR("A local save needs the target file.");
                return Internal();
            }
            return SaveLocalFile(data, args.front());
        });
    if (err) GLX_ERR("Failed in registering the local save function.");
}

void DataIOLocalManager::OnBootDone() {
    if (!m_wordRegisterItem) return;
    WordingItem title;
    title.object = static_cast<mixinChip*>(this);
    title.setter = [this](const std::string& text) { m_openTitle = text; };
    title.id = OPEN_FILE_TITLE_ID;
    m_wordRegisterItem(WordingConst::WIN_MAIN, {title});
}

std::string DataIOLocalManager::OpenDialogTitle() {
    if (m_openTitle.empty() && m_wordGetSingleRes) {
        auto [text, err] = m_wordGetSingleRes(WordingConst::WIN_MAIN, OPEN_FILE_TITLE_ID, std::nullopt);
        if (text) m_openTitle = *text;
    }
    return m_openTitle.empty() ? std::string(OPEN_FILE_TITLE_ENG) : m_openTitle;
}

void DataIOLocalManager::Status(const char* id) {
    GetUserServices()->ReportStatus(WordRef(id));
}

void DataIOLocalManager::OpenRawDataLocal() {
    UtilDebug::DBG("Open configuration data from a local file.");
    UtilDebug::DBG(Format(LOAD_BEGIN_FMT, DS_TYPE_LOCAL));
    Fire(EVT_SUB_WINDOW_OPENED, WindowRef());

    std::optional<std::string> file;
    if (m_openDialog)
        file = m_openDialog(m_latestOpenFolder, OpenDialogTitle(), Format("*.%s", SAVE_CFG_FILE_EXT));
    else
        GLX_ERR("No open-file dialog is installed; the open counts as cancelled.");
    if (!file || file->empty()) {
        UtilDebug::DBG("Opening a local file cancelled by user.");
        Status("user_cancel_open");
        return;
    }

    m_latestOpenFolder = DataIOFolders::FolderOf(*file);
    const DataSource source = DataSource::File(DS_TYPE_LOCAL, *file);
    auto [data, err] = LoadLocalFile(*file);
    if (err) {
        GLX_ERR("Failed in opening \"%s\": %s", *file, err->id);
        Status("open_fail");
        // The release events still come, so the listeners see a load that brought nothing.
        ReleaseData({}, source, {});
    } else {
        ReleaseData(std::move(data), source, {});
        Status("data_loaded");
    }
    UtilDebug::DBG(Format(LOAD_END_FMT, DS_TYPE_LOCAL));
}

bool DataIOLocalManager::StoreConfigInfo(RawDataSet& data, const std::string& text) {
    auto [doc, parseErr] = UtilJson::LoadFromString(text);
    if (parseErr) {
        GLX_ERR("Failed in parsing \"%s\": %s", DZN_CFG_FILE, *parseErr);
        return false;
    }
    ConfigInfo info = ConfigInfoDoc::Read(doc);
    auto [normalised, saveErr] = UtilJson::SaveToJsonString(info.document);
    if (saveErr) {
        GLX_ERR("Failed in writing \"%s\": %s", DZN_CFG_FILE, *saveErr);
        return false;
    }
    data[DS_DATA_CONFIG_INFO] = {normalised, std::nullopt};
    GLX_DBG("Save file configuration: grid array %s, panel type %s.", info.gridArray, info.panelType);
    if (m_session) {
        m_session->DecideGrid(info.gridArray);
        m_session->DecidePanelType(info.panelType);
    } else {
        Fire(EVT_GRID_ARRAY_DECIDED, info.gridArray);
        Fire(EVT_PANEL_TYPE_DECIDED, info.panelType);
    }
    return true;
}

std::pair<RawDataSet, ErrorInfo> DataIOLocalManager::LoadLocalFile(const std::string& file) {
    if (!m_preLoadData || !m_unzipTempFile || !m_hasTempFile || !m_loadTempFile || !m_extractCsvData) {
        GLX_ERR("The local file manager is not wired to the work area.");
        return {{}, Internal()};
    }
    try {
        if (ErrorInfo err = m_preLoadData()) return {{}, err};
        if (ErrorInfo err = m_unzipTempFile(file, std::nullopt)) return {{}, err};

        const bool light = IsLightMode();
        RawDataSet data;
        bool csvRead = false;
        for (const DsDataFile& f : DS_DATA_FILE_LIST) {
            const std::string name(f.name);
            const std::string member(f.file);
            if (light && IsLightSkipped(name)) continue;
            const bool csv = IsCsvItem(name);
            if (csv && csvRead) continue;  // both CSV items come out of the one "layout.csv"

            auto master = data.find(DS_DATA_MASTER);
            if (!m_hasTempFile(member)) {
                if (name == DS_DATA_PRIORITY && master != data.end() && !master->second.error) {
                    // A layout is never shown with a priority list from another configuration.
                    GLX_WRN("Save file has a layout without \"%s\".", member);
                    master->second = {std::nullopt, WordRef(ERR_MASTER_WITHOUT_PRIORITY)};
                } else if (name == DS_DATA_CONFIG_INFO && master != data.end()) {
                    // Files of older versions carry no configuration info: they were all 4 x 3 G2.
                    GLX_DBG("Save file without \"%s\"; the default is used.", member);
                    auto [text, err] = UtilJson::SaveToJsonString(ConfigInfoDoc::Default());
                    if (err || !StoreConfigInfo(data, text)) return {{}, Internal()};
                } else {
                    GLX_DBG("Save file has no \"%s\".", member);
                }
                continue;
            }

            auto [bytes, readErr] = m_loadTempFile(member);
            if (readErr || !bytes) {
                GLX_ERR("Failed in reading \"%s\" of the save file.", member);
                data[csv ? std::string(DS_DATA_MASTER) : name] = {std::nullopt, WordRef(ERR_LOADING_FAILED)};
                csvRead = csvRead || csv;
                continue;
            }

            if (csv) {
                csvRead = true;
                if (ErrorInfo err = m_extractCsvData(std::move(*bytes), data, false)) {
                    GLX_ERR("Failed in splitting \"%s\": %s", member, err->id);
                    data[DS_DATA_MASTER] = {std::nullopt, err};
                    data[DS_DATA_NOTIFICATION_CONFIG] = {std::nullopt, err};
                }
                if (light) data.erase(DS_DATA_NOTIFICATION_CONFIG);
            } else if (name == DS_DATA_CONFIG_INFO) {
                if (!StoreConfigInfo(data, *bytes)) return {{}, Internal()};
            } else {
                data[name] = {std::move(*bytes), std::nullopt};
            }
        }

        std::string names;
        for (const auto& [name, entry] : data) names += Format(" %s(%s)", name, entry.error ? entry.error->id : "ok");
        GLX_DBG("Loaded from \"%s\":%s", file, names);
        return {std::move(data), std::nullopt};
    } catch (...) {
        GLX_ERR("Failed in loading \"%s\": %s", file, UtilDebug::GetExceptionMsg());
        return {{}, Internal()};
    }
}

DataIOLocalManager::SaveMembers DataIOLocalManager::MakeSaveMembers(const RawSubmitSet& data) {
    SaveMembers out;
    auto present = [&data](const char* name) -> const std::string* {
        auto it = data.find(name);
        return it == data.end() || it->second.empty() ? nullptr : &it->second;
    };

    std::optional<std::string> merged;
    const std::string* master = present(DS_DATA_MASTER);
    const std::string* notify = present(DS_DATA_NOTIFICATION_CONFIG);
    if (master && notify) {
        merged = MergeCsvData(*master, *notify);
        if (!merged || merged->empty()) {
            GLX_ERR("Error in csv data.");
            merged.reset();
            out.csvMergeFailed = true;
        }
    }

    bool csvWritten = false;
    for (const DsDataFile& f : DS_DATA_FILE_LIST) {
        const std::string* bytes = present(std::string(f.name).c_str());
        if (!bytes) continue;
        const std::string member(f.file);
        if (IsCsvItem(f.name)) {
            if (csvWritten || out.csvMergeFailed) continue;
            csvWritten = true;
            if (merged) out.made.push_back(std::move(*merged));
            out.entries.emplace_back(member, merged ? std::string_view(out.made.back()) : std::string_view(*bytes));
        } else if (f.name == DS_DATA_SMTP_CONFIG) {
            // The SMTP password stays on the device; a save file is passed around.
            auto [doc, err] = UtilJson::LoadFromString(*bytes);
            if (err) {
                GLX_ERR("Failed in parsing the SMTP document for saving: %s", *err);
                out.error = Internal();
                return out;
            }
            auto smtp = doc.is_object() ? doc.find(SMTP_TOP_KEY) : doc.end();
            if (doc.is_object() && smtp != doc.end() && smtp->is_object() && smtp->contains(SMTP_PASSWORD_KEY)) {
                smtp->erase(SMTP_PASSWORD_KEY);
                auto [text, saveErr] = UtilJson::SaveToJsonString(doc);
                if (saveErr) {
                    GLX_ERR("Failed in writing the SMTP document for saving: %s", *saveErr);
                    out.error = Internal();
                    return out;
                }
                out.made.push_back(std::move(text));
                out.entries.emplace_back(member, out.made.back());
            } else {
                out.entries.emplace_back(member, *bytes);
            }
        } else {
            out.entries.emplace_back(member, *bytes);
        }
    }
    return out;
}

ErrorInfo DataIOLocalManager::SaveLocalFile(const RawSubmitSet& data, const std::string& file) {
    try {
        SaveMembers members = MakeSaveMembers(data);
        if (members.error) return members.error;
        if (members.csvMergeFailed && m_reportSubmitError) {
            // The layout cannot travel without its notification part or the other way round.
            for (const char* key : {CFG_KEY_WALLPAPER, CFG_KEY_LAYOUT, CFG_KEY_NOTIFICATION})
                m_reportSubmitError(key, Internal());
        }
        std::string names;
        for (const auto& [name, bytes] : members.entries)
            names += Format(" %s(%d)", name, static_cast<long long>(bytes.size()));
        GLX_DBG("Saving \"%s\":%s", file, names);

        // Written beside the target and renamed over it: a failure leaves the old file as it was.
        ErrorText err = WriteZipFromViews(file, members.entries);
        if (err) {
            GLX_ERR("Failed in saving \"%s\": %s", file, *err);
            return Internal();
        }
        m_latestSaveFolder = DataIOFolders::FolderOf(file);
        return std::nullopt;
    } catch (...) {
        GLX_ERR("Failed in saving \"%s\": %s", file, UtilDebug::GetExceptionMsg());
        return Internal();
    }
}

}  // namespace glx
