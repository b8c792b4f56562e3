// The SD-card source: the bare device preference CSV in a file the device can import, named by
// the device's own file-name rule.
//
// Importing reads the file as the layout with a priority list made from the built-in app table
// (a card carries none) and clears the app list (CardFileSource); saving is the "card" receiver
// of the work area and writes the layout CSV alone.
//
// A plain object of the configuration session: it calls the work area (receiver) and the data
// parser (machine type of the loaded configuration) directly, and reports to the user through
// the user services. Its chip (DataIOCardManager) puts the card APIs and events on the board.
#pragma once

#include <ctime>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "DataIONames.h"
#include "ErrorInfo.h"
#include "UserServices.h"
#include "WorkAreaNames.h"

namespace glx {

class DataSourceDaemon;
class DataParser;

class CardFile {
public:
    CardFile(DataSourceDaemon& work, DataParser& parser) : m_work(work), m_parser(parser) {}
    CardFile(const CardFile&) = delete;
    CardFile& operator=(const CardFile&) = delete;

    // Makes this the work area's "card" receiver (the work area forgets receivers when it starts).
    ErrorInfo RegisterReceiver();

    // The head of every device preference file name, the card's and the one a device import
    // reads: "c_" (G1 configurations only) + the local time of `when` as "%Y%m%d%H%M%S".
    static std::string NameHead(const std::string& machineType, std::time_t when);
    // NameHead of now + eleven "0" + ".csv".
    std::string MakeFilename() const;
    // The device's rule: "c_" for G1 and none for G2, fourteen digits, eleven characters other
    // than \ / : * ? " < > |, ".csv". Every other machine type is refused.
    static bool ValidateFilename(const std::string& name, const std::string& machineType);

    // The "card" receiver: writes the layout CSV; null or save_card_file_fail.
    ErrorInfo Save(const RawSubmitSet& data, const std::string& file);

    // The window card failures are reported over (none until a card window is assembled).
    void SetReportWindow(WindowRef window) { m_reportWindow = window; }
    WindowRef ReportWindow() const { return m_reportWindow; }

    const std::string& LatestOpenFolder() const { return m_latestOpenFolder; }
    const std::string& LatestSaveFolder() const { return m_latestSaveFolder; }
    void RememberOpened(const std::string& file);
    // Remembered folders from the memory file: taken back only while they still exist.
    void ResumeFolders(const nlohmann::json& open, const nlohmann::json& save);

private:
    DataSourceDaemon& m_work;
    DataParser& m_parser;
    WindowRef m_reportWindow;
    std::string m_latestOpenFolder = ".";
    std::string m_latestSaveFolder = ".";
};

}  // namespace glx
