// Enter and Esc in the image-control dialogs on the sample files: Enter in an edit tells the edit's
// owner and clicks no button; Esc does what the close box does.
#include <filesystem>
#include <functional>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "lumera/shared/num_edit.h"
#include "pictal/anti_shake_dlg.h"
#include "pictal/awb_ctl_dlg.h"
#include "pictal/cmat_dlg.h"
#include "pictal/gamma_dlg.h"
#include "pictal/lens_ctl_dlg.h"
#include "pictal/reg_check_dlg.h"
#include "pictal/window_ctl_dlg.h"
#include "plinth/plinth.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/support/enter_probe.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/qt_app.h"

namespace {

// Opens the image-control dialogs on the sample configurations and checks what Enter and Esc do in
// them. One table of dialogs drives the tests for Enter in an edit and for Esc. A second table
// picks dialogs from the first by index, focuses a push button and looks for the effect of its
// click on the sensor, in an edit or in the recorded file requests. The shared fixture switches to
// the test's own folder, and restores the old one at the end, because the dialogs write work files
// into the current folder.
std::string sample(const std::string& name)
{
    return std::string(ZT_SOURCE_DIR) + "/data/pictal/" + name;
}

struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>(const std::string& folder)> open;
};

// GoogleTest finds this overload by argument type and prints the name for a failing case instead
// of the raw bytes of the structure.
void PrintTo(const DialogCase& c, std::ostream* os)
{
    *os << c.name;
}

// The order matters: the button cases below refer to these entries by index, 0 for "awb", 1 for
// "gamma" and 2 for "cmat". A new dialog belongs at the end.
const DialogCase kDialogs[] = {
    {"awb", [](const std::string&) { return CAwbCtlDlg::CreateModeless(sample("SimAWB.cfg")); }},
    {"gamma", [](const std::string& f) { return CGammaDlg::CreateModeless2(sample("SimGamma.cfg"), f); }},
    {"cmat", [](const std::string& f) { return CColorMatrixDlg::CreateModeless2(sample("SimCMat.cfg"), f); }},
    {"lens", [](const std::string& f) { return CLensCtlDlg::CreateModeless2(sample("SimLens.cfg"), f); }},
    {"window", [](const std::string&) { return CWindowCtlDlg::CreateModeless2(sample("SimWindow.cfg"), ""); }},
    {"antishake", [](const std::string& f) { return CAntiShakeDlg::CreateModeless2("", f); }},
    {"regcheck", [](const std::string&) { return CRegCheckDlg::CreateModeless2(sample("SimRegCheck.txt"), ""); }},
};

class PictalDialogs : public zt::test::SensorTest {
protected:
    PictalDialogs() : SensorTest([] { zt::test::qtApp(); }), previous_(std::filesystem::current_path())
    {
        // Work files go into the current folder; the text editor does nothing.
        std::filesystem::current_path(folder);
        setenv("VISUAL", "true", 1);
    }
    ~PictalDialogs() override { std::filesystem::current_path(previous_); }

    // Events are processed after the show so that the window is up and has handled them before a
    // test sends keys.
    std::unique_ptr<QDialog> open(const DialogCase& c)
    {
        auto dlg = c.open(folder.string() + "/");
        dlg->show();
        QApplication::processEvents();
        return dlg;
    }

    zt::test::FileDialogRecorder dialogs;

private:
    std::filesystem::path previous_;
};

class DialogKeys : public PictalDialogs, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(DialogKeys, EnterInAnEditClicksNothing)
{
    auto dlg = open(GetParam());
    // Drops boxes shown while the dialog opened, so that those checked below can only come from
    // Enter.
    boxes.clear();
    const std::vector<zt::test::EnterPress> presses = zt::test::pressEnterInEveryEdit(dlg.get(), "1");
    for (const zt::test::EnterPress& press : presses) {
        SCOPED_TRACE(press.name.toStdString());
        EXPECT_EQ(press.clicked, QStringList());
    }
    EXPECT_TRUE(dialogs.requests().empty()) << "no file dialog";
    EXPECT_EQ(boxes.texts(), std::vector<std::string>());
    EXPECT_TRUE(dlg->isVisible());
}

// Sees whether a window's close handling ran.
struct CloseSpy : QObject {
    bool seen = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Events that follow the close must not clear the flag, so it is only ever added to.
        // Returning false passes the event on, and the dialog's own handling still runs.
        seen |= e->type() == QEvent::Close;
        return false;
    }
};

