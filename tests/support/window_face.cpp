// Tells a window's grab that shows nothing from one that was drawn.
#include "tests/support/window_face.h"

#include <algorithm>
#include <map>

#include <QImage>

namespace zt::test {

// Tallies the colours and the near-black pixels of the grab in one pass, then judges by their
// share of the area.
bool looksBlank(const QImage& face)
{
    const QImage image = face.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    int black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            ++counts[pixel];
            black += qRed(pixel) < 16 && qGreen(pixel) < 16 && qBlue(pixel) < 16;
        }
    const int total = image.width() * image.height();
    int most = 0;
    for (const auto& [colour, count] : counts)
        most = std::max(most, count);
    // An empty image is blank; of 10000 pixels, over 5000 near-black or at least 9991 of one
    // colour make it so.
    return total == 0 || black * 2 > total || most * 1000 > total * 999;
}

}  // namespace zt::test
