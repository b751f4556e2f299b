// LineModeControls: the mode list (1164), position edit (1074) and position scroll bar (1089) that
// the vector and wave viewers share; they move the analysis line words of the settings block.
#pragma once

#include <functional>

#include <QWidget>

#include "lumera/viewer_state.h"

class QComboBox;
class QLineEdit;
class QScrollBar;

namespace lumera {

class LineModeControls : public QWidget {
public:
    // `frameSize` gives the engine's current display width and height.
    LineModeControls(QWidget* parent, const QStringList& modes, std::function<ViewerState()> state,
                     std::function<QSize()> frameSize);

    // The initialisation of both viewers: list index clamp(word 202 - 1, 0, 3), position h / 2,
    // then word 202 = 1.
    void initialise();
    int position() const { return position_; }
    void setPosition(int position);

    QComboBox* list() const { return list_; }
    QScrollBar* scrollBar() const { return scroll_; }

private:
    void onModeChange(int index);
    void takeEdit();

    std::function<ViewerState()> state_;
    std::function<QSize()> frameSize_;
    int position_ = 0;
    QComboBox* list_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QScrollBar* scroll_ = nullptr;
};

// A vertical scroll bar that reports its arrows as +1 (up) and -1 (down) and keeps no position.
QScrollBar* makeStepScrollBar(QWidget* parent, int id, std::function<void(int)> onStep);

} // namespace lumera
