// The application font of the host, which the libraries' windows draw with.
#pragma once

namespace host {

// Sets the application font: the desktop's face at the 11-pixel height of an 8-point dialog font.
// Windows lay out their dialog units from whatever face this gives (platform::DialogUnits).
void applyHostFont();

}  // namespace host
