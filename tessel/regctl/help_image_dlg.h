// CHelpImageDlg: shows one JPEG help image of a register database.
#pragma once

#include <cstdint>

#include <QDialog>
#include <QImage>

class QLabel;

namespace platform {
class ScrollingClient;
}

namespace tessel {

class CHelpImageDlg : public QDialog {
public:
    // Created hidden, owned by the owner.
    explicit CHelpImageDlg(QWidget* owner);

    // 0 when length is 0 or below, or the bytes are no JPEG (the window is left as it was); else
    // decodes the image into the window's own copy, places the window at (10, 10) sized to the image
    // plus its margins, within the screen (an image larger than the screen scrolls), draws it and
    // gives 1.
    int ShowJpegImage(const std::uint8_t* jpeg, int length);

    const QImage& image() const { return image_; }

private:
    QImage image_;
    platform::ScrollingClient* client_ = nullptr;
    QLabel* picture_ = nullptr;
};

}  // namespace tessel
