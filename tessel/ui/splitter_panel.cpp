// The splitter panel and bar: two panes side by side or stacked, a draggable bar, stored positions.
#include "tessel/ui/splitter_panel.h"

#include <map>
#include <set>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>

#include "platform/core/settings.h"
#include "tessel/ui/control_notice.h"
#include "tessel/ui/ui_build.h"

namespace tessel {
namespace {

// PaneRect's right and bottom are exclusive, so the size constructor is used; a split beyond the
// client gives a negative extent, which becomes zero.
QRect toQRect(const PaneRect& r)
{
    return QRect(r.left, r.top, std::max(0, r.width()), std::max(0, r.height()));
}

// Profile sections taken by live panels, per dialog: a second panel of the dialog with the same
// id gets its own section instead of overwriting the first one's position.
std::map<const QWidget*, std::multiset<std::string>>& claimedSections()
{
    static std::map<const QWidget*, std::multiset<std::string>> claimed;
    return claimed;
}

}  // namespace

CSplitterPanel::CSplitterPanel()
{
    // Without tracking, moves arrive only with a button down and mouseMoveEvent could not change
    // the cursor over the bar.
    setMouseTracking(true);
    // Focus is taken by hand on a bar press, so the window that had it can get it back.
    setFocusPolicy(Qt::NoFocus);
}

// The positions are written while the section names are still claimed; then, if the window's entry
// is found, this panel's names are removed from it.
CSplitterPanel::~CSplitterPanel()
{
    writeProfile();
    auto& claimed = claimedSections();
    auto it = claimed.find(claimWindow_.data());
    if (it != claimed.end()) {
        for (const auto* s : {&side_.section, &stacked_.section}) {
            if (auto found = it->second.find(*s); !s->empty() && found != it->second.end())
                it->second.erase(found);
        }
        if (it->second.empty())
            claimed.erase(it);
    }
}

// The parent, geometry and minimums are set before start(), which claims the section by window,
// measures the client and falls back on the minimums. With both style bits set, stacked wins; with
// neither, no split is laid out.
bool CSplitterPanel::CreateWithPanes(unsigned style, QWidget* parent, QWidget* first, QWidget* second, int id,
                                     const QRect& rect, int firstMinimum, int secondMinimum)
{
    setParent(parent);
    setObjectName(QString::number(id));
    setGeometry(rect);
    first_ = first;
    second_ = second;
    for (QWidget* p : {first, second}) {
        if (p)
            p->setParent(this);
    }
    minFirst_ = firstMinimum;
    minSecond_ = secondMinimum;
    if (style & kStackedStyle)
        start(SplitArrangement::Stacked);
    else if (style & kSideBySideStyle)
        start(SplitArrangement::SideBySide);
    for (QWidget* p : {first, second}) {
        if (p)
            p->show();
    }
    show();
    return true;
}

PaneRect CSplitterPanel::client() const
{
    return {0, 0, width(), height()};
}

// Each arrangement keeps its own panes, saved size, maximised flags and section; None falls to the
// side by side state.
CSplitterPanel::ArrangementState& CSplitterPanel::state()
{
    return arrangement_ == SplitArrangement::Stacked ? stacked_ : side_;
}

const CSplitterPanel::ArrangementState& CSplitterPanel::state() const
{
    return arrangement_ == SplitArrangement::Stacked ? stacked_ : side_;
}

const SplitterPanes& CSplitterPanel::panes() const
{
    return state().panes;
}

int CSplitterPanel::savedPaneSize() const
{
    return state().savedSize;
}

const std::string& CSplitterPanel::profileSection(SplitArrangement arrangement) const
{
    return arrangement == SplitArrangement::Stacked ? stacked_.section : side_.section;
}

// A section, once claimed, stays with the panel until it is destroyed. The search takes the lowest
// free occurrence, so a second panel with the same id gets the name ending in "-2".
void CSplitterPanel::claimSection(SplitArrangement arrangement)
{
    ArrangementState& s = arrangement == SplitArrangement::Stacked ? stacked_ : side_;
    if (!s.section.empty())
        return;
    // Remembered from the first claim, because the destructor must look under the same window even
    // if the panel has been moved to another parent.
    if (!claimWindow_)
        claimWindow_ = parentWidget() ? parentWidget()->window() : this;
    auto& taken = claimedSections()[claimWindow_.data()];
    const int id = controlId(this);
    int occurrence = 1;
    while (taken.count(splitterProfileSection(arrangement, id, occurrence)))
        ++occurrence;
    s.section = splitterProfileSection(arrangement, id, occurrence);
    taken.insert(s.section);
}

// The profile value is the left pane's width or the bottom pane's height, as writeProfile() stores
// it. The fallback is twice the minimum: side by side, 160 gives 320, so the point is 321 and the
// left pane ends at 320.
void CSplitterPanel::start(SplitArrangement arrangement)
{
    arrangement_ = arrangement;
    claimSection(arrangement);
    const int minimum = arrangement == SplitArrangement::SideBySide ? minFirst_ : minSecond_;
    const int stored = platform::AppProfile(kProfileApp)
                           .getInt(state().section, splitterProfileKey(arrangement), 2 * minimum);
    applySplit(SplitterLayout::startPoint(arrangement, client(), stored));
}

// The panes are placed at the exact point, while layout_ keeps only the truncated percentage or
// the pixel offset that later resizes work from.
void CSplitterPanel::applySplit(int point)
{
    if (arrangement_ == SplitArrangement::None)
        return;
    layout_.setSplitAt(arrangement_, client(), point);
    state().panes = SplitterLayout::at(arrangement_, client(), point);
    updateSavedSize();
    // A maximised pane keeps the whole client; the new split waits in layout_ for RestorePanes().
    if (state().firstMaximised || state().secondMaximised)
        placeMaximised();
    else
        placePanes();
}

// Measures what startPoint() takes as its stored value, so switchTo() can put the pane back at
// this size.
void CSplitterPanel::updateSavedSize()
{
    const SplitterPanes& p = state().panes;
    state().savedSize = arrangement_ == SplitArrangement::SideBySide ? p.first.right - client().left
                                                                      : p.second.height();
}

void CSplitterPanel::placePanes()
{
    laidOutSize_ = size();
    const SplitterPanes& p = state().panes;
    if (first_)
        first_->setGeometry(toQRect(p.first));
    if (second_)
        second_->setGeometry(toQRect(p.second));
}

void CSplitterPanel::placeMaximised()
{
    laidOutSize_ = size();
    QWidget* shown = state().firstMaximised ? first_.data() : second_.data();
    if (shown)
        shown->setGeometry(rect());
}

void CSplitterPanel::SetSplitPercent(int percent)
{
    const bool side = arrangement_ == SplitArrangement::SideBySide;
    const long long size = side ? width() : height();
    applySplit(static_cast<int>(percent * size / 100));
}

int CSplitterPanel::GetSplitPos() const
{
    return SplitterLayout::splitPos(arrangement_, state().panes);
}

void CSplitterPanel::SetSplitPos(int pos)
{
    applySplit(SplitterLayout::pointForSplitPos(arrangement_, pos));
}

// A nonzero value turns on pixel positioning, in which dragging updates the offset and leaves
// percent alone; zero goes back to the percentage last stored.
void CSplitterPanel::SetSplitPixels(int pixels)
{
    layout_.pixelPosition = pixels;
    if (arrangement_ != SplitArrangement::None) {
        state().panes = layout_.layout(arrangement_, client());
        updateSavedSize();
        placePanes();
    }
}

void CSplitterPanel::MaximizeFirstPane()
{
    maximise(0);
}

void CSplitterPanel::MaximizeSecondPane()
{
    maximise(1);
}

void CSplitterPanel::maximise(int which)
{
    ArrangementState& s = state();
    QWidget* shown = pane(which);
    QWidget* hidden = pane(1 - which);
    const bool already = which == 0 ? s.firstMaximised : s.secondMaximised;
    if (arrangement_ == SplitArrangement::None || already || !shown)
        return;
    s.firstMaximised = which == 0;
    s.secondMaximised = which != 0;
    // An empty bar contains no point, so a press cannot start a drag until the bar is laid out
    // again. The pane rectangles keep the split, which writeProfile() can still save.
    s.panes.bar = {};
    if (hidden)
        hidden->hide();
    shown->show();
    placeMaximised();
}

void CSplitterPanel::RestorePanes()
{
    ArrangementState& s = state();
    if (arrangement_ == SplitArrangement::None || !(s.firstMaximised || s.secondMaximised))
        return;
    s.firstMaximised = s.secondMaximised = false;
    // Laid out afresh, since resizes while maximised only stretched the shown pane and left these
    // rectangles at the old client size.
    state().panes = layout_.layout(arrangement_, client());
    updateSavedSize();
    placePanes();
    for (QWidget* p : {first_.data(), second_.data()}) {
        if (p)
            p->show();
    }
}

void CSplitterPanel::ReplacePane(int which, QWidget* window)
{
    QPointer<QWidget>& slot = which == 0 ? first_ : second_;
    if (slot)
        slot->hide();
    slot = window;
    if (window) {
        window->setParent(this);
        window->show();
    }
    if (arrangement_ != SplitArrangement::None)
        applySplit(layout_.splitPoint(arrangement_, client()));
}

void CSplitterPanel::SwitchToStacked()
{
    switchTo(SplitArrangement::Stacked);
}

void CSplitterPanel::SwitchToSideBySide()
{
    switchTo(SplitArrangement::SideBySide);
}

// The same panes the other way, at the pane size that arrangement had (else twice its minimum).
void CSplitterPanel::switchTo(SplitArrangement arrangement)
{
    if (arrangement_ == arrangement)
        return;
    arrangement_ = arrangement;
    // Claimed here too, or writeProfile() would have no section for an arrangement first reached
    // by switching.
    claimSection(arrangement);
    const int minimum = arrangement == SplitArrangement::SideBySide ? minFirst_ : minSecond_;
    // layout_ is shared by both arrangements, so the size comes from the arrangement's own state.
    // Stacked in a height of 600 with 320 to restore, the point is 279 and the bottom pane starts
    // at 280.
    const int saved = state().savedSize ? state().savedSize : 2 * minimum;
    applySplit(SplitterLayout::startPoint(arrangement, client(), saved));
}

void CSplitterPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The first show delivers the size the panes were already laid out for.
    if (arrangement_ == SplitArrangement::None || event->size() == laidOutSize_)
        return;
    if (state().firstMaximised || state().secondMaximised) {
        placeMaximised();
        return;
    }
    state().panes = layout_.layout(arrangement_, client());
    placePanes();
}

