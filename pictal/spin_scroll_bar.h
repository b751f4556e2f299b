// A small vertical scroll bar used as a spin: it reports line up (code 0) and line down (code 1) as
// the dialogs' scroll handlers expect, and never moves its own thumb.
#pragma once

#include <functional>

#include <QScrollBar>

namespace pictal {

class SpinScrollBar : public QScrollBar {
public:
    static constexpr int kLineUp = 0;
    static constexpr int kLineDown = 1;

    SpinScrollBar(int id, std::function<void(int id, int code)> onStep, QWidget* parent);
};

}  // namespace pictal
