// The edit page's document editor as the tool tests read and drive it. It stays apart from the tool
// window's headers: the editor's kit needs the Qt keywords, the script language's headers do not
// build with them.
#pragma once

#include <QString>

namespace quillet {
class CScriptEditPane;
}

namespace quillet::test {

QString editorText(CScriptEditPane* page);
// Replaces the text the way typing does, so the document counts as changed.
void replaceEditorText(CScriptEditPane* page, const QString& text);
// 1-based.
int editorCaretLine(CScriptEditPane* page);
void setEditorCaretLine(CScriptEditPane* page, int line);
// How many whole lines the editor's view has room to show.
int editorLinesShown(CScriptEditPane* page);
// Clicks the button of the editor's own toolbar that has the text ("New", "Open", "Save").
void clickEditorToolbar(CScriptEditPane* page, const QString& text);

}  // namespace quillet::test
