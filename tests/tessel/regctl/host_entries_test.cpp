// zthost's entries for the library: all exports known, each called with the host as parent/owner.

#include "host/export_table.h"
#include "host/host_window.h"
#include "host/library_set.h"
#include "platform/core/instance.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/tessel/reg_db_fixture.h"
#include "tests/tessel/regctl/regctl_fixture.h"

namespace {

// Checks the host's side of the library: its export table, and calls made by name through a
// HostWindow. callExport runs an entry, asks for a file where the entry needs one, and writes the
// result to the status list. listHas searches that list by the start of a line, so a test can
// leave out values it cannot predict, such as a window handle.
class TesselHostEntriesTest : public zt::test::RegCtlTest {
protected:
    bool listHas(const host::HostWindow& window, const QString& start) const
    {
        const QAbstractItemModel& lines = *window.statusList()->model();
        for (int i = 0; i < lines.rowCount(); ++i)
            if (lines.index(i, 0).data().toString().startsWith(start))
                return true;
        return false;
    }
};

TEST_F(TesselHostEntriesTest, EveryExportHasAnEntry)
{
    const char* names[] = {"ZTRegFuncCtl",    "ZTRegFuncCtl2",   "ZTRegFuncCtl3",  "ZTRegFuncCtl4",
                           "ZTRegFuncCtl4a",  "ZTRegFuncCtl5",   "ZTRegFuncCtl_N", "ZTRegFuncCtlEx",
                           "ZTRegFunc2Ctl3",  "ZTRegFunc2Ctl4",  "ZTRegFunc2Ctl4a", "ZTRegFunc3Ctl3",
                           "ZTRegFunc3Ctl3a", "ZTRegFunc3Ctl4",  "ZTRegFunc3Ctl4a", "ZTRegFunc4Ctl_N",
                           "ZTRegDBCtl",      "ZTRegDBCtlMLD",   "ZTRegDBCtlMLD1", "NWFileList",
                           "NWFileList1",     "NWFileList2",     "SetFileListName", "ChekRegTableType"};
    for (const char* name : names) {
        const host::KnownExport* entry = host::findExport(name);
        // Stops at the first unknown name, because entry is dereferenced next.
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->library, "libtessel.so") << name;
    }
}

TEST_F(TesselHostEntriesTest, TheHostOpensTheRegisterControlAndAsksForFiles)
{
    const host::LibrarySet libraries(platform::programDir());
    // The library must load before the window is built on the set; the reason for a failure is
    // printed.
    ASSERT_TRUE(libraries.loaded("libtessel.so")) << libraries.problem("libtessel.so");
    host::HostWindow window(libraries);

    EXPECT_TRUE(window.callExport("ZTRegDBCtlMLD"));
    EXPECT_TRUE(listHas(window, "ZTRegDBCtlMLD = "));
    // Results are listed in decimal and then hexadecimal, so a zero handle would read "= 0 (0x0)".
    EXPECT_FALSE(listHas(window, "ZTRegDBCtlMLD = 0 "));

    const auto table = env.root() / "gamma.set";
    zt::test::writeText(table, "@@ Low\n42 350a 10\n@@ High\n42 350a 40\n");
    zt::test::FileDialogRecorder files;
    // The answer is set beforehand because the file dialog is requested during callExport.
    files.answer(QString::fromStdString(table.string()));
    EXPECT_TRUE(window.callExport("ChekRegTableType"));
    // Low and High are two plain heads without numbers, so the table classifies as 1, a function
    // table.
    EXPECT_TRUE(listHas(window, QString::fromStdString("ChekRegTableType(\"" + table.string() + "\") = 1 (0x1)")));
    ASSERT_EQ(files.requests().size(), 1u);
    EXPECT_EQ(files.requests()[0].parent, &window);

    files.cancel();
    EXPECT_FALSE(window.callExport("SetFileListName")) << "a cancelled choice calls nothing";
}

}  // namespace
