// The dark coloured list boxes: tip list, coloured tip list with its notice, icon list box.
#include "tessel/ui/tip_list_box.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include "tessel/ui/control_notice.h"
#include "tessel/ui/image_masks.h"

namespace tessel {
namespace {

// Item data role holding an item's Record; AddItemEx, record and the item setters must all use
// this same role.
constexpr int kRecordRole = Qt::UserRole + 1;

}  // namespace

CTipListBox::CTipListBox(QWidget* parent) : QListWidget(parent)
{
    setBoxColours(QColor(0, 95, 55), QColor(205, 205, 0));
}

void CTipListBox::setBoxColours(const QColor& background, const QColor& text)
{
    // Starts from the current palette, so the roles not set here keep their colours.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, background);
    pal.setColor(QPalette::Window, background);
    pal.setColor(QPalette::Text, text);
    setPalette(pal);
}

CColorTipListBox::CColorTipListBox(QWidget* parent) : CTipListBox(parent)
{
    setBoxColours(QColor(0, 95, 55), Qt::white);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (notify_)
            platform::sendMessage(notify_, TipListNotify, kTipListNotifyCode, 0);
    });
}

void CColorTipListBox::SetColors(std::uint32_t background, std::uint32_t text)
{
    // A COLORREF has red in its low byte, so 0x00375F00 stands for RGB(0, 95, 55).
    setBoxColours(colorFromColorref(background), colorFromColorref(text));
}

void CColorTipListBox::resizeEvent(QResizeEvent* event)
{
    CTipListBox::resizeEvent(event);
    // Asks for the whole viewport, as a resize may otherwise repaint just the newly exposed part.
    viewport()->update();
}

// Draws an item from its record: its colours, swapped while selected, the image at the top-left.
class CIconListBox::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(CIconListBox* box) : QStyledItemDelegate(box), box_(box) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const std::optional<Record> r = box_->record(index.row());
        if (!r)
            return;
        const bool selected = option.state & QStyle::State_Selected;
        const QColor text = colorFromColorref(r->textColour);
        const QColor back = colorFromColorref(r->backColour);
        p->save();
        p->fillRect(option.rect, selected ? text : back);
        if (box_->drawEdge() && !selected) {
            p->setPen(box_->palette().color(QPalette::Dark));
            p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        }
        int textLeft = option.rect.left();
        // AddItemEx stores the image index unchecked, so the range is tested here; -1 or an index
        // with no image gives text at the left edge. With images 32 wide the text starts 34 pixels
        // in.
        if (r->image >= 0 && r->image < box_->imageCount()) {
            p->drawImage(option.rect.topLeft(), box_->image(r->image));
            textLeft += box_->imageSize().width() + 2;
        }
        p->setPen(selected ? back : text);
        p->drawText(QRect(textLeft, option.rect.top(), option.rect.right() - textLeft, option.rect.height()),
                    Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, QString::fromStdString(r->text));
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Keeps a row at least as high as an image, which paint draws unscaled from the row's top.
        size.setHeight(std::max(size.height(), box_->imageSize().height()));
        return size;
    }

private:
    CIconListBox* box_;
};

CIconListBox::CIconListBox(QWidget* parent) : QListWidget(parent)
{
    // setItemDelegate takes no ownership; the box deletes the delegate as its QObject parent.
    setItemDelegate(new Delegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, QColor(205, 205, 0));
    setPalette(pal);
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) { onCurrentRowChanged(row); });
}

CIconListBox::~CIconListBox()
{
    // Records go with their items; the owner's notices stop first.
    blockSignals(true);
}

void CIconListBox::SetAppearance(std::uint32_t background, std::uint32_t colour1, std::uint32_t colour2,
                                 std::uint32_t colour3, int imageWidth, int imageHeight)
{
    colour1_ = colour1;
    colour2_ = colour2;
    colour3_ = colour3;
    // A width other than 32 drops the images, which were scaled to the old size, so icons have to
    // be added after this call and their indexes start again at 0.
    if (imageWidth != 32) {
        images_.clear();
        imageSize_ = QSize(imageWidth, imageHeight);
    }
    QPalette pal = palette();
    pal.setColor(QPalette::Base, colorFromColorref(background));
    setPalette(pal);
}

int CIconListBox::AddItem(const std::string& text, int image)
{
    // The colours are copied into the item's record, so a later SetAppearance does not recolour
    // items already added.
    return AddItemEx(text, image, colour2_, colour1_);
}

int CIconListBox::AddItemEx(const std::string& text, int image, std::uint32_t textColour, std::uint32_t backColour)
{
    auto* item = new QListWidgetItem(QString::fromStdString(text.substr(0, kMaxText)), this);
    item->setData(kRecordRole, QVariant::fromValue(Record{text.substr(0, kMaxText), image, textColour, backColour}));
    return row(item);
}

int CIconListBox::DeleteItem(int index)
{
    if (index == -1)
        return -1;
    if (index < 0 || index >= count())
        return -1;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete takeItem(index);
    // Forgets the notified row once it lies past the end: with 3 items and row 2 notified, a
    // deletion leaves 2 items, and an item added later as row 2 can be announced.
    if (lastNotified_ >= count())
        lastNotified_ = -1;
    return count();
}

std::optional<CIconListBox::Record> CIconListBox::record(int index) const
{
    const QListWidgetItem* it = item(index);
    const QVariant v = it ? it->data(kRecordRole) : QVariant();
    if (!v.canConvert<Record>())
        return std::nullopt;
    return v.value<Record>();
}

void CIconListBox::SetItemImage(int index, int image)
{
    QListWidgetItem* it = item(index);
    if (!it || image < 0 || image >= imageCount())
        return;
    Record r = it->data(kRecordRole).value<Record>();
    r.image = image;
    // The record was read out as a copy, so it must be stored back; setData also has the view
    // redraw the row.
    it->setData(kRecordRole, QVariant::fromValue(r));
}

void CIconListBox::SetItemText(int index, const std::string& text)
{
    QListWidgetItem* it = item(index);
    if (!it)
        return;
    Record r = it->data(kRecordRole).value<Record>();
    r.text = text.substr(0, kMaxText);
    it->setData(kRecordRole, QVariant::fromValue(r));
}

int CIconListBox::AddIcon(int iconId)
{
    return AddIcon(resourceImage(iconId));
}

int CIconListBox::AddIcon(const QImage& icon)
{
    if (icon.isNull())
        return -1;
    // Stretched to exactly imageSize_, so the delegate's indent and row height fit the image. The
    // returned index is the one AddItem and SetItemImage take.
    images_.push_back(icon.scaled(imageSize_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return imageCount() - 1;
}

void CIconListBox::onCurrentRowChanged(int row)
{
    if (row == -1 || row == lastNotified_)
        return;
    // Set before the send, so that coming back here for the same row while the owner handles the
    // notice sends no second one.
    lastNotified_ = row;
    sendToOwner(this, IconListSelNotify, static_cast<platform::WParam>(row), 0);
}

}  // namespace tessel
