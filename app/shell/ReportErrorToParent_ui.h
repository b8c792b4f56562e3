// For chips that report errors from work they do on behalf of windows (the configuration
// manager saving a file for the upload window, say): the error box should sit on the window
// the user is looking at, not on the main window behind it.
//
// The chip names the window chip ids it serves; panels announce their windows at boot with
// "event_window_ready"; a report goes to the first of those windows that is shown, or to the
// main window when none is. GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ChipNames.h"

class wxWindow;

namespace glx {

class ReportErrorToParent {
public:
    using ReportFn = std::function<void(wxWindow*, const ErrorInfo&)>;

    explicit ReportErrorToParent(std::vector<std::string> servedWindowIds) : m_served(std::move(servedWindowIds)) {}

    // Handler of "event_window_ready": keeps the window when this chip serves it.
    void HandleWindowReady(const std::string& windowId, wxWindow* window);
    // The first served window that is shown, or null (the main window).
    wxWindow* PickParent(const std::string& caller) const;
    void Report(const std::string& caller, const ReportFn& report, const ErrorInfo& info) const;

private:
    std::vector<std::string> m_served;
    std::vector<std::pair<std::string, wxWindow*>> m_windows;  // in the order they became ready
};

}  // namespace glx
