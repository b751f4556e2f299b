// The reading side of the handset simulator's hand-over file "ztphone.ogg": two archive strings,
// the register function file and the name of the dialog that wrote it.
#pragma once

#include <string>

namespace lumera {

// The file in the instance's data folder.
std::string PhoneLinkFilePath();
// false (and both strings untouched) for a missing, short or malformed file.
bool ReadPhoneLinkFile(const std::string& path, std::string& functionFile, std::string& dialogName);

} // namespace lumera
