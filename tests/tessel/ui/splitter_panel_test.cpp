// The splitter panel: creation from stored positions, drag with limits, Esc, resize, profile keys.
#include "tessel/ui/splitter_panel.h"

#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/core/settings.h"
#include "tessel/ui/nw_scroll_view.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/tessel/ui/owner_window.h"

namespace {

using tessel::CSplitterBar;
using tessel::CSplitterPanel;

// Every test works on a visible owner window and drives the panel through real Qt events.
// Positions are written when a panel is destroyed and read when one is created, so tests of the
// stored values delete their panels before they look.
struct SplitterFixture : ::testing::Test {
    SplitterFixture()
    {
        owner.resize(600, 400);
        owner.show();
        // A constructor cannot use the ASSERT macros, as they return from the function, so a
        // failure here is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }

    // A panel of two panes, 400 x 200, side by side or stacked, minimums 48.
    CSplitterPanel* makePanel(unsigned style, int id = 1040)
    {
        auto* panel = new CSplitterPanel;
        panel->CreateWithPanes(style, &owner, new QLineEdit, new QLineEdit, id, QRect(0, 0, 400, 200), 48, 48);
        return panel;
    }

    static void move(QWidget* w, QPoint to)
    {
        // Names the left button as held down, which is what marks the move as part of a drag. It
        // is sent straight to the widget, so the position of the real cursor does not matter.
        QMouseEvent e(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    int storedInt(const std::string& section, const std::string& key)
    {
        // -1 stands for a key that is not there, which tells a position never stored from a stored
        // 0.
        return platform::AppProfile("Tessel").getInt(section, key, -1);
    }

    zt::test::TestEnv env;
    // Members are built from top to bottom: the owner is a widget and may only be created once the
    // application exists.
    QApplication& app = zt::test::qtApp();
    zt::test::OwnerWindow owner;
};

TEST_F(SplitterFixture, StartsAtTwiceTheMinimumAndSplitsByPercent)
{
    auto* panel = makePanel(CSplitterPanel::kSideBySideStyle);
    EXPECT_EQ(panel->GetArrangement(), 1);
    // Nothing is stored yet, so the left pane starts at 2 * 48 = 96.
    EXPECT_EQ(panel->GetSplitPos(), 96);
    panel->SetSplitPercent(50);
    // 50 % of 400 is point 200, and the left pane ends one before it.
    EXPECT_EQ(panel->GetSplitPos(), 199);
    EXPECT_EQ(panel->panes().second.left, 202);
    EXPECT_EQ(panel->children().size() >= 2, true);
    panel->SetSplitPos(120);
    EXPECT_EQ(panel->GetSplitPos(), 120);
    // Side by side, the value kept for the profile is the left pane's size and equals the split
    // position.
    EXPECT_EQ(panel->savedPaneSize(), 120);
}

TEST_F(SplitterFixture, DragStopsAtTheMinimumsAndKeepsItsPercentOnResize)
{
    auto* panel = makePanel(CSplitterPanel::kSideBySideStyle);
    panel->SetSplitPercent(50);
    // The press has to land on the bar, which covers x 197 to 203 here; elsewhere no drag would
    // begin.
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(200, 100));
    ASSERT_TRUE(panel->IsDragging());
    move(panel, QPoint(390, 100));
    // The bar centre may go no further than 400 - 48 = 352, however far the mouse moves. After the
    // release the left pane ends one before that, at 351.
    EXPECT_EQ(panel->trackerRect().center().x(), 352) << "the tracker stops at the right minimum";
    EXPECT_EQ(panel->GetSplitPos(), 199) << "without live drag the panes wait for the release";
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(390, 100));
    EXPECT_TRUE(panel->trackerRect().isEmpty());
    EXPECT_EQ(panel->GetSplitPos(), 351);

    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(352, 100));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(3, 100));
    EXPECT_EQ(panel->GetSplitPos(), 47);  // bar centre at the left minimum, 48

    // 48 * 100 / 400 = 12 %: twice the width puts the bar centre at 96.
    panel->resize(800, 200);
    EXPECT_EQ(panel->GetSplitPos(), 95);
}

TEST_F(SplitterFixture, LiveDragMovesThePanesAtOnce)
{
    auto* panel = makePanel(CSplitterPanel::kStackedStyle);
    panel->SetLiveDrag(true);
    panel->SetSplitPercent(50);  // bar centre at y 100
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(200, 100));
    move(panel, QPoint(200, 60));
    // Stacked, the split position is the bottom pane's top, so bar centre 60 gives 61 and not 59.
    EXPECT_EQ(panel->GetSplitPos(), 61);
    EXPECT_TRUE(panel->trackerRect().isEmpty());
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(200, 60));
    // Stacked, the saved size is the height of the bottom pane, here 139, and not the position
    // from the top.
    EXPECT_EQ(panel->savedPaneSize(), 200 - 61);
}

TEST_F(SplitterFixture, EscEndsTheDragWhereItWasAndGivesTheFocusBack)
{
    auto* other = new QLineEdit(&owner);
    other->move(450, 10);
    other->show();
    other->setFocus();
    // Focus arrives through the event loop. The panel has to be created and pressed after that, or
    // there would be no earlier focus to give back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
    auto* panel = makePanel(CSplitterPanel::kSideBySideStyle);
    panel->SetSplitPercent(50);
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(200, 100));
    move(panel, QPoint(300, 100));
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(panel->IsDragging());
    EXPECT_TRUE(other->hasFocus());
    // The button is still down after Esc. Its release must not be taken as the end of a drag, or
    // the split would jump to 300.
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(300, 100));
    EXPECT_EQ(panel->GetSplitPos(), 199);
}

