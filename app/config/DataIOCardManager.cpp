#include "DataIOCardManager.h"

#include "UserServices.h"

#include <ctime>
#include <string_view>

#include "AtomicFile.h"
#include "ConfigSession.h"
#include "DataIOLocalManager.h"
#include "PanelProfile.h"
#include "StrFormat.h"
#include "UtilDateTime.h"
#include "UtilDebug.h"
#include "UtilFileSystem.h"

namespace glx {

using namespace Common;

namespace {

constexpr std::size_t CARD_STAMP_DIGITS = 14;
constexpr std::size_t CARD_TAIL_CHARS = 11;
constexpr std::string_view CARD_EXT = ".csv";
constexpr std::string_view CARD_FORBIDDEN = "\\/:*?\"<>|";

}  // namespace

DataIOCardManager::DataIOCardManager(const std::string& chipId)
    : mixinDataIOManager(chipId),
      mixinMemoryOwner("DataIOCardManager", {MEM_KEY_LATEST_OPEN_FOLDER, MEM_KEY_LATEST_SAVE_FOLDER}) {}

bool DataIOCardManager::DefineInterface(ChipInterface& itf) {
    DefineReleaseInterface(itf);
    itf.Provide(API_GET_LATEST_CARD_FOLDER, std::function<std::string()>([this] { return GetLatestCardFolder(); }));
    itf.Provide(API_GET_CARD_FILENAME, this, &DataIOCardManager::GetCardFilename);
    itf.Provide(API_VALIDATE_CARD_FILENAME,
                std::function<bool(const std::string&, const std::string&)>(
                    [](const std::string& name, const std::string& type) { return ValidateCardFilename(name, type); }));
    if (!m_session) {
        itf.Consume(API_REGISTER_DATA_IO, m_registerDataIO);
        itf.Consume(API_GET_MACHINE_TYPE, m_getMachineType);
    }
    itf.Handle(EVT_DATA_DAEMON_READY, this, &DataIOCardManager::OnDataDaemonReady, "OnDataDaemonReady");
    itf.Handle(EVT_WINDOW_READY, this, &DataIOCardManager::OnWindowReady, "OnWindowReady");
    itf.Handle(EVT_IMPORT_CARD_SELECTED, this, &DataIOCardManager::OnImportCardSelected, "OnImportCardSelected");
    return true;
}

void DataIOCardManager::JoinSession(ConfigSession& session) {
    m_session = &session;
    DataSourceDaemon& work = session.WorkArea();
    DataParser& parser = session.Parser();
    m_registerDataIO = [&work](const std::string& type, const DataIOReceiver& receiver) {
        return work.RegisterDataIO(type, receiver);
    };
    m_getMachineType = [&parser] { return parser.GetMachineType(); };
}

void DataIOCardManager::PrepareAnnounceMemory() {
    SetMemItem(MEM_KEY_LATEST_OPEN_FOLDER, m_latestOpenFolder);
    SetMemItem(MEM_KEY_LATEST_SAVE_FOLDER, m_latestSaveFolder);
}

void DataIOCardManager::HandleResumeMemory() {
    nlohmann::json open = GetMemItem(MEM_KEY_LATEST_OPEN_FOLDER);
    nlohmann::json save = GetMemItem(MEM_KEY_LATEST_SAVE_FOLDER);
    m_latestOpenFolder = DataIOFolders::IsExistingFolder(open) ? open.get<std::string>() : ".";
    m_latestSaveFolder = DataIOFolders::IsExistingFolder(save) ? save.get<std::string>() : ".";
}

void DataIOCardManager::Status(const char* id) {
    GetUserServices()->ReportStatus(WordRef(id));
}

void DataIOCardManager::ReportError(const char* id) {
    GetUserServices()->ReportError(m_cardWindow, WordRef(id));
}

void DataIOCardManager::OnWindowReady(const std::string& chipId, WindowRef window) {
    if (chipId == CHIP_ID_SDCARD_WINDOW) m_cardWindow = window;
}

void DataIOCardManager::OnDataDaemonReady() {
    if (!m_registerDataIO) return;
    ErrorInfo err = m_registerDataIO(
        DS_TYPE_CARD, [this](const RawSubmitSet& data, const std::vector<std::string>& args) -> ErrorInfo {
            if (args.empty()) {
                GLX_ERR("A card save needs the target file.");
                return WordRef(INTERNAL_ERROR);
            }
            return SaveCardFile(data, args.front());
        });
    if (err) GLX_ERR("Failed in registering the card save function.");
}

std::string DataIOCardManager::GetCardFilename() {
    // The device refuses the G1 prefix on a G2 file and the other way round.
    const bool g1 = m_getMachineType && m_getMachineType() == ZANDOR_VERSION_G1;
    const std::tm tm = UtilDateTime::LocalTime(std::time(nullptr));
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &tm);
    return std::string(g1 ? G1_CARD_PREFIX : "") + stamp + std::string(CARD_TAIL_CHARS, '0') + std::string(CARD_EXT);
}

bool DataIOCardManager::ValidateCardFilename(const std::string& name, const std::string& machineType) {
    std::string_view rest(name);
    if (machineType == ZANDOR_VERSION_G1) {
        if (!rest.starts_with(G1_CARD_PREFIX)) return false;
        rest.remove_prefix(std::string_view(G1_CARD_PREFIX).size());
    } else if (machineType != ZANDOR_VERSION_G2) {
        return false;
    }
    if (rest.size() < CARD_STAMP_DIGITS + CARD_EXT.size()) return false;
    for (std::size_t i = 0; i < CARD_STAMP_DIGITS; ++i)
        if (rest[i] < '0' || rest[i] > '9') return false;
    rest.remove_prefix(CARD_STAMP_DIGITS);
    if (!rest.ends_with(CARD_EXT)) return false;
    rest.remove_suffix(CARD_EXT.size());
    // Characters, not bytes: a UTF-8 continuation byte does not start a new one.
    std::size_t chars = 0;
    for (char c : rest) {
        if (CARD_FORBIDDEN.find(c) != std::string_view::npos) return false;
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    }
    return chars == CARD_TAIL_CHARS;
}

void DataIOCardManager::OnImportCardSelected(const std::string& file) {
    UtilDebug::DBG(Format(LOAD_BEGIN_FMT, DS_TYPE_CARD));
    m_latestOpenFolder = DataIOFolders::FolderOf(file);
    SourceData read = CardFileSource(file).Read();
    if (read.error) {
        ReportError(read.error->id.c_str());
        return;
    }
    ReleaseData(std::move(read.data), read.source, {});
    Status("data_loaded");
    UtilDebug::DBG(Format(LOAD_END_FMT, DS_TYPE_CARD));
}

ErrorInfo DataIOCardManager::SaveCardFile(const RawSubmitSet& data, const std::string& file) {
    auto it = data.find(DS_DATA_MASTER);
    ErrorText err;
    if (it == data.end() || it->second.empty()) err = "No layout data to write.";
    // Written beside the target and renamed: a failure leaves no new file and no damaged old one.
    else
        err = WriteFileAtomic(file, it->second);
    if (err) {
        GLX_ERR("Failed in saving the card file \"%s\": %s", file, *err);
        Status("save_fail");
        ReportError("save_card_file_fail");
        return WordRef("save_card_file_fail");
    }
    m_latestSaveFolder = DataIOFolders::FolderOf(file);
    Status("data_saved");
    return std::nullopt;
}

}  // namespace glx
