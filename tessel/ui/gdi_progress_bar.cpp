// A progress bar drawn entirely with skin layers.
#include "tessel/ui/gdi_progress_bar.h"

#include <algorithm>

#include <QPainter>

namespace tessel {

// Keeps a position within a range and shows it as a picture made of skin layers, in which one
// layer, the bar, is resized in proportion to the position. The model does the arithmetic and the
// widget passes each change on to it, resizes the bar layer and copies range and value to the
// QProgressBar base. The picture is built once, either from the caller's images or by default at
// the first paint or SetPos, so custom images have to be set before that.
bool GdiProgressModel::SetRange(int lower, int upper)
{
    if (lower >= upper)
        return false;
    lower_ = lower;
    upper_ = upper;
    return true;
}

int GdiProgressModel::SetStep(int step)
{
    // Only the upper bound is checked here; a rejected step leaves the old one in force, which the
    // return value shows.
    if (step <= upper_)
        step_ = step;
    return step_;
}

int GdiProgressModel::SetPos(int position)
{
    position_ = std::clamp(position, lower_, upper_);
    return position_;
}

int GdiProgressModel::StepIt()
{
    // Wrapping around from the top starts at the lower bound (not at the step value, which can
    // lie outside a range that does not start at 0) and takes the step from there.
    const int from = position_ >= upper_ ? lower_ : position_;
    // With range 0 to 100 and step 5, position 98 gives 103 and is clamped to 100; the next call
    // starts from 0 and gives 5.
    position_ = std::clamp(from + step_, lower_, upper_);
    return position_;
}

int GdiProgressModel::BarWidth(int fullWidth) const
{
    if (upper_ <= lower_)
        return 0;
    // The product is taken in double, so a large width cannot overflow an int, and the fraction is
    // cut off: width 255 at position 50 of 0 to 100 gives 127.5, hence 127.
    return static_cast<int>(static_cast<double>(fullWidth) * (position_ - lower_) / (upper_ - lower_));
}

CGdiProgressCtrl::CGdiProgressCtrl(QWidget* parent) : QProgressBar(parent) {}

CGdiProgressCtrl::~CGdiProgressCtrl() = default;

CGdiProgressBar::CGdiProgressBar(QWidget* parent) : CGdiProgressCtrl(parent)
{
    setTextVisible(false);
    syncBase();
}

CGdiProgressBar::~CGdiProgressBar() = default;

void CGdiProgressBar::syncBase()
{
    // The range goes first because QProgressBar ignores a value outside the range it has at that
    // moment.
    QProgressBar::setRange(model_.lower(), model_.upper());
    QProgressBar::setValue(model_.position());
}

void CGdiProgressBar::SetRange(int lower, int upper)
{
    if (model_.SetRange(lower, upper))
        syncBase();
}

int CGdiProgressBar::SetStep(int step)
{
    return model_.SetStep(step);
}

int CGdiProgressBar::SetPos(int position)
{
    model_.SetPos(position);
    // The bar layer must exist before updateBar can resize it.
    if (!laidOut_)
        buildDefaultPicture();
    updateBar();
    syncBase();
    update();
    return model_.position();
}

int CGdiProgressBar::StepIt()
{
    model_.StepIt();
    // Before the picture exists there is nothing to resize: the first paint builds it and sizes
    // the bar from the model's position.
    if (laidOut_) {
        updateBar();
        update();
    }
    syncBase();
    return model_.position();
}

void CGdiProgressBar::SetBarColor(COLORREF color)
{
    // Only buildDefaultPicture reads the colour, so layers already built keep theirs.
    barColor_ = color;
}

void CGdiProgressBar::SetBackColor(COLORREF color)
{
    backColor_ = color;
}

void CGdiProgressBar::SetBackImage(const CSkinDrawList& list)
{
    picture_.AddLayer(list);
}

void CGdiProgressBar::SetBarImage(const CSkinDrawList& list)
{
    barLayer_ = picture_.AddLayer(list);
    // The full width is read while the layer is still unscaled; updateBar later computes every
    // width from it, so rounding does not add up from step to step.
    const auto& primitives = picture_.GetLayer(barLayer_).primitives();
    fullBarWidth_ = primitives.empty() ? 0 : primitives[0].width;
    // From here on no default picture is built; SetBackImage alone does not set this.
    laidOut_ = true;
}

void CGdiProgressBar::SetBarPrimitive(int index)
{
    barPrimitive_ = index;
    const auto& primitives = picture_.GetLayer(barLayer_).primitives();
    if (index >= 0 && index < static_cast<int>(primitives.size()))
        fullBarWidth_ = primitives[static_cast<std::size_t>(index)].width;
}

int CGdiProgressBar::barWidth() const
{
    if (barLayer_ < 0 || barLayer_ > picture_.GetLastLayerIndex())
        return 0;
    return picture_.layers()[static_cast<std::size_t>(barLayer_)].bounds().width;
}

void CGdiProgressBar::updateBar()
{
    if (barLayer_ < 0 || barLayer_ > picture_.GetLastLayerIndex())
        return;
    CSkinDrawList& bar = picture_.GetLayer(barLayer_);
    bar.ResizeBounds(model_.BarWidth(fullBarWidth_), bar.bounds().height);
    bar.Invalidate(barPrimitive_);
    // Layers above the bar are invalidated too, since they lie over the area that has just
    // changed.
    for (int i = barLayer_ + 1; i <= picture_.GetLastLayerIndex(); ++i)
        picture_.GetLayer(i).Invalidate(-1);
}

void CGdiProgressBar::buildDefaultPicture()
{
    const QRect c = rect();
    // The bar lies one pixel inside the frame on each side: a widget 200 by 20 gives a bar of 198
    // by 18, and 198 becomes the full width.
    const QRect d = c.adjusted(1, 1, -1, -1);

    CSkinDrawList back;
    back.InitBounds(c.x(), c.y(), c.width(), c.height());
    back.AddFill(c.x(), c.y(), c.width(), c.height(), MakeOpaqueArgb(backColor_));
    back.SetShape(SkinShapeRounded, 1);
    back.SetOuterFrame(1, 0xFFB2B2B2);
    back.SetMiddleFrame(1, 0x64FFFFFF);
    const auto over = [&d](CSkinDrawList& list, int kind, int size, ARGB c1, ARGB c2, ARGB c3, float p1, float p2,
                           float p3) { list.AddPrimitive(d.x(), d.y(), d.width(), d.height(), kind, size, c1, c2, c3, p1, p2, p3); };
    over(back, SkinLeftStrip, 8, 0x28000000, 0x00000000, 0x00000000, 0, 0, 0);
    over(back, SkinRightStrip, 8, 0x00000000, 0x28000000, 0x28000000, 0, 0, 0);
    over(back, SkinTopStrip, 6, 0xC8FFFFFF, 0xF1FFFFFF, 0x28FFFFFF, 0, 0.2f, 1);
    over(back, SkinBottomStrip, 6, 0x00FFFFFF, 0x64FFFFFF, 0x50FFFFFF, 0, 0.8f, 1);

    CSkinDrawList bar;
    bar.InitBounds(d.x(), d.y(), d.width(), d.height());
    bar.AddFill(d.x(), d.y(), d.width(), d.height(), MakeOpaqueArgb(barColor_));
    over(bar, SkinTopStrip, 6, 0xB4FFFFFF, 0xC8FFFFFF, 0x80FFFFFF, 0, 0.15f, 1);
    over(bar, SkinBottomStrip, 6, 0x00FFFFFF, 0x64FFFFFF, 0x64FFFFFF, 0, 0, 0);
    over(bar, SkinLeftStrip, 20, 0x14000000, 0x28000000, 0x00000000, 0, 0.15f, 1);
    over(bar, SkinRightStrip, 20, 0x00000000, 0x28000000, 0x14000000, 0, 0.85f, 1);

    // The background goes in before the bar, which keeps the bar layer above it and its index the
    // last.
    SetBackImage(back);
    SetBarImage(bar);
}

void CGdiProgressBar::paintEvent(QPaintEvent*)
{
    if (!laidOut_) {
        buildDefaultPicture();
        // The bar was built at full width and has to be cut to the present position before it is
        // drawn.
        updateBar();
    }
    QImage frame(size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    picture_.Draw(frame, 0, 0, width(), height());
    QPainter(this).drawImage(0, 0, frame);
}

}  // namespace tessel
