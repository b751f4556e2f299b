// A scroll view whose whole content is one child window.
#pragma once

#include <QScrollArea>

namespace tessel {

class CNWScrollView : public QScrollArea {
public:
    explicit CNWScrollView(QWidget* parent = nullptr);

    // The window becomes the content: no frame or caption, at (0, 0) at its own size, which becomes
    // the scroll range.
    void SetChildWindow(QWidget* window);
    QWidget* childWindow() const { return widget(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitContent();

    int contentWidth_ = 100;
    int contentHeight_ = 100;
};

}  // namespace tessel
