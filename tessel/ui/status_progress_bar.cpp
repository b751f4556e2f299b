// The tiled progress bar over a host window or in the status bar, with its text and time line.
#include "tessel/ui/status_progress_bar.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QPainter>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTimer>
#include <QVariant>

#include "tessel/ui/image_masks.h"
#include "tessel/ui/progress_tiles.h"

namespace tessel {
namespace {

// The main window's idle text, shown again when a bar in its status bar goes away.
const char* const kIdleMessage = "Ready";

// Prefers the active window when it is a main window with a status bar, then the first top-level
// main window that has one. On null, CreateInStatusBar returns 0 and no bar is built.
QStatusBar* mainStatusBar()
{
    QWidget* active = QApplication::activeWindow();
    if (auto* main = qobject_cast<QMainWindow*>(active); main && main->findChild<QStatusBar*>())
        return main->findChild<QStatusBar*>();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<QMainWindow*>(w)) {
            if (auto* bar = main->findChild<QStatusBar*>())
                return bar;
        }
    }
    return nullptr;
}

// The status bar's panes after pane 0 (its message area): its shown permanent widgets from left to
// right, which its layout places right of its stretch.
std::vector<QWidget*> permanentPanes(const QStatusBar* bar)
{
    std::vector<QWidget*> panes;
    // Stays set once a horizontally expanding spacer is met, also across nested layouts; widgets
    // before it belong to the message side and are not counted as panes.
    bool afterStretch = false;
    const std::function<void(QLayout*)> walk = [&](QLayout* layout) {
        for (int i = 0; layout && i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (QSpacerItem* spacer = item->spacerItem())
                afterStretch = afterStretch || (spacer->expandingDirections() & Qt::Horizontal);
            else if (item->layout())
                walk(item->layout());
            else if (QWidget* w = item->widget(); w && afterStretch && !w->isHidden() && !qobject_cast<QSizeGrip*>(w))
                panes.push_back(w);
        }
    };
    walk(bar->layout());
    return panes;
}

// Pane 0 reaches up to the first permanent pane.
int messageAreaWidth(const QStatusBar* bar)
{
    const std::vector<QWidget*> panes = permanentPanes(bar);
    // In a bar 800 wide with its first pane at x 600, the message area is 600 wide; without panes
    // it is the full 800.
    return panes.empty() ? bar->width() : std::clamp(panes.front()->x(), 0, bar->width());
}

}  // namespace

QImage CStatusProgressBar::builtInTiles()
{
    QImage image = DrawProgressTiles({QColor(200, 204, 210), QColor(150, 156, 166), QColor(120, 180, 240),
                                      QColor(30, 80, 160), QColor(170, 215, 255), QColor(60, 120, 200),
                                      QColor(60, 70, 90)});
    // Highlights on the start and position tiles.
    QPainter p(&image);
    // Tiles are 10 pixels wide, so x 20 is the first column of tile 2 and x 59 the last column of
    // tile 5, the tiles paintEvent puts at the start and current positions.
    p.setPen(QColor(230, 240, 255));
    p.drawLine(20, 1, 20, 14);
    p.drawLine(59, 1, 59, 14);
    return image;
}

CStatusProgressBar::CStatusProgressBar()
{
    CreateInStatusBar("Work in progress", 100, 1, 0, 200, {}, false);
}

CStatusProgressBar::~CStatusProgressBar()
{
    // The timer goes first, so that no tick can write progress text over what is put back below.
    timer_.reset();
    if (!created_)
        return;
    hide();
    if (textWindow_)
        textWindow_->setProperty("text", QString::fromStdString(savedText_));
    if (statusBar_)
        statusBar_->showMessage(QString::fromLatin1(kIdleMessage));
    if (paneWidget_)
        paneWidget_->setProperty("text", QString::fromStdString(savedText_));
}

