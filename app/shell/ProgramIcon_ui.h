// The program's icon in every size the artwork provides, from the embedded PNG pictures.
#pragma once

#include <wx/icon.h>
#include <wx/iconbndl.h>

namespace glx {

// Empty when no size could be decoded (logged).
wxIconBundle LoadProgramIcons();

// The icon in one of PROGRAM_ICON_SIZES; not Ok() when it cannot be decoded (logged).
wxIcon LoadProgramIcon(int size);

}  // namespace glx