TEST_F(SplitterFixture, StoresOnlyItsOwnArrangementAndRestoresIt)
{
    auto* side = makePanel(CSplitterPanel::kSideBySideStyle, 7);
    side->SetSplitPos(150);
    // Destroying the panel writes the position, so the delete must come before the profile is
    // read.
    delete side;
    EXPECT_EQ(storedInt("splt\\init_v7", "VertSplitPos"), 150);
    EXPECT_EQ(storedInt("splt\\init_h7", "HorizSplitPos"), -1);

    auto* stacked = makePanel(CSplitterPanel::kStackedStyle, 7);
    EXPECT_EQ(stacked->panes().second.height(), 96) << "default: twice the bottom minimum";
    stacked->SetSplitPos(130);
    delete stacked;
    // The bottom pane's height is stored, 200 - 130 = 70. Restoring turns it back into position
    // 130, as checked below.
    EXPECT_EQ(storedInt("splt\\init_h7", "HorizSplitPos"), 70);
    EXPECT_EQ(storedInt("splt\\init_v7", "VertSplitPos"), 150);

    EXPECT_EQ(makePanel(CSplitterPanel::kSideBySideStyle, 7)->GetSplitPos(), 150);
    EXPECT_EQ(makePanel(CSplitterPanel::kStackedStyle, 7)->GetSplitPos(), 130);
}

TEST_F(SplitterFixture, TwoPanelsOfOneDialogSharingAnIdKeepTheirOwnPositions)
{
    {
        std::unique_ptr<CSplitterPanel> a(makePanel(CSplitterPanel::kSideBySideStyle));
        // Created while the first is alive, so it gets a section of its own. Which panel gets
        // which section follows the order of creation, and the second pair must be made in the
        // same order to find its positions.
        std::unique_ptr<CSplitterPanel> b(makePanel(CSplitterPanel::kSideBySideStyle));
        a->SetSplitPos(110);
        b->SetSplitPos(250);
    }
    // The first two panels are gone by now and their sections are free again; otherwise this pair
    // would be numbered onwards and start from the defaults.
    std::unique_ptr<CSplitterPanel> a(makePanel(CSplitterPanel::kSideBySideStyle));
    std::unique_ptr<CSplitterPanel> b(makePanel(CSplitterPanel::kSideBySideStyle));
    EXPECT_EQ(a->GetSplitPos(), 110);
    EXPECT_EQ(b->GetSplitPos(), 250);
    // The first keeps the plain section, so positions stored before stay where they were.
    EXPECT_EQ(a->profileSection(tessel::SplitArrangement::SideBySide), "splt\\init_v1040");
}

TEST_F(SplitterFixture, MaximiseAndRestoreThePanes)
{
    auto* panel = makePanel(CSplitterPanel::kSideBySideStyle);
    panel->SetSplitPercent(50);
    // findChildren follows the order in which the panes became children, so index 0 is the left
    // pane.
    auto* first = panel->findChildren<QLineEdit*>().at(0);
    auto* second = panel->findChildren<QLineEdit*>().at(1);
    panel->MaximizeFirstPane();
    EXPECT_EQ(first->geometry(), QRect(0, 0, 400, 200));
    EXPECT_TRUE(second->isHidden());
    panel->resize(500, 200);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 500, 200));
    panel->RestorePanes();
    EXPECT_FALSE(second->isHidden());
    // The percent outlives both the maximising and the resize: 50 % of 500 is 250, less one.
    EXPECT_EQ(panel->GetSplitPos(), 249);
}

TEST_F(SplitterFixture, BarFromThreePanesNestsTheLastTwo)
{
    auto* bar = new CSplitterBar;
    std::vector<QWidget*> panes{new QLineEdit, new QLineEdit, new QLineEdit};
    bar->CreateFromList(CSplitterPanel::kStackedStyle, &owner, 1040, QRect(0, 0, 400, 600), panes, {50, 25});
    ASSERT_NE(bar->nested(), nullptr);
    // 50 % of 600 is point 300, and the lower part starts one below it. The nested panel fills
    // that part: 600 - 301 = 299.
    EXPECT_EQ(bar->GetSplitPos(), 301);
    EXPECT_EQ(bar->nested()->height(), 299);
    EXPECT_EQ(panes[1]->parentWidget(), bar->nested());
    // Both panels carry id 1040: each keeps its position in a section of its own.
    EXPECT_NE(bar->nested()->profileSection(tessel::SplitArrangement::Stacked),
              bar->profileSection(tessel::SplitArrangement::Stacked));
}

TEST(NWScrollView, StretchesContentOnlyWhereTheViewIsLarger)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    tessel::CNWScrollView view;
    // Without frame and scroll bars the visible area equals the size of the view, so the expected
    // sizes need no correction.
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    // Its size when handed over becomes the minimum for each direction.
    content->resize(200, 150);
    view.SetChildWindow(content);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    struct Case {
        QSize view;
        QSize content;
    };
    // Each direction takes the larger of view and original size: a view of 300 x 100 gives 300 x
    // 150. The cases run on one view, so the third also shows that the width falls back from 300
    // to the original 200 and does not stay stretched.
    const Case cases[] = {{{300, 300}, {300, 300}}, {{300, 100}, {300, 150}}, {{100, 300}, {200, 300}},
                          {{100, 100}, {200, 150}}};
    for (const auto& c : cases) {
        view.resize(c.view);
        EXPECT_EQ(content->size(), c.content) << c.view.width() << "x" << c.view.height();
    }
}

}  // namespace
