// The dealer's day at the designer, played on the real program by the test driver: open a save
// file from the guide panel, slide the pages, move an item by dragging, remove items through the
// context menu and the Delete key, add an app by dropping it, save to the PC and open the saved
// file again. What it sees goes to the log as "Autotest: dealer ..." lines.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

class wxWindow;

namespace glx::autotest {

class DealerPath {
public:
    using ConfigReader = std::function<nlohmann::json(const std::string&)>;

    // Reads DIR/in.DZN_CFG and writes DIR/out.DZN_CFG.
    DealerPath(std::string dir, ConfigReader readConfig) : m_dir(std::move(dir)), m_read(std::move(readConfig)) {}

    // One step per poll of the main loop; true once the path is walked (or has failed).
    bool Step(wxWindow* mainWindow);
    bool Failed() const { return m_failed; }

private:
    bool Fail(const std::string& why);

    std::string m_dir;
    ConfigReader m_read;
    int m_stage = 0;
    int m_waits = 0;
    bool m_failed = false;
    nlohmann::json m_saved;  // the pages as saved
};

}  // namespace glx::autotest
