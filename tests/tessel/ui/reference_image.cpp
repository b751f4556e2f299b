// Compares rendered control faces with stored reference pictures.
#include "reference_image.h"

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include <QColor>
#include <QString>

#include "tests/support/test_env.h"

namespace zt::test {

// Counts the pixels that are off and fails only when there are too many. The ASSERT checks leave
// this function alone; the calling test goes on.
void expectMatchesReference(const QImage& image, const std::string& name, int tolerance)
{
    const QString path = QString::fromStdString(dataFile("tessel_ui/" + name + ".png").string());
    // Both pictures are brought to one format, so a difference in storage does not count as a
    // difference in colour.
    const QImage actual = image.convertToFormat(QImage::Format_ARGB32);
    // Tested before the reference is loaded, so a picture that does not exist yet can be created.
    // The variable only has to be set; its value is not read.
    if (std::getenv("ZT_UPDATE_REFERENCE_IMAGES")) {
        ASSERT_TRUE(actual.save(path)) << path.toStdString();
        return;
    }
    const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(expected.isNull()) << "missing reference " << path.toStdString();
    // Must precede the loop, which reads the reference at the coordinates of the actual image.
    ASSERT_EQ(actual.size(), expected.size()) << name;
    int off = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            // The worst of the four channels decides, so a pixel counts once however many channels
            // differ.
            const int diff = std::max({std::abs(qAlpha(a) - qAlpha(e)), std::abs(qRed(a) - qRed(e)),
                                       std::abs(qGreen(a) - qGreen(e)), std::abs(qBlue(a) - qBlue(e))});
            off += diff > tolerance;
        }
    }
    // Integer division: a 200 x 20 face may have 20 pixels off, an image of fewer than 200 pixels
    // none.
    EXPECT_LE(off, actual.width() * actual.height() / 200) << name << ": " << off << " pixels differ";
}

}  // namespace zt::test
