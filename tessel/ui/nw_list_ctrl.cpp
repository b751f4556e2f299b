// The report list: columns inserted in one go, rows appended from pending texts, Enter kept in.
#include "tessel/ui/nw_list_ctrl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>

#include "tessel/ui/control_notice.h"
#include "tessel/ui/image_masks.h"

namespace tessel {
namespace {

// Shows rows of texts in a tree widget while table_ holds the data behind them. Row r of the table
// and top-level item r belong together, so rows are added and cleared in both. Columns are set up
// in the table first and then brought into view by InsertColumns(). Icons are copied into an item
// when its row is added or SetIconStyle() runs, so image lists should be created before the rows.
constexpr std::uint32_t kImageListMask = 0x808000;

// Cuts the strip into squares from the left and drops an incomplete rest: width 70 with size 32
// gives images at 0 and 32. The size must be above zero, or the loop would not end.
std::vector<QImage> splitStrip(const QImage& strip, int size)
{
    std::vector<QImage> images;
    const QImage masked = applyKeyMask(strip, colorFromColorref(kImageListMask));
    for (int x = 0; x + size <= masked.width(); x += size)
        images.push_back(masked.copy(x, 0, size, std::min(size, masked.height())));
    return images;
}

}  // namespace

CNWListCtrl::CNWListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    // Lets Qt measure one row and use its height for the others, which keeps long lists fast.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setColumnCount(1);
    header()->hide();
}

void CNWListCtrl::InsertColumns()
{
    const int n = table_.columnCount();
    // Column 0 is kept even for an empty table, as it carries the icon.
    setColumnCount(std::max(n, 1));
    QStringList titles;
    for (int c = 0; c < n; ++c)
        titles << QString::fromStdString(table_.column(c).title);
    setHeaderLabels(titles);
    for (int c = 0; c < n; ++c) {
        setColumnWidth(c, table_.column(c).width);
        headerItem()->setTextAlignment(c, Qt::AlignCenter);
    }
}

void CNWListCtrl::fitColumnsToTitles()
{
    for (int c = 0; c < table_.columnCount(); ++c) {
        const ReportTable::Column& column = table_.column(c);
        const int title = header()->sectionSizeHint(c);
        // Columns only grow. The new width goes to the table as well, because widthForColumns()
        // adds up the table's widths; call that afterwards.
        if (title > column.width) {
            table_.SetColumn(c, title, column.title);
            setColumnWidth(c, title);
        }
    }
}

int CNWListCtrl::widthForColumns() const
{
    int columns = 0;
    for (int c = 0; c < table_.columnCount(); ++c)
        columns += table_.column(c).width;
    // Scroll bar room is counted whether or not the bar is visible: columns of 100 and 60, a frame
    // of 1 and a bar of 16 make 178.
    return columns + 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
}

void CNWListCtrl::SetReportStyle()
{
    iconStyle_ = false;
    header()->show();
    setIconSize(QSize(16, 16));
}

void CNWListCtrl::SetIconStyle()
{
    // A tree view has no icon view: large images without the header stand for it.
    iconStyle_ = true;
    header()->hide();
    setIconSize(QSize(32, 32));
    // Existing items still hold icons from the other image list, so each is set again.
    for (int r = 0; r < topLevelItemCount(); ++r)
        applyIcon(topLevelItem(r), table_.row(r).image);
}

bool CNWListCtrl::CreateImageLists(int largeId, int smallId)
{
    return CreateImageLists(resourceImage(largeId), resourceImage(smallId));
}

bool CNWListCtrl::CreateImageLists(const QImage& large, const QImage& small)
{
    // One missing strip rejects both, and the earlier lists stay in use.
    if (large.isNull() || small.isNull())
        return false;
    largeImages_ = splitStrip(large, 32);
    smallImages_ = splitStrip(small, 16);
    return true;
}

void CNWListCtrl::applyIcon(QTreeWidgetItem* item, int image)
{
    const auto& images = iconStyle_ ? largeImages_ : smallImages_;
    if (image >= 0 && image < static_cast<int>(images.size()))
        item->setIcon(0, QIcon(QPixmap::fromImage(images[static_cast<std::size_t>(image)])));
    else
        item->setIcon(0, QIcon());
}

int CNWListCtrl::AddRow(int itemData)
{
    return AddRowEx(itemData, 0);
}

int CNWListCtrl::AddRowEx(int itemData, std::uint32_t value)
{
    const int index = table_.AddRowEx(itemData, value);
    const ReportTable::Row& row = table_.row(index);
    // Constructing the item with the list as parent appends it at the end, which keeps its place
    // in step with the table's new row.
    auto* item = new QTreeWidgetItem(this);
    // Cell 0 is read even when the table has no columns, so a row must hold at least one cell.
    for (int c = 0; c < std::max(table_.columnCount(), 1); ++c) {
        item->setText(c, QString::fromStdString(row.cells[static_cast<std::size_t>(c)]));
        item->setTextAlignment(c, Qt::AlignCenter);
    }
    applyIcon(item, row.image);
    return index;
}

void CNWListCtrl::SetCellText(int row, int column, const std::string& text)
{
    // The table decides whether the change is valid; the item is touched only if it agrees.
    if (table_.SetCellText(row, column, text))
        topLevelItem(row)->setText(column, QString::fromStdString(text));
}

void CNWListCtrl::DeleteAllRows()
{
    // Going backwards keeps the remaining indexes valid, and takeTopLevelItem() hands over
    // ownership, hence the delete. The table is emptied last, so a selection handler running
    // meanwhile still finds its row.
    for (int r = topLevelItemCount() - 1; r >= 0; --r)
        delete takeTopLevelItem(r);
    table_.DeleteAllRows();
}

int CNWListCtrl::GetSelectedItem() const
{
    const auto selected = selectedItems();
    return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

int CNWListCtrl::GetSelectedItemData() const
{
    const int row = GetSelectedItem();
    // No selection gives -1, which a caller can't tell apart from item data of -1.
    if (row < 0)
        return -1;
    // A row appended without item data has the list's default, 0.
    return table_.row(row).itemData.value_or(0);
}

void CNWListCtrl::keyPressEvent(QKeyEvent* event)
{
    // Enter stays in the list, so it never presses the dialog's default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

}  // namespace tessel
