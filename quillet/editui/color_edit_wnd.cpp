// The colour edit window widget.
#include "quillet/editui/color_edit_wnd.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include "quillet/editui/script_pane_command.h"
#include "quillet/editui/ui_colours.h"

namespace quillet {

namespace {

// Both Enter keys map to one value. Keys outside the list become Other, which still reaches the
// model's KeyDown.
EditKey editKey(int key)
{
    switch (key) {
    case Qt::Key_Backspace: return EditKey::Backspace;
    case Qt::Key_Delete: return EditKey::Delete;
    case Qt::Key_Return:
    case Qt::Key_Enter: return EditKey::Enter;
    case Qt::Key_PageUp: return EditKey::PageUp;
    case Qt::Key_PageDown: return EditKey::PageDown;
    case Qt::Key_End: return EditKey::End;
    case Qt::Key_Home: return EditKey::Home;
    case Qt::Key_Left: return EditKey::Left;
    case Qt::Key_Right: return EditKey::Right;
    case Qt::Key_Up: return EditKey::Up;
    case Qt::Key_Down: return EditKey::Down;
    default: return EditKey::Other;
    }
}

// An action without a counterpart, such as SliderNoAction, gives nullopt, and onScrollAction then
// leaves model and bar alone.
std::optional<ScrollRequest> scrollRequest(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return ScrollRequest::LineBack;
    case QAbstractSlider::SliderSingleStepAdd: return ScrollRequest::LineForward;
    case QAbstractSlider::SliderPageStepSub: return ScrollRequest::PageBack;
    case QAbstractSlider::SliderPageStepAdd: return ScrollRequest::PageForward;
    case QAbstractSlider::SliderMove: return ScrollRequest::Thumb;
    case QAbstractSlider::SliderToMinimum: return ScrollRequest::Start;
    case QAbstractSlider::SliderToMaximum: return ScrollRequest::End;
    default: return std::nullopt;
    }
}

// A window scroll bar's range (maximum position, page) as a Qt slider's.
void applyBar(QScrollBar* bar, const ScrollBarState& state)
{
    // A window scroll bar's maximum includes the last page, a Qt slider's is the last position it
    // can take: maximum 99 with page 20 gives 99 - 20 + 1 = 80. A page of 0 counts as 1, and a
    // page larger than the range gives an empty range, which hides an as-needed bar. The range is
    // set before the value because setValue clamps to it.
    bar->setRange(state.minimum, std::max(state.minimum, state.maximum - std::max(state.page, 1) + 1));
    bar->setPageStep(std::max(state.page, 1));
    bar->setValue(state.position);
}

}  // namespace

