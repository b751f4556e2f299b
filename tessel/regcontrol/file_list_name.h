// The library-wide register file name that the file list panel takes on message 0x40A.
#pragma once

#include <string>

namespace tessel {

void setFileListName(const std::string& path);
std::string fileListName();

}  // namespace tessel
