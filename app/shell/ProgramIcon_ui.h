// The program's icon in every size the artwork provides, from the embedded PNG pictures.
#pragma once

#include <wx/iconbndl.h>

namespace glx {

// Empty when no size could be decoded (logged).
wxIconBundle LoadProgramIcons();

}  // namespace glx
