// OpenTabrin: register tables go to the register control's table dialog, panel scripts open panels,
// and a panel handed back as "previous" is closed rather than passed on as a table dialog.
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "platform/qt/message_window.h"
#include "tabrin/tabrin_opener.h"
#include "tabrin/zt_machine_dlg.h"
#include "tests/support/recording_target.h"
#include "tests/tabrin/ui/panel_window_fixture.h"
#include "tessel/ui/shaded_button.h"

using platform::WindowHandle;

// What the register control's export was called with.
namespace {

struct TableCall {
    WindowHandle existing, host;
    std::string file;
    char flag;
};
std::vector<TableCall> tableCalls;
// The window a new table dialog gets.
WindowHandle newTableDialog = 0;

WindowHandle fakeRegFuncCtlEx(WindowHandle existing, WindowHandle host, std::string file, char flag)
{
    tableCalls.push_back({existing, host, file, flag});
    return existing ? existing : newTableDialog;
}

tabrin::RegFuncCtlExFn findFake(std::string&)
{
    return fakeRegFuncCtlEx;
}

tabrin::RegFuncCtlExFn findNothing(std::string& missing)
{
    missing = "Can't find 'libtessel.so' file";
    return nullptr;
}

}  // namespace

namespace tabrin::test {
namespace {

class Opener : public PanelWindowTest {
protected:
    Opener()
    {
        tableCalls.clear();
        newTableDialog = platform::registerTarget(&tableDialog);
        table = writePanel("table.txt", "@@ Gain 16 32\n42 350A 10\n@@ Mode 0 1\n42 5000 1\n");
        panelFile = writePanel("panel.zts", "; a panel\n[zts]\nName = P\n[Exe]\nID = 100\nType = VBS\n[BUT]\nName = b\n");
    }

    ~Opener() override { platform::unregisterTarget(newTableDialog); }

    zt::test::RecordingTarget tableDialog;
    std::string table, panelFile;
};

TEST_F(Opener, RegisterTableGoesToTheTableDialogUnchanged)
{
    TabrinOpener opener(findFake);
    EXPECT_EQ(opener.OpenTabrin(0, 0x55, table), newTableDialog);
    EXPECT_EQ(opener.OpenTabrin(newTableDialog, 0x55, table), newTableDialog);
    ASSERT_EQ(tableCalls.size(), 2u);
    EXPECT_EQ(tableCalls[0].existing, 0u);
    EXPECT_EQ(tableCalls[0].host, 0x55u);
    EXPECT_EQ(tableCalls[0].file, table);
    EXPECT_EQ(tableCalls[0].flag, 0);
    EXPECT_EQ(tableCalls[1].existing, newTableDialog);
    EXPECT_TRUE(boxes.texts().empty());

    // A dialog that is gone is not handed on: a new one is asked for.
    platform::unregisterTarget(newTableDialog);
    const WindowHandle gone = newTableDialog;
    newTableDialog = platform::registerTarget(&tableDialog);
    EXPECT_EQ(opener.OpenTabrin(gone, 0x55, table), newTableDialog);
    ASSERT_EQ(tableCalls.size(), 3u);
    EXPECT_EQ(tableCalls[2].existing, 0u);
}

TEST_F(Opener, PanelHandedBackForATableIsClosedNotPassedOn)
{
    TabrinOpener opener(findFake);
    const WindowHandle panel = opener.OpenTabrin(0, 0, panelFile);
    ASSERT_NE(opener.panel(panel), nullptr);
    opener.panel(panel)->show();
    EXPECT_EQ(opener.panel(panel)->model().scriptBlockCount(), 1u);
    const WindowHandle dialog = opener.OpenTabrin(panel, 0, table);
    ASSERT_EQ(tableCalls.size(), 1u);
    EXPECT_EQ(tableCalls[0].existing, 0u);
    EXPECT_EQ(dialog, newTableDialog);
    EXPECT_FALSE(opener.panel(panel)->isVisible());
    EXPECT_EQ(opener.panel(panel)->model().scriptBlockCount(), 0u);
}

TEST_F(Opener, MissingRegisterControlIsReported)
{
    TabrinOpener opener(findNothing);
    EXPECT_EQ(opener.OpenTabrin(0, 0, table), 0u);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Can't find 'libtessel.so' file"});
}

TEST_F(Opener, PanelScriptReplacesThePreviousWindow)
{
    TabrinOpener opener(findFake);
    zt::test::RecordingTarget previous;
    const WindowHandle previousHandle = platform::registerTarget(&previous);
    const WindowHandle first = opener.OpenTabrin(previousHandle, 0, panelFile);
    ASSERT_NE(first, 0u);
    ASSERT_EQ(previous.count(), 1u);
    EXPECT_EQ(previous.received()[0].msg, platform::WM_CLOSE);
    platform::unregisterTarget(previousHandle);

    // A panel opens hidden; the host shows it.
    CZTMachineDlg* panel = opener.panel(first);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->titleBand()->text(), "P");

