// Graph saves of the analysis viewers: the save dialog and the BMP file through CNWDIB.
#pragma once

#include <functional>
#include <string>

class QImage;
class QWidget;

namespace lumera {

// Asks for a file name (no filter, overwrite prompt), renders the graph and writes it there as an
// uncompressed 24-bit BMP. A cancelled dialog renders nothing. false when nothing was written.
bool SaveGraphAs(QWidget* parent, const std::function<QImage()>& render);
// Writes the picture at the path as given; false when it cannot.
bool SaveGraphBmp(const QImage& graph, const std::string& path);

} // namespace lumera
