// The Qt message box and pump hooks.
#include "platform/qt/qt_platform.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/core/messages.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/modal_dialog.h"
#include "platform/qt/window_frame.h"
#include "tests/support/qt_app.h"
#include "tests/support/recording_target.h"
#include "tests/support/test_env.h"
#include "tests/support/text_fit.h"

namespace {

using namespace platform;

struct SeenBox {
    QString text;
    QString title;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool onUiThread = false;
};

// Watches for the next message box, records it and presses `button` in it.
void answerNextBox(QMessageBox::StandardButton button, SeenBox& seen)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, button, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = {box->text(), box->windowTitle(), box->standardButtons(), box->icon(),
                QThread::currentThread() == qApp->thread()};
        timer->stop();
        timer->deleteLater();
        box->button(button)->click();
    });
    timer->start(5);
}

TEST(QtMessageBox, ShowsTheTextWithTheButtonsAndIconOfItsType)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    struct Case {
        unsigned type;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton press;
        int answer;
    };
    const Case cases[] = {
        {MB_OK, QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::Ok, IDOK},
        {MB_OKCANCEL | MB_ICONWARNING, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Warning,
         QMessageBox::Cancel, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, QMessageBox::No,
         IDNO},
        {MB_YESNOCANCEL | MB_ICONERROR, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         QMessageBox::Critical, QMessageBox::Yes, IDYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SeenBox seen;
        answerNextBox(c.press, seen);
        EXPECT_EQ(messageBox("Can't find 'a.ini' file", "Lumera", c.type), c.answer);
        EXPECT_EQ(seen.text, "Can't find 'a.ini' file");
        EXPECT_EQ(seen.title, "Lumera");
        EXPECT_EQ(seen.buttons, c.buttons);
        EXPECT_EQ(seen.icon, c.icon);
    }
}

// Once the next message box shows, `look` runs on it and `press` closes it.
void lookAtNextBox(std::function<void(QMessageBox&)> look, QMessageBox::StandardButton press, bool& seen)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, look = std::move(look), press, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Shown, and done with the showing it does by itself.
        if (!box || !box->isVisible() || waitsForFrame(*box))
            return;
        timer->stop();
        timer->deleteLater();
        look(*box);
        box->button(press)->click();
        seen = true;
    });
    timer->start(5);
}

// The texts of the box that do not show whole, the ways it leaves the screen and the controls out of reach.
std::vector<zt::test::TextFitFault> boxFaults(QMessageBox& box)
{
    std::vector<zt::test::TextFitFault> faults = zt::test::textFitFaults(box);
    for (const auto& more : {zt::test::screenFaults(box), zt::test::unreachableControls(box)})
        faults.insert(faults.end(), more.begin(), more.end());
    return faults;
}

// A path with a name as long as names go wraps at the box's width: the box stays within the screen and
// its text shows whole, every character of it.
TEST(QtMessageBox, ALongPathWrapsAndShowsWhole)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    const std::string text = "Cannot save the file /tmp/zt/" + std::string(251, 'n') + ".ztt.\nNo space left on device.";
    std::vector<zt::test::TextFitFault> faults;
    QString shown;
    bool seen = false;
    lookAtNextBox(
        [&](QMessageBox& box) {
            faults = boxFaults(box);
            shown = box.text();
        },
        QMessageBox::Ok, seen);
    EXPECT_EQ(messageBox(text, "Save", MB_ICONWARNING), IDOK);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(faults.empty()) << zt::test::describe(faults);
    EXPECT_EQ(shown.remove(QChar(0x200B)).toStdString(), text);
}

