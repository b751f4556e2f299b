// Choosing files through the hook, and the filter strings of the system's dialogs.
#include "platform/qt/file_dialog.h"

#include <gtest/gtest.h>

#include "tests/support/file_dialog_recorder.h"
#include "tests/support/qt_app.h"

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

}  // namespace
