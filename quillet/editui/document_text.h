// A document's bytes as lines, with the line end the file used, so a save writes the same ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillet {

enum class LineEnd { CrLf, Lf, Cr };

// The first line end of the text decides; a text without one gets CR LF.
LineEnd DetectLineEnd(std::string_view bytes);
const char* LineEndText(LineEnd end);
// Splits at CR LF, LF and CR alike; a text that ends with a line end has an empty last line.
std::vector<std::string> SplitLines(std::string_view bytes);
// The lines of a text of any line ends, joined with the given one.
std::string WithLineEnds(std::string_view text, LineEnd end);

}  // namespace quillet
