/*
 * Gives the card chip its board interface: folder and filename APIs, handlers for daemon-ready,
 * window-ready and import events, and memory hooks that store and restore the CardFile's last
 * folders. An import reads the chosen file through CardFileSource without a session, reports a
 * read error to the user and stops, or releases the data and reports it loaded.
 */
#include "DataIOCardManager.h"

#include "UserServices.h"

#include "ConfigSession.h"
#include "StrFormat.h"
#include "UtilDebug.h"

namespace glx {

using namespace Common;

DataIOCardManager::DataIOCardManager(CardFile& files, ConfigSession* session, const std::string& chipId)
    : mixinDataIOManager(chipId, session),
      mixinMemoryOwner("DataIOCardManager", {MEM_KEY_LATEST_OPEN_FOLDER, MEM_KEY_LATEST_SAVE_FOLDER}),
      m_files(files) {}

bool DataIOCardManager::DefineInterface(ChipInterface& itf) {
    DefineReleaseInterface(itf);
    // This API answers with the save folder, not the open folder.
    itf.Provide(API_GET_LATEST_CARD_FOLDER, std::function<std::string()>([this] { return GetLatestCardFolder(); }));
    itf.Provide(API_GET_CARD_FILENAME, this, &DataIOCardManager::GetCardFilename);
    // Same check as the static ValidateCardFilename, wrapped for the board.
    itf.Provide(API_VALIDATE_CARD_FILENAME, std::function<bool(const std::string&, const std::string&)>(
                                                [](const std::string& name, const std::string& type) {
                                                    return CardFile::ValidateFilename(name, type);
                                                }));
    itf.Handle(EVT_DATA_DAEMON_READY, this, &DataIOCardManager::OnDataDaemonReady, "OnDataDaemonReady");
    itf.Handle(EVT_WINDOW_READY, this, &DataIOCardManager::OnWindowReady, "OnWindowReady");
    itf.Handle(EVT_IMPORT_CARD_SELECTED, this, &DataIOCardManager::OnImportCardSelected, "OnImportCardSelected");
    return true;
}

void DataIOCardManager::PrepareAnnounceMemory() {
    SetMemItem(MEM_KEY_LATEST_OPEN_FOLDER, m_files.LatestOpenFolder());
    SetMemItem(MEM_KEY_LATEST_SAVE_FOLDER, m_files.LatestSaveFolder());
}

void DataIOCardManager::HandleResumeMemory() {
    // Restores in the order PrepareAnnounceMemory stored them: open folder first, then save
    // folder.
    m_files.ResumeFolders(GetMemItem(MEM_KEY_LATEST_OPEN_FOLDER), GetMemItem(MEM_KEY_LATEST_SAVE_FOLDER));
}

void DataIOCardManager::OnWindowReady(const std::string& chipId, WindowRef window) {
    // Only the card window's readiness sets the report window; other windows are ignored.
    if (chipId == CHIP_ID_SDCARD_WINDOW) m_files.SetReportWindow(window);
}

void DataIOCardManager::OnImportCardSelected(const std::string& file) {
    UtilDebug::DBG(Format(LOAD_BEGIN_FMT, DS_TYPE_CARD));
    // The file is remembered before the read, so a file that fails to read is remembered too.
    m_files.RememberOpened(file);
    SourceData read = CardFileSource(file).Read();
    if (read.error) {
        // Returning here means no release begins and the data already loaded stays in place.
        GetUserServices()->ReportError(m_files.ReportWindow(), *read.error);
        return;
    }
    // An empty item list lets the release take the items the set holds.
    ReleaseData(std::move(read.data), read.source, {});
    GetUserServices()->ReportStatus(WordRef("data_loaded"));
    UtilDebug::DBG(Format(LOAD_END_FMT, DS_TYPE_CARD));
}

}  // namespace glx
