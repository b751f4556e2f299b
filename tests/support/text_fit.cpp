// Checks that a window's texts show whole as drawn.
#include "tests/support/text_fit.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QAbstractSlider>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QWidget>

namespace zt::test {

namespace {

// Drawn text runs can overhang their space by rounding; a pixel is no lost text.
constexpr qreal kSlack = 1.0;
const QChar kEllipsis(0x2026);

struct DrawnRun {
    QString text;
    QRectF box;   // widget coordinates, the inked advance from ascent to descent
    QRectF clip;  // widget coordinates; null when the painter had no clip
};

// Keeps the runs of text a widget draws, with where they went and the clip they were drawn under.
class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    std::vector<DrawnRun> runs;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState&) override {}
    void drawTextItem(const QPointF& origin, const QTextItem& item) override
    {
        const QString text = item.text();
        if (text.trimmed().isEmpty())
            return;
        // Blanks at either end take space but show nothing: measure only the inked part.
        const QFontMetricsF metrics(item.font());
        const qsizetype first = text.indexOf(QRegularExpression(QStringLiteral("\\S")));
        const qsizetype last = text.lastIndexOf(QRegularExpression(QStringLiteral("\\S")));
        const qreal lead = metrics.horizontalAdvance(text.left(first));
        const qreal trail = metrics.horizontalAdvance(text.mid(last + 1));
        const QRectF box(origin.x() + lead, origin.y() - item.ascent(), std::max<qreal>(item.width() - lead - trail, 0),
                         item.ascent() + item.descent());
        QPainter* p = painter();
        const QTransform toDevice = p->combinedTransform();
        runs.push_back({text.trimmed(), toDevice.mapRect(box),
                        p->hasClipping() ? toDevice.mapRect(p->clipBoundingRect()) : QRectF()});
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
};

// A paint device of the widget's size and resolution, so text is laid out as on screen.
class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(const QWidget& widget) : widget_(widget) {}

    QPaintEngine* paintEngine() const override { return &engine_; }
    std::vector<DrawnRun>& runs() { return engine_.runs; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return widget_.width();
        case PdmHeight:
            return widget_.height();
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return widget_.logicalDpiX();
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return widget_.logicalDpiY();
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(m);
        }
    }

private:
    const QWidget& widget_;
    mutable RecordingEngine engine_;
};

std::vector<DrawnRun> drawnRuns(QWidget& widget)
{
    RecordingDevice device(widget);
    widget.render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    return std::move(device.runs());
}

bool isEditor(const QWidget& widget)
{
    return qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget) ||
           qobject_cast<const QTextEdit*>(&widget) || qobject_cast<const QPlainTextEdit*>(&widget) ||
           widget.inherits("QsciScintillaBase");
}

// Widgets of the window that are checked: shown, not an editor or inside one, not exempt.
bool checked(const QWidget& widget, const QWidget& window, const TextFitExempt& exempt)
{
    if (!widget.isVisible() || widget.width() <= 0 || widget.height() <= 0)
        return false;
    for (const QWidget* w = &widget; w; w = w == &window ? nullptr : w->parentWidget()) {
        if (isEditor(*w) || (exempt && exempt(*w)))
            return false;
        if (const auto* combo = qobject_cast<const QComboBox*>(w); combo && combo->isEditable())
            return false;
    }
    return true;
}

// Whether a scroll area scrolls across and down: a header view scrolls with the view it heads.
std::pair<bool, bool> scrolls(const QAbstractScrollArea& scroller)
{
    if (const auto* header = qobject_cast<const QHeaderView*>(&scroller)) {
        if (const auto* view = qobject_cast<const QAbstractScrollArea*>(header->parentWidget()))
            return {header->orientation() == Qt::Horizontal && view->horizontalScrollBar()->maximum() > 0,
                    header->orientation() == Qt::Vertical && view->verticalScrollBar()->maximum() > 0};
    }
    return {scroller.horizontalScrollBar()->maximum() > 0, scroller.verticalScrollBar()->maximum() > 0};
}

