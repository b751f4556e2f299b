// The image-control dialogs that dock the register file list under themselves, opened from the host's
// menu with their sample files on screens of several sizes: the dialog and its list lie within the
// screen, every text shows whole at the host's font and every control is within reach, and the colour
// matrix dialog reads and writes the sensor's matrix through its buttons. Each case needs a process of
// its own for its screen.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "host/host_font.h"
#include "host/host_window.h"
#include "host/library_set.h"
#include "platform/core/instance.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/opened_windows.h"
#include "tests/support/qt_app.h"
#include "tests/support/text_fit.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kMatrixTitle = "ZT Color Matrix Ctrl Oct.18,09";

struct OnScreen {
    const char* exportName;
    const char* title;
    const char* config;  // the sample configuration in data/pictal; the export then asks for its folder
    QSize screen;
};

void PrintTo(const OnScreen& c, std::ostream* out)
{
    *out << c.exportName << " on " << c.screen.width() << "x" << c.screen.height();
}

// A common desktop, the smallest screen the dialogs are laid out for, and one smaller still on which
// the colour matrix dialog is shrunk and scrolls.
const OnScreen kMatrixCases[] = {
    {"ZT4120MTXCtl", kMatrixTitle, "SimCMat.cfg", {1920, 1200}},
    {"ZT4120MTXCtl", kMatrixTitle, "SimCMat.cfg", {1024, 768}},
    {"ZT4120MTXCtl", kMatrixTitle, "SimCMat.cfg", {800, 600}},
};
const OnScreen kCases[] = {
    kMatrixCases[0],
    kMatrixCases[1],
    kMatrixCases[2],
    {"ZT4120GamCtl2", "ZT Gamma 1.2.2", "SimGamma.cfg", {1920, 1200}},
    {"ZT4120GamCtl2", "ZT Gamma 1.2.2", "SimGamma.cfg", {1024, 768}},
};

// From 1024 pixels wide a dialog shows whole without scrolling.
constexpr int kLaidOutFor = 1024;

std::string frameText(const QRect& r)
{
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
           std::to_string(r.y());
}

class DialogOnScreen : public zt::test::SensorTest, public testing::WithParamInterface<OnScreen> {
protected:
    DialogOnScreen() : SensorTest([] { zt::test::qtApp(GetParam().screen); }), previous_(fs::current_path())
    {
        host::applyHostFont();
        // The dialogs write their work files into the current folder and their presets beside the
        // samples: both go to the test's folder.
        fs::copy(fs::path(ZT_SAMPLE_DIR) / "pictal", folder / "pictal", fs::copy_options::recursive);
        fs::current_path(folder);
    }
    ~DialogOnScreen() override { fs::current_path(previous_); }

    // Opens the case's dialog from the host's menu, as a user does; false (and a failure) when it did
    // not open with its docked list.
    bool open()
    {
        static const auto* libraries = new host::LibrarySet(platform::programDir());
        host_ = std::make_unique<host::HostWindow>(*libraries);
        host_->show();
        zt::test::FileDialogRecorder files;
        files.answer(QString::fromStdString((folder / "pictal" / GetParam().config).string()));
        files.answer(QString::fromStdString((folder / "pictal").string() + "/"));
        if (!host_->callExport(GetParam().exportName)) {
            ADD_FAILURE() << GetParam().exportName << " opened nothing";
            return false;
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            if (top->windowTitle() == GetParam().title)
                dialog = top;
            else if (top->objectName() == "1005")
                list = top;
        }
        if (!dialog || !list) {
            ADD_FAILURE() << "no dialog or no docked list";
            return false;
        }
        // Done with what it does by itself: shown, laid out, placed with its list.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QApplication::processEvents();
        return true;
    }

    static bool otherScreen()
    {
        return QApplication::primaryScreen()->size() != GetParam().screen;
    }

    template <typename T>
    T* control(int id) const
    {
        T* found = dialog->findChild<T*>(QString::number(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    }

    // A click on a control as a user makes it: the dialog's client scrolled to show it first.
    void click(int id) const
    {
        auto* button = control<QPushButton>(id);
        if (auto* client = dialog->findChild<QScrollArea*>("scrollingClient"))
            client->ensureWidgetVisible(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QWidget* dialog = nullptr;
    QWidget* list = nullptr;

private:
    fs::path previous_;
    zt::test::OpenedWindowsCloser closer_;
    std::unique_ptr<host::HostWindow> host_;
};

TEST_P(DialogOnScreen, OpensWithinTheScreenWithEveryTextWholeAndEveryControlWithinReach)
{
    if (otherScreen())
        GTEST_SKIP() << "needs a process of its own for its screen";
    ASSERT_TRUE(open());
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    const QRect frame = dialog->frameGeometry();
    const QRect listFrame = list->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frameText(frame) << " on " << frameText(area);
    EXPECT_TRUE(area.contains(listFrame)) << "the list " << frameText(listFrame) << " on " << frameText(area);
    EXPECT_EQ(listFrame, QRect(frame.left(), frame.bottom() + 1, frame.width(), listFrame.height()))
        << "docked under the dialog, as wide as it";

    std::vector<zt::test::TextFitFault> faults;
    for (QWidget* window : {dialog, list})
        for (const auto& found : {zt::test::textFitFaults(*window), zt::test::unreachableControls(*window),
                                  zt::test::screenFaults(*window)})
            faults.insert(faults.end(), found.begin(), found.end());
    EXPECT_TRUE(faults.empty()) << zt::test::describe(faults);

    if (const auto* client = dialog->findChild<QAbstractScrollArea*>("scrollingClient")) {
        const bool scrolls =
            client->horizontalScrollBar()->maximum() > 0 || client->verticalScrollBar()->maximum() > 0;
        EXPECT_EQ(scrolls, GetParam().screen.width() < kLaidOutFor) << "shows whole without scrolling from "
                                                                    << kLaidOutFor << " pixels wide";
    }
}

class MatrixOnScreen : public DialogOnScreen {};

// The buttons a user reaches on the screen move the sensor's registers.
TEST_P(MatrixOnScreen, ReadsAndWritesTheSensorThroughItsButtons)
{
    if (otherScreen())
        GTEST_SKIP() << "needs a process of its own for its screen";
    ASSERT_TRUE(open());
    // The sample configuration: coefficients at 0x5300..0x5308, their signs in 0x5309 and 0x530a.
    setReg(0x5300, 0x21);
    setReg(0x5309, 0x01);
    click(1112);  // RBUS Read
    EXPECT_EQ(control<QLineEdit>(1073)->text(), "-21");

    control<QLineEdit>(1073)->setText("35");
    click(1113);  // RBUS Write
    EXPECT_EQ(reg(0x5300), 0x35);
    EXPECT_EQ(reg(0x5309) & 1, 0) << "the coefficient's sign cleared";
}

std::string caseName(const testing::TestParamInfo<OnScreen>& info)
{
    return std::string(info.param.exportName) + "_on" + std::to_string(info.param.screen.width()) + "x" +
           std::to_string(info.param.screen.height());
}

INSTANTIATE_TEST_SUITE_P(Docked, DialogOnScreen, testing::ValuesIn(kCases), caseName);
INSTANTIATE_TEST_SUITE_P(Docked, MatrixOnScreen, testing::ValuesIn(kMatrixCases), caseName);

}  // namespace
