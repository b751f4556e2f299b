// Enter in a window of the process: the focused push button is the one it clicks; in an edit it
// clicks only a default the dialog named.
#include "platform/qt/dialog_keys.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/enter_probe.h"
#include "tests/support/qt_app.h"

namespace {

// A dialog with an edit, a button of its own ("Reset") and a default it names ("OK").
struct Dialog {
    Dialog()
    {
        edit->setObjectName("edit");
        reset->setObjectName("reset");
        ok->setObjectName("ok");
        edit->move(0, 0);
        reset->move(0, 30);
        ok->move(100, 30);
        ok->setDefault(true);
        dialog.show();
        dialog.activateWindow();
    }
    QDialog dialog;
    QLineEdit* edit = new QLineEdit(&dialog);
    QPushButton* reset = new QPushButton("Reset", &dialog);
    QPushButton* ok = new QPushButton("OK", &dialog);
};

struct KeyCase {
    const char* name;
    const char* focus;  // object name of the focused button
    Qt::Key key;
    QStringList clicked;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class FocusedButton : public testing::TestWithParam<KeyCase> {
protected:
    FocusedButton() { zt::test::qtApp(); }
};

TEST_P(FocusedButton, EnterClicksTheButtonThatHasTheFocus)
{
    Dialog d;
    auto* button = d.dialog.findChild<QPushButton*>(GetParam().focus);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(zt::test::pressEnterOnButton(button, GetParam().key), GetParam().clicked);
    EXPECT_TRUE(d.dialog.isVisible());
}

const KeyCase kKeyCases[] = {
    {"ReturnOnAButton", "reset", Qt::Key_Return, {"reset"}},
    {"KeypadEnterOnAButton", "reset", Qt::Key_Enter, {"reset"}},
    {"ReturnOnTheNamedDefault", "ok", Qt::Key_Return, {"ok"}},
};

INSTANTIATE_TEST_SUITE_P(DialogKeys, FocusedButton, testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DialogKeys, EnterInAnEditClicksOnlyTheNamedDefault)
{
    zt::test::qtApp();
    Dialog d;
    const std::vector<zt::test::EnterPress> presses = zt::test::pressEnterInEveryEdit(&d.dialog, "1");
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].clicked, QStringList{"ok"});

    d.ok->setDefault(false);
    EXPECT_EQ(zt::test::pressEnterInEveryEdit(&d.dialog, "1")[0].clicked, QStringList());
}

TEST(DialogKeys, AButtonOfAPlainWindowAnswersEnterToo)
{
    zt::test::qtApp();
    QWidget window;
    auto* button = new QPushButton("Write", &window);
    button->setObjectName("write");
    window.show();
    EXPECT_EQ(zt::test::pressEnterOnButton(button), QStringList{"write"});
}

}  // namespace
