// Drives a drag of a dialog by its body as the window system delivers it.
#pragma once

#include <cstddef>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPoint>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace zt::test {

// The places a top-level window's frame is asked to go by its program, and the places the window system
// tells that its frame went, each in order.
class WindowMoves : public QObject {
public:
    explicit WindowMoves(QWidget& window)
        : window_(window)
    {
        window.installEventFilter(this);
        window.windowHandle()->installEventFilter(this);
    }

    std::vector<QPoint> asked;
    std::vector<QPoint> told;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Move)
            return false;
        // The program's own moves are told to the widget; the window system's news to its window,
        // which gives where the client area went.
        if (watched == &window_ && !event->spontaneous())
            asked.push_back(window_.pos());
        else if (watched == window_.windowHandle() && event->spontaneous())
            told.push_back(
                static_cast<QMoveEvent*>(event)->pos() - (window_.geometry().topLeft() - window_.pos()));
        return false;
    }

private:
    QWidget& window_;
};

// The pointer moves to `global` with the left button held, handed over as a busy window system hands
// over what piled up: nothing else is done before the next event, the window system's news of the
// window's earlier moves included.
inline void movePointerHeld(QWindow& native, QPoint global)
{
    ++QTest::lastMouseTimestamp;
    qt_handleMouseEvent(&native, native.mapFromGlobal(global), global, Qt::LeftButton, Qt::NoButton,
        QEvent::MouseMove, {}, QTest::lastMouseTimestamp);
}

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

// A drag by the body whose moves come faster than the window system carries them out: moves already out
// of date do not queue up behind each other, and the window is sent where it was released right at the
// release, reaching it through at most the one move still under way then.
inline void expectBodyDragKeepsUpWithThePointer(QWidget& dialog, QPoint at)
{
    QWidget* window = dialog.window();
    QWindow* native = window->windowHandle();
    ASSERT_NE(native, nullptr);
    const QPoint p = dialog.mapTo(window, at);
    const QPoint pressed = native->mapToGlobal(p);
    const QPoint start = window->pos();
    QTest::mousePress(native, Qt::LeftButton, {}, p, QApplication::doubleClickInterval() + 1);
    WindowMoves moves(*window);
    QPoint pointer = pressed;
    // Rounds of moves the window system tells nothing about until the round is over; the last is
    // still untold at the release.
    for (int round = 0; round < 3; ++round) {
        if (round > 0)
            QApplication::processEvents();
        for (int i = 0; i < 20; ++i)
            movePointerHeld(*native, pointer += QPoint(2, 1));
    }
    const QPoint released = start + (pointer - pressed);
    const std::size_t toldBefore = moves.told.size();
    QTest::mouseRelease(native, Qt::LeftButton, {}, native->mapFromGlobal(pointer));
    ASSERT_FALSE(moves.asked.empty());
    EXPECT_EQ(moves.asked.back(), released) << "the latest place is asked for at the release";
    const std::vector<QPoint> toldAfter(moves.told.begin() + toldBefore, moves.told.end());
    EXPECT_LE(toldAfter.size(), 2u) << "moves carried out after the release";
    EXPECT_EQ(window->pos(), released);
}

// A body drag that takes the pointer up to the top of the screen's available area leaves the window's
// frame at that top, the window going on following the pointer sideways, as a title-bar drag keeps the
// title bar on the screen.
inline void expectBodyDragStopsAtTheScreensTop(QWidget& dialog, QPoint at)
{
    QWidget* window = dialog.window();
    QWindow* native = window->windowHandle();
    ASSERT_NE(native, nullptr);
    const QPoint p = dialog.mapTo(window, at);
    const QPoint pressed = native->mapToGlobal(p);
    const QRect area = QGuiApplication::screenAt(pressed)->availableGeometry();
    const QPoint start = window->pos();
    QTest::mousePress(native, Qt::LeftButton, {}, p, QApplication::doubleClickInterval() + 1);
    WindowMoves moves(*window);
    for (int i = 1; i <= 10; ++i) {
        movePointerHeld(
            *native, QPoint(pressed.x() + 3 * i, pressed.y() - (pressed.y() - area.top()) * i / 10));
        QApplication::processEvents();
    }
    QTest::mouseRelease(
        native, Qt::LeftButton, {}, native->mapFromGlobal(QPoint(pressed.x() + 30, area.top())));
    ASSERT_FALSE(moves.asked.empty());
    for (const QPoint& asked : moves.asked)
        EXPECT_GE(asked.y(), area.top()) << "its frame's top asked for above the screen's";
    EXPECT_EQ(window->frameGeometry().top(), area.top());
    EXPECT_EQ(window->x(), start.x() + 30);
}

}  // namespace zt::test
