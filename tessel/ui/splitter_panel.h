// The splitter panel and bar: two panes side by side or stacked, a draggable bar, stored positions.
#pragma once

#include <string>
#include <vector>

#include <QPointer>
#include <QRect>
#include <QWidget>

#include "tessel/ui/splitter_layout.h"

namespace tessel {

class CSplitterPanel : public QWidget {
public:
    static constexpr unsigned kSideBySideStyle = 0x1;
    static constexpr unsigned kStackedStyle = 0x2;

    CSplitterPanel();
    ~CSplitterPanel() override;

    // Style bit 0x1 side by side, 0x2 stacked (both: stacked). The panel gets the id as its name.
    bool CreateWithPanes(unsigned style, QWidget* parent, QWidget* first, QWidget* second, int id,
                         const QRect& rect, int firstMinimum, int secondMinimum);

    void SetSplitPercent(int percent);
    int GetSplitPos() const;
    void SetSplitPos(int pos);
    void SetSplitPixels(int pixels);
    void MaximizeFirstPane();
    void MaximizeSecondPane();
    void RestorePanes();
    void ReplacePane(int which, QWidget* window);
    void SetLiveDrag(bool on) { liveDrag_ = on; }
    bool IsLiveDrag() const { return liveDrag_; }
    int GetArrangement() const { return static_cast<int>(arrangement_); }
    void SwitchToStacked();
    void SwitchToSideBySide();

    // Last layout of the two panes and the bar hit area, in client coordinates.
    const SplitterPanes& panes() const;
    int savedPaneSize() const;
    bool IsDragging() const { return dragging_; }
    // Where the drag tracker stands (empty when none is shown).
    QRect trackerRect() const;
    const std::string& profileSection(SplitArrangement arrangement) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    QWidget* pane(int which) const { return which == 0 ? first_ : second_; }

private:
    struct ArrangementState {
        SplitterPanes panes;
        int savedSize = 0;  // left pane width or bottom pane height
        bool firstMaximised = false;
        bool secondMaximised = false;
        std::string section;
    };

    void start(SplitArrangement arrangement);
    void switchTo(SplitArrangement arrangement);
    void maximise(int which);
    void applySplit(int point);
    void placePanes();
    void placeMaximised();
    void updateSavedSize();
    int clampedDragPoint(const QPoint& pos) const;
    void showTracker(int point);
    void endDrag();
    PaneRect client() const;
    ArrangementState& state();
    const ArrangementState& state() const;
    void claimSection(SplitArrangement arrangement);
    void writeProfile() const;

    SplitArrangement arrangement_ = SplitArrangement::None;
    QPointer<QWidget> first_;
    QPointer<QWidget> second_;
    SplitterLayout layout_;
    int minFirst_ = 0;
    int minSecond_ = 0;
    ArrangementState side_;
    ArrangementState stacked_;
    bool liveDrag_ = false;
    bool dragging_ = false;
    QPointer<QWidget> focusBeforeDrag_;
    QWidget* tracker_ = nullptr;
    QPointer<QWidget> claimWindow_;
    QSize laidOutSize_;
};

class CSplitterBar : public CSplitterPanel {
public:
    CSplitterBar() = default;

    // One pane: it fills a stacked panel. Two: a panel of both (minimums 160). Three: panes 2 and
    // 3 go into a nested bar of the same style. Percentages apply to this panel, then the nested one.
    bool CreateFromList(unsigned style, QWidget* parent, int id, const QRect& rect,
                        const std::vector<QWidget*>& panes, const std::vector<int>& percents);
    void ShowPanes(bool show);
    CSplitterBar* nested() const { return nested_; }

private:
    CSplitterBar* nested_ = nullptr;
};

}  // namespace tessel
