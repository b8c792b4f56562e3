#include "ToolkitText_ui.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "TextPainter_ui.h"

namespace glx::designer {

ToolkitText::~ToolkitText() {
    m_painter.reset();
    if (m_started) wxEntryCleanup();
}

std::optional<std::string> ToolkitText::Start() {
    const char* const noDisplay =
        "Drawing page text needs the toolkit, which cannot start without a display; run the command under "
        "xvfb-run (or with DISPLAY set).";
#if defined(__WXGTK__)
    if (!wxGetEnv("DISPLAY", nullptr) && !wxGetEnv("WAYLAND_DISPLAY", nullptr)) return std::string(noDisplay);
#endif
    // The accessibility bridge would wait for a session bus that a command line does not need.
    wxSetEnv("NO_AT_BRIDGE", "1");
    // The toolkit's own complaints would come on top of the one line said here.
    wxLog::EnableLogging(false);
    static char name[] = "glx-cli";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) return std::string(noDisplay);
    m_started = true;
    m_painter = std::make_unique<ToolkitTextPainter>();
    return std::nullopt;
}

}  // namespace glx::designer
