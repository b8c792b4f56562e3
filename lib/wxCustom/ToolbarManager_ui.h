// Tool bars declared as data: tool lists from which a tool bar is built, its handlers bound
// on the owning window, and realised.
#pragma once

#include <wx/bitmap.h>
#include <wx/event.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class wxWindow;
class wxToolBar;
class wxControl;

namespace glx {

inline constexpr const char* TK_SEPARATOR = "tk_separator";
inline constexpr const char* TK_LABEL = "tk_label";
inline constexpr const char* TK_RADIO = "tk_radio";
inline constexpr const char* TK_CHECK_LABEL = "tk_check_label";
inline constexpr const char* TK_CONTROL = "tk_control";

struct ToolSpec {
    std::string kind;       // required: one of the TK_ kinds
    int toolId = wxID_ANY;  // wxID_ANY: a new id, stored back
    std::string title;
    wxBitmap normalBmp;
    wxBitmap disabledBmp;
    std::string shortHelp;
    std::string longHelp;
    wxObject* clientData = nullptr;
    std::function<wxControl*(wxToolBar* bar, int id)> controlMaker;  // TK_CONTROL
    std::function<void(wxCommandEvent&)> callbackHandler;            // bound to the tool event
    std::optional<bool> toolEnable;
};

class ToolbarManager {
public:
    // Style 0: horizontal, no border, text under the icons. Bitmap size default: the first
    // tool's normal bitmap. On a frame the bar becomes the frame's tool bar.
    static std::pair<wxToolBar*, std::string> CreateToolbar(wxWindow* window, std::vector<ToolSpec>& tools,
                                                            long style = 0, const wxSize& bitmapSize = wxDefaultSize);
    // Adds the tools and realises the bar; null or the error text.
    static std::optional<std::string> ConfigToolbar(wxWindow* window, wxToolBar* bar, std::vector<ToolSpec>& tools);
};

}  // namespace glx
