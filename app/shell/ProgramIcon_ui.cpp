/*
 * Decodes the embedded PNG artwork into toolkit icons, one per size in PROGRAM_ICON_SIZES, and
 * skips any size whose picture is missing or does not decode.
 */
#include "ProgramIcon_ui.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include "Artwork.h"
#include "StrFormat.h"
#include "UtilDebug.h"

namespace glx {

wxIcon LoadProgramIcon(int size) {
    // Registers the PNG decoder once; without it, LoadFile below cannot read the picture.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxIcon icon;
    const std::string name = ProgramIconName(size);
    const std::string* png = FindArtwork(name);
    if (!png) {
        UtilDebug::WRN(Format("No program icon picture \"%s\".", name));
        return icon;
    }
    wxMemoryInputStream in(png->data(), png->size());
    wxImage image;
    if (!image.LoadFile(in, wxBITMAP_TYPE_PNG)) {
        UtilDebug::WRN(Format("Program icon picture \"%s\" does not decode.", name));
        return icon;
    }
    icon.CopyFromBitmap(wxBitmap(image));
    return icon;
}

wxIconBundle LoadProgramIcons() {
    wxIconBundle icons;
    for (int size : PROGRAM_ICON_SIZES)
        if (wxIcon icon = LoadProgramIcon(size); icon.IsOk()) icons.AddIcon(icon);
    return icons;
}

}  // namespace glx