    const WindowHandle second = opener.OpenTabrin(0, 0, panelFile);
    EXPECT_NE(second, first);
    EXPECT_EQ(panel->model().scriptBlockCount(), 1u);  // no previous: nothing closed
    opener.OpenTabrin(second, 0, panelFile);
    EXPECT_EQ(opener.panel(second)->model().scriptBlockCount(), 0u);
    EXPECT_TRUE(tableCalls.empty());
}

// A window the host opens panels on; deleting it deletes them with its other children.
class HostStandIn : public QWidget, public platform::MessageWindow {
public:
    HostStandIn() : MessageWindow(this) {}
    platform::LParam handleMessage(unsigned, platform::WParam, platform::LParam) override { return 0; }
};

TEST_F(Opener, PanelDeletedWithTheWindowItOpenedOnIsForgotten)
{
    auto opener = std::make_unique<TabrinOpener>(findFake);
    auto host = std::make_unique<HostStandIn>();
    const WindowHandle gone = opener->OpenTabrin(0, host->messageHandle(), panelFile);
    ASSERT_NE(opener->panel(gone), nullptr);
    host.reset();

    EXPECT_EQ(opener->panel(gone), nullptr);
    // The host hands the stale handle back as the window to replace.
    const WindowHandle next = opener->OpenTabrin(gone, 0, panelFile);
    ASSERT_NE(next, 0u);
    EXPECT_NE(opener->panel(next), nullptr);
    // Ending the opener frees only the panels still alive.
    opener.reset();
}

TEST_F(Opener, FilesOfNoKnownKindOpenNothing)
{
    TabrinOpener opener(findFake);
    const std::string blankFirst = writePanel("blank.zts", "\n[ZTS]\nName = P\n");
    const std::string commentBlock = writePanel("block.zts", "/* head\n*/\n[ZTS]\n");
    const std::string plain = writePanel("plain.txt", "42 350A 10\n");
    for (const std::string& file : {blankFirst, commentBlock, plain, (folder / "missing.zts").string()})
        EXPECT_EQ(opener.OpenTabrin(0, 0, file), 0u) << file;
    EXPECT_TRUE(tableCalls.empty());
    EXPECT_TRUE(boxes.texts().empty());
}

}  // namespace
}  // namespace tabrin::test

namespace tabrin::test {
namespace {

TEST_F(Opener, PanelReplacedWhileItsScriptRunsKeepsTheScriptAlive)
{
    TabrinOpener opener(findFake);
    const std::string busy = writePanel("busy.zts", R"([ZTS]
[Var]
int done = 0
[Exe]
ID = 100
Type = VBScript
==Start
Sub Go()
  ZTMsgBox "wait"
  WrReg &H42, &H350A, 77
  SetVInt 0, 5
End Sub
==end
[BUT]
Name = Go
EXE = VBS 100
Com = Go()
)");
    const WindowHandle first = opener.OpenTabrin(0, 0, busy);
    CZTMachineDlg* panel = opener.panel(first);
    ASSERT_NE(panel, nullptr);
    WindowHandle second = 0;
    // While the box is up the host opens another panel in place of this one.
    const platform::MessageBoxHook previous = platform::setMessageBoxHook([&](const std::string&, const std::string&, unsigned) {
        second = opener.OpenTabrin(first, 0, panelFile);
        return platform::IDOK;
    });
    platform::sendMessage(first, WM_COMMAND, FirstItemId, 0);
    platform::setMessageBoxHook(previous);
    EXPECT_NE(second, 0u);
    EXPECT_EQ(panel->model().scriptBlockCount(), 0u);
    EXPECT_EQ(reg(0x350A), 77);
    EXPECT_EQ(panel->model().variables().ReadVariable(0), 5);
}

}  // namespace
}  // namespace tabrin::test
