// The SD-card source's chip: the card APIs, the import event and the remembered folders, over
// the plain CardFile of the configuration session. No window of the program raises the card
// events today; the chip is complete so that a card window only has to ask for the file.
//
// Talks to: the main window (status, error boxes) and, for an import, the configuration session
// (release). Alone on a board (tests), it releases over the board.
#pragma once

#include <string>

#include "CardFile.h"
#include "ChipNames.h"
#include "DataIOManager.h"
#include "MemoryOwner.h"

namespace glx {

class DataIOCardManager : public mixinDataIOManager, public mixinMemoryOwner {
public:
    // `files` is not owned; `session` (may be null) is where imports are released.
    explicit DataIOCardManager(CardFile& files, ConfigSession* session = nullptr,
                               const std::string& chipId = CHIP_ID_DATA_IO_CARD_MANAGER);
    bool DefineInterface(ChipInterface& itf) override;

    void PrepareAnnounceMemory() override;
    void HandleResumeMemory() override;

    // Provided APIs.
    std::string GetLatestCardFolder() const { return m_files.LatestSaveFolder(); }
    std::string GetLatestOpenFolder() const { return m_files.LatestOpenFolder(); }
    std::string GetCardFilename() { return m_files.MakeFilename(); }
    static bool ValidateCardFilename(const std::string& name, const std::string& machineType) {
        return CardFile::ValidateFilename(name, machineType);
    }

    // Event handlers.
    void OnDataDaemonReady() { m_files.RegisterReceiver(); }
    void OnWindowReady(const std::string& chipId, WindowRef window);
    void OnImportCardSelected(const std::string& file);

private:
    CardFile& m_files;
};

}  // namespace glx