// The part of the widget not cut away by its ancestors, in window coordinates; unbounded in a
// direction in which the widget is, or lies inside, a scrolling viewport.
QRectF visibleArea(const QWidget& widget, const QWidget& window)
{
    constexpr qreal far = 1e6;
    QRectF area(widget.mapTo(&window, QPoint()), widget.size());
    bool acrossFree = false, downFree = false;
    for (const QWidget* w = &widget; w && !widget.isWindow(); w = w->parentWidget()) {
        // A viewport shows what lies beyond it in a direction it scrolls, and so do its ancestors.
        const auto* scroller = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
        if (scroller && scroller->viewport() == w && w != &window) {
            const auto [across, down] = scrolls(*scroller);
            acrossFree |= across;
            downFree |= down;
        }
        if (w != &widget) {
            const QRectF rect(w->mapTo(&window, QPoint()), w->size());
            area &= QRectF(acrossFree ? -far : rect.left(), downFree ? -far : rect.top(),
                           acrossFree ? 2 * far : rect.width(), downFree ? 2 * far : rect.height());
        }
        if (w == &window)
            break;
    }
    if (acrossFree)
        area.setLeft(-far), area.setRight(far);
    if (downFree)
        area.setTop(-far), area.setBottom(far);
    return area;
}

bool inside(const QRectF& box, const QRectF& space)
{
    return box.left() >= space.left() - kSlack && box.right() <= space.right() + kSlack &&
           box.top() >= space.top() - kSlack && box.bottom() <= space.bottom() + kSlack;
}

QString ownText(const QWidget& widget)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return label->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(&widget))
        return group->title();
    return {};
}

QString rectText(const QRectF& r)
{
    const QRect whole = r.toAlignedRect();
    return QStringLiteral("(%1,%2 %3x%4)").arg(whole.x()).arg(whole.y()).arg(whole.width()).arg(whole.height());
}

struct CheckedWidget {
    QWidget* widget;
    std::vector<QRectF> boxes;  // the shown parts of its texts, window coordinates
    QStringList texts;          // the texts of the boxes
};

void checkRuns(QWidget& widget, const QWidget& window, const std::vector<DrawnRun>& runs,
               std::vector<TextFitFault>& faults, CheckedWidget& shown)
{
    const QPointF offset = widget.mapTo(&window, QPoint());
    const QRectF area = visibleArea(widget, window);
    // A widget that its ancestors hide whole is not shown (a window sized to show part of its
    // controls); one that they hide in part is.
    if (area.isEmpty())
        return;
    const QString source = ownText(widget);
    for (const DrawnRun& run : runs) {
        const QRectF box = run.box.translated(offset);
        QRectF space = area;
        if (!run.clip.isNull())
            space &= run.clip.translated(offset);
        const auto fault = [&](const QString& problem) { faults.push_back({widgetPath(widget), run.text, problem}); };
        if (!inside(box, space))
            fault(QStringLiteral("cut: drawn at %1 in %2").arg(rectText(box), rectText(space)));
        if (run.text.contains(kEllipsis) && !source.contains(kEllipsis))
            fault(QStringLiteral("elided"));
        if (run.text.contains(QStringLiteral("&&")))
            fault(QStringLiteral("shows &&"));
        if (const QRectF seen = box & space; !seen.isEmpty()) {
            shown.boxes.push_back(seen);
            shown.texts.push_back(run.text);
        }
    }
}

// A report list shows every column without scrolling across: each column but the last lies inside
// the view, and the last starts there with room for its header text. Only the last column's long
// texts may run on past the view's edge, reached by scrolling.
void checkColumns(QWidget& widget, std::vector<TextFitFault>& faults)
{
    const auto* header = qobject_cast<const QHeaderView*>(&widget);
    if (!header || header->orientation() != Qt::Horizontal ||
        !qobject_cast<const QAbstractItemView*>(header->parentWidget()))
        return;
    const int width = header->viewport()->width();
    int last = -1;
    for (int visual = header->count() - 1; visual >= 0 && last < 0; --visual)
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            last = header->logicalIndex(visual);
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        const int start = header->sectionPosition(logical);
        const int size = header->sectionSize(logical);
        const int end = start + (logical == last ? std::min(size, header->sectionSizeHint(logical)) : size);
        if (end > width + kSlack)
            faults.push_back({widgetPath(widget), header->model()->headerData(logical, Qt::Horizontal).toString(),
                              QStringLiteral("column past the view: %1 to %2 of %3").arg(start).arg(end).arg(width)});
    }
}

}  // namespace

