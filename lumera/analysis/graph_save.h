// Graph saves of the analysis viewers: the save dialog and the BMP file through CNWDIB.
#pragma once

#include <string>

class QImage;
class QWidget;

namespace lumera {

// Asks for a file name (no filter, overwrite prompt); empty when cancelled.
std::string AskGraphSavePath(QWidget* parent);
// Writes the picture as an uncompressed 24-bit BMP at the path as given; false when it cannot.
bool SaveGraphBmp(const QImage& graph, const std::string& path);

} // namespace lumera
