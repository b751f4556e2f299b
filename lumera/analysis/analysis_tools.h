// The analysis folder's entry: registers its tool windows with the viewer.
#pragma once

namespace lumera {

void registerAnalysisTools();

} // namespace lumera
