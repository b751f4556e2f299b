// CRegMonitorDlg: the register monitor that docks beside the register control dialog.
#pragma once

#include <string>

#include <QDialog>

#include "tessel/ui/newest_row.h"

class QListWidget;

namespace tessel {

class CRegMonitorDlg : public QDialog {
public:
    // Created hidden, owned by (and kept above) the owner.
    explicit CRegMonitorDlg(QWidget* owner);

    // Shows the window; the first showing (and the first after the user closed it) sizes it to the
    // owner's height and slides it in beside the owner's outer frame (left, top, right, bottom): against
    // its right edge, else its left edge, where the screen has room (MonitorPlacement).
    void ShowBeside(int left, int top, int right, int bottom);
    void MoveBy(int dx, int dy);
    void Clear();
    // Appends a line; the newest line is selected when the event loop next turns.
    void AddLine(const std::string& text);

    bool shownBeside() const { return shownBeside_; }
    QListWidget* list() const { return list_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeList();
    // The narrowest outer frame in which the list shows a line whole.
    int leastFrameWidth() const;

    QListWidget* list_;
    bool shownBeside_ = false;
    // The outer frame width it is meant to have, and the one it was narrowed to beside an owner with
    // too little room on either side (-1: not narrowed).
    int wantedWidth_ = 0;
    int narrowedWidth_ = -1;
    NewestRowSelector newest_;
};

}  // namespace tessel
