// Tells a dialog when a mouse click on it activates it, as opposed to the keyboard or a program.
#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace pictal {

// Window systems deliver the click and the activation in either order (the activation first where
// the window manager focuses before it hands the click on), so the one following the other within a
// double-click interval makes a click activation. Watches the whole application while it lives, since
// the click lands on whichever control of the dialog is under the mouse.
class ClickActivation : public QObject {
public:
    ClickActivation(QWidget* dialog, std::function<void()> onClickActivation);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activated();
    void pressed();
    void fire(QElapsedTimer& pending);

    QWidget* dialog_;
    std::function<void()> onClickActivation_;
    QElapsedTimer pressedInactive_;
    QElapsedTimer activated_;
};

}  // namespace pictal
