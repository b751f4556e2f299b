// CSplitPairWnd: two windows side by side or stacked, the first of a fixed size.
#pragma once

#include <QPointer>
#include <QWidget>

namespace quillet {

class CSplitPairWnd : public QWidget {
public:
    CSplitPairWnd();

    bool Create(QWidget* parent);
    // Orientation 1 stacks the first window above the second; any other value puts it at the left.
    void SetPanes(QWidget* first, QWidget* second, int firstSize, int orientation);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPanes();

    int orientation_ = 0;
    int firstSize_ = 10;
    QPointer<QWidget> first_;
    QPointer<QWidget> second_;
};

}  // namespace quillet
