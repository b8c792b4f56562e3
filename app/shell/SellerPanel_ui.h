// The seller choice: the panel of the Seller window, and the step after the agreement.
//
// It takes the answer of the Agreement window ("event_agreement_done"): Cancel ends the first
// start ("event_agreement_cancel"; the main window then closes the program); Agree either asks
// for the kind of organization the user belongs to (CE edition: "event_agreement_agreed" opens
// this panel's window) or settles the seller as "None" at once (CU edition). The choice leaves
// with "event_seller_done" and the stored seller text. OK stays disabled until a choice is
// made; the window cannot be closed otherwise, and a try says so.
#pragma once

#include "ChipPanel_ui.h"
#include "Common.h"

namespace glx {

class SellerPanel : public ChipPanel {
public:
    static constexpr int PANEL_WIDTH = 500;
    static constexpr int PANEL_HEIGHT = 210;

    // Stored seller texts.
    static constexpr const char* SELLER_DEALER = "Indirect";
    static constexpr const char* SELLER_DIRECT_SALES = "Direct";
    static constexpr const char* SELLER_OTHERS = "Others";
    static constexpr const char* SELLER_NONE = "None";  // CU edition: nothing to choose

    // The text (win_seller) that tells why a close request leaves the window open.
    static constexpr const char* CLOSE_REFUSED_ID = "close_refused";

    // `packageMode` "CU" settles the seller without asking.
    SellerPanel(wxWindow* parent, const std::string& windowId, const std::string& panelId,
                const std::string& packageMode = Common::PACKAGE_MODE);

    bool DefineInterface(ChipInterface& itf) override;

    // The stored seller text of the current choice; "" before any.
    std::string GetSeller() const;
    void OnOk();

protected:
    GuiElementList CreateGuiElements() override;
    void InitGuiElements(const GuiElementList& elements) override;
    void OnPanelOpen(const OpenArgs& args) override;
    ErrorInfo ConfirmWindowClose() override;

private:
    void OnControlsBuilt() override;
    void OnAgreementDone(bool agreed);
    void OnChoice();
    void ClearChoice();
    void ExplainStaying();

    bool m_cuEdition;
    std::function<bool(const std::function<void()>&)> m_safeRun;
    std::function<void(const std::string&, const WordingItemList&)> m_registerItem;
    std::function<WordSetResult(const std::string&, const std::optional<std::string>&)> m_getSetRes;
};

class winContainer;

// The Seller window ("chip_seller_window") as the program assembles it: shown by
// "event_agreement_agreed", hidden by "event_seller_done", without close box; Escape is a
// close request like the window manager's.
winContainer* CreateSellerWindow(wxWindow* parent, const std::string& packageMode = Common::PACKAGE_MODE);

}  // namespace glx
