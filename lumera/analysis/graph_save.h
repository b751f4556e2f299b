// Graph saves of the analysis viewers: the save dialog and the BMP file through CNWDIB.
#pragma once

#include <functional>
#include <string>

class QImage;
class QWidget;

namespace lumera {

// Asks for a file name (no filter, overwrite prompt), renders the graph and writes it there as an
// uncompressed 24-bit BMP. A cancelled dialog renders nothing. false when nothing was written; a file
// that could not be saved is said in a box with the reason, and one that was there is kept.
bool SaveGraphAs(QWidget* parent, const std::function<QImage()>& render);
// Saves the picture whole at the path as given; false when it cannot, with the errno of a failed save
// in `error` (left as it is when there was no picture to save).
bool SaveGraphBmp(const QImage& graph, const std::string& path, int* error = nullptr);

} // namespace lumera
