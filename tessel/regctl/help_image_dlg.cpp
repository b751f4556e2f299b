// CHelpImageDlg: shows one JPEG help image of a register database.
#include "tessel/regctl/help_image_dlg.h"

#include <vector>

#include <QLabel>
#include <QPixmap>

#include "ImageProc/ImgProc/jpeg_codec.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/screen_fit.h"
#include "tessel/regcontrol/reg_db_format.h"

namespace tessel {

CHelpImageDlg::CHelpImageDlg(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      client_(new platform::ScrollingClient(*this)), picture_(new QLabel(client_->content()))
{
    setObjectName("1004");
    resize(platform::DialogUnits::of(*this).size(263, 143));
    picture_->setObjectName("picture");
}

int CHelpImageDlg::ShowJpegImage(const std::uint8_t* jpeg, int length)
{
    if (!jpeg || length <= 0)
        return 0;
    // Decoded through a buffer of the database's blob size into an image the window owns, so a
    // later database load never changes what it draws.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kRegDBMaxBlob));
    int width = 0, height = 0;
    if (!imgproc::DecodeJpegMemoryToRgb24(pixels.data(), pixels.size(), jpeg, width, height, length) || width <= 0 ||
        height <= 0)
        return 0;
    image_ = QImage(pixels.data(), width, height, width * 3, QImage::Format_RGB888).copy();
    picture_->setPixmap(QPixmap::fromImage(image_));
    picture_->setGeometry(4, 2, width, height);
    client_->setContentMinimum(QSize(width + 4, height + 2));
    // The outer frame, its decoration included, lies within the screen.
    platform::placeWithinScreen(*this, QRect(10, 10, width + 14, height + 56));
    return 1;
}

}  // namespace tessel
