/*
 * Keeps the served windows in the order they became ready, and picks the first shown one as the
 * parent of an error report, with null meaning the main window.
 */
#include "ReportErrorToParent_ui.h"

#include <wx/window.h>

#include <algorithm>

namespace glx {

void ReportErrorToParent::HandleWindowReady(const std::string& windowId, wxWindow* window) {
    // Unserved ids, null windows and repeat announcements are ignored, so each id keeps its first
    // window.
    if (!window || std::find(m_served.begin(), m_served.end(), windowId) == m_served.end()) return;
    for (const auto& [id, w] : m_windows)
        if (id == windowId) return;
    m_windows.emplace_back(windowId, window);
}

wxWindow* ReportErrorToParent::PickParent(const std::string& caller) const {
    UtilDebug::DBG(Format("Report error to parent in %s.", caller));
    for (const auto& [id, w] : m_windows) {
        if (w->IsShown()) {
            UtilDebug::DBG(Format("[%s] selected as parent window.", id));
            return w;
        }
    }
    UtilDebug::DBG("No parent window, use main.");
    return nullptr;
}

void ReportErrorToParent::Report(const std::string& caller, const ReportFn& report, const ErrorInfo& info) const {
    wxWindow* parent = PickParent(caller);
    // The parent is still picked and logged when no report function is set.
    if (report) report(parent, info);
}

}  // namespace glx
