// The register file list panels of zthost's menu: each opens clear of the others, all of them work on
// the host's one list, and the panel and the function list a row opens show every column whole at
// the host's font.
#include <string>
#include <vector>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include "host/child_frame.h"
#include "tests/host/host_menu_fixture.h"
#include "tests/support/text_fit.h"

namespace {

// Opens the file list panels through the host's menu, drops sample files on them as a user would,
// and reads the rows back from each panel's tree. openPanel gives a test the frame, drop feeds the
// dialog inside it, and names turns its rows into text to compare. One test covers several panels
// sharing a list, through closing and reopening; the other measures the columns of a panel and of
// the function list that a click on its row opens.
class FileListPanels : public zt::test::HostMenuTest {
protected:
    // Opens the panel from the menu and gives the frame the host put it in.
    host::ChildFrame* openPanel(const std::string& exportName)
    {
        if (!open(exportName))
            return nullptr;
        // The frame is found by elimination: a visible ChildFrame that was not there before the
        // test and has not been handed out yet.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* frame = dynamic_cast<host::ChildFrame*>(top);
                frame && !existedBefore(top) && frame->isVisible() && !known_.contains(frame)) {
                // Without this, a second call could return the first panel's frame again.
                known_.insert(frame);
                return frame;
            }
        return nullptr;
    }

    // A user drags a sample file onto the panel.
    void drop(QWidget& panel, const char* sample)
    {
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QString::fromStdString((samples / sample).string()))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&panel, &enter);
        // A failed ASSERT returns from this helper only, so the calling test goes on to its own
        // checks.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&panel, &event);
    }

    static QTreeWidget* rowsOf(const host::ChildFrame& frame) { return frame.child()->findChild<QTreeWidget*>("1001"); }
    static std::vector<std::string> names(const host::ChildFrame& frame)
    {
        std::vector<std::string> out;
        const QTreeWidget* rows = rowsOf(frame);
        for (int i = 0; i < rows->topLevelItemCount(); ++i)
            out.push_back(rows->topLevelItem(i)->text(1).toStdString());
        return out;
    }

private:
    QSet<QWidget*> known_;
};

TEST_F(FileListPanels, OpenClearOfEachOtherOnTheHostsOneList)
{
    // QPointer turns null when its frame is destroyed, which the wait after each close relies on.
    std::vector<QPointer<host::ChildFrame>> frames;
    for (const char* name : {"NWFileList", "NWFileList1", "NWFileList2"}) {
        frames.emplace_back(openPanel(name));
        ASSERT_TRUE(frames.back()) << name;
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_FALSE(frames[i]->frameGeometry().intersects(window->frameGeometry())) << i;
        // Starting at i + 1 compares each pair once: 0 with 1, 0 with 2, 1 with 2.
        for (std::size_t j = i + 1; j < frames.size(); ++j)
            EXPECT_FALSE(frames[i]->frameGeometry().intersects(frames[j]->frameGeometry()))
                << frames[i]->windowTitle().toStdString() << " hides " << frames[j]->windowTitle().toStdString();
    }

    drop(*frames[0]->child(), "functions/sim_functions.txt");
    drop(*frames[2]->child(), "functions/sim_gain_slider.txt");
    // The file dropped last stands first. The middle panel got no drop itself and must still show
    // both.
    const std::vector<std::string> both{"sim_gain_slider", "sim_functions"};
    for (const QPointer<host::ChildFrame>& frame : frames)
        EXPECT_EQ(names(*frame), both) << frame->windowTitle().toStdString();

    // Closed in an order other than that of their opening: no panel's close takes what another added.
    for (const std::size_t closing : {std::size_t(2), std::size_t(0), std::size_t(1)}) {
        QPointer<host::ChildFrame> frame = frames[closing];
        EXPECT_TRUE(frame->close());
        // The frame may be deleted only once the event loop runs, so the test waits before closing
        // the next.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !frame; }));
    }
    // No panel is open at this point, so the rows must come from a list that outlives them.
    QPointer<host::ChildFrame> again = openPanel("NWFileList1");
    ASSERT_TRUE(again);
    EXPECT_EQ(names(*again), both);
}

TEST_F(FileListPanels, PanelAndTheFunctionListOfARowShowEveryColumn)
{
    QPointer<host::ChildFrame> frame = openPanel("NWFileList2");
    ASSERT_TRUE(frame);
    drop(*frame->child(), "functions/sim_functions.txt");
    QTreeWidget* rows = rowsOf(*frame);
    ASSERT_EQ(rows->topLevelItemCount(), 1);
    // A scroll bar maximum of 0 means that the columns fit the view with nothing left to scroll
    // to.
    EXPECT_EQ(rows->horizontalScrollBar()->maximum(), 0) << "Status and #Line behind a scroll bar";
    const auto frameFaults = zt::test::columnFaults(*frame);
    EXPECT_TRUE(frameFaults.empty()) << zt::test::describe(frameFaults);

    // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the
    // tree.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->topLevelItem(0)).center());
    QWidget* functions = nullptr;
    // The function list is a top-level window of its own, so it is looked up by object name among
    // those and not under the panel.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == "1000")
            functions = top;
    ASSERT_NE(functions, nullptr) << "the click opened the file's function list";
    auto* functionList = functions->findChild<QTreeWidget*>("1005");
    ASSERT_NE(functionList, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return functionList->isVisible(); }));
    EXPECT_GE(functions->frameGeometry().width(), 320);
    EXPECT_EQ(functionList->horizontalScrollBar()->maximum(), 0) << "Reg# behind a scroll bar";
    const auto functionsFaults = zt::test::columnFaults(*functions);
    EXPECT_TRUE(functionsFaults.empty()) << zt::test::describe(functionsFaults);
}

}  // namespace
