// The window side of the opaque handles logic passes around: only here does a WindowRef turn
// back into its widget. Every handle is made from a wxWindow* (a frame converts to its base
// first), so the way back is always to wxWindow*.
#pragma once

#include <wx/icon.h>
#include <wx/window.h>

#include "UserServices.h"

namespace glx {

inline WindowRef ToRef(wxWindow* window) {
    return WindowRef::FromHandle(window);
}
inline wxWindow* ToWindow(WindowRef ref) {
    return static_cast<wxWindow*>(const_cast<void*>(ref.Handle()));
}

inline IconRef ToRef(const wxIcon* icon) {
    return IconRef::FromHandle(icon);
}
inline const wxIcon* ToIcon(IconRef ref) {
    return static_cast<const wxIcon*>(ref.Handle());
}

}  // namespace glx
