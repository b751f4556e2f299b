// Every window an export opens from the host's menu is a window of its own: nothing lands inside the
// host window, and a dialog that an export makes a child of its parent gets a frame with a caption
// that closes it, after which the menu opens it again.
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QPointer>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include "host/child_frame.h"
#include "tests/host/host_menu_fixture.h"
#include "tests/support/text_fit.h"

namespace {

class ExportWindows : public zt::test::HostMenuTest, public testing::WithParamInterface<std::string> {
protected:
    // What is drawn inside the host window: the widgets whose window it is.
    QSet<QWidget*> drawnInHost() const
    {
        QSet<QWidget*> inside{window.get()};
        for (QWidget* widget : window->findChildren<QWidget*>())
            if (widget->window() == window.get())
                inside.insert(widget);
        return inside;
    }

    // Tells each widget that came into the host window since `before` (not those that came with it), once.
    void noteNewInside(const QSet<QWidget*>& before)
    {
        for (QWidget* widget : drawnInHost())
            if (!before.contains(widget) && before.contains(widget->parentWidget()) && told_.insert(widget).second)
                inside.push_back(zt::test::widgetPath(*widget).toStdString());
    }

    // The frames the host gave to dialogs since the test began.
    std::vector<host::ChildFrame*> newFrames() const
    {
        std::vector<host::ChildFrame*> frames;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* frame = dynamic_cast<host::ChildFrame*>(top); frame && !existedBefore(top))
                frames.push_back(frame);
        return frames;
    }

    // Opens the window of the test's name, noting what lands in the host window, modal windows included.
    bool openNoting()
    {
        const QSet<QWidget*> before = drawnInHost();
        const bool opened = openWindow(GetParam(), [&](QWidget&) { noteNewInside(before); });
        noteNewInside(before);
        return opened;
    }

    std::vector<std::string> inside;

private:
    std::set<QWidget*> told_;
};

// A title bar with a close button: no frameless window, and a customised one keeps its close button.
bool hasClosingCaption(const QWidget& window)
{
    const Qt::WindowFlags flags = window.windowFlags();
    if (!window.isWindow() || (flags & Qt::FramelessWindowHint))
        return false;
    return !(flags & Qt::CustomizeWindowHint) ||
           ((flags & Qt::WindowTitleHint) && (flags & Qt::WindowCloseButtonHint));
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

TEST_P(ExportWindows, OpenOutsideTheHostWindowAndFramedChildrenClose)
{
    ASSERT_TRUE(openNoting());
    EXPECT_TRUE(inside.empty()) << "inside the host window:" << joined(inside);

    const std::vector<host::ChildFrame*> frames = newFrames();
    if (frames.empty())
        return;
    ASSERT_EQ(frames.size(), 1u) << "one frame per dialog";
    QPointer<host::ChildFrame> frame = frames.front();
    QPointer<QWidget> dialog = frame->child();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->window(), frame.data());
    EXPECT_TRUE(hasClosingCaption(*frame));
    EXPECT_FALSE(frame->windowTitle().isEmpty());

    // The frame's close button: the frame and its dialog go, the host keeps working.
    EXPECT_TRUE(frame->close());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame && !dialog; })) << "closing the frame destroys its dialog";
    ASSERT_TRUE(newFrames().empty());

    ASSERT_TRUE(openNoting()) << "the menu opens it again";
    EXPECT_TRUE(inside.empty()) << "inside the host window:" << joined(inside);
    const std::vector<host::ChildFrame*> again = newFrames();
    ASSERT_EQ(again.size(), 1u);
    ASSERT_NE(again.front()->child(), nullptr);
    EXPECT_TRUE(again.front()->isVisible());
    EXPECT_TRUE(again.front()->child()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(HostMenu, ExportWindows, testing::ValuesIn(zt::test::windowNames(ZT_SAMPLE_DIR)),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
