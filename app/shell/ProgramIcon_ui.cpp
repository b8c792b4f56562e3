#include "ProgramIcon_ui.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include "Artwork.h"
#include "StrFormat.h"
#include "UtilDebug.h"

namespace glx {

wxIconBundle LoadProgramIcons() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxIconBundle icons;
    for (int size : PROGRAM_ICON_SIZES) {
        const std::string name = ProgramIconName(size);
        const std::string* png = FindArtwork(name);
        if (!png) {
            UtilDebug::WRN(Format("No program icon picture \"%s\".", name));
            continue;
        }
        wxMemoryInputStream in(png->data(), png->size());
        wxImage image;
        if (!image.LoadFile(in, wxBITMAP_TYPE_PNG)) {
            UtilDebug::WRN(Format("Program icon picture \"%s\" does not decode.", name));
            continue;
        }
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        icons.AddIcon(icon);
    }
    return icons;
}

}  // namespace glx
