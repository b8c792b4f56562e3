/*
 * Saves the layout CSV of a submit to an SD-card file, and builds and checks the device's card
 * file names. RegisterReceiver hooks Save into the work area as the "card" receiver, which takes
 * its target path from the receiver's first argument. Save remembers the folder of each successful
 * save; RememberOpened and ResumeFolders keep the open and save folders, and ResumeFolders falls
 * back to "." for a remembered folder that no longer exists. A name is an optional G1 prefix, a
 * fourteen-digit local timestamp, an eleven-character tail and ".csv".
 */
#include "CardFile.h"

#include <ctime>
#include <string_view>

#include "AtomicFile.h"
#include "DataParser.h"
#include "DataSourceDaemon.h"
#include "LocalSaveFile.h"
#include "PanelProfile.h"
#include "StrFormat.h"
#include "UtilDateTime.h"
#include "UtilDebug.h"

namespace glx {

using namespace Common;

namespace {

constexpr std::size_t CARD_STAMP_DIGITS = 14;
constexpr std::size_t CARD_TAIL_CHARS = 11;
constexpr std::string_view CARD_EXT = ".csv";
constexpr std::string_view CARD_FORBIDDEN = "\\/:*?\"<>|";

void Status(const char* id) {
    GetUserServices()->ReportStatus(WordRef(id));
}

}  // namespace

ErrorInfo CardFile::RegisterReceiver() {
    ErrorInfo err = m_work.RegisterDataIO(
        DS_TYPE_CARD, [this](const RawSubmitSet& data, const std::vector<std::string>& args) -> ErrorInfo {
            // Without a target the save cannot run; only the first argument is used as the file
            // path, and any later ones are ignored.
            if (args.empty()) {
                GLX_ERR("A card save needs the target file.");
                return WordRef(INTERNAL_ERROR);
            }
            return Save(data, args.front());
        });
    if (err) GLX_ERR("Failed in registering the card save function.");
    return err;
}

void CardFile::RememberOpened(const std::string& file) {
    m_latestOpenFolder = DataIOFolders::FolderOf(file);
}

void CardFile::ResumeFolders(const nlohmann::json& open, const nlohmann::json& save) {
    m_latestOpenFolder = DataIOFolders::IsExistingFolder(open) ? open.get<std::string>() : ".";
    m_latestSaveFolder = DataIOFolders::IsExistingFolder(save) ? save.get<std::string>() : ".";
}

std::string CardFile::NameHead(const std::string& machineType, std::time_t when) {
    // The device refuses the G1 prefix on a G2 file and the other way round.
    const bool g1 = machineType == ZANDOR_VERSION_G1;
    const std::tm tm = UtilDateTime::LocalTime(when);
    char stamp[32] = {};
    // The format gives year, month, day, hour, minute and second, each zero-padded, fourteen
    // digits in all, which is what CARD_STAMP_DIGITS checks in ValidateFilename.
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &tm);
    return std::string(g1 ? G1_CARD_PREFIX : "") + stamp;
}

std::string CardFile::MakeFilename() const {
    // The generated tail is eleven "0" characters, so a made name always passes ValidateFilename
    // for a G1 or G2 machine type.
    return NameHead(m_parser.GetMachineType(), std::time(nullptr)) + std::string(CARD_TAIL_CHARS, '0') +
           std::string(CARD_EXT);
}

bool CardFile::ValidateFilename(const std::string& name, const std::string& machineType) {
    std::string_view rest(name);
    if (machineType == ZANDOR_VERSION_G1) {
        if (!rest.starts_with(G1_CARD_PREFIX)) return false;
        rest.remove_prefix(std::string_view(G1_CARD_PREFIX).size());
    } else if (machineType != ZANDOR_VERSION_G2) {
        return false;
    }
    // The remainder must at least hold the stamp and the extension; the length of the tail between
    // them is checked later, by characters.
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
        // Example: a tail of ten ASCII letters and one two-byte UTF-8 character is twelve bytes,
        // but only eleven bytes are not continuation bytes, so it counts as eleven.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    }
    return chars == CARD_TAIL_CHARS;
}

ErrorInfo CardFile::Save(const RawSubmitSet& data, const std::string& file) {
    auto it = data.find(DS_DATA_MASTER);
    ErrorText err;
    // A missing or empty master entry fails like a write error: the same log, status, error popup
    // and returned id.
    if (it == data.end() || it->second.empty()) err = "No layout data to write.";
    // Written beside the target and renamed: a failure leaves no new file and no damaged old one.
    else
        err = WriteFileAtomic(file, it->second);
    if (err) {
        GLX_ERR("Failed in saving the card file \"%s\": %s", file, *err);
        Status("save_fail");
        GetUserServices()->ReportError(m_reportWindow, WordRef("save_card_file_fail"));
        return WordRef("save_card_file_fail");
    }
    // The save folder is only updated after a successful write, so a failed save keeps the
    // previous folder for the next dialog.
    m_latestSaveFolder = DataIOFolders::FolderOf(file);
    Status("data_saved");
    return std::nullopt;
}

}  // namespace glx
