// The local save file: the whole configuration kept on the PC as one ZIP archive.
//
// A load unpacks the archive into the work folder and turns its members into a raw data set; a
// save is the "local" receiver of the work area: it gets the raw data set the parser made and
// writes it as the archive's members. The archive replaces an older file only once it is
// complete, so a failing save never destroys the previous one. Save files are passed between
// dealers, so nothing in one is trusted: members that would unpack outside the work folder are
// skipped by the work area, unknown members are ignored, missing ones are simply absent.
//
// A plain object of the configuration session: it calls the work area (files, receiver) and the
// data parser (splitting the preference CSV, per-key save failures) directly. Its chip
// (DataIOLocalManager) puts the open command on the board.
#pragma once

#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "DataIONames.h"
#include "ErrorInfo.h"
#include "WorkAreaNames.h"

namespace glx {

class DataSourceDaemon;
class DataParser;

class LocalSaveFile {
public:
    // Members of a save file made from a submitted set.
    // The bytes of an entry are those of the submitted set (alive as long as it is) or a text
    // made here and kept in `made`: a device file of megabytes is not copied to be zipped.
    struct SaveMembers {
        std::vector<std::pair<std::string, std::string_view>> entries;  // (member name, bytes), release order
        std::list<std::string> made;
        bool csvMergeFailed = false;  // master and notification could not be joined: no "layout.csv"
        ErrorInfo error;              // the set cannot be saved at all
    };

    // The grid and panel type a save file's configuration information decides.
    struct PanelDecision {
        std::string gridArray;
        std::string panelType;
    };

    struct Loaded {
        RawDataSet data;
        ErrorInfo error;  // the file could not be read at all
        std::optional<PanelDecision> decided;
    };

    LocalSaveFile(DataSourceDaemon& work, DataParser& parser);
    LocalSaveFile(const LocalSaveFile&) = delete;
    LocalSaveFile& operator=(const LocalSaveFile&) = delete;

    // Makes this the work area's "local" receiver (the work area forgets receivers when it starts).
    ErrorInfo RegisterReceiver();

    // The save file's members as a raw data set (without releasing it).
    Loaded Load(const std::string& file);
    // The "local" receiver: writes the set to the file; null or internal_error.
    ErrorInfo Save(const RawSubmitSet& data, const std::string& file);
    // Pure part of the save: what goes into the archive.
    static SaveMembers MakeSaveMembers(const RawSubmitSet& data);

    void SetExtendedFeatures(std::string mode) { m_extendedFeatures = std::move(mode); }
    bool IsLightMode() const;

    const std::string& LatestOpenFolder() const { return m_latestOpenFolder; }
    const std::string& LatestSaveFolder() const { return m_latestSaveFolder; }
    void RememberOpened(const std::string& file);
    // Remembered folders from the memory file: taken back only while they still exist.
    void ResumeFolders(const nlohmann::json& open, const nlohmann::json& save);

private:
    // Normalises the configuration-info member and stores it; false when it is not JSON at all.
    bool StoreConfigInfo(Loaded& loaded, const std::string& text);

    DataSourceDaemon& m_work;
    DataParser& m_parser;
    std::string m_extendedFeatures;
    std::string m_latestOpenFolder = ".";
    std::string m_latestSaveFolder = ".";
};

// Shared by the file-based sources: the folder a chosen file lies in ("." for a bare name), and
// a remembered folder that is still there.
namespace DataIOFolders {
std::string FolderOf(const std::string& file);
bool IsExistingFolder(const nlohmann::json& value);
}  // namespace DataIOFolders

}  // namespace glx
