// The yardstick for start-up time: a bare wxWidgets program that shows one empty frame.
// Usage: bench-bare-frame STAMP_FILE — writes the time (ns since the epoch) at which the frame
// was shown, then closes it.
#include <wx/app.h>
#include <wx/frame.h>

#include <chrono>
#include <fstream>

class BareApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Bare");
        frame->Show();
        auto now = std::chrono::system_clock::now().time_since_epoch();
        if (argc > 1)
            std::ofstream(argv[1].ToStdString())
                << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
        CallAfter([frame] { frame->Close(); });
        return true;
    }
};

wxIMPLEMENT_APP(BareApp);
