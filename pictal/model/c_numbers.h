// Decimal numbers written and read the same way whatever locale the process runs in (a process with a
// user interface runs in the user's, whose decimal separator may be a comma).
#pragma once

#include <optional>
#include <string>

namespace pictal {

// As "%.<decimals>f" in the C locale.
std::string FixedText(double value, int decimals);
// A number as "%lf" reads it in the C locale, after blanks; p moves past it. nullopt when there is none.
std::optional<double> ParseDouble(const char*& p);

}  // namespace pictal