ColorEditWnd::ColorEditWnd(QWidget* owner, const QRect& rect, int id, int tabWidth, int pointSize, const QString& face,
                           bool withHorizontalBar)
    : QAbstractScrollArea(owner), MessageWindow(this, false), owner_(owner), id_(id), model_(tabWidth, this)
{
    setObjectName(QString::number(id));
    font_ = QFont(face);
    font_.setStyleHint(QFont::TypeWriter);
    // Tenths of a point become points, with 1 point as the least: 95 gives 9.5, and 0 or a
    // negative size gives 1.0.
    font_.setPointSizeF(std::max(pointSize, 10) / 10.0);
    setFont(font_);
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent fills the whole viewport itself, so Qt need not clear it first.
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(withHorizontalBar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // actionTriggered reports what the user does to a bar, unlike valueChanged, which would also
    // fire when applyBar sets a value and send the model's own scrolling back to it.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { onScrollAction(true, a); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { onScrollAction(false, a); });
    setGeometry(rect);
    // A window created visible takes its grid from its font while it is created.
    takeMetricsFromFont();
    // The model gets its character grid first, then the client size, then its empty content, so
    // that it knows both sizes when the content is reset. The geometry is set before that because
    // the viewport's size depends on it.
    model_.setClientSize(viewport()->width(), viewport()->height());
    model_.ResetContent();
    show();
}

ColorEditWnd::~ColorEditWnd() = default;

void ColorEditWnd::takeMetricsFromFont()
{
    const QFontMetrics metrics(font_);
    // The grid has one width for all characters, the font's average, so a column's x is a plain
    // multiple of it. In a proportional font the glyphs would not fit their cells.
    model_.setMetrics(metrics.averageCharWidth(), metrics.height());
}

void ColorEditWnd::SetSelectionBkColor(std::uint32_t colour)
{
    selectionBackground_ = colour;
    repaintAll();
}

void ColorEditWnd::SetBkColor(std::uint32_t colour)
{
    background_ = colour;
    repaintAll();
}

void ColorEditWnd::SetSelectionTextColor(std::uint32_t colour)
{
    selectionText_ = colour;
    repaintAll();
}

void ColorEditWnd::LoadText(const std::string& text)
{
    model_.ResetContent();
    model_.InsertBlock(text);
    // Emptied after the insert, so that the load itself cannot be undone. Caret and anchor then go
    // to the same place, which leaves nothing selected.
    model_.EmptyUndoBuffer();
    model_.setCaret({});
    model_.setAnchor({});
    model_.ScrollToLine(0);
}

// The separator goes before each line but the first, so the lines "a" and "b" give "a", CR LF, "b"
// with nothing after it. Text ends in CR LF only when the last line is empty.
std::string ColorEditWnd::Text() const
{
    std::string text;
    const ColorLineStore& store = model_.store();
    for (int line = 0; line < store.lineCount(); ++line) {
        if (line > 0)
            text += "\r\n";
        text += store.line(line);
    }
    return text;
}

platform::LParam ColorEditWnd::handleMessage(unsigned msg, platform::WParam wParam, platform::LParam)
{
    // The command id is the low half of wParam; the high half can carry a notification code and is
    // masked off, so 0x10082 runs command 0x82.
    if (msg == WM_COMMAND)
        model_.Command(static_cast<int>(wParam & 0xFFFF));
    return 0;
}

bool ColorEditWnd::event(QEvent* event)
{
    // Like a window that wants all keys: Tab and Shift+Tab are typed, not focus moves.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// Draws from the model's first line and column, one cell per character, so that each can have its
// own colour and selection state. Positions come from the grid and not from the text's drawn
// width, which keeps the caret in step with the characters.
void ColorEditWnd::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    p.setFont(font_);
    const QRect client = viewport()->rect();
    p.fillRect(client, qColor(background_));
    const ColorLineStore& store = model_.store();
    const int cw = model_.charWidth();
    const int lh = model_.lineHeight();
    const int first = model_.firstLine();
    // The stop is exclusive, so the model's end line is still drawn if it exists.
    const int stop = std::min(model_.endLine() + 1, store.lineCount());
    const QRect area = event->rect();
    for (int line = first, y = 0; line < stop; ++line, y += lh) {
        // Lines outside the area to repaint are skipped, while the loop still moves y on for the
        // next one.
        if (!QRect(0, y, client.width(), lh).intersects(area))
            continue;
        const std::string& text = store.line(line);
        const LineColors& colours = store.colors(line);
        int x = kTextMargin;
        for (int column = model_.firstColumn(); column < static_cast<int>(text.size()) && x < client.width();
             ++column, x += cw) {
            const QRect cell(x, y, cw, lh);
            const bool selected = model_.IsSelected(column, line);
            p.fillRect(cell, qColor(selected ? selectionBackground_ : background_));
            const std::size_t at = static_cast<std::size_t>(column);
            // Selection colours win over the colouriser's. A character past the end of the colour
            // list takes the default colour, so a short list is never read beyond its end.
            p.setPen(qColor(selected ? selectionText_ : at < colours.size() ? colours[at] : kDefaultTextColor));
            // Each byte is drawn as one Latin-1 character, so a byte index is also a column.
            p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, QString(QLatin1Char(text[at])));
        }
    }
    if (caretShown_ && hasFocus()) {
        const TextPos caret = model_.caret();
        // The caret is 2 pixels wide and starts one pixel left of its cell: column 5 with first
        // column 2 and width 8 puts it at 24 + kTextMargin - 1. Scrolled out of view, it falls
        // outside the viewport or is clipped there.
        p.fillRect(QRect((caret.column - model_.firstColumn()) * cw + kTextMargin - 1, (caret.line - first) * lh, 2, lh),
                   Qt::black);
    }
}

