// The Variable Show dialog.
#include "tabrin/variable_show_dlg.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/dialog_units.h"
#include "tabrin/panel/panel_variables.h"

namespace tabrin {

// Lists the panel's variables as a snapshot: Refresh clears the list and fills it again, once here
// and then on each click of the button. The variables are held by reference, so they have to
// outlive the dialog.
CVariableShowDlg::CVariableShowDlg(QWidget* panel, const PanelVariables& variables)
    : QDialog(panel), variables_(variables), list_(new QListWidget(this))
{
    setWindowTitle("Variable Show");
    list_->setObjectName("1002");
    list_->setSortingEnabled(true);
    auto* refresh = new QPushButton("Refresh", this);
    refresh->setObjectName("1000");
    // Push buttons in a dialog are auto-default, so without this Enter could press Refresh.
    refresh->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(refresh);
    resize(platform::DialogUnits::of(*this).size(202, 190));
    connect(refresh, &QPushButton::clicked, this, &CVariableShowDlg::Refresh);
    Refresh();
}

void CVariableShowDlg::Refresh()
{
    list_->clear();
    for (const VariableRecord& v : variables_.variables())
        list_->addItem(QString::fromStdString(v.name + " : " + std::to_string(v.value)));
}

}  // namespace tabrin
