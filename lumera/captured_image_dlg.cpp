// CCapturedImageDlg and the library's small control classes.
#include "lumera/captured_image_dlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include "lumera/shared/file_functions.h"
#include "platform/core/file_replace.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/core/ui_hooks.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/file_dialog.h"

namespace lumera {

// Shows one image file stretched over a dialog, saves a copy of that file, and lets a combo box
// pass the Enter key to another window. ShowImage keeps the path for OnSaveAs and has the picture
// control decode the file once; each repaint then scales that decoded image. Save As therefore
// works from the file on disk, not from the image in memory.
CImageStatic::CImageStatic(QWidget* parent)
    : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

int CImageStatic::LoadImage(const std::string& path)
{
    const auto found = platform::findReadableFile(path);
    // A path that resolves to no file replaces the old image with a null one, so the previous
    // picture goes away and paintEvent draws nothing.
    image_ = found ? QImage(QString::fromStdString(found->string())) : QImage();
    update();
    return 1;
}

void CImageStatic::paintEvent(QPaintEvent*)
{
    if (image_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), image_);
}

CCapturedImageDlg::CCapturedImageDlg(QWidget* owner)
    : QDialog(owner, Qt::Window)
{
    setObjectName("168");
    setWindowTitle("ZT Captured Image Viewer ");
    saveAs_ = new QPushButton("Save As", this);
    saveAs_->setObjectName("1079");
    picture_ = new CImageStatic(this);
    picture_->setObjectName("1206");
    connect(saveAs_, &QPushButton::clicked, this, [this] { OnSaveAs(); });
    resize(platform::DialogUnits::of(*this).size(278, 204));
}

void CCapturedImageDlg::ShowImage(const std::string& path)
{
    imagePath_ = path;
    picture_->LoadImage(path);
    picture_->update();
}

void CCapturedImageDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const QRect client = rect();
    // A QRect built from two points includes both corners: the button ends at row 23, and the
    // picture below starts at row 24 without overlap.
    saveAs_->setGeometry(QRect(QPoint(client.left(), client.top()), QPoint(63, 23)));
    picture_->setGeometry(QRect(QPoint(client.left(), 24), client.bottomRight()));
}

void CCapturedImageDlg::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps Qt from going on with the close, so the dialog, its path and its
    // image remain for the next ShowImage.
    hide();
    event->ignore();
}

void CCapturedImageDlg::OnSaveAs()
{
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogMode::Save;
    request.parent = this;
    const QString chosen = platform::chooseFile(request);
    if (chosen.isEmpty())
        return;
    int error = 0;
    if (CopyFileInChunks(imagePath_, chosen.toStdString(), &error) == 0)
        platform::messageBox(platform::saveFailedText(chosen.toStdString(), error));
}

CEnterComboBox::CEnterComboBox(QWidget* parent)
    : QComboBox(parent)
{
}

void CEnterComboBox::SetEnterTarget(std::uintptr_t target, int id)
{
    target_ = target;
    id_ = id;
}

void CEnterComboBox::keyPressEvent(QKeyEvent* event)
{
    // Return is the main key, Enter the keypad's. With a target set the key ends here and the base
    // class does not see it; a target of 0 leaves normal combo box handling.
    if (target_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        platform::sendMessage(target_, platform::WM_USER + 17, 13, id_);
        return;
    }
    QComboBox::keyPressEvent(event);
}

CBlankStatic::CBlankStatic(QWidget* parent)
    : QLabel(parent)
{
}

} // namespace lumera
