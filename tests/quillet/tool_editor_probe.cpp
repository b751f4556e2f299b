// The edit page's document editor as the tool tests read and drive it.
#include "tool_editor_probe.h"

#include "quillet/editui/editor_host_dlg.h"
#include "quillet/editui/nw_edit_view.h"
#include "quillet/editui/script_edit_pane.h"

namespace quillet::test {

namespace {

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

}  // namespace quillet::test
