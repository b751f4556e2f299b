// CHandsetDlg: the handset simulator: a phone-like window whose screen shows a snapshot of the
// display frame with the register functions of the handed-over files, and whose keys walk that
// menu, send a function's chapter and take a still.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <QDialog>
#include <QImage>

#include "lumera/analysis/handset_menu.h"
#include "lumera/analysis/handset_screen.h"
#include "platform/qt/message_window.h"

namespace lumera {

class AllFormatViewerDlg;
class CaptureEngine;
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
    // No drawing runs: the last one's picture has reached the screen.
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
    // What one drawing composes, decided on the UI thread.
    struct DrawJob {
        const CaptureEngine* engine = nullptr;
        bool blank = false;
        bool withMenu = false;
        HandsetScreen::Menu menu;
        int width = 0, height = 0;
    };

    bool OnInitDialog();
    // The drawing thread: waits for a job, composes it, hands the picture to the UI thread.
    void drawLoop();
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
    // The drawing thread, one for the window's life, started by the first drawing.
    std::mutex drawMutex_;
    std::condition_variable drawWake_;
    std::optional<DrawJob> drawJob_;
    bool drawStop_ = false;
    std::thread drawing_;
};

} // namespace lumera
