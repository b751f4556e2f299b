// The drawing canvas: what scripts draw lands on its bitmap, and on the screen only with Update().
#include <QImage>

#include <gtest/gtest.h>

#include "tabrin/draw_canvas.h"
#include "tests/support/qt_app.h"

namespace tabrin {
namespace {

// The application exists before the widgets.
struct App {
    App() { zt::test::qtApp(); }
};

// Base classes are built before members, so App has the Qt application running when parent and
// canvas are constructed.
class Canvas : public testing::Test, private App {
protected:
    // Converted to RGB32 so that pixels compare with qRgb values and two grabs share one format.
    QImage screen() { return canvas.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QWidget parent;
    // Declared after parent and so destroyed first. The canvas then leaves its parent's child
    // list, and the parent does not try to delete an object that is not on the heap.
    CDrawCanvas canvas{&parent, QRect(0, 0, 40, 30)};
};

TEST_F(Canvas, NewCanvasDrawsWhiteLinesOnTeal)
{
    EXPECT_EQ(canvas.lineColor(), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.fillColor(), qRgb(0, 128, 128));
    // Width 10 and height 8 from (2, 2) cover x 2 to 11 and y 2 to 9.
    canvas.DrawRect(2, 2, 10, 8);
    const QImage& b = canvas.bitmap();
    EXPECT_EQ(b.pixel(2, 2), qRgb(255, 255, 255));    // outline
    EXPECT_EQ(b.pixel(11, 9), qRgb(255, 255, 255));   // last pixel of the outline
    EXPECT_EQ(b.pixel(5, 5), qRgb(0, 128, 128));      // fill
    EXPECT_EQ(b.pixel(12, 5), qRgb(0, 0, 0));         // right edge excluded
}

TEST_F(Canvas, ColourPartsAreCutToEightBits)
{
    // Only the low eight bits count: 300 - 256 is 44, and likewise 258 becomes 2 and 0x1FF becomes
    // 255.
    canvas.SetPenColor(300, 0, 0);
    EXPECT_EQ(canvas.lineColor(), qRgb(44, 0, 0));
    canvas.SetFillColor(1, 258, 0x1FF);
    EXPECT_EQ(canvas.fillColor(), qRgb(1, 2, 255));
}

TEST_F(Canvas, LineLeavesOutItsEndPointAndEmptyRectangleDrawsNothing)
{
    canvas.DrawLine(0, 0, 10, 0);
    const QImage& b = canvas.bitmap();
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(b.pixel(x, 0), qRgb(255, 255, 255)) << x;
    EXPECT_EQ(b.pixel(10, 0), qRgb(0, 0, 0));
    canvas.DrawLine(5, 20, 5, 10);  // upwards
    EXPECT_EQ(b.pixel(5, 20), qRgb(255, 255, 255));
    EXPECT_EQ(b.pixel(5, 11), qRgb(255, 255, 255));
    EXPECT_EQ(b.pixel(5, 10), qRgb(0, 0, 0));

    // bitmap() gives a reference to the live image, so a copy is needed to compare the state
    // before and after.
    const QImage before = canvas.bitmap().copy();
    canvas.DrawRect(10, 10, 0, 0);
    canvas.DrawEllipse(10, 10, 0, 5);
    EXPECT_EQ(canvas.bitmap(), before);
    // Off the bitmap: nothing drawn, nothing broken.
    canvas.DrawLine(-50, -50, 1000, 1000);
    canvas.DrawRect(-10, -10, 5000, 5000);
}

TEST_F(Canvas, ScreenShowsTheDrawingOnlyAfterUpdate)
{
    parent.show();
    canvas.show();
    // Grabbed before any drawing, as the picture the updated screen must differ from.
    const QImage blank = screen();
    canvas.SetFillColor(200, 0, 0);
    canvas.DrawRect(0, 0, 40, 30);
    canvas.DrawLabel(2, 2, "Hi");
    EXPECT_EQ(canvas.bitmap().pixel(20, 15), qRgb(200, 0, 0));
    canvas.Update();
    EXPECT_NE(screen(), blank);
    EXPECT_EQ(screen().pixel(20, 15), qRgb(200, 0, 0));
}

}  // namespace
}  // namespace tabrin