// The limits hold the bar centre, not the pane edges: 500 pixels with minimums of 160 allow 160 to
// 340. At 300 pixels the limits cross and the point stays at 160.
int CSplitterPanel::clampedDragPoint(const QPoint& pos) const
{
    const PaneRect c = client();
    if (arrangement_ == SplitArrangement::SideBySide)
        return SplitterLayout::clampDrag(pos.x(), c.left + minFirst_, c.right - minSecond_);
    return SplitterLayout::clampDrag(pos.y(), c.top + minFirst_, c.bottom - minSecond_);
}

void CSplitterPanel::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton || arrangement_ == SplitArrangement::None
        || !state().panes.bar.contains(pos.x(), pos.y())) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    // Read before setFocus(), which would make this panel the answer; the panel needs the focus to
    // receive Escape.
    focusBeforeDrag_ = QApplication::focusWidget();
    setFocus(Qt::MouseFocusReason);
    if (!liveDrag_)
        showTracker(clampedDragPoint(pos));
}

void CSplitterPanel::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (!dragging_) {
        const bool overBar = arrangement_ != SplitArrangement::None && state().panes.bar.contains(pos.x(), pos.y());
        if (overBar)
            setCursor(arrangement_ == SplitArrangement::SideBySide ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        else
            unsetCursor();
        return;
    }
    const int point = clampedDragPoint(pos);
    if (liveDrag_)
        applySplit(point);
    else
        showTracker(point);
}

void CSplitterPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_ || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int point = clampedDragPoint(event->position().toPoint());
    endDrag();
    applySplit(point);
}

void CSplitterPanel::keyPressEvent(QKeyEvent* event)
{
    // applySplit() is not called, so a tracker drag is dropped with the panes where they were.
    if (dragging_ && event->key() == Qt::Key_Escape) {
        endDrag();
        if (focusBeforeDrag_)
            focusBeforeDrag_->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CSplitterPanel::endDrag()
{
    dragging_ = false;
    if (tracker_)
        tracker_->hide();
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

void CSplitterPanel::showTracker(int point)
{
    // Made when first needed and owned by the panel as its child; it ignores the mouse so that
    // moves over it still reach the panel.
    if (!tracker_) {
        tracker_ = new QWidget(this);
        tracker_->setAttribute(Qt::WA_TransparentForMouseEvents);
        tracker_->setAutoFillBackground(true);
        tracker_->setBackgroundRole(QPalette::Button);
    }
    constexpr int b = SplitterLayout::kBarWidth;
    if (arrangement_ == SplitArrangement::SideBySide)
        tracker_->setGeometry(point - b / 2, 0, b, height());
    else
        tracker_->setGeometry(0, point - b / 2, width(), b);
    tracker_->raise();
    tracker_->show();
}

// isHidden() asks only about the tracker itself, so the rectangle is also returned while a parent
// is not on screen.
QRect CSplitterPanel::trackerRect() const
{
    return tracker_ && !tracker_->isHidden() ? tracker_->geometry() : QRect();
}

// An empty pane is not written, so a panel closed too small leaves the position already in the
// profile alone.
void CSplitterPanel::writeProfile() const
{
    platform::AppProfile profile(kProfileApp);
    if (!side_.section.empty() && !side_.panes.first.empty())
        profile.writeInt(side_.section, splitterProfileKey(SplitArrangement::SideBySide), side_.panes.first.right);
    if (!stacked_.section.empty() && !stacked_.panes.second.empty())
        profile.writeInt(stacked_.section, splitterProfileKey(SplitArrangement::Stacked),
                         stacked_.panes.second.height());
}

// With two or three panes, percentages override the position start() restored, and missing ones
// leave it. Counts other than one to three create nothing and return false.
bool CSplitterBar::CreateFromList(unsigned style, QWidget* parent, int id, const QRect& rect,
                                  const std::vector<QWidget*>& panes, const std::vector<int>& percents)
{
    if (panes.size() == 1) {
        CreateWithPanes(kStackedStyle, parent, panes[0], nullptr, id, rect, 30, 30);
        MaximizeFirstPane();
        return true;
    }
    if (panes.size() == 2) {
        CreateWithPanes(style, parent, panes[0], panes[1], id, rect, 160, 160);
        if (percents.size() >= 1)
            SetSplitPercent(percents[0]);
        return true;
    }
    if (panes.size() == 3) {
        // Parented first, so the nested panel counts as one of the same dialog.
        setParent(parent);
        nested_ = new CSplitterBar;
        // The nested panel claims its section before the outer one does, so with equal ids the
        // outer one gets a later occurrence.
        nested_->CreateWithPanes(style, this, panes[1], panes[2], id, QRect(0, 0, rect.width(), rect.height()), 160,
                                 160);
        CreateWithPanes(style, parent, panes[0], nested_, id, rect, 160, 160);
        // percents[1] divides the nested panel and percents[0] the outer one. The nested split is
        // kept as a percentage, so it follows when the outer split then resizes the nested panel.
        if (percents.size() >= 2)
            nested_->SetSplitPercent(percents[1]);
        if (percents.size() >= 1)
            SetSplitPercent(percents[0]);
        return true;
    }
    return false;
}

// Panes that were moved to another parent are taken back first; setParent() hides them, so show()
// must follow. Hiding touches only the panel, which takes its children off screen with it.
void CSplitterBar::ShowPanes(bool show)
{
    if (show) {
        for (int i = 0; i < 2; ++i) {
            if (QWidget* p = pane(i)) {
                if (p->parentWidget() != this)
                    p->setParent(this);
                p->show();
            }
        }
        if (nested_)
            nested_->ShowPanes(true);
    }
    setVisible(show);
}

}  // namespace tessel