int CStatusProgressBar::CreateInStatusBar(const std::string& text, int upper, int textMode, int pane, int paneSize,
                                          const QImage& tiles, bool reversed)
{
    QStatusBar* bar = mainStatusBar();
    if (!bar || pane < 0)
        return 0;
    QWidget* paneWidget = nullptr;
    if (pane != 0) {
        const std::vector<QWidget*> panes = permanentPanes(bar);
        // Permanent panes count from 1, so pane 2 is panes[1]. Nothing has been stored yet, so a
        // refused pane leaves the object as it was.
        if (static_cast<std::size_t>(pane) > panes.size())
            return 0;
        paneWidget = panes[static_cast<std::size_t>(pane) - 1];
    }
    statusBar_ = bar;
    paneWidget_ = paneWidget;
    setParent(bar);
    pane_ = pane;
    paneSize_ = adjustedPaneSize(paneSize);
    if (paneWidget) {
        setGeometry(paneWidget->geometry());
        raise();
        savedText_ = paneWidget->property("text").toString().toStdString();
    } else {
        setGeometry(0, 1, messageAreaWidth(bar), std::max(bar->height() - 2, 4));
        savedText_ = bar->currentMessage().toStdString();
    }
    return initialise(tiles, textMode, upper, text, reversed) ? 1 : 0;
}

int CStatusProgressBar::CreateInWindow(QWidget* host, int upper, const QImage& tiles, bool reversed,
                                       QWidget* textWindow, const std::string& text, int textMode)
{
    // The bar becomes a sibling of the host and copies its geometry, which is in the parent's
    // coordinates, so a host without a parent is refused.
    if (!host || !host->parentWidget())
        return 0;
    host_ = host;
    setParent(host->parentWidget());
    setGeometry(host->geometry());
    // Must be settled before initialise, which rotates the tiles for a vertical bar.
    vertical_ = host->height() > host->width();
    textWindow_ = textWindow;
    if (textWindow)
        savedText_ = textWindow->property("text").toString().toStdString();
    return initialise(tiles, textMode, upper, text, reversed) ? 1 : 0;
}

bool CStatusProgressBar::initialise(const QImage& tiles, int textMode, int upper, const std::string& text,
                                    bool reversed)
{
    shownText_.clear();
    // Set early because SetTileBitmap and Restart return 0 on a bar that is not created; taken
    // back if the tiles cannot be made.
    created_ = true;
    if (!SetTileBitmap(tiles, false)) {
        created_ = false;
        setParent(nullptr);
        return false;
    }
    textMode_ = textMode;
    model_ = ProgressModel();
    model_.SetRange(0, upper, 1, false);
    text_ = text;
    reversed_ = reversed;
    Restart(false);
    timer_ = std::make_unique<QTimer>();
    QObject::connect(timer_.get(), &QTimer::timeout, this, [this] { Update(); });
    // The tick keeps the time text current and follows the host's or pane's geometry even when no
    // setter is called.
    timer_->start(500);
    show();
    Update();
    return true;
}

int CStatusProgressBar::SetTileBitmap(const QImage& tiles, bool redraw)
{
    if (!created_)
        return 0;
    // Kept unscaled, so that Update can cut the tiles afresh after a size change.
    tileSource_ = tiles.isNull() ? builtInTiles() : tiles;
    // The frame takes one pixel on each side. A horizontal bar 22 high gives thickness 20, so the
    // 90 x 16 built-in picture becomes about 112 wide and each tile 112 / 9 = 12; leftover columns
    // on the right are dropped.
    const int thickness = (vertical_ ? width() : height()) - 2;
    if (thickness <= 0)
        return 0;
    const QImage scaled = applyKeyMask(tileSource_, kProgressTileMask)
                              .scaledToHeight(thickness, Qt::SmoothTransformation);
    const int tileWidth = scaled.width() / 9;
    if (tileWidth <= 0)
        return 0;
    tiles_.clear();
    for (int t = 0; t < 9; ++t) {
        QImage tile = scaled.copy(t * tileWidth, 0, tileWidth, thickness);
        tiles_.push_back(vertical_ ? tile.transformed(QTransform().rotate(90)) : tile);
    }
    tileSize_ = QSize(tileWidth, thickness);
    if (redraw)
        Update();
    return 1;
}

