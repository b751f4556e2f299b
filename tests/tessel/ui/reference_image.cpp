// Compares a rendered face with its stored reference picture under tests/data/tessel_ui.
#include "tests/tessel/ui/reference_image.h"

#include <cstdlib>
#include <filesystem>

#include "tests/support/test_env.h"

namespace zt::test {

::testing::AssertionResult matchesReference(const QImage& rendered, const std::string& name, int tolerance)
{
    const std::filesystem::path path = dataFile("tessel_ui/" + name + ".png");
    const QImage face = rendered.convertToFormat(QImage::Format_RGB32);
    if (std::getenv("ZT_UPDATE_REFERENCES")) {
        std::filesystem::create_directories(path.parent_path());
        face.save(QString::fromStdString(path.string()));
    }
    const QImage reference = QImage(QString::fromStdString(path.string())).convertToFormat(QImage::Format_RGB32);
    if (reference.isNull())
        return ::testing::AssertionFailure() << "no reference picture " << path;
    if (reference.size() != face.size())
        return ::testing::AssertionFailure() << "size " << face.width() << "x" << face.height() << ", reference "
                                             << reference.width() << "x" << reference.height();
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            const QRgb a = face.pixel(x, y);
            const QRgb b = reference.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > tolerance || std::abs(qGreen(a) - qGreen(b)) > tolerance
                || std::abs(qBlue(a) - qBlue(b)) > tolerance) {
                const std::string out = (std::filesystem::temp_directory_path() / (name + "-actual.png")).string();
                face.save(QString::fromStdString(out));
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << a
                                                     << ", reference " << b << "; face saved as " << out;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace zt::test
