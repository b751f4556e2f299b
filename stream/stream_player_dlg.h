// StreamPlayerDlg: the stream player's main dialog. It extracts the stream appended to its own
// program, plays it once, and then seeks, loops, shows register logs and saves frames. Playing is
// driven by a timer, one record a tick, so a close or a seek never pulls state from under a loop.
#pragma once

#include <string>

#include <QDialog>
#include <QPixmap>
#include <QTimer>

#include "stream/sfx_package.h"
#include "stream/stream_playback.h"

class QAbstractButton;
class QLineEdit;

namespace stream {

class CDisplayWind;
class RegMonitorDlg;

class StreamPlayerDlg : public QDialog {
public:
    // Pictures by resource id: the program icon and the bitmaps of the play and stop buttons.
    static constexpr int kIconProgram = 128;
    static constexpr int kBitmapPlay = 136;
    static constexpr int kBitmapPlaying = 137;
    static constexpr int kBitmapStop = 138;
    static QPixmap picture(int id);

    // `programPath`: the package to extract from (empty: the running program).
    explicit StreamPlayerDlg(std::string programPath = {});
    ~StreamPlayerDlg() override;

    // Start-up: extraction of entry 0 into the current folder and the first play after 500 ms.
    // false (after the message) when the program must end.
    bool OnInitDialog();

    void PlayStreamOnce();
    void OnOpenStream();
    void PlayStream();
    void OnKeepPlay();
    void OnStop();
    void OnFirstFrame();
    void OnEndFrame();
    void OnNextFrame();
    void OnPrevFrame();
    void OnRegMon();
    void OnBmpSave();
    // WM_SYSCOMMAND: command 16 ("&About Stream...") opens the About dialog 100 modally.
    void OnSysCommand(unsigned command);

    bool playThroughRunning() const { return playback_.playing(); }
    const StreamPlayback& playback() const { return playback_; }
    const std::string& streamPath() const { return streamPath_; }
    int currentFrame() const { return currentFrame_; }
    CDisplayWind* display() const { return display_; }
    RegMonitorDlg* monitor() const { return monitor_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void buildControls();
    void setButtonBitmap(int id, int bitmap);
    // The stand-in of the window's system menu, with "&About Stream...".
    void showSystemMenu(const QPoint& globalPos);
    // The register monitor stands under the dialog's outer frame `frame`.
    void placeMonitorUnder(const QRect& frame);
    void readControls();
    void writeControls();
    void startPlayThrough();
    void tick();
    void endPlayThrough();
    bool beginKeepPlayPass();
    void tellDamaged();
    void setButtonsEnabled(bool enabled);
    void showFrame();
    void showLog();
    void tellLogFileFailure();
    void ShowRecord(int n);
    template <class T> T* control(int id) const { return findChild<T*>(QString::number(id)); }

    std::string programPath_;
    SfxPackage package_;
    StreamPlayback playback_;
    std::string streamPath_;
    CDisplayWind* display_ = nullptr;
    RegMonitorDlg* monitor_ = nullptr;
    QTimer startTimer_;
    QTimer playTimer_;
    bool playing_ = false;
    bool keepPlaying_ = false;
    bool buttonsLocked_ = false;
    bool damageTold_ = false;
    bool logFailureTold_ = false;
    int currentFrame_ = 0;
    int delay_ = 0;
    bool regMon_ = false;
};

} // namespace stream
