// RegMonitorDlg: the list of the shown frame's register log, kept under the player's dialog.
#pragma once

#include <QDialog>

class QListWidget;

namespace stream {

class RegMonitorDlg : public QDialog {
public:
    explicit RegMonitorDlg(QWidget* parent);

    void PlaceBeside(int left, int top, int right, int bottom);
    void AddTextLine(const QString& text);
    void AddRegisterLine(unsigned address, unsigned value);
    void Clear();
    QListWidget* list() const { return list_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QListWidget* list_;
};

} // namespace stream
