// The document editor's text view.
#include "quillet/editui/nw_edit_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include "quillet/editui/find_replace_dlg.h"
#include "quillet/editui/line_number_static.h"
#include "quillet/editui/nw_edit_lexer.h"
#include "quillet/edit/color_edit_model.h"

namespace quillet {

namespace {

// The first visible line and line count the gutters were last given, by any view.
int gLastFirstLine = -1;
int gLastLineCount = -1;

}  // namespace

CNWEditView::CNWEditView(QWidget* parent)
    : QsciScintilla(parent), lexer_(std::make_unique<CNWEditLexer>()), gutter_(new CLineNumberStatic(this))
{
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setWeight(QFont::Normal);
    lexer_->setDefaultFont(font);
    for (int style = 0; style < 4; ++style)
        lexer_->setFont(font, style);
    setLexer(lexer_.get());
    setUtf8(false);
    setEolMode(EolWindows);
    setMarginWidth(0, kGutterWidth);
    setMarginType(0, SymbolMargin);
    setMarginWidth(1, 0);
    setMarginWidth(2, 0);
    setFolding(NoFoldStyle);
    setWrapMode(WrapNone);
    gutter_->show();
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { updateGutter(); });
    connect(this, &QsciScintilla::linesChanged, this, [this] { updateGutter(); });
}

CNWEditView::~CNWEditView()
{
    setLexer(nullptr);
}

void CNWEditView::updateGutter()
{
    const int first = firstVisibleLine();
    const int count = lines();
    gutter_->update();
    if (first == gLastFirstLine && count == gLastLineCount)
        return;
    gLastFirstLine = first;
    gLastLineCount = count;
    gutter_->SetLineRange(first, count - 1);
}

void CNWEditView::resizeEvent(QResizeEvent* event)
{
    QsciScintilla::resizeEvent(event);
    const QRect area = viewport()->geometry();
    gutter_->setGeometry(area.left(), area.top(), kGutterWidth, area.height());
}

void CNWEditView::GoToLine(int line)
{
    if (line < 0)
        return;
    CLineNumberStatic::SetMarkedLine(line);
    setCursorPosition(std::max(line - 1, 0), 0);
    ensureCursorVisible();
    gutter_->update();
}

void CNWEditView::Command(int id)
{
    switch (id) {
    case ID_EDIT_UNDO: undo(); break;
    case ID_EDIT_REDO: redo(); break;
    case ID_EDIT_CUT: cut(); break;
    case ID_EDIT_COPY: copy(); break;
    case ID_EDIT_PASTE: paste(); break;
    case ID_EDIT_CLEAR: removeSelectedText(); break;
    case ID_EDIT_SELECT_ALL: selectAll(true); break;
    case ID_EDIT_FIND: showFindDialog(false); break;
    case ID_EDIT_REPLACE: showFindDialog(true); break;
    case ID_EDIT_REPEAT: FindNext(true); break;
    case ID_EDIT_FIND_PREVIOUS: FindNext(false); break;
    default: break;
    }
}

std::unique_ptr<QMenu> CNWEditView::buildContextMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    const auto add = [&](const char* text, int id, bool enabled) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setData(id);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, id] { Command(id); });
    };
    const bool selection = hasSelectedText();
    add("&Undo", ID_EDIT_UNDO, isUndoAvailable());
    add("&Redo", ID_EDIT_REDO, isRedoAvailable());
    menu->addSeparator();
    add("Cu&t", ID_EDIT_CUT, selection && !isReadOnly());
    add("&Copy", ID_EDIT_COPY, selection);
    add("&Paste", ID_EDIT_PASTE, !isReadOnly());
    add("&Delete", ID_EDIT_CLEAR, selection && !isReadOnly());
    add("Select &All", ID_EDIT_SELECT_ALL, true);
    menu->addSeparator();
    add("&Find...", ID_EDIT_FIND, true);
    add("Find &Next", ID_EDIT_REPEAT, !findText_.isEmpty());
    add("Find &Previous", ID_EDIT_FIND_PREVIOUS, !findText_.isEmpty());
    add("R&eplace...", ID_EDIT_REPLACE, !isReadOnly());
    return menu;
}

void CNWEditView::contextMenuEvent(QContextMenuEvent* event)
{
    buildContextMenu()->exec(event->globalPos());
}

void CNWEditView::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    int command = 0;
    if (mods == Qt::ControlModifier && event->key() == Qt::Key_F)
        command = ID_EDIT_FIND;
    else if (mods == Qt::ControlModifier && event->key() == Qt::Key_H)
        command = ID_EDIT_REPLACE;
    else if (event->key() == Qt::Key_F3)
        command = mods == Qt::ShiftModifier ? ID_EDIT_FIND_PREVIOUS : ID_EDIT_REPEAT;
    if (command) {
        Command(command);
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

void CNWEditView::setFindText(const QString& text, bool matchCase, bool wholeWord)
{
    findText_ = text;
    matchCase_ = matchCase;
    wholeWord_ = wholeWord;
}

bool CNWEditView::FindNext(bool forward)
{
    if (findText_.isEmpty())
        return false;
    if (!forward && hasSelectedText()) {
        // Search back from the start of the current match, not from inside it.
        int line = 0;
        int index = 0;
        int lineTo = 0;
        int indexTo = 0;
        getSelection(&line, &index, &lineTo, &indexTo);
        return findFirst(findText_, false, matchCase_, wholeWord_, true, false, line, index);
    }
    return findFirst(findText_, false, matchCase_, wholeWord_, true, forward);
}

bool CNWEditView::ReplaceCurrent(const QString& with)
{
    const Qt::CaseSensitivity cs = matchCase_ ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (hasSelectedText() && selectedText().compare(findText_, cs) == 0)
        replaceSelectedText(with);
    return FindNext(true);
}

int CNWEditView::ReplaceAll(const QString& with)
{
    if (findText_.isEmpty() || isReadOnly())
        return 0;
    int count = 0;
    beginUndoAction();
    if (findFirst(findText_, false, matchCase_, wholeWord_, false, true, 0, 0)) {
        do {
            replace(with);
            ++count;
        } while (findNext());
    }
    endUndoAction();
    return count;
}

void CNWEditView::showFindDialog(bool replace)
{
    delete findDialog_;
    auto* dialog = new CFindReplaceDlg(this, replace);
    findDialog_ = dialog;
    if (hasSelectedText() && !selectedText().contains('\n'))
        dialog->setFindText(selectedText());
    else
        dialog->setFindText(findText_);
    dialog->show();
}

}  // namespace quillet