TEST_P(DialogKeys, EscapeClosesTheWayTheCloseBoxDoes)
{
    auto dlg = open(GetParam());
    CloseSpy spy;
    dlg->installEventFilter(&spy);
    // Where a user presses it: in the control that has the focus, which passes it on.
    QWidget* focused = dlg->focusWidget();
    // A dialog without a focused control gets the key itself.
    QTest::keyClick(focused ? focused : dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(spy.seen) << "the dialog's own close handling ran";
    EXPECT_FALSE(dlg->isVisible());
    dlg->removeEventFilter(&spy);
}

INSTANTIATE_TEST_SUITE_P(Pictal, DialogKeys, ::testing::ValuesIn(kDialogs),
                         [](const auto& info) { return std::string(info.param.name); });

// A push button given the focus and Enter: what its click does, seen on the sensor or the hooks.
class EnterOnAButton;
using ButtonStep = std::function<void(EnterOnAButton&, QDialog&)>;

// One press of Enter on a button. The first step runs once the dialog is open and prepares the
// sensor or an edit, the second checks the result after the key.
struct ButtonCase {
    const char* name;
    int dialog;  // in kDialogs
    const char* button;
    Qt::Key key;
    ButtonStep before;
    ButtonStep expect;
};

void PrintTo(const ButtonCase& c, std::ostream* os)
{
    *os << c.name;
}

// The steps in the table are free lambdas and cannot reach the fixture's protected members, so
// these public methods pass them on.
class EnterOnAButton : public PictalDialogs, public ::testing::WithParamInterface<ButtonCase> {
public:
    int sensor(int r) const { return reg(r); }
    void setSensor(int r, int value) const { setReg(r, value); }
    const zt::test::FileDialogRecorder& files() const { return dialogs; }
};

lumera::CNumEdit* numEdit(QDialog& dlg, const char* name)
{
    return dlg.findChild<lumera::CNumEdit*>(name);
}

// Each case starts from a value that differs from the expected one, so a click that did nothing
// fails. In the first, 0x5100 holds 0x11 and 33 is typed; only the button's write can make it
// 0x33.
const ButtonCase kButtonCases[] = {
    {"WhiteBalanceWriteToSensor", 0, "1117", Qt::Key_Return,
     [](EnterOnAButton& t, QDialog& dlg) {
         t.setSensor(0x5100, 0x11);
         numEdit(dlg, "XCT")->setText("33");
         QTest::keyClick(numEdit(dlg, "XCT"), Qt::Key_Return);
     },
     [](EnterOnAButton& t, QDialog&) { EXPECT_EQ(t.sensor(0x5100), 0x33); }},
    {"WhiteBalanceReadFromSensor", 0, "1116", Qt::Key_Enter,
     [](EnterOnAButton& t, QDialog&) { t.setSensor(0x5100, 0x44); },
     [](EnterOnAButton&, QDialog& dlg) { EXPECT_EQ(numEdit(dlg, "XCT")->text(), "44"); }},
    // Changed behind the dialog's back: "Reset" writes the point it opened with.
    {"GammaReset", 1, "2096", Qt::Key_Return,
     [](EnterOnAButton& t, QDialog&) { t.setSensor(0x5408, 0x77); },
     [](EnterOnAButton& t, QDialog&) { EXPECT_EQ(t.sensor(0x5408), 0x80); }},
    {"ColourMatrixLoad", 2, "1272", Qt::Key_Return, [](EnterOnAButton&, QDialog&) {},
     [](EnterOnAButton& t, QDialog&) { EXPECT_EQ(t.files().requests().size(), 1u) << "asked for the file"; }},
};

TEST_P(EnterOnAButton, ClicksTheFocusedButton)
{
    // Fills the sixteen registers before the dialog opens, as it keeps the points it finds then.
    // 0x5408 gets 0x10 * 8 = 0x80, the value "GammaReset" expects back after 0x77 was written over
    // it.
    for (int k = 0; k <= 15; ++k)
        setReg(0x5400 + k, 0x10 * k);
    auto dlg = open(kDialogs[GetParam().dialog]);
    auto* button = dlg->findChild<QPushButton*>(GetParam().button);
    ASSERT_NE(button, nullptr);
    GetParam().before(*this, *dlg);
    // The list must hold exactly this button: an empty one means Enter was ignored, a second name
    // that another button was clicked too.
    EXPECT_EQ(zt::test::pressEnterOnButton(button, GetParam().key), QStringList{GetParam().button});
    GetParam().expect(*this, *dlg);
    EXPECT_TRUE(dlg->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Pictal, EnterOnAButton, ::testing::ValuesIn(kButtonCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
