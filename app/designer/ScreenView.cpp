// Dragging support of a view that does not draw layers (see ScreenView.h).
#include "ScreenView.h"

#include "ScreenModel.h"
#include "UtilDebug.h"

namespace glx {

// An empty name is this default's refusal.
std::string ScreenView::ItemIconLayer(const ScreenItem& item) const {
    GLX_ERR("This view has no icon layer for item %d.", item.id);
    return {};
}

std::vector<std::string> ScreenView::FixedLayerNames() const {
    GLX_ERR("This view has no fixed layers.");
    return {};
}

// Answers as for a missing layer.
std::optional<ScreenRect> ScreenView::LayerRect(const std::string& layer) const {
    GLX_ERR("This view has no layer \"%s\".", layer);
    return std::nullopt;
}

// An empty list, so no layer is lifted and none moves with the icon.
std::vector<std::string> ScreenView::LiftItem(const ScreenItem& item) {
    GLX_ERR("This view cannot lift item %d.", item.id);
    return {};
}

// Nothing was lifted by the default LiftItem, so there is nothing to put down and nothing to log.
void ScreenView::EndLift() {}

// Logs only; no layer moves.
void ScreenView::SlideBack(int delta) {
    GLX_ERR("This view cannot slide the pages back by %d.", delta);
}

}  // namespace glx
