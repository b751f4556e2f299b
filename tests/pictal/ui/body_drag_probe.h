// Drives a drag of a dialog by its body as the window system delivers it.
#pragma once

#include <QApplication>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace zt::test {

// A tap or a click on the body at `at` (dialog coordinates, on no control) leaves the dialog where it
// is, and so does the pointer's move after it; a press that travels the drag distance with the button
// held drags it, the point pressed staying under the pointer, until the release.
inline void expectBodyDragsOnlyWhenMoved(QWidget& dialog, QPoint at)
{
    QWidget* window = dialog.window();
    QWindow* native = window->windowHandle();
    ASSERT_NE(native, nullptr);
    const QPoint p = dialog.mapTo(window, at);
    const int distance = QApplication::startDragDistance();
    const int later = QApplication::doubleClickInterval() + 1;  // no double click
    const QPoint start = window->pos();

    QTest::mousePress(native, Qt::LeftButton, {}, p);
    QTest::mouseRelease(native, Qt::LeftButton, {}, p);
    QTest::mouseMove(native, p + QPoint(3 * distance, 0));
    EXPECT_EQ(window->pos(), start) << "a tap, then a move with the button up";
    QTest::mousePress(native, Qt::LeftButton, {}, p, later);
    QTest::mouseMove(native, p + QPoint(distance / 2, 0));
    QTest::mouseRelease(native, Qt::LeftButton, {}, p + QPoint(distance / 2, 0));
    QTest::mouseMove(native, p + QPoint(3 * distance, 0));
    EXPECT_EQ(window->pos(), start) << "a click with a tremble, then a move with the button up";

    QTest::mousePress(native, Qt::LeftButton, {}, p, later);
    QTest::mouseMove(native, p + QPoint(distance / 2, 0));
    EXPECT_EQ(window->pos(), start) << "not yet the drag distance";
    // Positions are given in the window's coordinates, which move with it.
    QTest::mouseMove(native, p + QPoint(distance + 1, 0));
    EXPECT_EQ(window->pos(), start + QPoint(distance + 1, 0)) << "a drag";
    QTest::mouseMove(native, p + QPoint(0, 7));
    EXPECT_EQ(window->pos(), start + QPoint(distance + 1, 7)) << "on from where it is";
    QTest::mouseRelease(native, Qt::LeftButton, {}, p);
    const QPoint dropped = window->pos();
    QTest::mouseMove(native, p + QPoint(2 * distance, 2 * distance));
    EXPECT_EQ(window->pos(), dropped) << "released";
}

}  // namespace zt::test
