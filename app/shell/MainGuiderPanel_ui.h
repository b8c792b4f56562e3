// One of the main window's five guide panels as a chip: the guide panel of its group, and the
// designer's keys (Delete and the arrows) registered for it, so that they act on the designer
// also while the guide panel has the focus.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "Board.h"
#include "ChipNames.h"
#include "GuiderPanel_ui.h"

namespace glx {

class MainGuiderPanel : public GuiderPanel, public mixinChip {
public:
    // The keys the designer acts on (toolkit key codes).
    static const std::map<int, bool>& DesignerKeys();

    MainGuiderPanel(wxWindow* parent, const std::string& chipId, ClickHandler onClick);

    bool DefineInterface(ChipInterface& itf) override;
    void PowerOn() override;

    // Resizes to the group of another extended-features mode (none: hidden) and rebuilds.
    void UpdateSpec(const std::optional<MainGuider::GroupSpec>& spec) { SetGuiderSpec(spec); }
    void UpdateSpecText(const MainGuider::GroupSpec& spec) { SetGuiderSpecText(spec); }

private:
    std::function<void(const std::string&, WindowRef, const std::map<int, bool>&)> m_registerKeys;
};

}  // namespace glx
