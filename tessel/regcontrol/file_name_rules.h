// Titles of paths and database names taken from the last path component, and safe file names.
#pragma once

#include <string>

namespace tessel {

// The last component of a path ('/' or '\' separated) without its extension, which starts at the
// component's last '.' (a leading '.' is no extension). A dot in a folder name never counts.
std::string LastComponentTitle(const std::string& path);

// A name from a database reduced to one file-name component: its title, with separators, control
// characters and characters the shell treats specially replaced by '_'; "", "." and ".." become "_".
std::string SafeFileComponent(const std::string& name);

}  // namespace tessel
