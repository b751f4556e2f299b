// The status progress bar over a host window and in a main window's status bar; the two-tone panel.
#include "tessel/ui/status_progress_bar.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/tessel/ui/owner_window.h"
#include "tests/tessel/ui/reference_image.h"

namespace {

using tessel::CStatusProgressBar;

// The host is the window whose place the bar takes, and the label is the text window it writes to.
// Both are children of the owner, which deletes them, so the tests keep plain pointers.
struct BarFixture : ::testing::Test {
    BarFixture()
    {
        host = new QWidget(&owner);
        // The bar leaves a border of 1 on each side, so 202 x 18 gives an inner area of 200 x 16.
        host->setGeometry(10, 10, 202, 18);
        label = new QLabel("Idle", &owner);
        label->setGeometry(10, 40, 300, 20);
        owner.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }

    zt::test::TestEnv env;
    QApplication& app = zt::test::qtApp();
    zt::test::OwnerWindow owner;
    QWidget* host;
    QLabel* label;
};

TEST_F(BarFixture, TakesTheHostPlaceAndShowsTheTextWithThePercent)
{
    auto bar = std::make_unique<CStatusProgressBar>();
    ASSERT_FALSE(bar->created()) << "no main window with a status bar";
    EXPECT_EQ(bar->SetPos(5), 0) << "a bar without window does nothing";
    ASSERT_EQ(bar->CreateInWindow(host, 100, {}, false, label, "Sending", 1), 1);
    EXPECT_EQ(bar->geometry(), host->geometry());
    EXPECT_FALSE(bar->isVertical());
    // Built-in tiles scaled to the thickness 16: nine tiles of 10.
    EXPECT_EQ(bar->tileSize(), QSize(10, 16));
    bar->SetPos(50);
    EXPECT_EQ(label->text(), "Sending (50%)");
    // Half of the inner length of 200 is 100 filled pixels.
    EXPECT_EQ(bar->pixels(), (tessel::ProgressPixels{0, 100, 190}));
    // With true the position comes in 256ths: 50 * 256 = 12800.
    EXPECT_EQ(bar->GetPos(true), 12800);
    bar->SetTextMode(-1);
    EXPECT_EQ(label->text(), "Sending 50%");
    // The label's text is put back by the destructor, so the bar must go before the label does.
    bar.reset();
    EXPECT_EQ(label->text(), "Idle") << "the text window gets its text back";
}

TEST_F(BarFixture, StepsWrapAndRangesRescale)
{
    CStatusProgressBar bar;
    ASSERT_EQ(bar.CreateInWindow(host, 10, {}, false, nullptr, "", 0), 1);
    bar.SetStep(4);
    // In a range of 0 to 10 the third step would reach 12. It goes back to the start, 0, and does
    // not carry the surplus of 2 over.
    const int expected[] = {4, 8, 0, 4};
    for (int e : expected) {
        bar.StepIt();
        EXPECT_EQ(bar.GetPos(), e);
    }
    // The last argument asks for the position to be rescaled: 4 of 10 becomes 40 of 100.
    bar.SetRange(0, 100, 1, true);
    EXPECT_EQ(bar.GetPos(), 40);
    // Start and end are equal, so there is no length to take a share of. Stepping and painting
    // must both cope with that.
    bar.SetRange(7, 7);
    bar.SetPos(7);
    bar.StepIt();
    bar.repaint();
    EXPECT_EQ(bar.GetPos(), 7) << "an empty range keeps its only position";
}

TEST_F(BarFixture, TallHostMakesAVerticalBar)
{
    host->setGeometry(10, 10, 20, 200);
    CStatusProgressBar bar;
    ASSERT_EQ(bar.CreateInWindow(host, 100, {}, false, nullptr, "", 0), 1);
    // A host taller than it is wide turns the bar upright. Its thickness is then the width, 20 - 2
    // = 18, and its length 200 - 2 = 198.
    EXPECT_TRUE(bar.isVertical());
    EXPECT_EQ(bar.tileSize().height(), 18);
    EXPECT_EQ(bar.GetPaneSize(), 198);
}

TEST_F(BarFixture, FaceMatchesItsReference)
{
    CStatusProgressBar bar;
    ASSERT_EQ(bar.CreateInWindow(host, 100, {}, false, nullptr, "", 0), 1);
    bar.SetPos(60);
    bar.SetStartPos(20);
    // grab() paints the widget into an image of its own, so windows lying over it do not matter.
    zt::test::expectMatchesReference(bar.grab().toImage(), "status_progress_60_from_20", 8);
    bar.SetPos(100);
    zt::test::expectMatchesReference(bar.grab().toImage(), "status_progress_full", 8);
}

TEST(StatusProgressBarInStatusBar, SharesPaneZeroAndRestoresTheIdleText)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    QMainWindow main;
    main.resize(640, 200);
    main.statusBar()->showMessage("Before");
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    {
        // Without arguments the bar looks for a main window with a status bar by itself, so the
        // window has to exist before this line.
        CStatusProgressBar bar;
        ASSERT_TRUE(bar.created());
        EXPECT_EQ(bar.GetPaneSize(), 205);
        bar.SetPos(50);
        EXPECT_EQ(main.statusBar()->currentMessage(), "Work in progress (50%)");
        EXPECT_EQ(bar.parentWidget(), main.statusBar());
        EXPECT_GE(bar.geometry().left(), main.statusBar()->fontMetrics().horizontalAdvance("Work in progress (50%)"))
            << "the bar starts after the text";
    }
    // The destructor writes the fixed idle text. The message shown before the bar came is not
    // kept.
    EXPECT_EQ(main.statusBar()->currentMessage(), "Ready");
}