int CStatusProgressBar::SetRange(int lower, int upper, int step, bool rescale, bool redraw)
{
    return change(redraw, [&] {
        model_.SetRange(lower, upper, step, rescale);
        return 1;
    });
}

int CStatusProgressBar::SetPos(int position, bool redraw)
{
    return change(redraw, [&] { return model_.SetPos(position); });
}

int CStatusProgressBar::OffsetPos(int delta, bool redraw)
{
    return change(redraw, [&] { return model_.OffsetPos(delta); });
}

int CStatusProgressBar::StepIt(bool redraw)
{
    return change(redraw, [&] { return model_.StepIt(); });
}

int CStatusProgressBar::SetStartPos(int position, bool redraw)
{
    return change(redraw, [&] { return model_.SetStartPos(position); });
}

int CStatusProgressBar::GetPos(bool asFraction) const
{
    return asFraction ? model_.fraction(model_.position()) : model_.position();
}

int CStatusProgressBar::GetStartPos(bool asFraction) const
{
    return asFraction ? model_.fraction(model_.start()) : model_.start();
}

int CStatusProgressBar::SetStep(int step)
{
    return created_ ? model_.SetStep(step) : 0;
}

int CStatusProgressBar::SetPaneSize(int size, bool redraw)
{
    return change(redraw, [&] {
        paneSize_ = adjustedPaneSize(size);
        return 1;
    });
}

int CStatusProgressBar::GetPaneSize() const
{
    // In a status bar this is the adjusted size, whose sign picks the layout in Update; over a
    // host it is the length inside the frame.
    return statusBar_ ? paneSize_ : barLength();
}

int CStatusProgressBar::SetText(const std::string& text, bool redraw)
{
    return change(redraw, [&] {
        text_ = text;
        return 1;
    });
}

int CStatusProgressBar::SetTextMode(int mode, bool redraw)
{
    return change(redraw, [&] {
        textMode_ = mode;
        return 1;
    });
}

int CStatusProgressBar::Restart(bool redraw)
{
    return change(redraw, [&] {
        startTime_ = localTicksNow();
        model_.Restart();
        return 1;
    });
}

int CStatusProgressBar::barLength() const
{
    return (vertical_ ? height() : width()) - 2;
}

int CStatusProgressBar::textWidth(const std::string& text) const
{
    // Measures in the font of the widget that will show the text, as Update places the bar by this
    // width.
    const QWidget* w = textWindow_ ? textWindow_.data() : statusBar_ ? static_cast<const QWidget*>(statusBar_.data()) : this;
    return w->fontMetrics().horizontalAdvance(QString::fromStdString(text));
}

void CStatusProgressBar::showText(const std::string& text)
{
    if (textWindow_)
        textWindow_->setProperty("text", QString::fromStdString(text));
    else if (statusBar_)
        statusBar_->showMessage(QString::fromStdString(text));
    shownText_ = text;
}

