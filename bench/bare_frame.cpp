// The yardstick for start-up time: a bare wxWidgets program that shows one empty frame and
// waits. bench_startup starts it, waits until the frame is mapped and ends it.
#include <wx/app.h>
#include <wx/frame.h>

class BareApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Bare");
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(BareApp);
