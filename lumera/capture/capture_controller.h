// CaptureController: the viewer dialog's capture commands (stills and their names, stream and AVI
// recording, packages at capture end, programmable capture) and the state they keep per viewer.
#pragma once

#include <memory>
#include <string>

#include <QObject>

#include "lumera/capture/capture_naming.h"
#include "lumera/capture/still_capture.h"

class QAbstractButton;
class QLineEdit;
class QTimer;

namespace lumera {

class AllFormatViewerDlg;
class CaptureEngine;

class CaptureController : public QObject {
public:
    explicit CaptureController(AllFormatViewerDlg& viewer);
    ~CaptureController() override;

    // The controller of a viewer, made on its first use.
    static CaptureController& of(AllFormatViewerDlg& viewer);

    // Still capture.
    void CaptureStill();
    void CaptureRequestedStill();
    void MakeCaptureName(int index, int mode);
    void OnStillFormat(int format);
    void OnBrowseStillFile();
    void OnAutoNaming();

    // Programmable capture.
    void OnAdvanceCap();
    void onAdvanceTimer();

    const CaptureNaming& naming() const { return naming_; }
    StillCapture& stills() { return stills_; }
    QTimer* advanceTimer() const { return advanceTimer_; }

private:
    template <class T> T* control(int id) const;
    bool checked(int id) const;
    std::string text(int id) const;
    void setText(int id, const std::string& value);
    int checkedStillFormat() const;

    AllFormatViewerDlg& viewer_;
    CaptureEngine& engine_;
    CaptureNaming naming_;
    StillCapture stills_;
    bool timedStill_ = false;
    int advDone_ = 0;
    int advTotal_ = 0;
    QTimer* advanceTimer_ = nullptr;
};

} // namespace lumera
