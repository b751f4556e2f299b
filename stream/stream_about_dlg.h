// StreamAboutDlg: the stream player's About box (dialog 100): the program icon, its name, OK.
#pragma once

#include <QDialog>

namespace stream {

class StreamAboutDlg : public QDialog {
public:
    explicit StreamAboutDlg(QWidget* parent);
};

} // namespace stream
