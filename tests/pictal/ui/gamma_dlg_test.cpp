// The gamma dialog offscreen on the simulated sensor: points shown, edited, generated and written.
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "lumera/shared/num_edit.h"
#include "lumera/shared/nw_dib.h"
#include "pictal/gamma_curve.h"
#include "pictal/gamma_dlg.h"
#include "plinth/plinth.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/pictal/ui/docked_panel.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/qt_app.h"

namespace {

// Points 1..15 at 0x5401..0x540f, the slope at 0x5400, "Gamma ON" bit 0 of 0x5480; chapter 1 reads
// three points back for "Save to File".
constexpr const char* kGammaCfg =
    "n 0 Sensor\n0 5400 ff 0\n1 5401 ff 0\n2 5402 ff 0\n3 5403 ff 0\n4 5404 ff 0\n5 5405 ff 0\n6 5406 ff 0\n"
    "7 5407 ff 0\n8 5408 ff 0\n9 5409 ff 0\na 540a ff 0\nb 540b ff 0\nc 540c ff 0\nd 540d ff 0\ne 540e ff 0\n"
    "f 540f ff 0\n200 5480 1 0\nn 1 Second\n11 5501 ff 0\n"
    "@@\n43 5401 0 ff\n43 5408 0 ff\n43 540f 0 ff\n@@\n@@\n";

// Each value equals the input at which its point lies, so exponent 1 gives exactly this table. The
// graph test relies on it as well: the point with value 0x20 is drawn 32 pixels right of and 32
// above the plot's corner.
constexpr int kLinear[15] = {4, 8, 0x10, 0x20, 0x28, 0x30, 0x38, 0x40, 0x48, 0x50, 0x60, 0x70, 0x90, 0xb0, 0xd0};

// Tests set the simulated registers first and open the dialog afterwards, because the dialog takes
// its points from the sensor as it opens. Controls are then driven by their numeric ids, and
// results are read back from the registers.
class GammaDlgTest : public zt::test::SensorTest {
protected:
    // The application object must exist before any widget does. The lambda goes to the base
    // constructor because that runs before this class's own body.
    GammaDlgTest() : SensorTest([] { zt::test::qtApp(); }) {}

