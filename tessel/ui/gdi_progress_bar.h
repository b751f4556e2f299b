// A progress bar drawn entirely with skin layers, and the range arithmetic behind it.
#pragma once

#include <QProgressBar>

#include "tessel/ui/skin_color.h"
#include "tessel/ui/skin_draw_list.h"

namespace tessel {

// Range, step and position of the skinned progress bar.
class GdiProgressModel {
public:
    // Ignored (false) unless lower < upper.
    bool SetRange(int lower, int upper);
    // Stored only when step <= upper; returns the step in force.
    int SetStep(int step);
    // Clamped to the range; returns the position.
    int SetPos(int position);
    // Grows by the step, at most to the upper bound; from the upper bound it starts again one step
    // above the lower bound. Returns the position.
    int StepIt();
    // Width of the bar for a full width, in proportion to the position within the range.
    int BarWidth(int fullWidth) const;

    int lower() const { return lower_; }
    int upper() const { return upper_; }
    int step() const { return step_; }
    int position() const { return position_; }

private:
    int position_ = 50;
    int step_ = 5;
    int upper_ = 100;
    int lower_ = 0;
};

// The library's progress control, as the skinned bar's base.
class CGdiProgressCtrl : public QProgressBar {
public:
    explicit CGdiProgressCtrl(QWidget* parent = nullptr);
    ~CGdiProgressCtrl() override;
};

class CGdiProgressBar : public CGdiProgressCtrl {
public:
    explicit CGdiProgressBar(QWidget* parent = nullptr);
    ~CGdiProgressBar() override;

    void SetRange(int lower, int upper);
    int SetStep(int step);
    int SetPos(int position);
    int StepIt();
    // Colours (COLORREF) of the default picture, which is built at the first paint or SetPos.
    void SetBarColor(COLORREF color);
    void SetBackColor(COLORREF color);
    // A custom picture: background layers, then the bar layer, whose primitive 0 gives the full width.
    void SetBackImage(const CSkinDrawList& list);
    void SetBarImage(const CSkinDrawList& list);
    // Which primitive of the bar layer (and those after it) follows the bar's width.
    void SetBarPrimitive(int index);

    const GdiProgressModel& model() const { return model_; }
    bool laidOut() const { return laidOut_; }
    // Current width of the bar layer; 0 before it exists.
    int barWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildDefaultPicture();
    void updateBar();
    void syncBase();

    COLORREF barColor_ = 0x28D300;
    COLORREF backColor_ = 0xC9C9C9;
    CSkinImage picture_;
    GdiProgressModel model_;
    bool laidOut_ = false;
    int barLayer_ = -1;
    int barPrimitive_ = 0;
    int fullBarWidth_ = 0;
};

}  // namespace tessel
