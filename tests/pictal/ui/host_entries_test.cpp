// zthost's entries for the library: every export known, and each opened from the host with the files
// it asks for.
#include <filesystem>


#include <gtest/gtest.h>

#include "host/export_table.h"
#include "host/host_window.h"
#include "host/library_set.h"
#include "platform/core/instance.h"
#include "tests/pictal/model/sensor_fixture.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/opened_windows.h"
#include "tests/support/qt_app.h"

namespace {

class PictalHostTest : public zt::test::SensorTest {
protected:
    // The call goes to the base, which is constructed before closer_; Qt needs its application
    // object before any QWidget is made.
    PictalHostTest() : SensorTest([] { zt::test::qtApp(); }) {}

    // Reads the newest status line, the last row. With no rows the index is invalid and the text
    // empty, which fails the prefix check in the test.
    static QString lastLine(const host::HostWindow& window)
    {
        const QAbstractItemModel& lines = *window.statusList()->model();
        return lines.index(lines.rowCount() - 1, 0).data().toString();
    }

private:
    // Destroyed before the SensorTest base, so its cleanup runs while that fixture still exists.
    zt::test::OpenedWindowsCloser closer_;
};

TEST_F(PictalHostTest, TheHostOpensEveryExport)
{
    // The colour matrix dialog writes its derived correction into the current folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const host::LibrarySet libraries(platform::programDir());
    ASSERT_TRUE(libraries.loaded("libpictal.so")) << libraries.problem("libpictal.so");
    host::HostWindow window(libraries);
    const QString cfg = QString::fromStdString(writeFile("any.cfg", "1 5401 ff 0\n"));
    const QString dir = QString::fromStdString(folder.string());
    struct Case {
        const char* name;
        QStringList answers;
    };
    // Each list holds the answers in the order they are queued, and its length is also the number
    // of file requests expected: two for ZT4120GamCtl2, none for ZT4120WndCtl.
    const Case cases[] = {
        {"ZT5230AntiShake", {dir}},        {"ZT4120AWBCtl", {cfg}},       {"ZT4120GamCtl", {cfg}},
        {"ZT4120GamCtl2", {cfg, dir}},     {"ZT4120LENSCtl", {cfg, dir}}, {"ZT4120MTXCtl", {cfg, dir}},
        {"ZT4120RegChkCtl", {cfg}},   {"ZT4120WndCtl", {}},          {"ZT4120WndCtl2", {cfg}},
        {"ZTTest", {}},                    {"ZTTest1", {}},               {"ZTTest2", {}},
    };
    for (const Case& c : cases) {
        const host::KnownExport* entry = host::findExport(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->library, "libpictal.so");
        // A fresh recorder per export keeps the request count below to this export alone.
        zt::test::FileDialogRecorder files;
        for (const QString& answer : c.answers)
            files.answer(answer);
        EXPECT_TRUE(window.callExport(c.name)) << c.name;
        EXPECT_EQ(files.requests().size(), std::size_t(c.answers.size())) << c.name;
        const QString line = lastLine(window);
        // The " = " after the name tells apart names that begin alike: a line for ZTTest1 does not
        // pass for ZTTest.
        EXPECT_TRUE(line.startsWith(QString(c.name) + " = ")) << line.toStdString();
        // The space after the 0 limits the match to a result of exactly zero.
        EXPECT_FALSE(line.startsWith(QString(c.name) + " = 0 ")) << line.toStdString();
    }
    zt::test::FileDialogRecorder files;
    files.cancel();
    EXPECT_FALSE(window.callExport("ZT4120AWBCtl")) << "a cancelled choice opens nothing";
    std::filesystem::current_path(previous);
}

}  // namespace
