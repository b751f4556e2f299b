// CaptureController: the viewer dialog's capture commands (stills and their names, stream and AVI
// recording, packages at capture end, programmable capture) and the state they keep per viewer.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <QObject>

#include "lumera/capture/capture_naming.h"
#include "lumera/capture/still_capture.h"
#include "stream/sfx_package.h"

class QAbstractButton;
class QLineEdit;
class QTimer;

namespace lumera {

class AllFormatViewerDlg;
class CaptureEngine;
class StreamRecorder;

class CaptureController : public QObject {
public:
    explicit CaptureController(AllFormatViewerDlg& viewer);
    ~CaptureController() override;

    // The controller of a viewer, made on its first use.
    static CaptureController& of(AllFormatViewerDlg& viewer);

    // Still capture.
    void CaptureStill();
    void CaptureRequestedStill();
    void MakeCaptureName(int index, int mode, const CaptureFiles& files = {});
    void OnStillFormat(int format);
    void OnBrowseStillFile();
    void OnAutoNaming();

    // Programmable capture.
    void OnAdvanceCap();
    void onAdvanceTimer();

    // Stream and AVI recording, and the package at its end.
    void OnCapStart();
    void OnCapEnd();
    void OnCapEndByButton();
    void OnCapEndByFixedNumber();
    void OnBrowseStreamFile();
    void onRecordTimer();
    StreamRecorder& recorder() { return *recorder_; }
    QTimer* recordTimer() const { return recordTimer_; }
    // The player program that packages are built from (the one this library carries unless set).
    void setPlayerImage(std::span<const std::uint8_t> image) { playerImage_ = image; }
    // Below this size an AVI recording ends (the format's limit unless set).
    void setAviLimit(std::uint64_t bytes) { aviLimit_ = bytes; }

    const CaptureNaming& naming() const { return naming_; }
    StillCapture& stills() { return stills_; }
    QTimer* advanceTimer() const { return advanceTimer_; }

private:
    template <class T> T* control(int id) const;
    bool checked(int id) const;
    std::string text(int id) const;
    void setText(int id, const std::string& value);
    int checkedStillFormat() const;
    int fixedCount() const;
    void finishCapEnd();
    // Stops the programmable capture's series, as its button does while one runs.
    void endSeries();

    AllFormatViewerDlg& viewer_;
    CaptureEngine& engine_;
    CaptureNaming naming_;
    CaptureNaming streamNaming_;
    StillCapture stills_;
    bool timedStill_ = false;
    int advDone_ = 0;
    int advTotal_ = 0;
    QTimer* advanceTimer_ = nullptr;
    std::unique_ptr<StreamRecorder> recorder_;
    stream::SfxPackage package_;
    QTimer* recordTimer_ = nullptr;
    std::span<const std::uint8_t> playerImage_;
    std::uint64_t aviLimit_;
};

} // namespace lumera
