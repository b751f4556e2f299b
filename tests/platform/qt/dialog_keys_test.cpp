// Enter in a window of the process: the focused push button is the one it clicks; in an edit it
// clicks only a default the dialog named.
#include "platform/qt/dialog_keys.h"

#include <QDialog>
#include <QKeyEvent>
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

TEST(DialogKeys, APageTranslatesTheKeysPressedInItBeforeItsButtons)
{
    zt::test::qtApp();
    QWidget window;
    auto* page = new QWidget(&window);
    auto* read = new QPushButton("Read", page);
    read->setObjectName("read");
    auto* outside = new QPushButton("Write", &window);
    outside->setObjectName("write");
    outside->move(0, 40);
    std::vector<int> translated;
    new platform::KeyTranslator(page, [&translated](QKeyEvent& key) {
        translated.push_back(key.key());
        return key.key() == Qt::Key_Return;
    });
    window.show();

    EXPECT_EQ(zt::test::pressEnterOnButton(read), QStringList());
    EXPECT_EQ(translated, std::vector<int>{Qt::Key_Return});
    // A key the page leaves alone takes its usual way; one pressed outside the page never reaches it.
    EXPECT_EQ(zt::test::pressEnterOnButton(read, Qt::Key_Enter), QStringList{"read"});
    EXPECT_EQ(zt::test::pressEnterOnButton(outside), QStringList{"write"});
    EXPECT_EQ(translated, (std::vector<int>{Qt::Key_Return, Qt::Key_Enter}));
    delete page;
    EXPECT_EQ(zt::test::pressEnterOnButton(outside), QStringList{"write"});
}

}  // namespace