void ColorEditWnd::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The viewport's size is used and not the widget's, because scroll bars and frame take their
    // share of the widget.
    model_.setClientSize(viewport()->width(), viewport()->height());
}

void ColorEditWnd::showEvent(QShowEvent* event)
{
    // After the first show, one that comes from the window system, such as a restored window,
    // leaves the grid as it is.
    QAbstractScrollArea::showEvent(event);
    // The show that belongs to creation has already set the grid; a later show sets it again and
    // drops the spacing added since.
    if (creationShowPending_)
        creationShowPending_ = false;
    else if (!event->spontaneous())
        takeMetricsFromFont();
}

// Control with a letter is looked up as an accelerator first, and a non-zero command ends the key
// there. Shift plays no part in that lookup, so Control+Shift+C runs the same command as
// Control+C. Everything else goes to the model as a key.
void ColorEditWnd::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const bool control = modifiers & Qt::ControlModifier;
    if (control && key >= Qt::Key_A && key <= Qt::Key_Z) {
        if (const int command = acceleratorCommand(static_cast<char>('A' + (key - Qt::Key_A)), true)) {
            model_.Command(command);
            return;
        }
    }
    // The Enter character is queued, so it comes after the current event, including the character
    // keyPressEvent sends for the same key. With this widget as context the call is dropped if the
    // widget is destroyed first.
    if (model_.KeyDown(editKey(key), control, modifiers & Qt::ShiftModifier) == KeyResult::PostEnter)
        QTimer::singleShot(0, this, [this] { model_.Char('\r'); });
}

void ColorEditWnd::keyPressEvent(QKeyEvent* event)
{
    KeyDown(event->key(), event->modifiers());
    // The character message that follows a typed key: Enter, Tab and printable characters (Control
    // gives none of these).
    if (event->modifiers() & Qt::ControlModifier)
        return;
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        model_.Char('\r');
    } else if (key == Qt::Key_Tab) {
        model_.Char('\t');
    } else {
        // Keys without text, such as the arrows, send nothing here. The cast keeps bytes above 127
        // positive: 0xE9 arrives as 233 and not as -23.
        for (const char c : event->text().toLatin1())
            model_.Char(static_cast<unsigned char>(c));
    }
}

void ColorEditWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The focus is taken before the model hears of the click, since caretChanged does nothing
    // without it.
    setFocus(Qt::MouseFocusReason);
    model_.MouseDown(event->position().toPoint().x(), event->position().toPoint().y(),
                     event->modifiers() & Qt::ShiftModifier);
}

void ColorEditWnd::mouseMoveEvent(QMouseEvent* event)
{
    model_.MouseMove(event->position().toPoint().x(), event->position().toPoint().y());
}

void ColorEditWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        model_.MouseUp();
}

// Qt sends this in place of the second press, so the model gets no MouseDown for that click, but
// the release that follows still brings its MouseUp.
void ColorEditWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    model_.DoubleClick(event->position().toPoint().x(), event->position().toPoint().y());
}

void ColorEditWnd::wheelEvent(QWheelEvent* event)
{
    model_.MouseWheel(event->angleDelta().y(), event->modifiers() & Qt::ControlModifier,
                      event->modifiers() & Qt::ShiftModifier);
    // Accepting keeps the wheel from also scrolling a parent, even when the text is already at its
    // end.
    event->accept();
}

