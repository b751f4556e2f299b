// Writing a file whole under a temporary name and renaming it into place, so that a failed or
// interrupted write never leaves a truncated file behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pictal {

// false (and the old file untouched) when the folder cannot take the file.
bool WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes);
bool WriteFileReplacing(const std::string& path, const std::string& text);

}  // namespace pictal
