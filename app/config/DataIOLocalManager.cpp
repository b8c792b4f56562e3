/*
 * Gives the local save file's chip its board interface: the Open command, the latest save folder,
 * two consumed wording APIs for the open dialog's title and memory hooks for the last folders.
 * Open shows the installed dialog, remembers the file, then LoadLocalFile reads it through
 * LocalSaveFile and passes any decided grid and panel type to the session or, without one, fires
 * them as events. The data, or an empty set on failure, is then released and a status is reported.
 */
#include "DataIOLocalManager.h"

#include "UserServices.h"

#include "Common.h"
#include "ConfigSession.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "WordingConst.h"

namespace glx {

using namespace Common;

namespace {

// Wording id of the dialog title; the English text below is used while no translated text is
// known.
constexpr const char* OPEN_FILE_TITLE_ID = "open_file_title";
constexpr const char* OPEN_FILE_TITLE_ENG = "Select the data file to open.";

}  // namespace

DataIOLocalManager::DataIOLocalManager(LocalSaveFile& files, ConfigSession* session, const std::string& chipId)
    : mixinDataIOManager(chipId, session),
      mixinMemoryOwner("DataIOLocalManager", {MEM_KEY_LATEST_OPEN_FOLDER, MEM_KEY_LATEST_SAVE_FOLDER}),
      m_files(files) {}

bool DataIOLocalManager::DefineInterface(ChipInterface& itf) {
    DefineReleaseInterface(itf);
    itf.Provide(API_OPEN_RAW_DATA_LOCAL, this, &DataIOLocalManager::OpenRawDataLocal);
    itf.Provide(API_GET_LATEST_SAVE_FOLDER, std::function<std::string()>([this] { return GetLatestSaveFolder(); }));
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

void DataIOLocalManager::PrepareAnnounceMemory() {
    SetMemItem(MEM_KEY_LATEST_OPEN_FOLDER, m_files.LatestOpenFolder());
    SetMemItem(MEM_KEY_LATEST_SAVE_FOLDER, m_files.LatestSaveFolder());
}

void DataIOLocalManager::HandleResumeMemory() {
    m_files.ResumeFolders(GetMemItem(MEM_KEY_LATEST_OPEN_FOLDER), GetMemItem(MEM_KEY_LATEST_SAVE_FOLDER));
}

void DataIOLocalManager::OnBootDone() {
    // Without the registration API nothing is registered and OpenDialogTitle falls back to asking
    // or to English.
    if (!m_wordRegisterItem) return;
    WordingItem title;
    title.object = static_cast<mixinChip*>(this);
    // The wording manager pushes the title through this setter, so later opens reuse it.
    title.setter = [this](const std::string& text) { m_openTitle = text; };
    title.id = OPEN_FILE_TITLE_ID;
    m_wordRegisterItem(WordingConst::WIN_MAIN, {title});
}

std::string DataIOLocalManager::OpenDialogTitle() {
    // Asks the wording only while no title is held; no text leaves the English fallback in use.
    if (m_openTitle.empty() && m_wordGetSingleRes) {
        auto [text, err] = m_wordGetSingleRes(WordingConst::WIN_MAIN, OPEN_FILE_TITLE_ID, std::nullopt);
        if (text) m_openTitle = *text;
    }
    return m_openTitle.empty() ? std::string(OPEN_FILE_TITLE_ENG) : m_openTitle;
}

void DataIOLocalManager::Status(const char* id) {
    GetUserServices()->ReportStatus(WordRef(id));
}

std::pair<RawDataSet, ErrorInfo> DataIOLocalManager::LoadLocalFile(const std::string& file) {
    LocalSaveFile::Loaded loaded = m_files.Load(file);
    if (loaded.error) return {{}, loaded.error};
    // The grid and panel type are decided here, before the data is returned, so they are set
    // before the release begins.
    if (loaded.decided) {
        if (m_session) {
            m_session->DecideGrid(loaded.decided->gridArray);
            m_session->DecidePanelType(loaded.decided->panelType);
        } else {
            Fire(EVT_GRID_ARRAY_DECIDED, loaded.decided->gridArray);
            Fire(EVT_PANEL_TYPE_DECIDED, loaded.decided->panelType);
        }
    }
    return {std::move(loaded.data), std::nullopt};
}

void DataIOLocalManager::OpenRawDataLocal() {
    UtilDebug::DBG("Open configuration data from a local file.");
    UtilDebug::DBG(Format(LOAD_BEGIN_FMT, DS_TYPE_LOCAL));
    // Announced with an empty window reference before the dialog opens.
    Fire(EVT_SUB_WINDOW_OPENED, WindowRef());

    std::optional<std::string> file;
    // The pattern becomes "*." followed by the save file extension.
    if (m_openDialog)
        file = m_openDialog(m_files.LatestOpenFolder(), OpenDialogTitle(), Format("*.%s", SAVE_CFG_FILE_EXT));
    else
        GLX_ERR("No open-file dialog is installed; the open counts as cancelled.");
    // Both a null answer and an empty name count as a cancel, with its status and no release.
    if (!file || file->empty()) {
        UtilDebug::DBG("Opening a local file cancelled by user.");
        Status("user_cancel_open");
        return;
    }

    m_files.RememberOpened(*file);
    const DataSource source = DataSource::File(DS_TYPE_LOCAL, *file);
    auto [data, err] = LoadLocalFile(*file);
    if (err) {
        GLX_ERR("Failed in opening \"%s\": %s", *file, err->Name());
        Status("open_fail");
        // The release events still come, so the listeners see a load that brought nothing.
        ReleaseData({}, source, {});
    } else {
        ReleaseData(std::move(data), source, {});
        Status("data_loaded");
    }
    UtilDebug::DBG(Format(LOAD_END_FMT, DS_TYPE_LOCAL));
}

}  // namespace glx
