// The anti-shake dialog: hands a burst capture to the outside capture program, then shows the
// steadiest frame of the frame file in its preview window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QImage>
#include <QWidget>

#include "pictal/model/anti_shake_frames.h"
#include "platform/qt/message_window.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The preview frame window: closing it only hides it, and the next frame shows in it again.
class CAntiShakeDisplayWnd : public QWidget {
public:
    CAntiShakeDisplayWnd();
    // Decodes the JPEG; false when it is no JPEG or larger than 2048 x 1536.
    bool ShowJpeg(const std::vector<std::uint8_t>& jpeg);
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::vector<std::uint8_t> buffer_;
    QImage image_;
};

class CAntiShakeDlg : public QDialog, public platform::MessageWindow {
public:
    static constexpr int kTemplate = 2003;
    static constexpr unsigned kPollTimer = 1;
    static constexpr int kDefaultDebugCode = 4719;

    static std::unique_ptr<CAntiShakeDlg> CreateModeless2(const std::string& first, const std::string& folder);
    ~CAntiShakeDlg() override;

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

    void OnSnapshot();
    void OnReset();
    void OnVScroll(int code);
    // Loads record `index` into the frame buffer and shows it; the JPEG length, or -1.
    int ShowFrame(int index);
    // "Save as": asks for a file and saves the shown JPEG (with its trailer) into it. With no frame
    // shown it says so and asks for no file, so no file the user has is replaced by an empty one.
    void OnSaveAs();

    bool capturing() const { return capturing_; }
    CAntiShakeDisplayWnd& preview() { return *preview_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    CAntiShakeDlg(const std::string& first, const std::string& folder);
    int frameCount();

    std::string first_;
    pictal::AntiShakeFrames frames_;
    std::unique_ptr<CAntiShakeDisplayWnd> preview_;
    std::vector<std::uint8_t> shown_;  // the JPEG (with its trailer) last loaded
    unsigned ztDisplay_;
    int busId_ = 0;
    bool capturing_ = false;
    int debugCode_ = kDefaultDebugCode;
    QRadioButton* nonAntishake_;
    QRadioButton* antishake_;
    QRadioButton* antishake2_;
    QLineEdit* count_;
    QCheckBox* debug_;
    QLabel* debugLines_[2];
};
