// Ends the host when none of its windows is left on screen.
#pragma once

#include <QObject>

namespace host {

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
