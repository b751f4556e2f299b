// CRegMonitorDlg: the register monitor that docks at the right edge of the register control dialog.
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
    // owner's height and slides it in against the owner's right edge, within the screen.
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

    QListWidget* list_;
    bool shownBeside_ = false;
    NewestRowSelector newest_;
};

}  // namespace tessel
