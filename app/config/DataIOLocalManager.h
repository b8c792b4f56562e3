// The local save file: the whole configuration kept on the PC as one ZIP archive.
//
// Opening unpacks the archive into the work folder, turns its members into a raw data set and
// releases it; saving is the "local" receiver of the work area: it gets the raw data set the
// parser made and writes it as the archive's members. The archive replaces an older file only
// once it is complete, so a failing save never destroys the previous one. Save files are passed
// between dealers, so nothing in one is trusted: members that would unpack outside the work folder
// are skipped by the work area, unknown members are ignored, missing ones are simply absent.
//
// Talks to: the work area (files, refresh, receiver registration), the data parser (splitting
// the preference CSV), the configuration manager (per-item save failures), the main window
// (status) and the wording manager. The open dialog is a function the GUI assembly installs, so
// this chip stays free of any toolkit.
#pragma once

#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ChipNames.h"
#include "DataIOManager.h"
#include "MemoryOwner.h"

namespace glx {

class DataIOLocalManager : public mixinDataIOManager, public mixinMemoryOwner {
public:
    // (starting folder, title, file pattern) -> the chosen file, or null on Cancel.
    using OpenFileDialog =
        std::function<std::optional<std::string>(const std::string&, const std::string&, const std::string&)>;

    // Members of a save file made from a submitted set.
    // The bytes of an entry are those of the submitted set (alive as long as it is) or a text
    // made here and kept in `made`: a device file of megabytes is not copied to be zipped.
    struct SaveMembers {
        std::vector<std::pair<std::string, std::string_view>> entries;  // (member name, bytes), release order
        std::list<std::string> made;
        bool csvMergeFailed = false;  // master and notification could not be joined: no "layout.csv"
        ErrorInfo error;              // the set cannot be saved at all
    };

    explicit DataIOLocalManager(const std::string& chipId = CHIP_ID_DATA_IO_LOCAL_MANAGER);
    bool DefineInterface(ChipInterface& itf) override;

    void PrepareAnnounceMemory() override;
    void HandleResumeMemory() override;

    void SetOpenFileDialog(OpenFileDialog dialog) { m_openDialog = std::move(dialog); }
    // Made part of a configuration session: the work area, the parser and the configuration set
    // are called directly, loads are released by the session and the grid and panel type of a
    // save file are decided into it.
    void JoinSession(ConfigSession& session);

    // Provided APIs.
    void OpenRawDataLocal();
    std::string GetLatestSaveFolder() const { return m_latestSaveFolder; }
    std::string GetLatestOpenFolder() const { return m_latestOpenFolder; }

    // The save file's members as a raw data set (without releasing it); an error ends the load.
    std::pair<RawDataSet, ErrorInfo> LoadLocalFile(const std::string& file);
    // The "local" receiver: writes the set to the file; null or internal_error.
    ErrorInfo SaveLocalFile(const RawSubmitSet& data, const std::string& file);
    // Pure part of the save: what goes into the archive.
    static SaveMembers MakeSaveMembers(const RawSubmitSet& data);

    // Event handlers.
    void OnDataDaemonReady();
    void OnBootDone();
    void OnSwitchExtendedFeatures(const std::string& mode) { m_extendedFeatures = mode; }

    bool IsLightMode() const;

private:
    std::string OpenDialogTitle();
    void Status(const char* id);
    // Normalises the configuration-info member, announces its grid array and panel type and
    // stores it; false when the member is not JSON at all.
    bool StoreConfigInfo(RawDataSet& data, const std::string& text);

    std::function<ErrorInfo(const std::string&, const DataIOReceiver&)> m_registerDataIO;
    std::function<ErrorInfo()> m_preLoadData;
    std::function<ErrorInfo(const std::string&, const std::optional<std::string>&)> m_unzipTempFile;
    std::function<TempDataResult(const std::string&)> m_loadTempFile;
    std::function<bool(const std::string&)> m_hasTempFile;
    std::function<ErrorInfo(std::string, RawDataSet&, bool)> m_extractCsvData;
    std::function<void(const std::string&, const ErrorInfo&)> m_reportSubmitError;
    std::function<void(const std::string&, const WordingItemList&)> m_wordRegisterItem;
    std::function<WordResult(const std::string&, const std::string&, const std::optional<std::string>&)>
        m_wordGetSingleRes;

    OpenFileDialog m_openDialog;
    std::string m_openTitle;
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
