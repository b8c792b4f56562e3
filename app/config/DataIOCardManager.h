// The SD-card source: the bare device preference CSV in a file the device can import, named by
// the device's own file-name rule.
//
// Importing releases the file as the layout with a priority list made from the built-in app
// table (a card carries none) and clears the app list; saving is the "card" receiver of the work
// area and writes the layout CSV alone. No window of the program raises the card events today;
// the chip is complete so that a card window only has to ask for the file.
//
// Talks to: the work area (refresh, receiver registration), the data parser (machine type of the
// loaded configuration), the main window (status, error boxes).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ChipNames.h"
#include "DataIOManager.h"
#include "MemoryOwner.h"

namespace glx {

class DataIOCardManager : public mixinDataIOManager, public mixinMemoryOwner {
public:
    explicit DataIOCardManager(const std::string& chipId = CHIP_ID_DATA_IO_CARD_MANAGER);
    bool DefineInterface(ChipInterface& itf) override;

    void PrepareAnnounceMemory() override;
    void HandleResumeMemory() override;

    // Made part of a configuration session: the work area and the parser are called directly
    // and loads are released by the session.
    void JoinSession(ConfigSession& session);

    // Provided APIs.
    std::string GetLatestCardFolder() const { return m_latestSaveFolder; }
    std::string GetLatestOpenFolder() const { return m_latestOpenFolder; }
    // "c_" (G1 configurations only) + local "%Y%m%d%H%M%S" + eleven "0" + ".csv".
    std::string GetCardFilename();
    // The device's rule: "c_" for G1 and none for G2, fourteen digits, eleven characters other
    // than \ / : * ? " < > |, ".csv". Every other machine type is refused.
    static bool ValidateCardFilename(const std::string& name, const std::string& machineType);

    // The "card" receiver: writes the layout CSV; null or save_card_file_fail.
    ErrorInfo SaveCardFile(const RawSubmitSet& data, const std::string& file);

    // Event handlers.
    void OnDataDaemonReady();
    void OnWindowReady(const std::string& chipId, WindowRef window);
    void OnImportCardSelected(const std::string& file);

private:
    void Status(const char* id);
    void ReportError(const char* id);

    std::function<ErrorInfo(const std::string&, const DataIOReceiver&)> m_registerDataIO;
    std::function<std::string()> m_getMachineType;

    WindowRef m_cardWindow;
    std::string m_latestOpenFolder = ".";
    std::string m_latestSaveFolder = ".";
};

}  // namespace glx
