// The library's About box, opened from a script panel's system menu.
#pragma once

#include <QDialog>

class QIcon;

namespace tabrin {

class CTabrinAboutDlg : public QDialog {
public:
    CTabrinAboutDlg(QWidget* parent, const QIcon& icon);
};

}  // namespace tabrin
