/*
 * Builds a tool bar from a list of ToolSpec records and fills it. CreateToolbar picks the style
 * and bitmap size, makes the bar (as the frame's own tool bar when the window is a wxFrame) and
 * hands it to ConfigToolbar. ConfigToolbar checks every record's kind before adding anything, then
 * adds the tools in list order, binds their handlers on the window and realises the bar. The tool
 * list is taken by reference because ids given as wxID_ANY are replaced by new ids in place, so
 * the caller can find each tool afterwards. Errors come back as text and are also logged.
 */
#include "ToolbarManager_ui.h"

#include <wx/control.h>
#include <wx/frame.h>
#include <wx/toolbar.h>

#include <set>

#include "GuiCommon_ui.h"
#include "UtilDebug.h"

namespace glx {

std::pair<wxToolBar*, std::string> ToolbarManager::CreateToolbar(wxWindow* window, std::vector<ToolSpec>& tools,
                                                                 long style, const wxSize& bitmapSize) {
    if (!window) return {nullptr, "No window for the tool bar"};
    long st = style ? style : (wxTB_HORIZONTAL | wxBORDER_NONE | wxTB_TEXT);
    auto* frame = dynamic_cast<wxFrame*>(window);
    wxToolBar* bar =
        frame ? frame->CreateToolBar(st) : new wxToolBar(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, st);
    if (!bar) return {nullptr, "The tool bar could not be created"};
    wxSize bmp = bitmapSize;
    // The first tool's bitmap sets the size only when no size was passed and that bitmap is valid;
    // otherwise the bar keeps its own default bitmap size.
    if (bmp == wxDefaultSize && !tools.empty() && tools.front().normalBmp.IsOk())
        bmp = tools.front().normalBmp.GetSize();
    if (bmp != wxDefaultSize) bar->SetToolBitmapSize(bmp);
    if (auto err = ConfigToolbar(window, bar, tools)) {
        // The frame is detached from the bar before the bar is destroyed, so the frame does not
        // keep pointing at a destroyed tool bar.
        if (frame) frame->SetToolBar(nullptr);
        bar->Destroy();
        return {nullptr, *err};
    }
    return {bar, ""};
}

std::optional<std::string> ToolbarManager::ConfigToolbar(wxWindow* window, wxToolBar* bar,
                                                         std::vector<ToolSpec>& tools) {
    static const std::set<std::string> kinds = {TK_SEPARATOR, TK_LABEL, TK_RADIO, TK_CHECK_LABEL, TK_CONTROL};
    if (!bar) return std::string("No tool bar to configure");
    // Checked first so that a bad record leaves no tool behind.
    for (const ToolSpec& t : tools) {
        if (!kinds.count(t.kind)) {
            std::string err = Format("Invalid tool kind \"%s\"", t.kind);
            UtilDebug::ERR(err);
            return err;
        }
    }
    for (ToolSpec& t : tools) {
        try {
            if (t.kind == TK_SEPARATOR) {
                bar->AddSeparator();
                continue;
            }
            // Writing the new id back into the record is what lets the caller enable, toggle or
            // look up the tool by id later.
            if (t.toolId == wxID_ANY) t.toolId = wxWindow::NewControlId();
            wxToolBarToolBase* tool = nullptr;
            if (t.kind == TK_CONTROL) {
                if (!t.controlMaker) throw std::runtime_error("no control maker");
                wxControl* control = t.controlMaker(bar, t.toolId);
                if (!control) throw std::runtime_error("the control maker made no control");
                tool = bar->AddControl(control, ToWx(t.title));
            } else {
                // Only TK_LABEL reaches the last branch after the kind check, and it becomes an
                // ordinary wxITEM_NORMAL button.
                wxItemKind kind = t.kind == TK_RADIO         ? wxITEM_RADIO
                                  : t.kind == TK_CHECK_LABEL ? wxITEM_CHECK
                                                             : wxITEM_NORMAL;
                tool = bar->AddTool(t.toolId, ToWx(t.title), t.normalBmp, t.disabledBmp, kind, ToWx(t.shortHelp),
                                    ToWx(t.longHelp), t.clientData);
            }
            if (!tool) throw std::runtime_error("the tool bar refused the tool");
            // The handler is bound on the owning window for this tool's id only; without a window
            // no handler is bound, but the tool is still added.
            if (t.callbackHandler && window) window->Bind(wxEVT_TOOL, t.callbackHandler, t.toolId);
            if (t.toolEnable) bar->EnableTool(t.toolId, *t.toolEnable);
        } catch (...) {
            std::string err =
                Format("Failed in adding tool of kind \"%s\" due to:\n%s", t.kind, UtilDebug::GetExceptionMsg());
            UtilDebug::ERR(err);
            return err;
        }
    }
    bar->Realize();
    return std::nullopt;
}

}  // namespace glx
