// The local save file's chip: the Open command, the latest save folder and the remembered
// folders, over the plain LocalSaveFile of the configuration session.
//
// Talks to: the main window (status), the wording manager (the open dialog's title) and, for a
// load, the configuration session (release, grid and panel type). Alone on a board (tests), it
// releases over the board and announces the grid and panel type as events. The open dialog is a
// function the GUI assembly installs, so this chip stays free of any toolkit.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ChipNames.h"
#include "DataIOManager.h"
#include "LocalSaveFile.h"
#include "MemoryOwner.h"

namespace glx {

class DataIOLocalManager : public mixinDataIOManager, public mixinMemoryOwner {
public:
    // (starting folder, title, file pattern) -> the chosen file, or null on Cancel.
    using OpenFileDialog =
        std::function<std::optional<std::string>(const std::string&, const std::string&, const std::string&)>;

    // `files` is not owned; `session` (may be null) is where loads are released.
    explicit DataIOLocalManager(LocalSaveFile& files, ConfigSession* session = nullptr,
                                const std::string& chipId = CHIP_ID_DATA_IO_LOCAL_MANAGER);
    bool DefineInterface(ChipInterface& itf) override;

    void PrepareAnnounceMemory() override;
    void HandleResumeMemory() override;

    void SetOpenFileDialog(OpenFileDialog dialog) { m_openDialog = std::move(dialog); }

    // Provided APIs.
    void OpenRawDataLocal();
    std::string GetLatestSaveFolder() const { return m_files.LatestSaveFolder(); }
    std::string GetLatestOpenFolder() const { return m_files.LatestOpenFolder(); }

    // Reads the save file and announces the grid and panel type it decides; an error ends the load.
    std::pair<RawDataSet, ErrorInfo> LoadLocalFile(const std::string& file);

    // Event handlers.
    void OnDataDaemonReady() { m_files.RegisterReceiver(); }
    void OnBootDone();
    void OnSwitchExtendedFeatures(const std::string& mode) { m_files.SetExtendedFeatures(mode); }

private:
    std::string OpenDialogTitle();
    void Status(const char* id);

    LocalSaveFile& m_files;
    std::function<void(const std::string&, const WordingItemList&)> m_wordRegisterItem;
    std::function<WordResult(const std::string&, const std::string&, const std::optional<std::string>&)>
        m_wordGetSingleRes;
    OpenFileDialog m_openDialog;
    std::string m_openTitle;
};

}  // namespace glx