TEST(StatusProgressBarInStatusBar, CoversItsOwnPaneAndGivesItsTextBack)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    QMainWindow main;
    main.resize(640, 200);
    QStatusBar* status = main.statusBar();
    status->addWidget(new QLabel("Normal"));
    auto* caps = new QLabel("CAP");
    caps->setMinimumWidth(60);
    auto* rows = new QLabel("Rows 12");
    rows->setMinimumWidth(160);
    // The order of these calls numbers the panes: 0 is the message area, caps is pane 1 and rows
    // is pane 2.
    status->addPermanentWidget(caps);
    status->addPermanentWidget(rows);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    {
        CStatusProgressBar bar;
        ASSERT_TRUE(bar.created());
        EXPECT_LE(bar.geometry().right(), caps->geometry().left()) << "pane 0 ends where pane 1 begins";
        // A pane number out of range is answered with 0, and the same bar can still be placed
        // elsewhere by the next call.
        EXPECT_EQ(bar.CreateInStatusBar("Copying", 10, 1, 3, 0, {}, false), 0) << "there is no pane 3";

        ASSERT_EQ(bar.CreateInStatusBar("Copying", 10, 1, 2, 0, {}, false), 1);
        EXPECT_EQ(bar.geometry(), rows->geometry());
        EXPECT_EQ(bar.tileSize().height(), rows->height() - 2);
        bar.SetPos(5);
        EXPECT_EQ(status->currentMessage(), "Copying (50%)") << "the text stays in pane 0";
        EXPECT_EQ(rows->text(), "Rows 12");
        // Changed underneath while the bar covers the pane. The bar restores the text it saved on
        // arrival, so this change is lost at the end of the scope.
        rows->setText("Rows 13");

        // Pane 0 is all text: a long one is cut to the message area.
        const std::string longText(300, 'w');
        bar.SetText(longText);
        const QString shown = status->currentMessage();
        EXPECT_LT(status->fontMetrics().horizontalAdvance(shown), caps->geometry().left());
        EXPECT_TRUE(shown.endsWith("... (50%)")) << "the percent follows the cut text";

        main.resize(800, 200);
        // The status bar lays out its panes when events are handled. Update must come after that,
        // or it would read the old geometry.
        QApplication::processEvents();
        bar.Update();
        EXPECT_EQ(bar.geometry(), rows->geometry()) << "the bar follows its pane";
    }
    EXPECT_EQ(rows->text(), "Rows 12") << "the pane gets back the text it had when the bar took it";
    EXPECT_EQ(status->currentMessage(), "Ready");
}

TEST(TwoToneStatic, PaintsTwoHalves)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    tessel::CTwoToneStatic panel;
    panel.resize(40, 21);
    const QImage face = panel.grab().toImage();
    // 21 rows split at 21 / 2 = 10: rows 0 to 9 have the upper colour and rows 10 to 20 the lower
    // one, so the odd row goes to the lower half. Rows 9 and 10 are probed as the two sides of
    // that edge.
    EXPECT_EQ(face.pixelColor(5, 9), QColor(60, 90, 128));
    EXPECT_EQ(face.pixelColor(5, 10), QColor(40, 70, 120));
    EXPECT_EQ(face.pixelColor(39, 20), QColor(40, 70, 120));
}

}  // namespace
