// Choosing files through the hook, and the filter strings of the system's dialogs.
#include "platform/qt/file_dialog.h"

#include <fstream>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/core/ui_hooks.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace {

TEST(FileDialog, SystemFiltersBecomeQtFilters)
{
    struct Case {
        const char* given;
        const char* expected;
    };
    for (const Case& c : {
             Case{"Register Files (*.txt)|*.txt|All Files (*.*)|*.*||", "Register Files (*.txt);;All Files (*)"},
             Case{"Pictures|*.bmp;*.jpg||", "Pictures (*.bmp *.jpg)"},
             Case{"Text (*.txt);;All (*)", "Text (*.txt);;All (*)"},
             Case{"", ""},
         })
        EXPECT_EQ(platform::qtFileFilter(c.given).toStdString(), c.expected) << c.given;
}

TEST(FileDialog, RecorderAnswersInOrderAndCancelsWhenEmpty)
{
    zt::test::qtApp();
    zt::test::FileDialogRecorder recorder;
    recorder.answer("/tmp/a.txt");
    recorder.answerMany({"/tmp/b.txt", "/tmp/c.txt"});
    platform::FileDialogRequest request;
    request.caption = "Open";
    EXPECT_EQ(platform::chooseFile(request), "/tmp/a.txt");
    request.mode = platform::FileDialogMode::OpenMany;
    EXPECT_EQ(platform::chooseFiles(request), (QStringList{"/tmp/b.txt", "/tmp/c.txt"}));
    EXPECT_TRUE(platform::chooseFile(request).isEmpty());
    ASSERT_EQ(recorder.requests().size(), 3u);
    EXPECT_EQ(recorder.requests()[0].caption, "Open");
}

TEST(FileDialog, SavedNameGetsTheDefaultExtensionOnlyWhenItHasNone)
{
    zt::test::qtApp();
    zt::test::FileDialogRecorder recorder;
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogMode::Save;
    request.defaultExtension = "bmp";
    recorder.answer("/tmp/cap.old/shot");
    recorder.answer("/tmp/shot.jpg");
    EXPECT_EQ(platform::chooseFile(request), "/tmp/cap.old/shot.bmp");
    EXPECT_EQ(platform::chooseFile(request), "/tmp/shot.jpg");
    request.mode = platform::FileDialogMode::Open;
    recorder.answer("/tmp/shot");
    EXPECT_EQ(platform::chooseFile(request), "/tmp/shot");
}

// The question before a save replaces a file is a box like every other, so a long name shows whole in
// it; it names the file with the extension the save adds, a No goes back to the dialog and a Yes takes
// the name.
TEST(FileDialog, ReplacingAFileIsAskedAndANoGoesBackToTheDialog)
{
    zt::test::TestEnv env;
    zt::test::qtApp();
    const std::string name = std::string(251, 'x');
    const auto existing = env.root() / (name + ".ztt");
    std::ofstream(existing) << "kept\n";
    zt::test::MessageBoxRecorder boxes;
    boxes.setAnswer(platform::IDNO);
    int shown = 0;
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [&] {
        // A question the dialog asked itself, outside the hook, is turned down (the test then fails).
        if (auto* own = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            own->reject();
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible())
            return;
        if (++shown == 2)
            boxes.setAnswer(platform::IDYES);
        // Typed without the extension, which the save adds.
        dialog->selectFile(QString::fromStdString((env.root() / name).string()));
        // The dialog's own accept, as its Save button runs it.
        QMetaObject::invokeMethod(dialog, shown > 2 ? "reject" : "accept");
    });
    timer->start(5);
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogMode::Save;
    request.caption = "Save As";
    request.defaultExtension = "ztt";
    const QString chosen = platform::chooseFile(request);
    timer->stop();
    timer->deleteLater();
    EXPECT_EQ(chosen.toStdString(), existing.string());
    EXPECT_EQ(shown, 2);
    const auto asked = boxes.boxes();
    ASSERT_EQ(asked.size(), 2u);
    for (const auto& box : asked) {
        EXPECT_EQ(box.text, name + ".ztt already exists.\nDo you want to replace it?");
        EXPECT_EQ(box.caption, "Save As");
        EXPECT_EQ(box.type, platform::MB_YESNO | platform::MB_ICONWARNING);
    }
}

}  // namespace
