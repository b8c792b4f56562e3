/*
 * Static helpers whose only state is two function-local statics: the simple-type set and the
 * shared window font. Text validation returns an error info instead of reporting it. Wording items
 * pair each relabellable control with a setter and a wording id, so that ApplyWording can relabel
 * a window in one pass. The radio box and combo box helpers relabel items in place through the
 * same lookup function.
 */
#include "GuiCommon_ui.h"

#include <wx/combobox.h>
#include <wx/font.h>
#include <wx/radiobox.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <cstdlib>

#include "GuiValueText.h"
#include "UtilDebug.h"

namespace glx {

const std::set<std::string>& GuiCommon::SimpleObjTypes() {
    // Only these types have a single label that SetLabel can replace; CollectWordingItem skips
    // every other element type.
    static const std::set<std::string> types = {UIK_TYPE_LABEL, UIK_TYPE_CHECKBOX, UIK_TYPE_BUTTON,
                                                UIK_TYPE_RADIOBUTTON, UIK_TYPE_STATICBOX};
    return types;
}

void GuiCommon::PresetFont(wxWindow* window) {
    if (!window) return;
    // wx counts a pixel size as the character height, which is what the negative height of
    // the Windows font means. Outside Windows the toolkit finds the size for a pixel height by
    // trying point sizes against the display, which takes milliseconds: every window shares
    // the one font found once (made on the GUI thread, kept for the life of the process).
    static const wxFont* const font = new wxFont(wxSize(0, std::abs(WINDOW_FONT_PX_SIZE)), wxFONTFAMILY_SWISS,
                                                 wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, WINDOW_FONT_FACE_USED);
    window->SetFont(*font);
}

ErrorInfo GuiCommon::ValidateText(std::string_view text, int maxLength, int maxLines, bool strict,
                                  const std::string& tooLongId) {
    UtilDebug::DBG("Validating text information.");
    // The line count is the number of line feeds plus one, and the length leaves the feeds out:
    // "ab\ncd" has 2 lines, raw length 5 and real length 4.
    long long lineCount = 1;
    for (char c : text)
        if (c == '\n') ++lineCount;
    long long rawLength = static_cast<long long>(Utf8Length(text));
    long long realLength = rawLength - lineCount + 1;
    GLX_DBG("Raw length: %d, real length: %d, line count: %d.", rawLength, realLength, lineCount);
    // With strict false, a multi-line text skips the length test, so only maxLines limits it. A
    // single-line text is length-checked either way.
    if ((strict || lineCount < 2) && realLength > maxLength) {
        GLX_WRN("Text too long(Max %d).", maxLength);
        return WordRef{tooLongId, {std::to_string(maxLength)}};
    }
    if (lineCount > 1) {
        GLX_DBG("Line count is: %d.", lineCount);
        // A maxLines of 0 or less means there is no line limit.
        if (maxLines > 0 && lineCount > maxLines) {
            GLX_WRN("Text has too many lines(Max %d).", maxLines);
            return WordRef{WordingNameList::MSG_POPUP::too_many_lines, {std::to_string(maxLines)}};
        }
    }
    return std::nullopt;
}

std::vector<ControlWording> GuiCommon::CollectWordingItem(wxWindow* window, const std::string& titleId,
                                                          const GuiElementList& elements) {
    std::vector<ControlWording> items;
    items.push_back({window,
                     [window](const std::string& text) {
                         // The title setter comes first. A top-level window gets SetTitle, any
                         // other window gets its label set, and a null window gets nothing.
                         if (auto* top = dynamic_cast<wxTopLevelWindow*>(window))
                             top->SetTitle(ToWx(text));
                         else if (window)
                             window->SetLabel(ToWx(text));
                     },
                     titleId});
    for (const GuiElement& e : elements) {
        if (e.strResource.empty()) continue;
        if (!SimpleObjTypes().count(e.type)) {
            GLX_DBG("Unsupported object type: %s.", e.type);
            continue;
        }
        // The handle is set only once the layout has been made, so collecting before that skips
        // each element with a warning.
        wxWindow* control = e.handle;
        if (!control) {
            GLX_WRN("Element \"%s\" has no control to relabel.", e.name);
            continue;
        }
        items.push_back(
            {control, [control](const std::string& text) { control->SetLabel(ToWx(text)); }, e.strResource});
    }
    return items;
}

void GuiCommon::ApplyWording(const std::vector<ControlWording>& items, const WordLookupFn& lookup,
                             const std::string& languageName) {
    for (const ControlWording& item : items) {
        if (!item.setter) continue;
        // An empty id marks an item that receives the language name instead of a looked-up text.
        if (item.id.empty()) {
            item.setter(languageName);
            continue;
        }
        // With a null lookup, every item that has an id misses, so each one is logged and left
        // unchanged.
        std::optional<std::string> text = lookup ? lookup(item.id) : std::nullopt;
        if (!text) {
            GLX_WRN("No text for wording id \"%s\".", item.id);
            continue;
        }
        item.setter(*text);
    }
}

bool GuiCommon::UpdateRadioboxRes(wxRadioBox* box, const WordLookupFn& lookup, const std::string& labelId,
                                  const std::vector<std::string>& itemIds) {
    // Without a box or a lookup, nothing changes and the result is false.
    if (!box || !lookup) return false;
    bool complete = true;
    if (auto label = lookup(labelId))
        box->SetLabel(ToWx(*label));
    else {
        GLX_WRN("No text for radio box label \"%s\".", labelId);
        complete = false;
    }
    // Only indices present in both the ids and the box are relabelled. Surplus ids or items are
    // not reported as missing.
    for (size_t i = 0; i < itemIds.size() && i < box->GetCount(); ++i) {
        if (auto text = lookup(itemIds[i]))
            box->SetString(static_cast<unsigned>(i), ToWx(*text));
        else {
            GLX_WRN("No text for radio box item \"%s\".", itemIds[i]);
            complete = false;
        }
    }
    return complete;
}

bool GuiCommon::UpdateComboboxRes(wxComboBox* box, const WordLookupFn& lookup,
                                  const std::vector<std::string>& itemIds) {
    if (!box || !lookup) return false;
    bool complete = true;
    // The selection is read before the texts change so that it can be restored afterwards.
    int selection = box->GetSelection();
    for (size_t i = 0; i < itemIds.size() && i < box->GetCount(); ++i) {
        if (auto text = lookup(itemIds[i]))
            box->SetString(static_cast<unsigned>(i), ToWx(*text));
        else {
            GLX_WRN("No text for combo box item \"%s\".", itemIds[i]);
            complete = false;
        }
    }
    // Replacing the selected item's text can clear the shown text of a read-only box.
    if (selection != wxNOT_FOUND) box->SetSelection(selection);
    return complete;
}

}  // namespace glx
