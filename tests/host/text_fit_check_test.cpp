// The text-fit check itself: each kind of fault in a small window is found, a fitting window passes.
#include <algorithm>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "host/host_font.h"
#include "tests/support/qt_app.h"
#include "tests/support/text_fit.h"

namespace {

// A widget that draws its caption the way a custom button might: without mnemonics.
class RawCaption : public QWidget {
public:
    explicit RawCaption(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {}

protected:
    // No mnemonic flag is passed to drawText, so "&&" is painted as two ampersands, where a label
    // or button would show one. With Qt::TextShowMnemonic here, the "shows &&" case would have
    // nothing to find.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

// One case: make fills an empty window before it is shown, and problem is compared as a prefix, so
// the wording after it is free to vary.
struct Planted {
    const char* name;
    std::function<void(QWidget&)> make;
    const char* problem;  // the start of the problem it must give; nullptr when it must pass
};

TEST(TextFitCheck, FindsEachKindOfFault)
{
    // Qt needs its application object before the first widget is made. The font comes before the
    // windows too, since whether a caption fits its pixels depends on it.
    zt::test::qtApp();
    host::applyHostFont();
    const Planted cases[] = {
        {"fitting controls",
         [](QWidget& w) {
             // Without a geometry of its own the button keeps Qt's default for a child, 100 x 30
             // at the corner. It ends just where the tree begins at y 30, so the two do not
             // overlap.
             new QPushButton("Refr", &w);
             auto* tree = new QTreeWidget(&w);
             tree->setGeometry(0, 30, 300, 100);
             tree->setHeaderLabels({"Function Name", "Reg#"});
             new QTreeWidgetItem(tree, {"Colour bars", "1"});
             tree->setColumnWidth(0, 200);
         },
         nullptr},
        {"label of a scrolling page across the view's edge",
         [](QWidget& w) {
             auto* scroller = new QScrollArea(&w);
             scroller->setGeometry(0, 0, 200, 100);
             // Made without a parent, because setWidget below hands the page to the scroll area,
             // which then owns and deletes it.
             auto* page = new QWidget;
             page->resize(180, 300);
             // It straddles the view's lower edge: scrolling brings the rest in.
             (new QLabel("Replace 3", page))->setGeometry(0, 90, 100, 24);
             scroller->setWidget(page);
         },
         nullptr},
        {"label narrower than its text",
         [](QWidget& w) { (new QLabel("Auto Naming", &w))->setGeometry(0, 0, 30, 20); }, "cut"},
        {"radio in a row lower than the font",
         [](QWidget& w) { (new QRadioButton("Calculated Area", &w))->setGeometry(0, 0, 150, 7); }, "cut"},
        {"button past the window's edge",
         [](QWidget& w) { (new QPushButton("ZTPhone", &w))->setGeometry(370, 0, 80, 24); }, "cut"},
        {"cell elided",
         [](QWidget& w) {
             auto* tree = new QTreeWidget(&w);
             tree->setGeometry(0, 0, 300, 100);
             tree->setHeaderLabels({"Name", "Reg#"});
             new QTreeWidgetItem(tree, {"Colour bars", "1"});
             // 40 pixels are too few for "Colour bars". The last column stretches over the rest of
             // the list by default, so the narrow column is what this case is about.
             tree->setColumnWidth(0, 40);
         },
         "elided"},
        {"columns wider than their list",
         [](QWidget& w) {
             auto* tree = new QTreeWidget(&w);
             tree->setGeometry(0, 0, 200, 100);
             tree->setHeaderLabels({"Addr", "Description", "Prev", "Cur", "Dflt"});
             // The widths put "Prev" at 160 to 200 and "Cur" from 200 on, so in a list 200 wide
             // the last two columns start beyond the view.
             for (int c = 0; c < 5; ++c)
                 tree->setColumnWidth(c, c == 1 ? 120 : 40);
         },
         "column past the view"},
        {"last column's long text running on past the list",
         [](QWidget& w) {
             auto* tree = new QTreeWidget(&w);
             tree->setGeometry(0, 0, 200, 100);
             tree->setHeaderLabels({"Bits", "Description"});
             new QTreeWidgetItem(tree, {"Bit2", "Format bit 2: 0 YUV422, 1 Bayer, 2 RGB565, 3 RGB422, 4 RGB555"});
             tree->setColumnWidth(0, 60);
             // This column is long but starts at 60, inside the view, and must pass. The case
             // before it differs in having whole columns that start past the edge.
             tree->resizeColumnToContents(1);
         },
         nullptr},
        {"group title wider than the group",
         [](QWidget& w) { (new QGroupBox("Calculated Area", &w))->setGeometry(0, 0, 40, 40); }, "cut"},
        {"combo entry wider than the field",
         [](QWidget& w) {
             auto* combo = new QComboBox(&w);
             // The first entry added becomes the current one, and "A" fits in 60 pixels. The
             // expected fault therefore comes from an entry that is not chosen: the check has to
             // measure the list, not just the text on show.
             combo->addItems({"A", "Diagonal(TL<->BR)"});
             combo->setGeometry(0, 0, 60, 24);
         },
         "cut"},
        {"caption drawn with both ampersands",
         [](QWidget& w) { (new RawCaption("Save && Compile", &w))->setGeometry(0, 0, 200, 24); }, "shows &&"},
        {"labels on each other",
         [](QWidget& w) {
             (new QLabel("Fits", &w))->setGeometry(0, 0, 40, 20);
             (new QLabel("Over", &w))->setGeometry(10, 0, 40, 20);
         },
         "overlaps"},
    };
    for (const Planted& c : cases) {
        // A new window for each case, destroyed with its children at the end of the pass, so no
        // control of one case is met in the next.
        QWidget window;
        window.resize(400, 200);
        // The controls are added before show(), which shows them along with the window. A child
        // added to a window already shown would stay hidden and go unchecked.
        c.make(window);
        window.show();
        // A window that is never exposed ends the whole test here, leaving the later cases unrun,
        // as its layout and visibility could not be relied on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const auto faults = zt::test::textFitFaults(window);
        if (!c.problem) {
            EXPECT_TRUE(faults.empty()) << c.name << "\n" << zt::test::describe(faults);
            continue;
        }
        // One matching fault is enough: a planted window may give others besides, and they are
        // printed when the expected one is absent.
        const bool found = std::any_of(faults.begin(), faults.end(), [&](const zt::test::TextFitFault& f) {
            return f.problem.startsWith(QString::fromLatin1(c.problem));
        });
        EXPECT_TRUE(found) << c.name << "\n" << zt::test::describe(faults);
    }
}

struct Placed {
    const char* name;
    std::function<void(QWidget&)> make;
    // The path runs from the window down, joined by slashes. A widget goes by its object name, or
    // by its class name when it has none: an unnamed label in "page" is "QWidget/page/QLabel".
    const char* unreachable;  // the path of the control that must be told; nullptr when none
};

// A 200 x 100 window with the controls a case places in it.
TEST(TextFitCheck, FindsControlsOutOfReach)
{
    zt::test::qtApp();
    host::applyHostFont();
    // A column of buttons 40 pixels apart in a page of 200 x 300.
    const auto column = [](QWidget* page) {
        page->resize(200, 300);
        // The buttons b0 to b6 start at 0, 40 and so on to 240. The last ends at 264, within the
        // page's 300, so the page itself cuts none of them.
        for (int i = 0; i < 7; ++i) {
            auto* b = new QPushButton(QStringLiteral("Replace %1").arg(i), page);
            b->setObjectName(QStringLiteral("b%1").arg(i));
            b->setGeometry(0, 40 * i, 100, 24);
        }
    };
    const Placed cases[] = {
        {"controls inside the window", [](QWidget& w) { (new QPushButton("Clear", &w))->setGeometry(0, 70, 60, 24); },
         nullptr},
        {"button below the window's edge",
         [](QWidget& w) { (new QPushButton("Select All", &w))->setGeometry(0, 110, 80, 24); }, "QWidget/QPushButton"},
        {"button half past the window's edge",
         [](QWidget& w) { (new QPushButton("Mode", &w))->setGeometry(150, 0, 80, 24); }, "QWidget/QPushButton"},
        {"label of a page cut off by the page's parent",
         [](QWidget& w) {
             auto* page = new QWidget(&w);
             page->setObjectName("page");
             // The page just fills the window, and the label in it runs from 90 to 114, past the
             // edge at 100. With no scroll area around it, nothing can bring the rest in.
             page->setGeometry(0, 0, 200, 100);
             (new QLabel("ySize", page))->setGeometry(0, 90, 40, 24);
         },
         "QWidget/page/QLabel"},
        {"page in a scroll area that scrolls",
         [&](QWidget& w) {
             auto* scroller = new QScrollArea(&w);
             scroller->setGeometry(0, 0, 200, 100);
             auto* page = new QWidget;
             column(page);
             // The page is 300 high in a view of about 100, so the default policy gives a vertical
             // bar, and with it even b6 can be brought into view.
             scroller->setWidget(page);
         },
         nullptr},
        {"page in a scroll area without a bar",
         [&](QWidget& w) {
             auto* scroller = new QScrollArea(&w);
             scroller->setObjectName("scroller");
             scroller->setGeometry(0, 0, 200, 100);
             // With the bar off, b0 and b1 show whole, b2 (80 to 104) is cut at the view's edge
             // and b6 at 240 lies far below it. The case names b6; faults for the buttons between
             // are accepted too.
             scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             auto* page = new QWidget;
             page->setObjectName("page");
             column(page);
             scroller->setWidget(page);
         },
         "QWidget/scroller/qt_scrollarea_viewport/page/b6"},
        {"band across a page wider than its view, which scrolls to either end",
         [](QWidget& w) {
             auto* scroller = new QScrollArea(&w);
             scroller->setGeometry(0, 0, 200, 100);
             auto* page = new QWidget;
             // A band 400 wide never shows whole in a view 200 wide. It still counts as within
             // reach, since the horizontal bar leads to both of its ends.
             page->resize(400, 300);
             (new QPushButton("Large", page))->setGeometry(0, 0, 400, 28);
             scroller->setWidget(page);
         },
         nullptr},
        {"band across a page wider than its view, which does not scroll across",
         [](QWidget& w) {
             auto* scroller = new QScrollArea(&w);
             scroller->setObjectName("scroller");
             scroller->setGeometry(0, 0, 200, 100);
             // The page still scrolls down, but without this bar the right half of the band cannot
             // be brought in, so the same band is now a fault.
             scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             auto* page = new QWidget;
             page->setObjectName("page");
             page->resize(400, 300);
             auto* band = new QPushButton("Large", page);
             band->setObjectName("band");
             band->setGeometry(0, 0, 400, 28);
             scroller->setWidget(page);
         },
         "QWidget/scroller/qt_scrollarea_viewport/page/band"},
        {"hidden control below the edge",
         [](QWidget& w) { (new QPushButton("Select All", &w))->setGeometry(0, 110, 80, 24); w.findChild<QPushButton*>()->hide(); },
         nullptr},
    };
    for (const Placed& c : cases) {
        QWidget window;
        // The positions in the cases are measured against this size: a button from 70 to 94 is
        // inside, one starting at 110 is wholly below, and one from 150 to 230 is cut at 200.
        window.resize(200, 100);
        c.make(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const auto faults = zt::test::unreachableControls(window);
        if (!c.unreachable) {
            EXPECT_TRUE(faults.empty()) << c.name << "\n" << zt::test::describe(faults);
            continue;
        }
        const bool found = std::any_of(faults.begin(), faults.end(), [&](const zt::test::TextFitFault& f) {
            // Path and problem must match in the same fault, so another control out of reach does
            // not satisfy the case.
            return f.widget == QLatin1String(c.unreachable) && f.problem.startsWith("out of reach");
        });
        EXPECT_TRUE(found) << c.name << "\n" << zt::test::describe(faults);
    }
}

// Windows of the screen's size and beyond, by the width and the height of their frame, and windows
// that fit but reach past an edge of the screen.
TEST(TextFitCheck, FindsAWindowLargerThanTheScreenOrPastItsEdge)
{
    zt::test::qtApp();
    QWidget probe;
    probe.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&probe));
    // The space the window system adds around a client area, zero where it decorates nothing. It
    // is known once a window has been shown, hence the probe.
    const QSize decoration = probe.frameGeometry().size() - probe.size();
    const QRect area = probe.screen()->availableGeometry();
    const QPoint corner = area.topLeft();
    const QSize small(400, 300);
    // QRect's right edge is its last pixel inside. On an area spanning x 0 to 1023, topRight()
    // less 399 gives a frame 400 wide from 624 to 1023, which fits; less 398 puts its last column
    // at 1024, one pixel past. The rows are built from the area, so they hold on any screen with
    // room for the small frame.
    const struct {
        QRect frame;
        const char* fault;  // the start of the problem told, or nothing
    } cases[] = {
        {QRect(corner, area.size()), nullptr},
        {QRect(corner + QPoint(150, 150), area.size() - QSize(300, 300)), nullptr},
        {QRect(corner, area.size() + QSize(1, 0)), "larger than the screen"},
        {QRect(corner, area.size() + QSize(0, 1)), "larger than the screen"},
        {QRect(corner, QSize(400, 1416)), area.height() < 1416 ? "larger than the screen" : nullptr},
        {QRect(area.topRight() - QPoint(small.width() - 1, 0), small), nullptr},
        {QRect(area.topRight() - QPoint(small.width() - 2, 0), small), "past the screen's edge"},
        {QRect(area.bottomLeft() - QPoint(0, small.height() - 2), small), "past the screen's edge"},
        {QRect(corner - QPoint(1, 0), small), "past the screen's edge"},
        {QRect(corner - QPoint(0, 1), small), "past the screen's edge"},
    };
    for (const auto& c : cases) {
        QWidget window;
        window.setWindowTitle("ZT Function Ctrl(Ver 1.2C) ");
        window.move(c.frame.topLeft());
        // For a top-level window move() places the outer frame while resize() sets the client
        // area, so the decoration is taken off to arrive at the frame the case asks for.
        window.resize(c.frame.size() - decoration);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // A window manager may shift or shrink a window. The case would then judge another frame
        // than the one listed, so it stops instead.
        ASSERT_EQ(window.frameGeometry(), c.frame);
        const auto faults = zt::test::screenFaults(window);
        const std::string where = std::to_string(c.frame.x()) + "," + std::to_string(c.frame.y()) + " " +
                                  std::to_string(c.frame.width()) + "x" + std::to_string(c.frame.height());
        // The count is exact: a frame one pixel wider than the area also reaches past the edge,
        // yet must be told once, as larger than the screen. Asserting it also guards front() below
        // against an empty list.
        ASSERT_EQ(faults.size(), c.fault ? 1u : 0u) << where << "\n" << zt::test::describe(faults);
        if (c.fault) {
            EXPECT_TRUE(faults.front().problem.startsWith(c.fault)) << where << "\n" << zt::test::describe(faults);
        }
    }
}

// A window it owns that lies over the window (a dialog opened beside its host and moved in on a small
// screen) draws its texts in a window of its own, where they are checked.
TEST(TextFitCheck, ChecksAnOwnedWindowOnItsOwn)
{
    zt::test::qtApp();
    host::applyHostFont();
    QWidget host;
    host.setGeometry(0, 0, 300, 200);
    // The dialog flag makes this a window of its own although the host is its parent, and the host
    // still deletes it.
    auto* owned = new QWidget(&host, Qt::Dialog);
    // As a window it is placed in screen coordinates: it spans x 150 to 449 and covers the right
    // half of the host.
    owned->setGeometry(150, 0, 300, 200);
    (new QLabel("Shows whole in its own window", owned))->setGeometry(10, 10, 280, 20);
    host.show();
    // Showing the host does not show a child that is a window, so it needs its own call.
    owned->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owned));
    const auto faults = zt::test::textFitFaults(host);
    EXPECT_TRUE(faults.empty()) << zt::test::describe(faults);
    EXPECT_TRUE(zt::test::textFitFaults(*owned).empty());
    // Without a text found here, the empty fault list above would prove nothing. The next check
    // makes sure the same label is not counted for the host as well, although it is among its
    // descendants.
    ASSERT_FALSE(zt::test::shownTexts(*owned).empty());
    EXPECT_TRUE(zt::test::shownTexts(host).empty());
}

TEST(TextFitCheck, LeavesOutWhatIsExemptOrNotShown)
{
    zt::test::qtApp();
    host::applyHostFont();
    QWidget window;
    window.resize(200, 100);
    auto* log = new QLabel("A log line far longer than the space it is given here", &window);
    log->setObjectName("log");
    // 50 pixels cut the long line, which gives the exemption something to suppress.
    log->setGeometry(0, 0, 50, 20);
    // Wholly beyond the window's edge: a layout that shows part of a dialog hides it.
    (new QPushButton("Advance Cap", &window))->setGeometry(300, 0, 20, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Run first without the exemption, to show that the log is a fault by itself and that the pass
    // below comes from the predicate.
    EXPECT_FALSE(zt::test::textFitFaults(window).empty()) << "the log is cut when not exempt";
    // The predicate returns true for a widget to leave out. The button is not exempt and is too
    // narrow for its caption, so an empty result also shows that a control starting at 300 in a
    // window 200 wide is passed over.
    const auto faults = zt::test::textFitFaults(window, [](const QWidget& w) { return w.objectName() == "log"; });
    EXPECT_TRUE(faults.empty()) << zt::test::describe(faults);
}

}  // namespace
