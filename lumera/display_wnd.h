// CDisplayWnd: the top-level preview frame window holding the view, sized to the displayed image in
// fit mode, with the preview's context menu (menu 148).
#pragma once

#include <memory>

#include <QRect>
#include <QWidget>

#include "platform/qt/message_window.h"

class QMenu;

namespace lumera {

class AllFormatViewerDlg;
class CaptureEngine;
class CNDView;

// Command ids of menu 148 and the top-focus command.
namespace cmd {
constexpr int kZoom2x = 32788, kZoom4x = 32789, kZoom8x = 32790, kZoomFixed = 32791;
constexpr int kLineBase = 32810, kRectangleBase = 32811;
constexpr int kShowControlDlg = 32783, kImageControl = 32807;
constexpr int kSeqYuyv = 32787, kSeqYvyu = 32792, kSeqVyuy = 32793, kSeqUyvy = 32794;
constexpr int kModeNone = 32816, kModeYuv = 32796, kModeRaw = 32797, kMode565 = 32798, kMode555 = 32799,
              kMode444 = 32800, kMode422 = 32801, kModeJpeg = 32802;
constexpr int kInterpolation = 32815;
constexpr int kVectorViewer = 32804, kHistoViewer = 32805, kWaveViewer = 32806, kLostBit = 32818,
              kOptical = 32822;
constexpr int kCenterMarking = 32819;
constexpr int kRegBufView = 32780, kRegIndexView = 32779, kSaveTo = 32781, kExtractRegInfo = 32782;
constexpr int kTopFocus = 32821;
} // namespace cmd

constexpr unsigned WM_COMMAND = 0x0111;

class CDisplayWnd : public QWidget, public platform::MessageWindow {
public:
    CDisplayWnd();
    ~CDisplayWnd() override;

    void SetOwner(AllFormatViewerDlg* owner) { owner_ = owner; }
    void setEngine(CaptureEngine* engine);
    void OpenDrawing(int width, int height);
    void Refresh();
    // Places the window so that its outer frame covers `frame` (`MoveZTPreview`), within the screen:
    // where the screen has no room for it, the picture is shrunk as a whole, keeping its aspect, and
    // the window moved in as far as it takes.
    void placeFrame(const QRect& frame);
    // The window's rectangle: the outer frame of a top-level window, as the window system has it.
    void RememberWindowRect();

    bool live() const { return live_; }
    void setLive(bool live) { live_ = live; }
    bool topFocus() const { return topFocus_; }
    void setTopFocus(bool top) { topFocus_ = top; }
    const QRect& windowRect() const { return windowRect_; }
    void setWindowRect(const QRect& rect) { windowRect_ = rect; }
    CNDView* view() const { return view_; }

    // Menu 148 as it is about to be tracked: labels, check marks and enabled entries set.
    std::unique_ptr<QMenu> buildContextMenu();
    void onCommand(int id);

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Where a program placed the window: a corner and the size of its outer frame, or of its client
    // area (the image in fit mode), which the decoration adds to.
    struct Placement {
        QPoint corner;
        QSize size;
        bool ofClient = false;
    };
    void place(const Placement& placement);

    CaptureEngine* engine_ = nullptr;
    AllFormatViewerDlg* owner_ = nullptr;
    CNDView* view_ = nullptr;
    int imageWidth_ = 0, imageHeight_ = 0;
    bool topFocus_ = true;
    QRect windowRect_;
    bool live_ = false;
};

} // namespace lumera
