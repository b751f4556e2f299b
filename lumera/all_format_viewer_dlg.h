// AllFormatViewerDlg: the capture engine's control window. Its initialisation brings the engine
// up in a fixed order (broker, settings block, bus, plug-in, buffers, windows, capture driver,
// start-up files) and its close takes it down again; in between it takes the inter-process
// commands and opens the tool windows.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "lumera/dropped_files.h"
#include "lumera/postmill_binding.h"
#include "lumera/viewer_tools.h"
#include "platform/qt/message_window.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace brokel {
class RegIfClient;
}

namespace lumera {

class CaptureEngine;
class CCapturedImageDlg;
class CDisplayWnd;
class CHtmlImgHost;
class StartupCommands;

// Messages of the viewer dialog.
constexpr unsigned kMsgDisplayCommand = platform::WM_USER + 19;
constexpr unsigned kMsgImageExchange = platform::WM_USER;
// Still capture in its request form (stores the file name in requestedCaptureName()).
constexpr int kStillCaptureOnRequest = 0x10000 + 1081;

class AllFormatViewerDlg : public QDialog, public platform::MessageWindow {
public:
    explicit AllFormatViewerDlg(platform::WindowHandle host);
    ~AllFormatViewerDlg() override;

    // Creates the window and initialises the engine. false when the initialisation ended early;
    // driverRunning() says whether the capture driver started.
    bool Create(int mode);
    bool driverRunning() const { return driverRunning_; }
    // The close sequence (WM_CLOSE); the windows the dialog owns end with it. A second call does nothing.
    void closeViewer();
    bool closed() const { return closed_; }
    // Whether commands of the start-up command list are still to be started: they are started one
    // at a time from the event loop once the dialog is up, until the list ends or the dialog closes.
    bool startingCommands() const { return startupCommands_ != nullptr; }

    CaptureEngine* engine() const { return engine_.get(); }
    CDisplayWnd* previewFrame() const { return preview_.get(); }
    // The tool window, or nullptr once the viewer is closed: its windows end with it.
    ViewerToolWindow* tool(ViewerTool tool) const;
    int analysisWindowFlags() const { return analysisFlags_; }
    void setAnalysisWindowFlags(int flags) { analysisFlags_ = flags; }
    QWidget* displayParent() const { return displayParent_; }
    CCapturedImageDlg* capturedViewer() const { return capturedViewer_.get(); }
    CHtmlImgHost* htmlHost() const { return htmlHost_.get(); }

    void PlaceControlDialog(int show);
    void SetDialogLayout(int layout);
    void RestorePreviewPlacement(const std::string& name);
    void SavePreviewPlacement(const std::string& name);
    void onCommand(int id);
    void ShowCapturedImage(const std::string& path);
    void OpenHtmlView();
    void ShowHtmlFile(const std::string& path);

    // Inter-process commands.
    platform::LParam OnZtDisplayMessage(platform::WParam wParam, platform::LParam lParam);
    platform::LParam OnCaptureRequest(platform::WParam wParam, platform::LParam lParam);
    void OnImageExchangeMessage(platform::WParam wParam, platform::LParam lParam);

    // State the capture commands work with.
    int stillFormat() const { return stillFormat_; }
    bool noFileDialog() const { return noFileDialog_; }
    int attachRegDump() const { return attachRegDump_; }
    void setRequestedCaptureName(std::string name) { requestedCaptureName_ = std::move(name); }
    const std::string& requestedCaptureName() const { return requestedCaptureName_; }
    const std::string& mainControlFile() const { return mainControlFile_; }
    const DroppedFiles& droppedFiles() const { return droppedFiles_; }
    // WM_DROPFILES: keeps the first of the dropped files (a message when there were more).
    void OnDropFiles(const std::vector<std::string>& paths);
    int mode() const { return mode_; }

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool OnInitDialog();
    void ShowViewerWindows();
    void FindDisplayProgram();
    void runStartupCommands();
    void startNextStartupCommand();
    void onFrameNotice();
    void onStreamingButton();
    void applyLengthCheck();
    void runCommand(int id);
    // In the close: the windows the dialog owns end with it.
    void endOwnedWindows();
    void showPopupMenu(const QPoint& globalPos);
    // The stand-in of the window's system menu, with "&About Lumera...".
    void showSystemMenu(const QPoint& globalPos);
    // WM_SYSCOMMAND: command 16 opens the About dialog 100 modally.
    void OnSysCommand(platform::WParam command);
    void buildControls();

    platform::WindowHandle host_;
    int mode_ = 0;
    bool initialised_ = false;
    bool closed_ = false;
    bool driverRunning_ = false;
    bool closeTogether_ = false;
    bool dialogShown_ = false;
    bool noFileDialog_ = false;
    int stillFormat_ = 0;
    int attachRegDump_ = 1;
    int analysisFlags_ = 0;
    bool sawFrameNotice_ = false;
    bool previewMinimisedWithDialog_ = false;
    unsigned ztDisplay_ = 0;
    std::string requestedCaptureName_;
    std::string mainControlFile_;
    DroppedFiles droppedFiles_;
    std::unique_ptr<brokel::RegIfClient> regIf_;
    std::unique_ptr<CaptureEngine> engine_;
    PostmillBinding postmill_;
    std::array<std::unique_ptr<ViewerToolWindow>, kViewerToolCount> tools_;
    std::unique_ptr<CDisplayWnd> preview_;
    std::unique_ptr<CCapturedImageDlg> capturedViewer_;
    std::unique_ptr<CHtmlImgHost> htmlHost_;
    QWidget* displayParent_ = nullptr;
    std::unique_ptr<StartupCommands> startupCommands_;
    QTimer* startupTimer_ = nullptr;

    QLabel* driverHost_ = nullptr; // 1000
    QPushButton* streaming_ = nullptr; // 1156
    QCheckBox* lengthCheck_ = nullptr; // 1150
    QCheckBox* regAutoSave_ = nullptr; // 1080
    QProgressBar* progress_ = nullptr; // 1278
    QLineEdit* streamPath_ = nullptr; // 1076
    QLineEdit* fixedCount_ = nullptr; // 1077
    QLineEdit* stillPath_ = nullptr; // 1078
};

} // namespace lumera
