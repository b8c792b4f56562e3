// A frame that shows a long text in a read-only, scrolling text box with an OK button.
// OK and the close box hide it (it is made once and reused), unless it was made to be
// destroyed on close.
#pragma once

#include "NormalWindow_ui.h"

class wxTextCtrl;
class wxButton;

namespace glx {

class ScrollMessageDialog : public NormalFrame {
public:
    static constexpr int OUTER_WIDTH = 300, OUTER_HEIGHT = 250;
    static constexpr int CLIENT_WIDTH = 294, CLIENT_HEIGHT = 221;
    static constexpr int TEXT_X = 5, TEXT_Y = 5, TEXT_WIDTH = 280, TEXT_HEIGHT = 180;
    static constexpr int BUTTON_GAP = 10;

    ScrollMessageDialog(wxWindow* parent, const std::string& title, bool closeToDestroy = false);

    // Fills the text and shows the frame, modal (until hidden) or modeless.
    void ShowMessage(const std::string& text, bool modal = false);
    wxTextCtrl* GetTextBox() const;
    wxButton* GetOkButton() const;

protected:
    // For derived frames: they add their elements through CreateGuiElements and call
    // BuildWindow() at the end of their own constructor.
    struct DeferBuild {};
    ScrollMessageDialog(wxWindow* parent, const std::string& title, bool closeToDestroy, DeferBuild);

    GuiElementList CreateGuiElements() override;
    bool CustomWindowClose() override;
    // OK and the close box end here; the base hides the frame (and ends its modality).
    virtual void OnHideRequest();

private:
    bool m_closeToDestroy;
};

}  // namespace glx