QString widgetPath(const QWidget& widget)
{
    QStringList parts;
    for (const QWidget* w = &widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        parts.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    return parts.join(QLatin1Char('/'));
}

namespace {

// Each checked widget of the window drawn through the recording device: its faults, and its texts
// where they show.
std::vector<CheckedWidget> checkWidgets(QWidget& window, const TextFitExempt& exempt, std::vector<TextFitFault>& faults)
{
    std::vector<CheckedWidget> shown;
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(&window);
    for (QWidget* widget : widgets) {
        // A window the window owns, and what it holds, is checked as a window of its own.
        if (widget->window() != &window || !checked(*widget, window, exempt))
            continue;
        CheckedWidget entry{widget, {}, {}};
        auto* combo = qobject_cast<QComboBox*>(widget);
        if (combo && combo->count() > 0) {
            const QSignalBlocker quiet(combo);
            const int current = combo->currentIndex();
            for (int i = 0; i < combo->count(); ++i) {
                combo->setCurrentIndex(i);
                checkRuns(*widget, window, drawnRuns(*widget), faults, entry);
            }
            combo->setCurrentIndex(current);
        } else {
            checkRuns(*widget, window, drawnRuns(*widget), faults, entry);
        }
        checkColumns(*widget, faults);
        if (!entry.boxes.empty())
            shown.push_back(std::move(entry));
    }
    return shown;
}

}  // namespace

std::vector<TextFitFault> textFitFaults(QWidget& window, const TextFitExempt& exempt)
{
    std::vector<TextFitFault> faults;
    const std::vector<CheckedWidget> shown = checkWidgets(window, exempt, faults);
    for (const CheckedWidget& a : shown) {
        for (const CheckedWidget& b : shown) {
            if (a.widget == b.widget || a.widget->parentWidget() != b.widget->parentWidget() ||
                qobject_cast<const QGroupBox*>(b.widget))
                continue;
            const QRectF other(b.widget->mapTo(&window, QPoint()), b.widget->size());
            const auto hit = std::find_if(a.boxes.begin(), a.boxes.end(),
                                          [&](const QRectF& box) { return box.intersects(other.adjusted(kSlack, kSlack, -kSlack, -kSlack)); });
            if (hit != a.boxes.end())
                faults.push_back({widgetPath(*a.widget), ownText(*a.widget),
                                  QStringLiteral("overlaps ") + widgetPath(*b.widget)});
        }
    }
    return faults;
}

std::vector<ShownText> shownTexts(QWidget& window, const TextFitExempt& exempt)
{
    std::vector<TextFitFault> faults;
    std::vector<ShownText> texts;
    for (const CheckedWidget& entry : checkWidgets(window, exempt, faults))
        for (std::size_t i = 0; i < entry.boxes.size(); ++i)
            texts.push_back({widgetPath(*entry.widget), entry.texts[qsizetype(i)], entry.boxes[i].toAlignedRect()});
    return texts;
}

namespace {

bool isControl(const QWidget& widget)
{
    if (qobject_cast<const QScrollBar*>(&widget))
        return false;
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return !label->text().trimmed().isEmpty();
    if (const auto* button = qobject_cast<const QPushButton*>(&widget))
        return !button->text().trimmed().isEmpty() || !button->icon().isNull();
    return qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QComboBox*>(&widget) ||
           qobject_cast<const QAbstractSlider*>(&widget) || qobject_cast<const QGroupBox*>(&widget) ||
           (isEditor(widget) && !qobject_cast<const QAbstractSpinBox*>(widget.parentWidget()) &&
            !qobject_cast<const QComboBox*>(widget.parentWidget())) ||
           (qobject_cast<const QAbstractItemView*>(&widget) && !qobject_cast<const QHeaderView*>(&widget));
}

// Where `box` (viewport coordinates) shows once the scroll area's bars are moved as far as they go
// towards it; nothing when they cannot bring it in. A control longer than the view along a side is
// within reach when the bar brings each of its ends in: it shows from its start.
std::optional<QRect> scrolledInto(const QAbstractScrollArea& scroller, const QRect& box)
{
    const QRect view = scroller.viewport()->rect();
    // Whether the bar can move the content by `shift` (towards the end when positive).
    const auto canScroll = [](const QScrollBar* bar, int shift) {
        if (shift == 0)
            return true;
        // A bar that stays hidden scrolls nothing a user can see.
        const int room = shift < 0 ? bar->value() - bar->minimum() : bar->maximum() - bar->value();
        return bar->isVisible() && room >= std::abs(shift);
    };
    // Moves one side's span [from, to] into [0, size) by what the bar can scroll; false when it cannot.
    const auto bring = [&](const QScrollBar* bar, int size, int& from, int& to) {
        const bool longer = to - from + 1 > size;
        if (longer && !canScroll(bar, to - size + 1))
            return false;
        const int shift = from < 0 || longer ? from : std::max(0, std::min(from, to - size + 1));
        if (!canScroll(bar, shift))
            return false;
        from -= shift, to -= shift;
        return true;
    };
    int left = box.left(), right = box.right(), top = box.top(), bottom = box.bottom();
    if (!bring(scroller.horizontalScrollBar(), view.width(), left, right) ||
        !bring(scroller.verticalScrollBar(), view.height(), top, bottom))
        return std::nullopt;
    return QRect(QPoint(left, top), QPoint(right, bottom)) & view;
}

bool exemptUp(const QWidget& widget, const QWidget& window, const TextFitExempt& exempt)
{
    for (const QWidget* w = &widget; exempt && w && w != &window; w = w->parentWidget())
        if (exempt(*w))
            return true;
    return false;
}

}  // namespace

std::vector<TextFitFault> unreachableControls(QWidget& window, const TextFitExempt& exempt, QStringList* reached)
{
    std::vector<TextFitFault> faults;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Windows of their own are read on their own.
        if (widget->window() != &window || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0 ||
            !isControl(*widget) || exemptUp(*widget, window, exempt))
            continue;
        // Up the ancestors, each cutting off what lies outside it, except that a scroll area's
        // viewport shows whatever its bars reach.
        const QRect whole(widget->mapTo(&window, QPoint()), widget->size());
        QRect box(QPoint(), widget->size());
        QString cutBy;
        for (const QWidget* child = widget; child != &window && !box.isEmpty(); child = child->parentWidget()) {
            const QWidget* parent = child->parentWidget();
            box.translate(child->pos());
            const auto* scroller = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
            if (scroller && scroller->viewport() == parent) {
                const std::optional<QRect> scrolled = scrolledInto(*scroller, box);
                if (cutBy.isEmpty() && !scrolled)
                    cutBy = widgetPath(*parent);
                box = scrolled.value_or(QRect());
                continue;
            }
            const QRect reached = box & parent->rect();
            if (cutBy.isEmpty() && (reached.width() < box.width() - 1 || reached.height() < box.height() - 1))
                cutBy = widgetPath(*parent);
            box = reached;
        }
        if (!cutBy.isEmpty())
            faults.push_back({widgetPath(*widget), ownText(*widget),
                              QStringLiteral("out of reach: %1 cut by %2").arg(rectText(whole), cutBy)});
        else if (reached)
            reached->append(widgetPath(*widget));
    }
    return faults;
}

std::vector<TextFitFault> screenFaults(const QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!window.isWindow() || !screen)
        return {};
    const QRect frame = window.frameGeometry();
    const QRect area = screen->availableGeometry();
    if (frame.width() > area.width() || frame.height() > area.height())
        return {{widgetPath(window), window.windowTitle(),
                 QStringLiteral("larger than the screen: %1 on %2").arg(rectText(frame), rectText(area))}};
    if (!area.contains(frame))
        return {{widgetPath(window), window.windowTitle(),
                 QStringLiteral("past the screen's edge: %1 on %2").arg(rectText(frame), rectText(area))}};
    return {};
}

std::vector<TextFitFault> columnFaults(QWidget& window)
{
    std::vector<TextFitFault> faults;
    for (const TextFitFault& fault : textFitFaults(window))
        if (fault.problem.startsWith("column past the view") || fault.widget.contains("QHeaderView"))
            faults.push_back(fault);
    return faults;
}

std::string describe(const std::vector<TextFitFault>& faults)
{
    std::string out;
    for (const TextFitFault& f : faults)
        out += (f.widget + QStringLiteral(": \"") + f.text + QStringLiteral("\" ") + f.problem).toStdString() + "\n";
    return out;
}

}  // namespace zt::test
