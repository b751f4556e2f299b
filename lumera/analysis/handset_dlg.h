// CHandsetDlg: the handset simulator: a phone-like window whose screen shows a snapshot of the
// display frame with the register functions of the handed-over files, and whose keys walk that
// menu, send a function's chapter and take a still.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include <QDialog>
#include <QImage>

#include "lumera/analysis/handset_menu.h"
#include "lumera/analysis/handset_screen.h"
#include "platform/qt/message_window.h"

namespace lumera {

class AllFormatViewerDlg;
class ShapedWindowSkin;

class CHandsetDlg : public QDialog, public platform::MessageWindow {
public:
    // The still capture command the Cam key runs.
    static constexpr int kStillCaptureCommand = 1081;

    explicit CHandsetDlg(AllFormatViewerDlg& owner);
    ~CHandsetDlg() override;

    void CreateModeless();
    void SetFrameFormat(int width, int height);
    void FitScreenToControl();
    void SetScreenImageSize(int width, int height);
    void ClearScreen();
    void AddRegisterFile(const std::string& path, const std::string& title);
    void StartDrawThread();

    void onKey(int id);
    HandsetMenu& menu() { return menu_; }
    bool shownFlag() const { return shown_; }
    // No drawing runs: the last one's picture has reached the screen (its thread may still be ending).
    bool ready() const { return ready_; }
    int drawsStarted() const { return drawsStarted_; }
    const QImage& screen() const { return screen_; }
    QSize drawnSize() const { return { drawnWidth_, drawnHeight_ }; }
    const QString& statusMessage() const { return status_; }
    ShapedWindowSkin& skin() { return *skin_; }

    void setVisible(bool visible) override;
    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool OnInitDialog();
    // On the UI thread when a drawing finished.
    void showDrawing(bool blank, QImage picture);

    AllFormatViewerDlg& owner_;
    std::unique_ptr<ShapedWindowSkin> skin_;
    HandsetMenu menu_;
    bool created_ = false;
    bool shown_ = false;
    bool ready_ = true;
    int drawsStarted_ = 0;
    int frameWidth_ = 0, frameHeight_ = 0;
    int drawnWidth_ = HandsetScreen::kWidth, drawnHeight_ = HandsetScreen::kHeight;
    QImage screen_;
    QString status_;
    QWidget* screenView_ = nullptr; // 1183
    std::thread drawing_; // the last drawing thread started; it joins the one before it
};

} // namespace lumera
