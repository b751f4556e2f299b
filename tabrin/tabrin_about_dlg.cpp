// The library's About box.
#include "tabrin/tabrin_about_dlg.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace tabrin {

// Lays out the icon at 32 by 32, the version text and a default OK button in one row; the widgets
// are children of the dialog and go with it, and OK ends it as accepted.
CTabrinAboutDlg::CTabrinAboutDlg(QWidget* parent, const QIcon& icon) : QDialog(parent)
{
    setObjectName("100");
    setWindowTitle("About Tabrin");
    auto* layout = new QHBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(32, 32));
    layout->addWidget(picture);
    layout->addWidget(new QLabel("Tabrin Version 1.0", this));
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok);
}

}  // namespace tabrin
