// Placing windows by their outer frame, offscreen, where the window system frames a window it shows.
#include "platform/qt/window_frame.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "tests/support/qt_app.h"

namespace {

TEST(WindowFrame, ATopLevelWindowsFrameCoversTheRectangle)
{
    zt::test::qtApp();
    const QRect frame(100, 50, 300, 200);

    QWidget shown;
    shown.show();
    ASSERT_NE(shown.frameGeometry().size(), shown.size()) << "a shown window has a decoration";
    platform::setFrameGeometry(shown, frame);
    EXPECT_EQ(shown.frameGeometry(), frame);
    EXPECT_LT(shown.width(), 300) << "the client area is the frame less the decoration";

    // Before it is shown the decoration is unknown: the window is placed again once it is known.
    QWidget hidden;
    platform::setFrameGeometry(hidden, frame);
    EXPECT_EQ(hidden.geometry(), frame);
    hidden.show();
    EXPECT_EQ(hidden.frameGeometry(), frame);
    platform::setFrameGeometry(hidden, QRect(10, 20, 30, 40));
    EXPECT_EQ(hidden.frameGeometry(), QRect(10, 20, 30, 40)) << "a later placement wins";

    // Sized otherwise meanwhile: the later size stands.
    QWidget resized;
    platform::setFrameGeometry(resized, frame);
    resized.resize(120, 80);
    resized.show();
    EXPECT_EQ(resized.size(), QSize(120, 80));
}

TEST(WindowFrame, AChildWindowsGeometryIsItsFrame)
{
    zt::test::qtApp();
    QWidget parent;
    QWidget child(&parent);
    parent.show();
    platform::setFrameGeometry(child, QRect(5, 6, 70, 80));
    EXPECT_EQ(child.geometry(), QRect(5, 6, 70, 80));
}

}  // namespace