// A text taller than the screen (a folder path of thousands of bytes, then a line for each other folder
// tried): the box lies within the screen with every button on it, and its text scrolls, every line of it
// within reach.
TEST(QtMessageBox, ATextTallerThanTheScreenScrollsBetweenIconAndButtons)
{
    zt::test::TestEnv env;
    zt::test::qtApp(QSize(1024, 768));
    std::string folder = "/home/user";
    for (int i = 0; folder.size() < 3478; ++i)
        folder += "/folder " + std::to_string(i % 10) + " of the project";
    folder.resize(3478);
    std::string text = "No folder takes the copy of " + folder + "/script.zts:";
    // As many more lines as a screen taller than 768 pixels has, where this process has one.
    const int screenHeight = QGuiApplication::primaryScreen()->availableGeometry().height();
    const int lines = 12 + std::max(0, screenHeight - 768) / QFontMetrics(QApplication::font()).lineSpacing();
    for (int i = 0; i < lines; ++i)
        text += "\n/media/disk" + std::to_string(i) + "/scripts: Read-only file system";
    struct Case {
        unsigned type;
        QMessageBox::StandardButton press;
        int answer;
    };
    const Case cases[] = {
        {MB_ICONWARNING, QMessageBox::Ok, IDOK},
        {MB_YESNOCANCEL | MB_ICONQUESTION, QMessageBox::No, IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<zt::test::TextFitFault> faults;
        QString shown;
        QStringList buttonsOff;
        int scrollRange = 0;
        bool seen = false;
        lookAtNextBox(
            [&](QMessageBox& box) {
                faults = boxFaults(box);
                shown = box.text();
                const QRect area = box.screen()->availableGeometry();
                for (QAbstractButton* button : box.buttons())
                    if (!area.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())))
                        buttonsOff << button->text();
                if (const auto* scroll = box.findChild<QScrollArea*>())
                    scrollRange = scroll->verticalScrollBar()->maximum();
            },
            c.press, seen);
        EXPECT_EQ(messageBox(text, "Quillet", c.type), c.answer);
        ASSERT_TRUE(seen);
        EXPECT_TRUE(faults.empty()) << zt::test::describe(faults);
        EXPECT_TRUE(buttonsOff.empty()) << buttonsOff.join(", ").toStdString();
        EXPECT_GT(scrollRange, 0) << "the text scrolls";
        EXPECT_EQ(shown.remove(QChar(0x200B)).toStdString(), text);
    }
}

TEST(QtMessageBox, AQuestionFromAWorkerIsAskedOnTheUiThread)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    SeenBox seen;
    answerNextBox(QMessageBox::No, seen);
    std::atomic<int> answer{0};
    std::thread worker([&] { answer = messageBox("Overwrite?", "Quillet", MB_YESNO); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.load() != 0; }, 10000));
    worker.join();
    EXPECT_EQ(answer, IDNO);
    EXPECT_TRUE(seen.onUiThread);
    EXPECT_EQ(seen.text, "Overwrite?");
}

TEST(QtMessageBox, ANoticeFromAWorkerDoesNotWaitForTheUser)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    // The UI thread runs no event loop while the worker reports: the worker must still go on.
    int answer = 0;
    std::thread([&] { answer = messageBox("Capturing Error!!"); }).join();
    EXPECT_EQ(answer, IDOK);
    SeenBox seen;
    answerNextBox(QMessageBox::Ok, seen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.text.isEmpty(); }, 10000));
    EXPECT_EQ(seen.text, "Capturing Error!!");
    EXPECT_TRUE(seen.onUiThread);
}

// A window with a line edit that has its focus.
struct EditWindow {
    EditWindow()
    {
        window.setWindowTitle("edit window");
        edit->setFocus();
    }
    QWidget window;
    QLineEdit* edit = new QLineEdit(&window);
};

void activate(QWidget& window)
{
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Closes the next message box with Enter, as a user does.
void enterInNextBox()
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isActiveWindow())
            return;
        timer->stop();
        timer->deleteLater();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    timer->start(5);
}

// When a box closes, the keys go back to the window the user worked in before it.
TEST(QtMessageBox, TheKeysGoBackToTheWindowActiveBeforeTheBox)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    EditWindow working;
    QWidget other;
    other.show();
    activate(working.window);
    enterInNextBox();
    EXPECT_EQ(messageBox("Damaged frame records skipped: 1 of 3"), IDOK);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&working.window));
    EXPECT_EQ(QApplication::focusWidget(), working.edit);
}

// A program running a dialog modally shows a window of its own beside it, which the window system
// activates; a box the program shows then belongs to the dialog, which takes the keys after it.
TEST(QtMessageBox, WhileADialogRunsModallyTheBoxBelongsToIt)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    QWidget picture;
    bool dialogActiveAfterBox = false;
    QWidget* focusAfterBox = nullptr;
    QTimer::singleShot(0, [&] {
        edit->setFocus();
        activate(picture);
        enterInNextBox();
        messageBox("Damaged frame records skipped: 1 of 3");
        dialogActiveAfterBox = QTest::qWaitForWindowActive(&dialog);
        focusAfterBox = QApplication::focusWidget();
        dialog.done(0);
    });
    platform::runModal(dialog);
    EXPECT_TRUE(dialogActiveAfterBox);
    EXPECT_EQ(focusAfterBox, edit);
}

TEST(QtPump, ProcessesQtEventsAndQueuedMessages)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    bool qtEventRan = false;
    QMetaObject::invokeMethod(qApp, [&] { qtEventRan = true; }, Qt::QueuedConnection);
    zt::test::RecordingTarget counter;
    const WindowHandle handle = registerTarget(&counter);
    postMessage(handle, WM_USER, 0, 0);
    pumpWaitingMessages();
    EXPECT_TRUE(qtEventRan);
    EXPECT_EQ(counter.count(), 1u);
    unregisterTarget(handle);
}

}  // namespace
