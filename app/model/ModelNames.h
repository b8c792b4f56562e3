// Event names of the screen model, each declared once with its signature (the program-wide
// names are in ChipNames.h).
#pragma once

#include <string>

#include "ChipTypes.h"

namespace glx {

// The panel type ("G2" or "G2.5") of the data being loaded. Fired by the network download and
// the save-file load before the data is released; every consumer keeps the last value
// (initially "G2").
inline const Event<const std::string&> EVT_PANEL_TYPE_DECIDED{"event_panel_type_decided"};
// The grid array ("4*3" or "3*2") of the data being loaded. Fired by the data parser when it
// splits device data and by the save-file load; every consumer keeps the last value (initially
// "4*3") and reads anything but "3*2" as "4*3".
inline const Event<const std::string&> EVT_GRID_ARRAY_DECIDED{"event_grid_array_decided"};

}  // namespace glx
