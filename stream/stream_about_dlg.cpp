// StreamAboutDlg: a fixed box with no behaviour of its own.
#include "stream/stream_about_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "stream/stream_player_dlg.h"

namespace stream {

// Builds a single row of icon, version label and OK button, whose click accepts the dialog; the
// widgets are children of the dialog, so Qt deletes them with it, and StreamPlayerDlg::picture
// registers the resources before loading the icon.
StreamAboutDlg::StreamAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("100");
    setWindowTitle("About Stream");
    auto* layout = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setObjectName("icon");
    icon->setPixmap(StreamPlayerDlg::picture(StreamPlayerDlg::kIconProgram));
    layout->addWidget(icon);
    layout->addWidget(new QLabel("Stream Version 1.0", this));
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("1");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok);
}

} // namespace stream
