// What the colour edit window computes: its text, caret and selection, editing operations, undo
// and redo, keys, clipboard text, and the grid, scrolling and mouse arithmetic of its view.
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "quillet/edit/color_line_store.h"
#include "quillet/edit/edit_record.h"

namespace quillet {

// The standard edit command ids the window answers.
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_EDIT_PASTE = 57637;
constexpr int ID_EDIT_SELECT_ALL = 57642;
constexpr int ID_EDIT_UNDO = 57643;
constexpr int ID_EDIT_REDO = 57644;

// Edit notification codes sent to the parent with WM_COMMAND.
constexpr int EN_SETFOCUS = 0x100;
constexpr int EN_KILLFOCUS = 0x200;
constexpr int EN_CHANGE = 0x300;

// Left edge of the text in the client area.
constexpr int kTextMargin = 10;

enum class EditKey { Backspace, Delete, Enter, PageUp, PageDown, End, Home, Left, Right, Up, Down, Other };
enum class KeyResult {
    Unhandled,  // default window handling
    Handled,
    PostEnter,  // Control+Enter: the window posts itself an Enter character
};
enum class ScrollRequest { LineBack, LineForward, PageBack, PageForward, Thumb, Start, End };

struct ScrollBarState {
    int minimum = 0;
    int maximum = 0;
    int page = 0;
    int position = 0;
};

// What the window does for the model; every call has a do-nothing default.
class ColorEditHost {
public:
    virtual ~ColorEditHost() = default;
    virtual void notifyParent(int /*code*/) {}  // WM_COMMAND EN_* to the parent window
    virtual void notifyOwner() {}               // ScriptPaneCommand 0x2000 to the owner
    virtual void repaintAll() {}
    virtual void repaintLines(int /*first*/, int /*last*/) {}  // either order
    virtual void scrollBarsChanged() {}
    virtual void caretChanged(bool /*show*/) {}
    virtual void setClipboardText(const std::string& /*text*/) {}
    virtual std::optional<std::string> clipboardText() { return std::nullopt; }
};

// Ctrl+A/C/V/X/Z as the window's accelerator table translates them; 0 for any other key.
int acceleratorCommand(char key, bool control);

class ColorEditModel {
public:
    // `host` may be null (nothing is notified); it must outlive the model.
    explicit ColorEditModel(int tabWidth, ColorEditHost* host = nullptr);
    ColorEditModel(const ColorEditModel&) = delete;
    ColorEditModel& operator=(const ColorEditModel&) = delete;

    const ColorLineStore& store() const { return store_; }
    int GetLineCount() const { return store_.lineCount(); }
    TextPos caret() const { return caret_; }
    TextPos anchor() const { return anchor_; }
    void setCaret(TextPos caret) { caret_ = caret; }
    void setAnchor(TextPos anchor) { anchor_ = anchor; }
    bool readOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    void SetColorizer(CLineColorizer* colorizer);
    int tabWidth() const { return tabWidth_; }

    // Editing primitives; every change of the text goes through them.
    void InsertLine(const std::string& text, int line, bool colour, bool noUndo);
    void SetLineText(const std::string& text, int line, bool noUndo, bool update);
    void DeleteLine(int line, bool noUndo, bool update);
    void ResetContent();

    // Undo and redo of whole user actions.
    void BeginEditGroup();
    void EndEditGroup();
    void Undo();
    void Redo();
    void EmptyUndoBuffer();
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }

    // Editing operations (callers wrap them in an edit group).
    void DeleteSelection();
    void InsertText(const std::string& text);
    std::string TabFill(int column) const;
    void InsertTab();
    void BreakLine();
    void BackspaceChar();
    void DeleteChar();
    void InsertBlock(const std::string& text);
    void SelectAll();

    // Lines joined by CR LF; empty without a selection.
    std::string SelectedText() const;
    void CopySelection();
    void CutSelection();
    void PasteClipboard();

    KeyResult KeyDown(EditKey key, bool control, bool shift);
    // A character message (Enter 13, Tab 9 or a printable character).
    void Char(int character);
    void Command(int id);
    bool CommandEnabled(int id, bool clipboardHasText) const;

    // View: the character grid and the client size come from the window.
    void setMetrics(int charWidth, int lineHeight);
    void AddCharSpacing(int pixels);
    void setClientSize(int width, int height);
    int charWidth() const { return charWidth_; }
    int lineHeight() const { return lineHeight_; }
    int firstLine() const { return firstLine_; }
    int firstColumn() const { return firstColumn_; }
    int linesThatFit() const;
    int visibleLines() const;
    int endLine() const;
    int visibleColumns() const;

    // Whether caret and anchor differ; repaints when that changed since the last question.
    bool HasSelection();
    bool IsSelected(int column, int line) const;
    void EnsureCaretVisible();
    void ScrollToLine(int line);
    // Only when the line lies outside the lines that fit.
    void ScrollToLineIfOutside(int line);
    ScrollBarState verticalBar() const;
    ScrollBarState horizontalBar() const;
    void VScroll(ScrollRequest request, int position = 0);
    void HScroll(ScrollRequest request, int position = 0);
    // Delta in 120ths of a notch.
    void MouseWheel(int delta, bool control, bool shift);
    // Client coordinates.
    void MouseDown(int x, int y, bool shift);
    void MouseMove(int x, int y);
    void MouseUp() { dragSelecting_ = false; }
    void DoubleClick(int x, int y);
    bool dragSelecting() const { return dragSelecting_; }

private:
    bool lineExists(int line) const { return line >= 0 && line < store_.lineCount(); }
    std::string lineText(int line) const;
    int lastLine() const { return store_.lineCount() - 1; }
    void ApplyEditGroup(std::deque<EditRecordStack>& from, std::deque<EditRecordStack>& to);
    void moveLeft();
    void moveWordLeft();
    void moveRight();
    void moveWordRight();
    TextPos pointToPosition(int x, int y) const;

    ColorEditHost defaultHost_;
    ColorEditHost* host_;
    ColorLineStore store_;
    int tabWidth_;
    bool readOnly_ = false;
    TextPos caret_;
    TextPos anchor_;
    EditRecordStack group_;
    std::deque<EditRecordStack> undo_;
    std::deque<EditRecordStack> redo_;

    int charWidth_ = 10;
    int lineHeight_ = 10;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    int firstLine_ = 0;
    int firstColumn_ = 0;
    bool selectionShown_ = false;
    bool dragSelecting_ = false;
    int pressX_ = 0;
};

}  // namespace quillet
