// The edit page's document editor as the tool tests read and drive it.
#include "tool_editor_probe.h"

#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include "quillet/editui/editor_host_dlg.h"
#include "quillet/editui/nw_edit_view.h"
#include "quillet/editui/script_edit_pane.h"

namespace quillet::test {

namespace {

// The probes below share this path, from the page to its host and on to the host's view. Neither
// pointer is tested, so the page must already have its editor.
CNWEditView* view(CScriptEditPane* page)
{
    return page->editorHost()->view();
}

}  // namespace

QString editorText(CScriptEditPane* page)
{
    return view(page)->text();
}

void replaceEditorText(CScriptEditPane* page, const QString& text)
{
    // replaceSelectedText acts on the selection, so without this the new text would go in beside
    // the old.
    view(page)->selectAll();
    view(page)->replaceSelectedText(text);
}

int editorCaretLine(CScriptEditPane* page)
{
    int line = 0, index = 0;
    view(page)->getCursorPosition(&line, &index);
    return line + 1;
}

void setEditorCaretLine(CScriptEditPane* page, int line)
{
    view(page)->setCursorPosition(line - 1, 0);
}

int editorLinesShown(CScriptEditPane* page)
{
    return static_cast<int>(view(page)->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
}

void clickEditorToolbar(CScriptEditPane* page, const QString& text)
{
    // The toolbar is found by its object name, 128.
    auto* toolbar = page->editorHost()->hostWnd()->frame()->findChild<QToolBar*>(QStringLiteral("128"));
    ASSERT_NE(toolbar, nullptr);
    for (QAction* action : toolbar->actions()) {
        if (action->text() == text) {
            QWidget* button = toolbar->widgetForAction(action);
            ASSERT_NE(button, nullptr) << text.toStdString();
            // A button that the toolbar has no room for is hidden, and a click sent to it would
            // prove nothing.
            ASSERT_TRUE(button->isVisible()) << text.toStdString() << " is out of reach";
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    FAIL() << "no toolbar button " << text.toStdString();
}

}  // namespace quillet::test