// The enabled states are worked out once, from the clipboard and the model as they are now, so a
// menu kept for later would show old states. Each action runs through the model's Command, as the
// accelerators do.
std::unique_ptr<QMenu> ColorEditWnd::buildContextMenu()
{
    auto menu = std::make_unique<QMenu>("Ctx", this);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    const bool clipboardHasText = data && data->hasText();
    const auto add = [&](const char* text, int id) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setData(id);
        action->setEnabled(model_.CommandEnabled(id, clipboardHasText));
        connect(action, &QAction::triggered, this, [this, id] { model_.Command(id); });
    };
    add("Undo(Ctrl + Z)", ID_EDIT_UNDO);
    add("Redo(Ctrl + A)", ID_EDIT_REDO);
    menu->addSeparator();
    add("Cut(Ctrl + X)", ID_EDIT_CUT);
    add("&Copy(Ctrl + C)", ID_EDIT_COPY);
    add("Paste(Ctrl + V)", ID_EDIT_PASTE);
    menu->addSeparator();
    add("Select &All", ID_EDIT_SELECT_ALL);
    return menu;
}

void ColorEditWnd::contextMenuEvent(QContextMenuEvent* event)
{
    setFocus(Qt::OtherFocusReason);
    // The temporary menu lives until exec returns, that is until it is closed, and is then
    // destroyed.
    buildContextMenu()->exec(event->globalPos());
}

void ColorEditWnd::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    caretChanged(true);
    notifyParent(EN_SETFOCUS);
}

void ColorEditWnd::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // The release may go to another window once the focus is lost, so a drag in progress is ended
    // here.
    model_.MouseUp();
    caretChanged(false);
    notifyParent(EN_KILLFOCUS);
}

void ColorEditWnd::onScrollAction(bool vertical, int action)
{
    const std::optional<ScrollRequest> request = scrollRequest(action);
    if (!request)
        return;
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    // When this signal arrives the slider position already holds the requested place, while the
    // bar's value is still the old one.
    if (vertical)
        model_.VScroll(*request, bar->sliderPosition());
    else
        model_.HScroll(*request, bar->sliderPosition());
    bar->setSliderPosition(vertical ? model_.firstLine() : model_.firstColumn());
}

void ColorEditWnd::notifyParent(int code)
{
    // The id fills the low half and the code the high half: id 7 with code 0x100 gives 0x01000007.
    // An id must therefore fit in 16 bits. The message goes to the current parent, which need not
    // be the owner that notifyOwner tells; a parent without a message handle gets nothing.
    if (const platform::WindowHandle parent = messageHandleOf(parentWidget()))
        platform::sendMessage(parent, WM_COMMAND, static_cast<platform::WParam>(id_ | (code << 16)),
                              static_cast<platform::LParam>(messageHandle()));
}

void ColorEditWnd::notifyOwner()
{
    sendPaneCommand(owner_, 0x2000);
}

void ColorEditWnd::repaintAll()
{
    viewport()->update();
}

void ColorEditWnd::repaintLines(int first, int last)
{
    const int top = std::min(first, last) - model_.firstLine();
    const int bottom = std::max(first, last) - model_.firstLine() + 1;
    const int lh = model_.lineHeight();
    viewport()->update(QRect(0, top * lh, viewport()->width(), (bottom - top) * lh));
}

void ColorEditWnd::scrollBarsChanged()
{
    if (syncingBars_)
        return;
    // A new range can show or hide a bar, which resizes the viewport and leads through resizeEvent
    // back to the model. The flag makes a nested call return at once, so the bars are not set
    // again halfway through.
    syncingBars_ = true;
    applyBar(verticalScrollBar(), model_.verticalBar());
    applyBar(horizontalScrollBar(), model_.horizontalBar());
    syncingBars_ = false;
}

void ColorEditWnd::caretChanged(bool show)
{
    if (!hasFocus())
        return;
    caretShown_ = show;
    const TextPos caret = model_.caret();
    // Only the line the caret is on now is repainted; when the caret changes lines, the line it
    // left needs a repaint of its own.
    repaintLines(caret.line, caret.line);
}

void ColorEditWnd::setClipboardText(const std::string& text)
{
    // The length is passed along, so a NUL byte does not cut the text short.
    QApplication::clipboard()->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

std::optional<std::string> ColorEditWnd::clipboardText()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return std::nullopt;
    // Back to one byte per character, as the store and the painting need. Characters outside
    // Latin-1 are lost here. Nullopt means the clipboard holds no text, which differs from an
    // empty string.
    return data->text().toLatin1().toStdString();
}

}  // namespace quillet
