// CNWEditView: the document editor's text view on QScintilla, with the script line colouring,
// go-to-line, find and replace, and its line-number gutter.
#pragma once

#include <memory>
#include <string>

#include <QPointer>
#include <Qsci/qsciscintilla.h>

class QMenu;

namespace quillet {

class CLineNumberStatic;
class CNWEditLexer;

// Command ids of the view (the standard edit ids and the find commands).
constexpr int ID_EDIT_CLEAR = 57632;
constexpr int ID_EDIT_FIND = 57636;
constexpr int ID_EDIT_REPEAT = 57640;  // find next
constexpr int ID_EDIT_REPLACE = 57641;
constexpr int ID_EDIT_FIND_PREVIOUS = 32854;
constexpr unsigned kGoToLine = 0x410;  // WM_USER + 16

class CNWEditView : public QsciScintilla {
public:
    static constexpr int kContextMenu = 12010;
    static constexpr int kGutterWidth = 30;

    explicit CNWEditView(QWidget* parent = nullptr);
    ~CNWEditView() override;

    // WM_USER+16: marks the 1-based line in the gutters and puts the caret at its start; nothing for
    // a negative line.
    void GoToLine(int line);
    // A WM_COMMAND of the edit and find commands.
    void Command(int id);
    std::unique_ptr<QMenu> buildContextMenu();

    // Find settings kept between finds; false when nothing more is found.
    void setFindText(const QString& text, bool matchCase, bool wholeWord);
    bool FindNext(bool forward);
    // Replaces the current match (when the selection is one) and finds the next.
    bool ReplaceCurrent(const QString& with);
    int ReplaceAll(const QString& with);
    const QString& findText() const { return findText_; }

    CLineNumberStatic* gutter() const { return gutter_; }
    void updateGutter();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFindDialog(bool replace);

    std::unique_ptr<CNWEditLexer> lexer_;
    CLineNumberStatic* gutter_;
    QString findText_;
    bool matchCase_ = false;
    bool wholeWord_ = false;
    // The dialog deletes itself when closed.
    QPointer<QWidget> findDialog_;
};

}  // namespace quillet
