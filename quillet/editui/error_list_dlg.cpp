// The compile log's message list.
#include "quillet/editui/error_list_dlg.h"

#include <charconv>

#include <QEvent>

#include "quillet/editui/script_pane_command.h"
#include "quillet/editui/ui_colours.h"

namespace quillet {

// Shows log lines in a list box and turns a double click on one into a line jump. The event filter
// catches the click, OnDoubleClick takes the first selected row, and MessageLineNumber reads the
// number from its text, which goes to the notify window. A row without a readable number sends
// nothing. Create must succeed before lines are added or cleared, because the list exists only
// from then on.
std::optional<int> MessageLineNumber(const std::string& text)
{
    const std::size_t key = text.find("Line[");
    // The marker needs text before it: "a Line[5]" gives 5, but "Line[5]" alone gives none.
    if (key == std::string::npos || key == 0)
        return std::nullopt;
    const std::string rest = text.substr(key + 5);
    const std::size_t close = rest.find(']');
    if (close == std::string::npos || close == 0)
        return std::nullopt;
    std::size_t start = 0;
    while (start < close && (rest[start] == ' ' || rest[start] == '\t'))
        ++start;
    int line = 0;
    // from_chars does not skip blanks, hence the loop above, and stops at the first character that
    // is no digit: "Line[ 12 ]" after some text gives 12. No digits, or a number too large for
    // int, gives none.
    const auto [end, error] = std::from_chars(rest.data() + start, rest.data() + close, line);
    if (error != std::errc() || end == rest.data() + start)
        return std::nullopt;
    return line;
}

CErrorListDlg::CErrorListDlg() = default;

bool CErrorListDlg::Create(QWidget* notify)
{
    if (!notify)
        return false;
    notify_ = notify;
    setParent(notify);
    setObjectName(QString::number(kTemplate));
    list_ = new tessel::CIconListBox(this);
    list_->setObjectName(QString::number(kListId));
    list_->SetAppearance(kBackground, kBackground, 0xFFFFFF, 0xFF8E66, 16, 16);
    list_->setFont(paneFont());
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt delivers mouse events of an item view to its viewport, so a filter on the list itself
    // would miss the double click.
    list_->viewport()->installEventFilter(this);
    list_->setGeometry(rect());
    show();
    return true;
}

void CErrorListDlg::Clear()
{
    // Going from the last row back keeps the indexes of the remaining rows valid while rows are
    // removed.
    for (int i = list_->count() - 1; i >= 0; --i)
        list_->DeleteItem(i);
}

void CErrorListDlg::AddLine(const std::string& text)
{
    const int index = list_->AddItem(text, -1);
    // Makes the new row current, which also selects it; AddMessage makes no such call.
    list_->setCurrentRow(index);
}

void CErrorListDlg::AddMessage(const std::string& text, std::uint32_t colour)
{
    list_->AddItemEx(text, -1, colour, kBackground);
}

void CErrorListDlg::OnDoubleClick()
{
    for (int i = 0; i < list_->count(); ++i) {
        if (!list_->item(i)->isSelected())
            continue;
        const std::optional<tessel::CIconListBox::Record> record = list_->record(i);
        if (const std::optional<int> line = record ? MessageLineNumber(record->text) : std::nullopt)
            sendPaneCommand(notify_, 0x9000, *line);
        return;
    }
}

bool CErrorListDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (list_ && watched == list_->viewport() && event->type() == QEvent::MouseButtonDblClick)
        OnDoubleClick();
    // The base filter does not swallow the event, so the list still handles the double click as
    // well.
    return QWidget::eventFilter(watched, event);
}

void CErrorListDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (list_)
        list_->setGeometry(rect());
}

}  // namespace quillet
