// Services the windows share around their layouts: standard sizes and the window font, text
// validation, wording items (how a window's texts follow the language), relabelling of radio
// boxes and combo boxes.
//
// Nothing here knows the wording manager or the error reporting of the program: texts come in
// through a lookup function, and failures go out as error infos (WordRef.h: a wording id of
// the popup-message set with its arguments) that the program shows through its own reporting.
#pragma once

#include <wx/string.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "GuiLayoutSpec_ui.h"
#include "WordRef.h"
#include "WordingNames.h"

class wxWindow;
class wxRadioBox;
class wxComboBox;

namespace glx {

// How the controls reach the rest of the program.
using ReportErrorFn = std::function<void(const WordRef&)>;
using SafeRunFn = std::function<bool(const std::function<void()>&)>;
// The text of a wording id in the current language; null when the id has none.
using WordLookupFn = std::function<std::optional<std::string>(const std::string& id)>;

// One text of a window that follows the language: the setter receives the text of `id` in
// the new language, or the language name when `id` is empty.
struct ControlWording {
    wxWindow* object = nullptr;
    std::function<void(const std::string& text)> setter;
    std::string id;
};

// UTF-8 <-> wx strings; every std::string of this library is UTF-8.
inline wxString ToWx(std::string_view s) {
    return wxString::FromUTF8(s.data(), s.size());
}
inline std::string FromWx(const wxString& s) {
    return s.utf8_string();
}

class GuiCommon {
public:
    // Standard sizes the window layouts use.
    static constexpr int NORMAL_BUTTON_WIDTH = 75;
    static constexpr int NORMAL_BUTTON_HEIGHT = 23;
    static constexpr int NORMAL_LABEL_HEIGHT = 13;
    static constexpr int NORMAL_CKBOX_HEIGHT = 13;
    static constexpr int NORMAL_TEXTBOX_HEIGHT = 21;
    static constexpr int NORMAL_COMBOBOX_HEIGHT = 21;
    static constexpr int NORMAL_RDBUTTON_HEIGHT = 13;
    static constexpr int NORMAL_DATEBOX_HEIGHT = 21;
    static constexpr int NORMAL_TIMEBOX_HEIGHT = 22;
    static constexpr int NORMAL_RDBOX_HEIGHT = 44;      // a radio box with one row
    static constexpr int NORMAL_RDBOX_ADD_HEIGHT = 19;  // per further row
    static constexpr const char* WINDOW_FONT_FACENAME = "Tahoma";
#ifdef __WXMSW__
    static constexpr const char* WINDOW_FONT_FACE_USED = WINDOW_FONT_FACENAME;
#else
    // Where Tahoma is missing, the font matcher picks by locale: in a Chinese locale that is
    // a CJK face whose Latin spaces nearly vanish at this size. A Latin face chosen here keeps
    // Latin text readable everywhere, and CJK characters still come from the fallback fonts.
    static constexpr const char* WINDOW_FONT_FACE_USED = "DejaVu Sans";
#endif
    static constexpr int WINDOW_FONT_PX_SIZE = -11;  // negative: character height, as Windows counts it

    // Element types whose label a wording item can set directly.
    static const std::set<std::string>& SimpleObjTypes();

    // Swiss family, "Tahoma", character height 11 pixels; called before a window's controls
    // are made so that they inherit it.
    static void PresetFont(wxWindow* window);

    // Null, or (tooLongId, maximum length) / ("too_many_lines", maximum lines). Line feeds do not
    // count as characters; a multi-line text checked with strict false is limited only in lines.
    static ErrorInfo ValidateText(std::string_view text, int maxLength, int maxLines = 0, bool strict = true,
                                  const std::string& tooLongId = WordingNameList::MSG_POPUP::text_too_long);

    // The window's wording items: first the window title (setter SetTitle/SetLabel), then the
    // label of every simple element that has a wording id.
    static std::vector<ControlWording> CollectWordingItem(wxWindow* window, const std::string& titleId,
                                                          const GuiElementList& elements);
    // Relabels every item: texts by `lookup`, the language name for items without id. An id
    // without text is logged and its item left as it is.
    static void ApplyWording(const std::vector<ControlWording>& items, const WordLookupFn& lookup,
                             const std::string& languageName);

    // Label of the box from `labelId`, item i from itemIds[i]. False when a text was missing.
    static bool UpdateRadioboxRes(wxRadioBox* box, const WordLookupFn& lookup, const std::string& labelId,
                                  const std::vector<std::string>& itemIds);
    // Text of item i from itemIds[i]; the selection is kept. False when a text was missing.
    static bool UpdateComboboxRes(wxComboBox* box, const WordLookupFn& lookup, const std::vector<std::string>& itemIds);
};

}  // namespace glx
