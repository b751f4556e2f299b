// The Variable Show dialog: the panel's variables with their values, sorted by their lines' text.
#pragma once

#include <QDialog>

class QListWidget;

namespace tabrin {

class PanelVariables;

class CVariableShowDlg : public QDialog {
public:
    // Hidden until the panel shows it; lists the variables at once.
    CVariableShowDlg(QWidget* panel, const PanelVariables& variables);

    // Every line again from the variables: "name : value".
    void Refresh();
    QListWidget* list() const { return list_; }

private:
    const PanelVariables& variables_;
    QListWidget* list_;
};

}  // namespace tabrin
