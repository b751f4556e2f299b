// The host's end: with its main window every other window closes, and it ends once none is on screen.
#pragma once

#include <QObject>

class QWidget;

namespace host {

// Asks every window of the program, shown or hidden, in the order the windows were made, whether the
// program may end (platform::MessageWindow::queryEndSession): one holding unsaved user work asks its
// user. False at the first one refused, before any window has closed; the ones after it are not asked.
bool mayEnd();

// Closes every window of the program on screen but `main`, each through its own close path (its close
// event: notices, files written, captures stopped), in the order the windows were made, so that a
// window closes what it made itself (the viewer's dialog its preview and analysis windows, a dialog its
// docked list) before they would be closed apart from it. False when a window is still on screen
// afterwards: it asked its user, who kept it.
bool closeOtherWindows(const QWidget& main);

// Qt ends the application when its last window is closed, but many of the libraries' windows only
// hide themselves when closed (the preview, the analysis windows, the tool windows): a host whose
// windows were all closed that way would run on with nothing on screen, its capture still going.
// While this object lives, the application quits once no top-level window is visible any more.
class LastWindowWatch : public QObject {
public:
    LastWindowWatch();
    ~LastWindowWatch() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool pending_ = false;
};

}  // namespace host
