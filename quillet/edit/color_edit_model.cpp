// What the colour edit window computes.
#include "quillet/edit/color_edit_model.h"

#include <algorithm>
#include <cmath>

#include "quillet/hex_text.h"

namespace quillet {

namespace {

// The C locale's printable characters, whatever the process locale is.
bool isPrint(int c)
{
    // Tab and carriage return fall outside this range; Char lets them through by name, while
    // InsertBlock expands tabs and drops the return.
    return c >= 0x20 && c <= 0x7E;
}

// Text before / from a column, the column clamped to the text.
std::string before(const std::string& text, int column)
{
    return text.substr(0, static_cast<std::size_t>(std::clamp(column, 0, static_cast<int>(text.size()))));
}

// Clamping both halves alike means before(text, c) + from(text, c) is the whole text for any c; at
// -1 the first half is empty.
std::string from(const std::string& text, int column)
{
    return text.substr(static_cast<std::size_t>(std::clamp(column, 0, static_cast<int>(text.size()))));
}

int length(const std::string& text)
{
    return static_cast<int>(text.size());
}

}  // namespace

int acceleratorCommand(char key, bool control)
{
    if (!control)
        return 0;
    switch (key) {
    // Ctrl+A is redo here, so select all has no key in this table.
    case 'A': case 'a': return ID_EDIT_REDO;
    case 'C': case 'c': return ID_EDIT_COPY;
    case 'V': case 'v': return ID_EDIT_PASTE;
    case 'X': case 'x': return ID_EDIT_CUT;
    case 'Z': case 'z': return ID_EDIT_UNDO;
    default: return 0;
    }
}

// A null host is replaced by the model's own default one, so host_ is called without tests. The
// tab width is at least 1 because TabFill divides by it.
ColorEditModel::ColorEditModel(int tabWidth, ColorEditHost* host)
    : host_(host ? host : &defaultHost_), tabWidth_(std::max(tabWidth, 1))
{
}

void ColorEditModel::SetColorizer(CLineColorizer* colorizer)
{
    store_.SetColorizer(colorizer);
    host_->repaintAll();
}

std::string ColorEditModel::lineText(int line) const
{
    return lineExists(line) ? store_.line(line) : std::string();
}

// InsertLine, SetLineText and DeleteLine are the primitives the edits are built from. Each records
// into group_ before it changes the store, so the record holds any old text and the caret to go
// back to; noUndo is for replay, which must not record itself.
void ColorEditModel::InsertLine(const std::string& text, int line, bool colour, bool noUndo)
{
    if (!noUndo)
        group_.push({EditLineInserted, {}, line, caret_, anchor_});
    store_.InsertLine(text, line, colour);
    if (colour)
        host_->scrollBarsChanged();
}

void ColorEditModel::SetLineText(const std::string& text, int line, bool noUndo, bool update)
{
    if (!lineExists(line))
        return;
    if (!noUndo)
        group_.push({EditLineChanged, store_.line(line), line, caret_, anchor_});
    store_.SetLine(line, text);
    if (update)
        host_->scrollBarsChanged();
}

void ColorEditModel::DeleteLine(int line, bool noUndo, bool update)
{
    if (!lineExists(line))
        return;
    if (!noUndo)
        group_.push({EditLineRemoved, store_.line(line), line, caret_, anchor_});
    store_.RemoveLine(line);
    if (update)
        host_->scrollBarsChanged();
}

// A reset cannot be undone: EmptyUndoBuffer at the end also discards the records pushed here.
void ColorEditModel::ResetContent()
{
    for (int line = 0; line < store_.lineCount(); ++line)
        group_.push({EditLineRemoved, store_.line(line), line, caret_, anchor_});
    store_.Clear();
    host_->scrollBarsChanged();
    host_->notifyParent(EN_CHANGE);
    caret_ = anchor_ = {};
    firstLine_ = firstColumn_ = 0;
    selectionShown_ = dragSelecting_ = false;
    EmptyUndoBuffer();
}

// Opens one undo step. Redo is dropped at once, even if the edit then changes nothing, since its
// records fit only the text as it was.
void ColorEditModel::BeginEditGroup()
{
    group_.clear();
    redo_.clear();
}

void ColorEditModel::EndEditGroup()
{
    // An edit without records leaves no undo step, though the parent is still told of a change.
    if (!group_.empty()) {
        undo_.push_back(group_);
        group_.clear();
    }
    host_->notifyParent(EN_CHANGE);
}

void ColorEditModel::EmptyUndoBuffer()
{
    group_.clear();
    redo_.clear();
    undo_.clear();
}

// Undo and redo are this one routine with the stacks swapped: it takes the newest group off one,
// replays it backwards and puts the opposite group on the other.
void ColorEditModel::ApplyEditGroup(std::deque<EditRecordStack>& fromStack, std::deque<EditRecordStack>& toStack)
{
    if (fromStack.empty())
        return;
    EditRecordStack group = fromStack.back();
    fromStack.pop_back();
    host_->caretChanged(false);
    // Filled in replay order, so popping it later restores the original order. A line break
    // records a change, then an insertion; undo removes the new line first, and redo changes the
    // old line first.
    EditRecordStack inverse;
    EditRecord record;
    // Newest first, so each record meets the text its primitive left behind.
    while (group.pop(record)) {
        host_->repaintLines(record.line, record.line);
        ScrollToLineIfOutside(record.line);
        EditRecord opposite;
        opposite.line = record.line;
        switch (record.kind) {
        // An insertion's record carries no text, so the line is read before it goes; redo needs
        // it.
        case EditLineInserted:
            opposite.kind = EditLineRemoved;
            opposite.text = lineText(record.line);
            DeleteLine(record.line, true, false);
            break;
        case EditLineRemoved:
            opposite.kind = EditLineInserted;
            InsertLine(record.text, record.line, true, true);
            break;
        default:
            opposite.kind = EditLineChanged;
            opposite.text = lineText(record.line);
            SetLineText(record.text, record.line, true, false);
            break;
        }
        // Carets swap places: the present one goes into the opposite record, the recorded one
        // comes back. The group's oldest record is replayed last, so its caret is the final one.
        opposite.caret = caret_;
        opposite.anchor = anchor_;
        caret_ = record.caret;
        anchor_ = record.anchor;
        inverse.push(opposite);
    }
    toStack.push_back(inverse);
    host_->caretChanged(true);
    host_->repaintAll();
}

void ColorEditModel::Undo()
{
    ApplyEditGroup(undo_, redo_);
    host_->notifyParent(EN_CHANGE);
}

void ColorEditModel::Redo()
{
    ApplyEditGroup(redo_, undo_);
    host_->notifyParent(EN_CHANGE);
}

void ColorEditModel::DeleteSelection()
{
    if (caret_ == anchor_)
        return;
    const TextPos start = std::min(caret_, anchor_);
    const TextPos end = std::max(caret_, anchor_);
    // Set before the primitives run, so their records hold the selection and undo shows it again,
    // with the caret at its end.
    caret_ = end;
    anchor_ = start;
    if (start.line == end.line) {
        const std::string text = lineText(start.line);
        SetLineText(before(text, start.column) + from(text, end.column), start.line, false, true);
    } else {
        for (int k = start.line + 1; k < end.line; ++k)
            DeleteLine(start.line + 1, false, true);
        const std::string joined = before(lineText(start.line), start.column) + from(lineText(start.line + 1), end.column);
        SetLineText(joined, start.line, false, true);
        DeleteLine(start.line + 1, false, true);
    }
    caret_ = anchor_ = start;
    host_->repaintAll();
}

// Puts the text into the caret's line without looking for line feeds or replacing a selection;
// Char deletes the selection first, and InsertBlock is the one that splits lines.
void ColorEditModel::InsertText(const std::string& text)
{
    if (text.empty())
        return;
    if (lineExists(caret_.line)) {
        const std::string line = store_.line(caret_.line);
        caret_.column = std::clamp(caret_.column, 0, length(line));
        SetLineText(before(line, caret_.column) + text + from(line, caret_.column), caret_.line, false, true);
        caret_.column += length(text);
    } else {
        InsertLine(text, caret_.line, true, false);
        caret_.column = length(text);
    }
    host_->repaintLines(caret_.line, caret_.line);
    EnsureCaretVisible();
    anchor_ = caret_;
}

// Fills up to the next tab stop with at least one space: at width 4, column 5 gets three and
// reaches 8, and column 8 gets four.
std::string ColorEditModel::TabFill(int column) const
{
    std::string fill = " ";
    for (int c = column + 1; c % tabWidth_ != 0; ++c)
        fill += ' ';
    return fill;
}

void ColorEditModel::InsertTab()
{
    InsertText(TabFill(caret_.column));
}

void ColorEditModel::BreakLine()
{
    // Makes the caret's line real first, since the store is read without a test below.
    if (!lineExists(caret_.line))
        InsertLine({}, caret_.line, true, false);
    const std::string line = store_.line(caret_.line);
    const int column = caret_.column;
    SetLineText(before(line, column), caret_.line, false, true);
    caret_ = {0, caret_.line + 1};
    InsertLine(from(line, column), caret_.line, true, false);
    // Without this the break itself stands selected and the next character would delete it.
    anchor_ = caret_;
    host_->repaintAll();
    EnsureCaretVisible();
}

void ColorEditModel::BackspaceChar()
{
    if (caret_ == TextPos{0, 0})
        return;
    const std::string line = lineText(caret_.line);
    caret_.column = std::min(caret_.column, length(line));
    // At column 0 the text stays as it is, yet a change is recorded.
    SetLineText(before(line, caret_.column - 1) + from(line, caret_.column), caret_.line, false, true);
    // From column 0 this gives -1, the sign that the line must join the one above.
    --caret_.column;
    if (caret_.column < 0) {
        if (caret_.line == 0) {
            caret_.column = 0;
        } else {
            const int previous = caret_.line - 1;
            const std::string head = lineText(previous);
            caret_ = {length(head), previous};
            SetLineText(head + lineText(previous + 1), previous, false, true);
            DeleteLine(previous + 1, false, true);
            host_->repaintAll();
        }
    } else {
        host_->repaintLines(caret_.line, caret_.line);
    }
    anchor_ = caret_;
}

void ColorEditModel::DeleteChar()
{
    if (!lineExists(caret_.line))
        return;
    const std::string line = store_.line(caret_.line);
    if (caret_.column >= 0 && caret_.column < length(line)) {
        SetLineText(before(line, caret_.column) + from(line, caret_.column + 1), caret_.line, false, true);
        host_->repaintLines(caret_.line, caret_.line);
    } else if (lineExists(caret_.line + 1)) {
        // At the line's end the next line is pulled up, and the caret stays at the seam.
        SetLineText(line + store_.line(caret_.line + 1), caret_.line, false, true);
        DeleteLine(caret_.line + 1, false, true);
        host_->repaintAll();
    }
    anchor_ = caret_;
}

// Inserts text that may span lines, in place of the selection. Pasting X, a line feed and Y
// between ab and cd gives abX and Ycd, with the caret at the end of the second line. Carriage
// returns and other unprintable characters are dropped, so CR LF and a plain line feed give the
// same result.
void ColorEditModel::InsertBlock(const std::string& text)
{
    if (caret_ != anchor_)
        DeleteSelection();
    // Runs ahead of the caret, counting the segment not yet stored, because tab stops depend on
    // the column the text will have.
    int column = caret_.column;
    std::string segment;
    std::string tail;
    bool sawLineFeed = false;
    for (const char c : text) {
        if (c == '\n') {
            // Only the first line feed can cut the caret's line and keep its rest in tail; a later
            // one inserts a whole line.
            if (!sawLineFeed && lineExists(caret_.line)) {
                const std::string line = store_.line(caret_.line);
                tail = from(line, caret_.column);
                SetLineText(before(line, caret_.column) + segment, caret_.line, false, false);
            } else {
                InsertLine(segment, caret_.line, false, false);
            }
            sawLineFeed = true;
            segment.clear();
            caret_ = {0, caret_.line + 1};
            column = 0;
        } else if (c == '\t') {
            const std::string fill = TabFill(column);
            segment += fill;
            column += length(fill);
        } else if (isPrint(static_cast<unsigned char>(c))) {
            segment += c;
            ++column;
        }
    }
    if (!sawLineFeed) {
        if (!segment.empty()) {
            if (lineExists(caret_.line)) {
                const std::string line = store_.line(caret_.line);
                SetLineText(before(line, caret_.column) + segment + from(line, caret_.column), caret_.line, false,
                            false);
                // before clamps a caret beyond the line's end, so the column is clamped the same
                // way before the length is added.
                caret_.column = std::min(caret_.column, length(line)) + length(segment);
            } else {
                InsertLine(segment, caret_.line, true, false);
                caret_.column = length(segment);
            }
        }
    } else if (!segment.empty() || !tail.empty()) {
        // The rest of the cut line returns behind the last segment. When both are empty no line is
        // added, and the caret can stand one past the last line, which InsertText and BreakLine
        // allow for.
        InsertLine(segment + tail, caret_.line, false, false);
        caret_.column = length(segment + tail);
    }
    anchor_ = caret_;
    store_.RecolorAll();
    host_->scrollBarsChanged();
    host_->repaintAll();
}

void ColorEditModel::SelectAll()
{
    anchor_ = {0, 0};
    caret_ = {length(store_.line(lastLine())), lastLine()};
    EnsureCaretVisible();
    host_->repaintAll();
}

std::string ColorEditModel::SelectedText() const
{
    if (caret_ == anchor_)
        return {};
    const TextPos start = std::min(caret_, anchor_);
    const TextPos end = std::max(caret_, anchor_);
    if (start.line == end.line) {
        const std::string line = lineText(start.line);
        // The end column counts from the line's start and the cut text begins later, hence the
        // difference: columns 2 to 4 of abcdef give cd.
        return before(from(line, start.column), end.column - start.column);
    }
    std::string text = from(lineText(start.line), start.column) + "\r\n";
    for (int line = start.line + 1; line < end.line; ++line)
        text += lineText(line) + "\r\n";
    return text + before(lineText(end.line), end.column);
}

void ColorEditModel::CopySelection()
{
    if (caret_ != anchor_)
        host_->setClipboardText(SelectedText());
}

void ColorEditModel::CutSelection()
{
    // Read-only text is left alone entirely: the selection is not copied either.
    if (readOnly_)
        return;
    BeginEditGroup();
    CopySelection();
    DeleteSelection();
    EndEditGroup();
}

void ColorEditModel::PasteClipboard()
{
    if (readOnly_)
        return;
    if (const std::optional<std::string> text = host_->clipboardText()) {
        // Opened only once there is text, so a clipboard without any keeps the redo steps. The
        // replaced selection and the new text form one undo step.
        BeginEditGroup();
        InsertBlock(*text);
        EndEditGroup();
    }
    EnsureCaretVisible();
}

void ColorEditModel::moveLeft()
{
    if (caret_.column > 0) {
        --caret_.column;
    } else if (caret_.line > 0) {
        --caret_.line;
        caret_.column = length(lineText(caret_.line));
    }
}

void ColorEditModel::moveWordLeft()
{
    if (caret_.column <= 0) {
        moveLeft();
        return;
    }
    const std::string line = lineText(caret_.line);
    caret_.column = std::min(caret_.column, length(line));
    // Skips spaces, then letters and digits, going back: in ab cd the caret goes from 5 to 3, then
    // to 0. If neither loop moves, one other character is stepped over, so in a+ it goes from 2 to
    // 1.
    int i = caret_.column - 1;
    while (i >= 0 && line[static_cast<std::size_t>(i)] == ' ')
        --i;
    while (i >= 0 && isScriptAlnum(line[static_cast<std::size_t>(i)]))
        --i;
    // i is the stop: a character that is neither, or -1 at the line start.
    caret_.column = i == caret_.column - 1 ? i : i + 1;
}

void ColorEditModel::moveRight()
{
    if (!lineExists(caret_.line)) {
        caret_ = {length(store_.line(lastLine())), lastLine()};
        return;
    }
    const int size = length(store_.line(caret_.line));
    ++caret_.column;
    if (caret_.column > size) {
        if (caret_.line < lastLine())
            caret_ = {0, caret_.line + 1};
        else
            caret_.column = size;
    }
}

void ColorEditModel::moveWordRight()
{
    const std::string line = lineText(caret_.line);
    const int size = length(line);
    if (caret_.column >= size) {
        if (caret_.line < lastLine())
            caret_ = {0, caret_.line + 1};
        else
            caret_ = {length(store_.line(lastLine())), lastLine()};
        return;
    }
    // Skips spaces, then a word, so it stops at word ends: in ab, two spaces, cd, the caret goes
    // from 0 to 2 and then to 6. If neither loop moves, one character such as a plus sign is
    // stepped over.
    int i = std::max(caret_.column, 0);
    while (i < size && line[static_cast<std::size_t>(i)] == ' ')
        ++i;
    while (i < size && isScriptAlnum(line[static_cast<std::size_t>(i)]))
        ++i;
    if (i >= size)
        caret_.column = size;
    else
        caret_.column = i == caret_.column ? i + 1 : i;
}

// Changes the text or moves the caret, then the common tail deals with view, selection and
// notices. EditKey::Other leaves before that tail, so an unhandled key keeps the selection. Typed
// characters come through Char.
KeyResult ColorEditModel::KeyDown(EditKey key, bool control, bool shift)
{
    KeyResult result = KeyResult::Handled;
    const auto clampColumn = [this] { caret_.column = std::min(caret_.column, length(lineText(caret_.line))); };
    switch (key) {
    case EditKey::Backspace:
    case EditKey::Delete:
        if (!readOnly_) {
            BeginEditGroup();
            if (caret_ != anchor_)
                DeleteSelection();
            else if (key == EditKey::Backspace)
                BackspaceChar();
            else
                DeleteChar();
            EndEditGroup();
        }
        break;
    case EditKey::Enter:
        // Only Ctrl+Enter asks for PostEnter; the break itself is made when Char gets a carriage
        // return.
        if (control && !readOnly_)
            result = KeyResult::PostEnter;
        break;
    case EditKey::PageUp:
        caret_.line = std::max(0, caret_.line - linesThatFit());
        clampColumn();
        ScrollToLine(caret_.line);
        break;
    case EditKey::PageDown:
        caret_.line = std::min(lastLine(), caret_.line + linesThatFit());
        clampColumn();
        ScrollToLine(caret_.line);
        break;
    case EditKey::End:
        if (control)
            caret_ = {length(store_.line(lastLine())), lastLine()};
        else
            caret_.column = length(lineText(caret_.line));
        break;
    case EditKey::Home:
        if (control)
            caret_ = {0, 0};
        else
            caret_.column = 0;
        break;
    case EditKey::Left:
        control ? moveWordLeft() : moveLeft();
        break;
    case EditKey::Right:
        control ? moveWordRight() : moveRight();
        break;
    case EditKey::Up:
        if (caret_.line > 0) {
            --caret_.line;
            clampColumn();
        }
        break;
    case EditKey::Down:
        if (caret_.line < lastLine()) {
            ++caret_.line;
            clampColumn();
        }
        break;
    case EditKey::Other:
        return KeyResult::Unhandled;
    }
    EnsureCaretVisible();
    // Kept for the repaint below, which must cover the old selection even though the anchor may
    // now jump to the caret. Shift leaves the anchor and so extends the selection.
    const TextPos oldAnchor = anchor_;
    if (!shift)
        anchor_ = caret_;
    host_->repaintLines(oldAnchor.line, caret_.line);
    HasSelection();
    host_->caretChanged(true);
    host_->notifyOwner();
    return result;
}

void ColorEditModel::Char(int character)
{
    if (readOnly_ || !(isPrint(character) || character == '\r' || character == '\t'))
        return;
    host_->caretChanged(false);
    // Deleting the selection and inserting the character form one group, so a single undo reverts
    // both.
    BeginEditGroup();
    if (caret_ != anchor_)
        DeleteSelection();
    if (character == '\t')
        InsertTab();
    else if (character == '\r')
        BreakLine();
    else
        InsertText(std::string(1, static_cast<char>(character)));
    EndEditGroup();
    if (HasSelection())
        host_->repaintLines(anchor_.line, caret_.line);
    host_->caretChanged(true);
}

void ColorEditModel::Command(int id)
{
    switch (id) {
    case ID_EDIT_COPY: CopySelection(); break;
    case ID_EDIT_CUT: CutSelection(); break;
    case ID_EDIT_PASTE: PasteClipboard(); break;
    case ID_EDIT_SELECT_ALL: SelectAll(); break;
    case ID_EDIT_UNDO: Undo(); break;
    case ID_EDIT_REDO: Redo(); break;
    default: break;
    }
}

bool ColorEditModel::CommandEnabled(int id, bool clipboardHasText) const
{
    switch (id) {
    case ID_EDIT_COPY:
    // Read-only text is not considered here; CutSelection and PasteClipboard test it themselves.
    case ID_EDIT_CUT: return caret_ != anchor_;
    case ID_EDIT_PASTE: return clipboardHasText;
    case ID_EDIT_SELECT_ALL: return true;
    case ID_EDIT_UNDO: return canUndo();
    case ID_EDIT_REDO: return canRedo();
    default: return false;
    }
}

// Both are divisors in the layout, so they stay at least 1.
void ColorEditModel::setMetrics(int charWidth, int lineHeight)
{
    charWidth_ = std::max(charWidth, 1);
    lineHeight_ = std::max(lineHeight, 1);
}

// Adds to the width set last; repeated calls add up, and setMetrics overwrites the sum.
void ColorEditModel::AddCharSpacing(int pixels)
{
    charWidth_ += std::max(pixels, 0);
}

void ColorEditModel::setClientSize(int width, int height)
{
    clientWidth_ = std::max(width, 0);
    clientHeight_ = std::max(height, 0);
    host_->scrollBarsChanged();
}

int ColorEditModel::linesThatFit() const
{
    return clientHeight_ / lineHeight_;
}

int ColorEditModel::visibleLines() const
{
    return std::min(linesThatFit(), store_.lineCount());
}

int ColorEditModel::endLine() const
{
    return std::min(firstLine_ + visibleLines(), store_.lineCount());
}

int ColorEditModel::visibleColumns() const
{
    // One column fewer than fits: 100 pixels at width 8 give 11. A window narrower than one
    // character gives -1.
    return clientWidth_ / charWidth_ - 1;
}

// Also repaints, when the answer differs from the last one. A vanished selection repaints
// everything because its old extent is no longer known here.
bool ColorEditModel::HasSelection()
{
    const bool has = caret_ != anchor_;
    if (has != selectionShown_) {
        selectionShown_ = has;
        if (has)
            host_->repaintLines(anchor_.line, caret_.line);
        else
            host_->repaintAll();
    }
    return has;
}

bool ColorEditModel::IsSelected(int column, int line) const
{
    const TextPos start = std::min(caret_, anchor_);
    const TextPos end = std::max(caret_, anchor_);
    if (line < start.line || line > end.line || start == end)
        return false;
    if (line == start.line && column < start.column)
        return false;
    if (line == end.line && column >= end.column)
        return false;
    return true;
}

void ColorEditModel::EnsureCaretVisible()
{
    const int lastVisible = endLine() - 1;
    // Scrolls whenever some line is hidden (not only when two are), so the caret never stays out of view.
    if (caret_.line > lastVisible && visibleLines() < store_.lineCount()) {
        firstLine_ = std::max(0, firstLine_ + caret_.line - lastVisible);
        host_->scrollBarsChanged();
        host_->repaintAll();
    } else if (caret_.line < firstLine_) {
        firstLine_ = std::max(caret_.line, 0);
        host_->scrollBarsChanged();
        host_->repaintAll();
    }
    const int columns = visibleColumns();
    // A sideways jump goes a quarter of the view further, so the next few keys do not scroll
    // again. With 40 columns from 0, a caret at 45 makes 15 the first column.
    const int quarter = columns / 4;
    if (caret_.column > firstColumn_ + columns) {
        firstColumn_ += caret_.column - (firstColumn_ + columns) + quarter;
        host_->scrollBarsChanged();
        host_->repaintAll();
    } else if (caret_.column < firstColumn_) {
        firstColumn_ = std::max(0, caret_.column - quarter);
        host_->scrollBarsChanged();
        host_->repaintAll();
    }
}

void ColorEditModel::ScrollToLine(int line)
{
    firstLine_ = std::clamp(line, 0, lastLine());
    host_->scrollBarsChanged();
    host_->repaintAll();
}

void ColorEditModel::ScrollToLineIfOutside(int line)
{
    if (line >= firstLine_ + linesThatFit() || line < firstLine_)
        ScrollToLine(line);
}

ScrollBarState ColorEditModel::verticalBar() const
{
    const int count = store_.lineCount();
    return {0, visibleLines() < count ? count - 1 : 0, visibleLines(), firstLine_};
}

ScrollBarState ColorEditModel::horizontalBar() const
{
    const int longest = store_.longestLine();
    const int columns = visibleColumns();
    return {0, columns < longest ? longest - 1 : 0, columns, firstColumn_};
}

void ColorEditModel::VScroll(ScrollRequest request, int position)
{
    host_->caretChanged(false);
    const int count = store_.lineCount();
    const int lastFirst = std::max(0, count - visibleLines());
    // A page is three quarters of the view, 15 of 20 lines, so some lines stay in sight.
    const int step = 3 * visibleLines() / 4;
    switch (request) {
    case ScrollRequest::LineBack:
        if (firstLine_ > 0)
            --firstLine_;
        break;
    case ScrollRequest::LineForward:
        if (firstLine_ < count - visibleLines())
            ++firstLine_;
        break;
    case ScrollRequest::PageBack: firstLine_ = std::max(0, firstLine_ - step); break;
    // Page down stops where the bottom request does, so the view stays full.
    case ScrollRequest::PageForward: firstLine_ = std::max(firstLine_, std::min(firstLine_ + step, lastFirst)); break;
    // The thumb may go past lastFirst, down to the last line. For that reason page down takes the
    // larger of the two positions and does not move the view back up.
    case ScrollRequest::Thumb: firstLine_ = std::clamp(position, 0, std::max(0, count - 1)); break;
    case ScrollRequest::Start: firstLine_ = 0; break;
    case ScrollRequest::End: firstLine_ = lastFirst; break;
    }
    host_->scrollBarsChanged();
    host_->repaintAll();
    host_->caretChanged(true);
    host_->notifyOwner();
}

void ColorEditModel::HScroll(ScrollRequest request, int position)
{
    host_->caretChanged(false);
    const int page = clientWidth_ / charWidth_;
    const int lastFirst = std::max(0, store_.longestLine() - visibleColumns());
    switch (request) {
    case ScrollRequest::LineBack:
        if (firstColumn_ > 0)
            --firstColumn_;
        break;
    case ScrollRequest::LineForward:
        if (firstColumn_ < store_.longestLine() - visibleColumns())
            ++firstColumn_;
        break;
    case ScrollRequest::PageBack: firstColumn_ = std::max(0, firstColumn_ - 3 * page / 4); break;
    case ScrollRequest::PageForward:
        firstColumn_ = std::max(firstColumn_, std::min(firstColumn_ + 3 * page / 4, lastFirst));
        break;
    case ScrollRequest::Thumb: firstColumn_ = std::clamp(position, 0, lastFirst); break;
    case ScrollRequest::Start: firstColumn_ = 0; break;
    case ScrollRequest::End: break;
    }
    host_->scrollBarsChanged();
    host_->repaintAll();
    host_->caretChanged(true);
}

void ColorEditModel::MouseWheel(int delta, bool control, bool shift)
{
    if (control || shift)
        return;
    host_->caretChanged(false);
    // Less than half a notch rounds to 0 and does nothing; beyond that only the sign counts, five
    // lines a call. A positive delta scrolls up.
    const long notches = std::lround(-static_cast<double>(delta) / 120.0);
    const int old = firstLine_;
    if (notches < 0)
        firstLine_ -= 5;
    else if (notches > 0)
        firstLine_ += 5;
    firstLine_ = std::clamp(firstLine_, 0, std::max(0, store_.lineCount() - visibleLines()));
    if (firstLine_ != old) {
        host_->scrollBarsChanged();
        host_->repaintAll();
    }
    host_->caretChanged(true);
    host_->notifyOwner();
}

TextPos ColorEditModel::pointToPosition(int x, int y) const
{
    // Half a width is added so the click goes to the nearer edge: at width 8 and unscrolled, 11
    // pixels past the margin give column 1 and 13 give column 2.
    int column = (x - kTextMargin + charWidth_ / 2) / charWidth_ + firstColumn_;
    const int line = std::clamp(y / lineHeight_ + firstLine_, 0, lastLine());
    column = std::clamp(column, 0, length(store_.line(line)));
    return {column, line};
}

void ColorEditModel::MouseDown(int x, int y, bool shift)
{
    dragSelecting_ = true;
    pressX_ = x - kTextMargin;
    host_->caretChanged(false);
    caret_ = pointToPosition(x, y);
    if (!shift) {
        anchor_ = caret_;
        HasSelection();
    } else {
        host_->repaintAll();
    }
    host_->caretChanged(true);
}

void ColorEditModel::MouseMove(int x, int y)
{
    if (!dragSelecting_)
        return;
    // Floating point, because integer division would round negative offsets toward zero. At width
    // 8 and unscrolled, the two formulas below differ on a cell's edge: offset 16 gives column 2
    // beyond the press point and 1 before it.
    const double offset = x - kTextMargin;
    const double cell = charWidth_;
    // Beyond the press point a cell counts once it is entered, before it once it is left.
    const int column = offset > pressX_ ? static_cast<int>(std::floor((offset + cell) / cell)) + firstColumn_ - 1
                                        : static_cast<int>(std::ceil((offset - cell) / cell)) + firstColumn_;
    const int line = std::clamp(y / lineHeight_ + firstLine_, 0, lastLine());
    const TextPos position{std::clamp(column, 0, length(store_.line(line))), line};
    if (position == caret_)
        return;
    const int oldLine = caret_.line;
    host_->caretChanged(false);
    caret_ = position;
    host_->repaintLines(oldLine, caret_.line);
    host_->caretChanged(true);
}

void ColorEditModel::DoubleClick(int x, int y)
{
    // Ends the drag the press began, so moving the mouse does not alter the chosen word.
    dragSelecting_ = false;
    host_->caretChanged(false);
    host_->repaintLines(anchor_.line, caret_.line);
    const TextPos at = pointToPosition(x, y);
    const std::string line = store_.line(at.line);
    // Grows both ways from the click over letters and digits: in a = b1; a click at 5 takes
    // columns 4 to 6, and one at 2 takes the equals sign.
    int start = at.column;
    while (start > 0 && isScriptAlnum(line[static_cast<std::size_t>(start - 1)]))
        --start;
    int end = at.column;
    while (end < length(line) && isScriptAlnum(line[static_cast<std::size_t>(end)]))
        ++end;
    if (start == end && end < length(line))
        ++end;  // not a letter or digit: that one character
    // The caret goes to the front of the word and the anchor behind it; either order is allowed,
    // since IsSelected, SelectedText and DeleteSelection sort the pair.
    caret_ = {start, at.line};
    anchor_ = {end, at.line};
    HasSelection();
    host_->repaintLines(at.line, at.line);
    host_->caretChanged(true);
}

}  // namespace quillet
