// A skin picture drawn to a printer: straight onto the page, checked on the page pdftoppm renders.
#include <cstdlib>

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tessel/ui/skin_draw_list.h"
#include "tessel/ui/skin_mem_dc.h"
#include "tests/support/qt_app.h"

namespace tessel {
namespace {

// The PDF page and the screen target share this size, so a pixel of one is compared with a pixel
// of the other after a plain shift.
constexpr int kPageWidth = 120, kPageHeight = 60;

// Two layers: a framed blue panel and a green bar with a radial gradient beside it.
CSkinImage picture()
{
    CSkinDrawList panel;
    panel.InitFilled(0, 0, 60, 40, 0xFF2040C0);
    panel.SetOuterFrame(2, 0xFFFFFFFF, 0xFF000000);
    CSkinDrawList bar;
    bar.InitBounds(60, 0, 40, 40);
    // Covers x 64 to 93 and y 10 to 19 of a layer that spans x 60 to 99. The probe at (75, 15)
    // therefore hits green, and the one at (70, 30) hits a part of the layer that nothing paints.
    bar.AddFill(64, 10, 30, 10, 0xFF20A040);
    CSkinImage image;
    image.AddLayer(panel);
    image.AddLayer(bar);
    return image;
}

// Each colour channel may differ by up to 8, because the page goes through a PDF and a second
// renderer before it is compared: 0x20 against 0x28 passes, 0x20 against 0x29 does not. Alpha is
// ignored.
bool near(QRgb a, QRgb b)
{
    const auto close = [](int x, int y) { return std::abs(x - y) <= 8; };
    return close(qRed(a), qRed(b)) && close(qGreen(a), qGreen(b)) && close(qBlue(a), qBlue(b));
}

class SkinPrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zt::test::qtApp();
        ASSERT_TRUE(dir_.isValid());
    }

    // Prints on a 120 x 60 point PDF page at 72 dpi (one pixel a point) after `prepare` set up the
    // painter; returns the page as pdftoppm renders it.
    template <typename Prepare>
    QImage printed(CSkinImage& image, Prepare prepare)
    {
        const QString pdf = dir_.filePath("page.pdf");
        {
            // The scope closes the painter and then the printer, in reverse order of declaration.
            // Only then is the PDF complete, so the file must not be opened before the closing
            // brace.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setResolution(72);
            // Puts the painter's origin at the corner of the paper. With margins the picture would
            // be shifted by more than the translation that the probes allow for.
            printer.setFullPage(true);
            // ExactMatch keeps the custom size from being replaced by a standard paper size close
            // to it.
            printer.setPageSize(QPageSize(QSizeF(kPageWidth, kPageHeight), QPageSize::Point, {}, QPageSize::ExactMatch));
            QPainter painter(&printer);
            prepare(painter);
            image.Draw(painter, 0, 0, kPageWidth, kPageHeight);
            // The expected transform is fixed, so `prepare` has to leave exactly a translation by
            // (10, 5) on the painter, as both callers do.
            EXPECT_EQ(painter.worldTransform(), QTransform::fromTranslate(10, 5))
                << "the printer's painter is given back as it was";
        }
        QFile file(pdf);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.read(5) == "%PDF-") << "a PDF file";
        // Blocks until the tool has ended. With -singlefile the output is named page.png, without
        // a page number, which is the name loaded below.
        const int rc = QProcess::execute("pdftoppm", {"-r", "72", "-png", "-singlefile", pdf, dir_.filePath("page")});
        EXPECT_EQ(rc, 0) << "pdftoppm (poppler-utils, see scripts/deps.sh) renders the page";
        // If rendering failed the image is null and has no size. RGB32 makes every pixel opaque,
        // so it can be compared with 0xFFFFFFFF.
        return QImage(dir_.filePath("page.png")).convertToFormat(QImage::Format_RGB32);
    }

    // Takes the picture by value because Draw changes it: the caller's picture is not the one that
    // gets rendered here.
    static QImage screen(CSkinImage image)
    {
        QImage target(kPageWidth, kPageHeight, QImage::Format_RGB32);
        target.fill(Qt::white);
        image.Draw(target, 0, 0, kPageWidth, kPageHeight);
        return target;
    }

    QTemporaryDir dir_;
};

TEST_F(SkinPrinterTest, PageShowsWhatTheScreenShowsInThePrintersCoordinates)
{
    CSkinImage image = picture();
    const QImage expected = screen(image);
    const QImage page = printed(image, [](QPainter& p) { p.translate(10, 5); });
    ASSERT_EQ(page.size(), QSize(kPageWidth, kPageHeight));
    // Inside the panel, its frame, the bar and the see-through part of the bar's layer.
    const QPoint points[] = {{30, 20}, {5, 30}, {0, 10}, {59, 20}, {75, 15}, {70, 30}, {100, 50}};
    for (const QPoint at : points) {
        // The picture's (100, 50) is looked up at (110, 55) on the page, still inside 120 x 60.
        const QPoint onPage = at + QPoint(10, 5);
        if (!QRect(0, 0, kPageWidth, kPageHeight).contains(onPage))
            continue;
        EXPECT_TRUE(near(page.pixel(onPage), expected.pixel(at)))
            << "at " << at.x() << "," << at.y() << ": page " << std::hex << page.pixel(onPage) << ", screen "
            << expected.pixel(at);
    }
    EXPECT_EQ(page.pixel(5, 2), 0xFFFFFFFFu) << "nothing above and left of the printer's origin";
}

TEST_F(SkinPrinterTest, PrintedLayersAreNotCachedSoTheScreenStillRendersThem)
{
    CSkinImage image = picture();
    printed(image, [](QPainter& p) { p.translate(10, 5); });
    for (const CSkinDrawList& layer : image.layers())
        EXPECT_FALSE(layer.isCached()) << "a page cannot be read back";
    // The picture that went through the printer must give exactly the pixels of one that was never
    // printed, with no tolerance this time.
    EXPECT_EQ(screen(image), screen(picture()));
}

TEST(SkinMemDCPrinter, BuffersNothing)
{
    zt::test::qtApp();
    // Declared before the printer, so the directory is removed only after the printer has let go
    // of its file.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("empty.pdf"));
    QPainter painter(&printer);
    // A painter on a printer switches the buffer off: pixels() stays null and printer() hands back
    // the very painter passed in, so callers draw straight to the page.
    CSkinMemDC dc(painter, 0, 0, 50, 50, true);
    EXPECT_TRUE(dc.printing());
    EXPECT_EQ(dc.printer(), &painter);
    EXPECT_TRUE(dc.pixels().isNull());
}

}  // namespace
}  // namespace tessel