    void setLinear()
    {
        for (int k = 0; k < 15; ++k)
            setReg(0x5401 + k, kLinear[k]);
        // This is the slope that belongs to the last point: (255 - 208 + 1) x 40 / 30 = 64, or
        // 0x40. A dialog that recomputes it from an unchanged curve therefore writes the same
        // value.
        setReg(0x5400, 0x40);
    }
    std::unique_ptr<CGammaDlg> open()
    {
        // The second argument is the folder that receives the example table GamEx.ogg, passed with
        // its trailing slash. The dialog is owned by the caller and goes away with the test's
        // local variable.
        return CGammaDlg::CreateModeless2(writeFile("gamma.cfg", kGammaCfg), folder.string() + "/");
    }
    // Controls carry their template id as object name. A wrong id or type records a failure but
    // still returns null, since a fatal assertion cannot be used in a function that returns a
    // value; callers dereference the result at once.
    template <typename T>
    static T* child(QWidget& dlg, int id)
    {
        T* w = dlg.findChild<T*>(QString::number(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    // Index 0 to 14 stands for points 1 to 15 and index 15 for the slope. The register labels run
    // differently: the slope's is 2053 and point n's is 2053 + n, so index 7 is edit 2044 with
    // label 2061.
    static lumera::CNumEdit* point(QWidget& dlg, int index) { return child<lumera::CNumEdit>(dlg, 2037 + index); }
    // Text is hexadecimal. Setting it does not count as typing, so the Return key is what commits
    // the value.
    static void enter(lumera::CNumEdit* e, const QString& text)
    {
        e->setText(text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // Clicks near the left edge, where the box itself is drawn. The default, the widget's centre,
    // can lie beyond the label in a wide control and would then toggle nothing.
    static void clickBox(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }
    static void step(QWidget& dlg, int id, bool up)
    {
        // A scroll bar's value falls as it moves up, so the up arrow of these spinners is the
        // subtracting step.
        child<QScrollBar>(dlg, id)->triggerAction(up ? QAbstractSlider::SliderSingleStepSub
                                                      : QAbstractSlider::SliderSingleStepAdd);
    }
};

TEST_F(GammaDlgTest, ShowsTheSensorsPointsAndTheirRegisters)
{
    setLinear();
    setReg(0x5480, 1);
    auto dlg = open();
    EXPECT_EQ(dlg->windowTitle(), "ZT Gamma 1.2.2");
    EXPECT_EQ(child<QLineEdit>(*dlg, 2078)->text(), "Sensor");
    EXPECT_EQ(point(*dlg, 7)->text(), "40");
    EXPECT_EQ(point(*dlg, 15)->text(), "40") << "the slope";
    EXPECT_EQ(child<QLabel>(*dlg, 2061)->text(), "0x5408");
    EXPECT_EQ(child<QLabel>(*dlg, 2053)->text(), "0x5400");
    EXPECT_TRUE(child<QCheckBox>(*dlg, 2085)->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(*dlg, 2085)->isChecked());
    // The reference point at opening is G8, index 7 in the model. Later tests depend on this
    // default for the centre of the slope tool and for telling a new pick from none.
    EXPECT_EQ(child<QComboBox>(*dlg, 2088)->currentText(), "G8");
    auto* examples = child<QComboBox>(*dlg, 2087);
    ASSERT_EQ(examples->count(), 5);
    EXPECT_EQ(examples->itemText(4), "Linear");

    clickBox(child<QCheckBox>(*dlg, 2085));
    EXPECT_EQ(reg(0x5480), 0);
}

TEST_F(GammaDlgTest, EachControlWritesOnePointAndTheSlopeAfterTheLast)
{
    setLinear();
    auto dlg = open();
    // Switches from the default spreading edit to editing one point alone; without this click the
    // neighbours checked below would move too.
    clickBox(child<QCheckBox>(*dlg, 2069));
    enter(point(*dlg, 3), "10");  // falls below point 3: a single-point edit keeps it
    EXPECT_EQ(reg(0x5404), 0x10);
    EXPECT_EQ(reg(0x5403), 0x10);
    EXPECT_EQ(reg(0x5405), 0x28);
    EXPECT_EQ(reg(0x5400), 0x40) << "the slope is written only with point 15";
    enter(point(*dlg, 14), "e9");
    EXPECT_EQ(reg(0x540f), 0xE9);
    // The division is cut, not rounded: 23 x 40 / 30 is 30.67 and gives 30, or 0x1e.
    EXPECT_EQ(reg(0x5400), 0x1E) << "(255 - 233 + 1) x 40 / 30";
    EXPECT_EQ(point(*dlg, 15)->text(), "1e");
}

TEST_F(GammaDlgTest, SpreadingEditMovesTheNeighboursAndWritesAll)
{
    setLinear();
    auto dlg = open();
    enter(point(*dlg, 7), "42");  // +2: d = 128, neighbours +112, +96, ...
    // Counted in 64ths, the change of 2 is 128 and loses 16 with each point further away. 112, 96,
    // 80 and 64 are all cut to 1, while 48 is cut to 0, so four neighbours on each side move and
    // the rest stay.
    const int expected[15] = {0x04 + 0, 0x08 + 0, 0x10 + 0, 0x20 + 1, 0x28 + 1, 0x30 + 1, 0x38 + 1, 0x42,
                              0x48 + 1, 0x50 + 1, 0x60 + 1, 0x70 + 1, 0x90 + 0, 0xb0 + 0, 0xd0 + 0};
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(reg(0x5401 + k), expected[k]) << "point " << k + 1;
}

TEST_F(GammaDlgTest, ExponentOffsetAndSlopeToolsWriteAtOnce)
{
    setLinear();
    auto dlg = open();
    EXPECT_FALSE(child<QLineEdit>(*dlg, 2103)->isEnabled());
    // Ticking the box both enables the exponent field and writes the curve, with no further
    // button.
    clickBox(child<QCheckBox>(*dlg, 2086));
    // The values agree with 256 x (x / 256)^0.45 cut to a whole number, x being the linear value.
    // For x = 0x40 that is 137.2, so 0x89; for x = 8 it is 53.8, so 0x35 and not 0x36.
    const int gamma045[15] = {0x27, 0x35, 0x49, 0x64, 0x6F, 0x78, 0x81, 0x89, 0x90, 0x97, 0xA4, 0xB0, 0xC5, 0xD8, 0xE9};
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(reg(0x5401 + k), gamma045[k]) << "point " << k + 1;
    EXPECT_EQ(reg(0x5400), 0x1E);

    // One step is 0.01, so starting at 0.99 a single step lands exactly on 1.
    child<QLineEdit>(*dlg, 2103)->setText("0.99");
    step(*dlg, 2104, true);
    EXPECT_EQ(child<QLineEdit>(*dlg, 2103)->text(), "1.00");
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(reg(0x5401 + k), kLinear[k]) << "exponent 1 is the linear curve";
    EXPECT_EQ(reg(0x5400), 0x40);

    QTest::mouseClick(child<QPushButton>(*dlg, 2109), Qt::LeftButton);  // the base of offset and slope
    step(*dlg, 2106, true);
    step(*dlg, 2106, true);
    EXPECT_EQ(reg(0x5401), 6);
    EXPECT_EQ(reg(0x540f), 0xd2);
    // The slope tool works from the base points and drops the offset of 2 set just before: G8
    // returns to 0x40, not 0x42. Distances from G8 are scaled and cut, so (64 - 4) x 0.99 = 59.4
    // gives 59 and (208 - 64) x 0.99 = 142.56 gives 142.
    step(*dlg, 2108, false);  // slope scale 0.99 about G8 (0x40)
    EXPECT_EQ(reg(0x5408), 0x40);
    EXPECT_EQ(reg(0x5401), 0x40 - 59);
    EXPECT_EQ(reg(0x540f), 0x40 + 142);

    QTest::mouseClick(child<QPushButton>(*dlg, 2096), Qt::LeftButton);  // Reset: the points as opened
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(reg(0x5401 + k), kLinear[k]);
}

TEST_F(GammaDlgTest, ExampleRowsLoadWithoutWritingUntilRbusWrite)
{
    // Zeroed registers make any early write visible, since the values checked in the loaded row
    // are not zero.
    for (int k = 0; k <= 15; ++k)
        setReg(0x5400 + k, 0);
    auto dlg = open();
    dlg->ApplyExampleRow(0);  // "General"
    EXPECT_EQ(point(*dlg, 0)->text(), "8");
    EXPECT_EQ(point(*dlg, 14)->text(), "f2");
    EXPECT_EQ(reg(0x5401), 0) << "loading writes nothing";
    QTest::mouseClick(child<QPushButton>(*dlg, 2071), Qt::LeftButton);
    EXPECT_EQ(reg(0x5401), 8);
    EXPECT_EQ(reg(0x540f), 0xF2);
    // The slope is not derived from the last point here: 0xf2 would give (255 - 242 + 1) x 40 / 30
    // = 18, yet 0x40 is written.
    EXPECT_EQ(reg(0x5400), 0x40);
    const std::string table = readFile(path("GamEx.ogg"));
    // This row is not the same curve as kLinear: its fourth point is 18 where kLinear has 0x20,
    // and its eighth is 38 where kLinear has 0x40. One cannot stand in for the other in expected
    // values.
    EXPECT_TRUE(table.ends_with("\n3819 Linear                    40   4  8 10    18 20 28 30 38 40     50 60 70 90 b0 d0\n"))
        << "rewritten with the ten rows as the dialog opened";
}

TEST_F(GammaDlgTest, SaveThenLoadRestoresThePoints)
{
    // Makes the text editor a command that exits at once, so that saving opens nothing on the
    // machine running the tests.
    setenv("VISUAL", "true", 1);
    setLinear();
    zt::test::FileDialogRecorder files;
    const std::string saved = path("saved.txt");
    // The answer has to be in place before the button is clicked, as the click asks for the file
    // name and goes on with it.
    files.answer(QString::fromStdString(saved));
    auto dlg = open();
    QTest::mouseClick(child<QPushButton>(*dlg, 2072), Qt::LeftButton);
    ASSERT_EQ(files.requests().size(), 1u);
    EXPECT_EQ(files.requests()[0].filter, "ALL Files(*.*) | *.*; |txt Files(*.txt) | *.txt; ||");
    const std::string text = readFile(saved);
    ASSERT_FALSE(text.empty());

    // Only these three registers are changed because chapter 1 of the configuration reads back
    // only these, so the saved file can restore no others.
    setReg(0x5401, 0x77);
    setReg(0x5408, 0x77);
    setReg(0x540f, 0x77);
    // Reads the sensor again, which proves that the dialog really held the changed values before
    // the load replaces them.
    QTest::mouseClick(child<QPushButton>(*dlg, 2070), Qt::LeftButton);
    EXPECT_EQ(point(*dlg, 7)->text(), "77");
    files.answer(QString::fromStdString(saved));
    QTest::mouseClick(child<QPushButton>(*dlg, 2073), Qt::LeftButton);
    EXPECT_EQ(reg(0x5401), 4) << text;
    EXPECT_EQ(reg(0x5408), 0x40);
    EXPECT_EQ(reg(0x540f), 0xd0);
    EXPECT_EQ(point(*dlg, 7)->text(), "40");
}

TEST_F(GammaDlgTest, ClickingAPointSelectsItAsReference)
{
    setLinear();
    auto dlg = open();
    dlg->show();
    CGammaCurve& curve = dlg->curve();
    const QRect marker = curve.trackerRect(3);
    ASSERT_FALSE(marker.isEmpty());
    QTest::mouseClick(&curve, Qt::LeftButton, {}, marker.center());
    EXPECT_EQ(dlg->model().selected, 3);
    EXPECT_EQ(child<QComboBox>(*dlg, 2088)->currentText(), "G4");
    // The curve keeps no pick once the click is handled; the selection lives in the dialog's
    // model.
    EXPECT_EQ(curve.value(), CGammaCurve::kNoValue);
    // The top right corner is free, as the last linear point lies at 208 of 255 on both axes.
    QTest::mouseClick(&curve, Qt::LeftButton, {}, QPoint(curve.width() - 9, 9));
    EXPECT_EQ(dlg->model().selected, 3) << "a click beside every point picks none";

    const QImage graph = curve.Graph();
    const pictal::PlotBox box = curve.plotBox();
    // One unit is one pixel, with y counted up from the bottom. Two pixels up and left of the
    // point is still inside its marker, and the mask removes the alpha byte before comparing.
    EXPECT_EQ(graph.pixel(box.left + 32 - 2, box.bottom - 32 - 2) & 0xFFFFFF, 0x28E8B9u) << "the selected marker";
    EXPECT_EQ(graph.pixel(box.left + 4 - 2, box.bottom - 4 - 2) & 0xFFFFFF, 0xE8E840u);
}

TEST_F(GammaDlgTest, ADragMovesOnlyTheRubberRectangleAndPicksNothing)
{
    setLinear();
    auto dlg = open();
    dlg->show();
    CGammaCurve& curve = dlg->curve();
    const int before = dlg->model().selected;
    const QPoint from = curve.trackerRect(10).center();
    // Guards the check after the drag: had point 10 been selected already, a wrong pick would go
    // unnoticed.
    ASSERT_NE(before, 10);
    QTest::mousePress(&curve, Qt::LeftButton, {}, from);
    QTest::mouseMove(&curve, from + QPoint(12, -9));
    QTest::mouseRelease(&curve, Qt::LeftButton, {}, from + QPoint(12, -9));
    EXPECT_EQ(dlg->model().selected, before);
    EXPECT_EQ(curve.tracker(10).style, pictal::CCurveTracker::Style::None);
    EXPECT_EQ(curve.trackerRect(10).center(), from) << "the marker stays at its point";

    // A plain click hatches the picked point's tracker alone.
    QTest::mouseClick(&curve, Qt::LeftButton, {}, curve.trackerRect(2).center());
    // Point 2 was picked just before, so this also shows that the earlier hatching is removed.
    QTest::mouseClick(&curve, Qt::LeftButton, {}, curve.trackerRect(10).center());
    EXPECT_EQ(dlg->model().selected, 10);
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(curve.tracker(k).style == pictal::CCurveTracker::Style::HatchedBorder, k == 10) << k;
}

TEST_F(GammaDlgTest, RegisterSetsStepToTheNextDefinedOne)
{
    setLinear();
    setReg(0x5501, 0x33);
    auto dlg = open();
    step(*dlg, 2079, true);
    EXPECT_EQ(child<QLineEdit>(*dlg, 2078)->text(), "Second");
    EXPECT_EQ(point(*dlg, 0)->text(), "33");
    EXPECT_EQ(child<QLabel>(*dlg, 2054)->text(), "0x5501");
    // Only sets 0 and 1 are defined, so stepping on from the second wraps round to the first.
    step(*dlg, 2079, true);
    EXPECT_EQ(child<QLineEdit>(*dlg, 2078)->text(), "Sensor");
}

TEST_F(GammaDlgTest, AMissingConfigurationKeepsThePresetRegisters)
{
    // A missing file is reported in a message box, yet the dialog is still created and usable. The
    // on/off box stays disabled, while the labels show the preset registers.
    auto dlg = CGammaDlg::CreateModeless2(path("none.cfg"), folder.string() + "/");
    ASSERT_FALSE(boxes.texts().empty());
    EXPECT_EQ(boxes.texts()[0], "Can not find CFG file");
    EXPECT_EQ(child<QLabel>(*dlg, 2054)->text(), "0x7b");
    EXPECT_EQ(child<QLabel>(*dlg, 2053)->text(), "0x7a");
    EXPECT_FALSE(child<QCheckBox>(*dlg, 2085)->isEnabled());
}

TEST_F(GammaDlgTest, GraphSaveWritesTheCurveAsABitmap)
{
    zt::test::FileDialogRecorder files;
    const std::string bmp = path("curve.bmp");
    files.answer(QString::fromStdString(bmp));
    auto dlg = open();
    QTest::mouseClick(child<QPushButton>(*dlg, 2074), Qt::LeftButton);
    std::ifstream in(bmp, std::ios::binary);
    lumera::CNWDIB dib;
    ASSERT_GT(dib.Read(in), 0u);
    EXPECT_EQ(dib.Width(), 266);
    // The dialog is never shown in this test: the bitmap's size does not depend on a window on
    // screen.
    EXPECT_EQ(dib.Height(), 266);
}

TEST_F(GammaDlgTest, TheFileListPanelIsDockedUnderTheDialogAndListsSavedFiles)
{
    setenv("VISUAL", "true", 1);
    setLinear();
    zt::test::FileDialogRecorder files;
    const std::string saved = path("saved.txt");
    files.answer(QString::fromStdString(saved));
    auto dlg = open();
    dlg->show();
    const platform::WindowHandle handle = dlg->fileList().handle();
    ASSERT_NE(zt::test::panelList(handle), nullptr);
    QWidget* panel = platform::widgetFromHandle(handle);
    EXPECT_TRUE(panel->isVisible());
    dlg->move(dlg->x() + 30, dlg->y() + 20);
    // The panel follows the move through events, so they must be delivered before its place is
    // compared.
    QApplication::processEvents();
    // QRect::bottom() is the last row inside the rectangle, so the row directly beneath is one
    // further.
    EXPECT_EQ(panel->frameGeometry().top(), dlg->frameGeometry().bottom() + 1);
    EXPECT_EQ(panel->frameGeometry().left(), dlg->frameGeometry().left());
    EXPECT_EQ(panel->frameGeometry().width(), dlg->frameGeometry().width());

    QTest::mouseClick(child<QPushButton>(*dlg, 2072), Qt::LeftButton);
    EXPECT_EQ(zt::test::panelTopName(handle), "saved");
    dlg->close();
    QApplication::processEvents();
    // The handle is tested first because a destroyed panel has no widget to ask; either a
    // destroyed or a hidden panel passes.
    EXPECT_FALSE(platform::isWindow(handle) && platform::widgetFromHandle(handle)->isVisible())
        << "the panel closes with the dialog";
    EXPECT_EQ(zt::test::storedPanelFile("ZT4120GAMFileList", 0), saved) << "and keeps its files under its list name";
}

// Maximised, the dialog leaves no room under it: its panel stays reachable within the work area, over
// the dialog's lower part, which the dialog's controls keep out of; and it goes back under the dialog
// when it is restored.
TEST_F(GammaDlgTest, AMaximisedDialogsPanelLiesWithinTheWorkAreaAndRightUnderItWhenRestored)
{
    auto dlg = open();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QWidget* panel = platform::widgetFromHandle(dlg->fileList().handle());
    ASSERT_NE(panel, nullptr);
    const QRect normal = dlg->frameGeometry();
    const QRect area = dlg->screen()->availableGeometry();

    dlg->showMaximized();
    // The window manager resizes the window in its own time, so the test waits for the size
    // instead of reading it right after the call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->frameGeometry().height() >= area.height(); }))
        << "maximised to the work area's height";
    QApplication::processEvents();
    EXPECT_TRUE(area.contains(panel->frameGeometry()))
        << "panel " << panel->frameGeometry().y() << "+" << panel->frameGeometry().height()
        << " in a work area " << area.height() << " high";
    EXPECT_EQ(panel->frameGeometry().width(), std::min(dlg->frameGeometry().width(), area.width()));
    EXPECT_TRUE(panel->isVisible());
    // Its controls lie above the panel, within reach.
    for (const QWidget* control : dlg->findChildren<QAbstractButton*>()) {
        if (!control->isVisible())
            continue;
        // The panel is another top-level window, so both rectangles have to be in screen
        // coordinates to be compared.
        const QRect onScreen(control->mapToGlobal(QPoint(0, 0)), control->size());
        EXPECT_FALSE(onScreen.intersects(panel->frameGeometry())) << control->objectName().toStdString();
    }

    dlg->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->frameGeometry() == normal; })) << "restored";
    QApplication::processEvents();
    EXPECT_EQ(panel->frameGeometry().topLeft(), dlg->frameGeometry().bottomLeft() + QPoint(0, 1));
    EXPECT_EQ(panel->frameGeometry().width(), dlg->frameGeometry().width());
    // The two rectangles differ only while contents margins are set, so equality shows that no
    // strip is still kept free for the panel.
    EXPECT_EQ(dlg->contentsRect(), dlg->rect()) << "its controls have the whole client area again";
}

TEST_F(GammaDlgTest, ActivatingTheDialogBringsItsPanelUp)
{
    QWidget other;
    other.show();
    auto dlg = open();
    dlg->show();
    QWidget* panel = platform::widgetFromHandle(dlg->fileList().handle());
    ASSERT_NE(panel, nullptr);
    // Another window must be active first; otherwise activating the dialog would change nothing
    // and raise nothing.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    zt::test::RaiseCounter raised(panel);
    dlg->activateWindow();  // as a click on its title bar does: the window manager's, never seen as a press
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    // Activation may raise the panel more than once, so only a minimum is required, and the click
    // is measured against the count reached here.
    EXPECT_GE(raised.count, 1);
    const int afterActivation = raised.count;
    QTest::mouseClick(dlg.get(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_GT(raised.count, afterActivation) << "and a click inside it does too";
}

// The panel is part of the dialog for the user: no window manager offers it on its own (task switching)
// or moves it off its place, so none gives it the keyboard either; a click into its list does.
TEST_F(GammaDlgTest, ThePanelIsNoWindowOfItsOwnAndAClickIntoItTakesTheKeyboard)
{
    auto dlg = open();
    dlg->show();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    QWidget* panel = platform::widgetFromHandle(dlg->fileList().handle());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    EXPECT_TRUE(panel->windowHandle()->flags() & Qt::X11BypassWindowManagerHint);

    QTreeWidget* list = zt::test::panelList(dlg->fileList().handle());
    ASSERT_NE(list, nullptr);
    // Through the window, as the window system delivers it.
    QTest::mouseClick(panel->windowHandle(), Qt::LeftButton, {}, list->viewport()->mapTo(panel, QPoint(5, 5)));
    // Owned by the dialog, the panel counts as active with it: its list having the keyboard tells.
    EXPECT_TRUE(QTest::qWaitFor([list] { return QApplication::focusWidget() == list; }))
        << "no window manager gives it the keyboard on a click";
}

}  // namespace