void CStatusProgressBar::Update()
{
    if (!created_)
        return;
    int available = 0;
    int barStart = 0;
    QRect barRect;
    if (statusBar_) {
        const int paneWidth = messageAreaWidth(statusBar_);
        const int s = paneSize_;
        // Size 0 leaves barStart at 0, so in pane 0 the bar is later placed right after the text.
        if (pane_ != 0 || s == 0) {
            available = paneWidth - 3;
        } else if (s < 0) {
            // Negative size: the text may use nearly the whole pane and push the bar to the right.
            // With a pane of 600 and s = -200, barStart is 400 and available 597.
            barStart = paneWidth + s;
            available = paneWidth - 3;
        } else {
            // Positive size: the text gets the room left of the bar. With 600 and 200, barStart
            // and available are both 403.
            barStart = paneWidth + 3 - s;
            available = barStart;
        }
    } else if (textWindow_) {
        available = textWindow_->width();
    }
    std::string text;
    const bool textShown = textWindow_ ? textWindow_->isVisible() : statusBar_ && statusBar_->isVisible();
    if (textShown || (!textWindow_ && statusBar_)) {
        const auto measure = [this](const std::string& s) { return textWidth(s); };
        text = composeProgressText(text_, textMode_, available, measure, model_, startTime_, localTicksNow());
    }
    if (statusBar_ && pane_ != 0) {
        if (paneWidget_)
            barRect = paneWidget_->geometry();
    } else if (statusBar_) {
        const int paneWidth = messageAreaWidth(statusBar_);
        const int needed = textWidth(text) + 2 * textWidth(" ");
        // Text plus two spaces wins over the preset start: needing 450 with barStart 400 gives a
        // bar from 450, 150 wide. A size larger than the pane makes barStart negative, which is
        // replaced here too. The inner max keeps the upper bound from falling below 2, as
        // std::clamp requires.
        if (text_.empty() || needed > barStart)
            barStart = std::clamp(needed, 2, std::max(2, paneWidth));
        barRect = QRect(barStart, 1, paneWidth - barStart, std::max(statusBar_->height() - 2, 4));
    } else if (host_) {
        barRect = host_->geometry();
    }
    if (text.empty())
        text.push_back(' ');
    // Both sides must exceed the two frame pixels; a smaller rectangle leaves the bar where it
    // was.
    if (barRect.width() > 2 && barRect.height() > 2 && barRect != geometry()) {
        setGeometry(barRect);
        // The thickness may have changed, so the tiles are cut again. Redraw stays false because
        // it would call Update from within itself.
        SetTileBitmap(tileSource_, false);
    }
    // Needs the final geometry and tile size, so it follows the move above. The comparison saves a
    // repaint on ticks that shift nothing.
    const ProgressPixels now = model_.layout(barLength(), tileSize_.width(), reversed_);
    if (!(now == pixels_)) {
        pixels_ = now;
        update();
    }
    if (text != shownText_)
        showText(text);
}

QRect CStatusProgressBar::tileRect(int along) const
{
    const int t = tileSize_.width();
    return vertical_ ? QRect(1, 1 + along, tileSize_.height(), t) : QRect(1 + along, 1, t, tileSize_.height());
}

void CStatusProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    const int t = tileSize_.width();
    // Besides missing tiles this stops a tile width of 0, with which the loops below could run
    // forever.
    if (tiles_.size() != 9 || t <= 0)
        return;
    const auto draw = [&](int tile, int along) { p.drawImage(tileRect(along).topLeft(), tiles_[static_cast<std::size_t>(tile)]); };
    const ProgressPixels& px = pixels_;
    // The fills step back from each marker and may overlap the one before it; the marker tiles
    // drawn last cover that. With t 10, start 20, current 60 and end 100, tile 7 lands on 90, 80
    // and 70, tile 4 on 50, 40 and 30, and tile 7 again on 10.
    for (int x = px.end - t; x > px.current; x -= t)
        draw(7, x);
    for (int x = px.current - t; x > px.start; x -= t)
        draw(4, x);
    for (int x = px.start - t; x > 0; x -= t)
        draw(7, x);
    draw(3, (px.start + px.current) / 2);
    // Tiles next to the markers need room: in the same example tile 1 goes to 20 - 10 = 10 and
    // tile 6 to 60 + 10 = 70.
    if (px.start - t >= t)
        draw(1, px.start - t);
    if (px.current + t < px.end)
        draw(6, px.current + t);
    // The ends come next, then start and current, so the current position stays on top where they
    // coincide.
    draw(0, 0);
    draw(8, px.end);
    draw(2, px.start);
    draw(5, px.current);
}

void CTwoToneStatic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // An odd height gives the extra row to the lower half: 15 splits into 7 and 8.
    const int middle = height() / 2;
    p.fillRect(0, 0, width(), middle, QColor(60, 90, 128));
    p.fillRect(0, middle, width(), height() - middle, QColor(40, 70, 120));
}

}  // namespace tessel
