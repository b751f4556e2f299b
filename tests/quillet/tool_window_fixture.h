// Test helpers for the script tool window: a private instance with the broker, the window opened
// through the export, a recording host window, and the tool's controls by their ids.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "platform/core/messages.h"
#include "plinth/plinth.h"
#include "quillet/editui/compile_log_wnd.h"
#include "quillet/editui/error_list_dlg.h"
#include "quillet/editui/script_edit_pane.h"
#include "quillet/tool/define_tree_pane.h"
#include "quillet/tool/main_button_bar.h"
#include "quillet/tool/quillet_app.h"
#include "quillet/tool/script_tab_pane.h"
#include "quillet/tool/script_tool_dlg.h"
#include "quillet_fixture.h"
#include "tool_editor_probe.h"
#include "tests/brokel/broker_fixture.h"
#include "tests/support/file_dialog_recorder.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/qt_app.h"
#include "tests/support/recording_target.h"
#include "tessel/ui/tip_list_box.h"

extern "C" platform::WindowHandle ZTDSTessel(platform::WindowHandle, platform::WindowHandle, std::string, int);
extern "C" platform::WindowHandle ZTDSTesselEx(platform::WindowHandle, platform::WindowHandle, std::string, int,
                                               int);

namespace quillet::test {

class ToolWindowTest : public zt::test::BrokerTest {
protected:
    void SetUp() override
    {
        // The working folder of a new window is the current one; the text editor is a no-op.
        previousFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
        ::setenv("VISUAL", "true", 1);
        host = platform::registerTarget(&hostTarget);
    }

    void TearDown() override
    {
        platform::unregisterTarget(host);
        std::filesystem::current_path(previousFolder_);
        BrokerTest::TearDown();
    }

    CScriptToolDlg* open(const std::string& file, int option = FullTool)
    {
        const platform::WindowHandle handle = ZTDSTessel(0, host, file, option);
        return FindScriptTool(handle);
    }

    static std::string sample() { return (std::filesystem::path(ZT_SOURCE_DIR) / "data/scripts/sim_sensor.ztt").string(); }

    static int sensor(int reg) { return ReadRBUSMP(0x43, reg, 0xFFFF); }

    // The closing notices the host has received so far.
    int closeNotices()
    {
        platform::dispatchPendingMessages();
        QApplication::processEvents();
        int n = 0;
        for (const auto& m : hostTarget.received()) {
            if (m.msg == 0x40F && m.wParam == 153 && m.lParam == 0)
                ++n;
        }
        return n;
    }

    static QPushButton* barButton(CScriptToolDlg* dlg, int id)
    {
        return dlg->defineTreePane()->buttonBar()->findChild<QPushButton*>(QString::number(id));
    }

    static CScriptEditPane* editPage(CScriptToolDlg* dlg) { return dlg->tabPane()->editPage(); }
    static int caretLine(CScriptToolDlg* dlg) { return editorCaretLine(editPage(dlg)); }
    static tessel::CIconListBox* logList(CScriptToolDlg* dlg)
    {
        return dlg->tabPane()->editPage()->compileLog()->errorList()->list();
    }
    static QStringList logLines(CScriptToolDlg* dlg)
    {
        QStringList lines;
        for (int i = 0; i < logList(dlg)->count(); ++i)
            lines << QString::fromStdString(logList(dlg)->record(i)->text);
        return lines;
    }

    // Clicks the item with the text in a tree, its group opened first so that it is in view.
    static void clickTreeItem(QTreeWidget* tree, const QString& text)
    {
        const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        for (QTreeWidgetItem* p = found.front()->parent(); p != nullptr; p = p->parent())
            p->setExpanded(true);
        tree->scrollToItem(found.front());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.front()).center());
    }

    // After the instance and before the recorders: the application installs the real boxes.
    QApplication& app = zt::test::qtApp();
    ScriptFolder folder;
    zt::test::MessageBoxRecorder boxes;
    zt::test::FileDialogRecorder dialogs;
    zt::test::RecordingTarget hostTarget;
    platform::WindowHandle host = 0;

private:
    std::filesystem::path previousFolder_;
};

}  // namespace quillet::test
