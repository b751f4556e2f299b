// The host ends once none of its windows is on screen, however the windows went away.
#include "host/last_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "tests/support/qt_app.h"

namespace {

// Like the preview and the analysis windows: closing only hides it.
class HidingWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override
    {
        hide();
        event->ignore();
    }
};

TEST(LastWindowWatch, TheEventLoopEndsWhenTheLastWindowIsGone)
{
    zt::test::qtApp();
    QWidget main;
    HidingWindow tool;
    main.show();
    tool.show();
    const host::LastWindowWatch watch;
    bool toolClosed = false;
    QTimer::singleShot(0, &main, [&] { main.close(); });
    QTimer::singleShot(50, &tool, [&] {
        toolClosed = true;
        tool.close();
    });
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    fallback.start(10000);
    EXPECT_EQ(QApplication::exec(), 0) << "the loop ran on with no window";
    EXPECT_TRUE(toolClosed) << "it ended while a window was still shown";
}

}  // namespace
