// The real program with one extra chip that closes the main window once it has been shown.
//
// Usage: glx-designer-autotest [close-after-ms] [--broken | --stamp FILE]
//   --broken adds a chip that consumes an API nobody provides, so the boot must fail.
//   --stamp FILE writes the wall-clock time (ns since the epoch) at which the main window was
//   shown, for the start-up benchmark.
#include <wx/frame.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "AppStart.h"

namespace {

const glx::Api<void()> API_NOBODY_PROVIDES{"api_nobody_provides"};

class TestCloser : public glx::mixinChip {
public:
    TestCloser(int delayMs, bool broken, std::string stamp)
        : mixinChip("chip_test_closer"), m_delay(delayMs), m_broken(broken), m_stamp(std::move(stamp)) {}
    bool DefineInterface(glx::ChipInterface& itf) override {
        if (m_broken) itf.Consume(API_NOBODY_PROVIDES, m_missing);
        itf.Handle(glx::EVT_START_WORKING, "OnStartWorking", std::function<void()>([this] { Arm(); }));
        return true;
    }

private:
    void Arm() {
        if (!m_stamp.empty()) {
            // The main window shows itself before this handler runs (it comes first in the list).
            auto now = std::chrono::system_clock::now().time_since_epoch();
            std::ofstream(m_stamp) << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
        }
        m_timer.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
            if (wxWindow* top = wxTheApp->GetTopWindow()) top->Close();
        });
        m_timer.StartOnce(m_delay > 0 ? m_delay : 1);
    }
    int m_delay;
    bool m_broken;
    std::string m_stamp;
    wxTimer m_timer;
    std::function<void()> m_missing;
};

}  // namespace

int main(int argc, char** argv) {
    int delay = argc > 1 ? std::atoi(argv[1]) : 200;
    bool broken = argc > 2 && std::strcmp(argv[2], "--broken") == 0;
    std::string stamp = argc > 3 && std::strcmp(argv[2], "--stamp") == 0 ? argv[3] : "";
    glx::StartOptions options;
    options.showBootErrorBox = false;
    options.adjustChipList = [delay, broken, stamp](std::vector<glx::ChipInfo>& list) {
        glx::ChipInfo closer;
        closer.creator = [delay, broken, stamp](glx::mixinChip*) -> glx::mixinChip* {
            return new TestCloser(delay, broken, stamp);
        };
        list.push_back(closer);
    };
    return glx::RunDesigner(1, argv, options);
}
