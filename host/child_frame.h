// ChildFrame: a closable top-level window holding a dialog that an export made a child of the
// window it was given. A host may embed such dialogs in its own window; zthost gives each a frame.
#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "platform/qt/message_window.h"

namespace host {

class ChildFrame : public QWidget, public platform::MessageWindow {
public:
    // A window of `host`, which outlives it, captioned `title`.
    ChildFrame(QWidget& host, const QString& title);
    ~ChildFrame() override;

    // Takes the dialog behind `child`, which must be a child of this frame: shows it, fits the frame
    // to it and carries its title. False when the handle names no child of this frame.
    bool adopt(platform::WindowHandle child);
    QWidget* child() const { return child_; }

    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override;

protected:
    // Closing the frame runs the dialog's own close (its notices to its owner), then destroys it;
    // a dialog that refuses to close keeps the frame open.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The frame shows while the dialog is a shown child of it and hides while it is not (hidden by
    // its library, or a window of its own for a while).
    void followChild();

    QPointer<QWidget> child_;
    platform::WindowHandle childHandle_ = 0;
};

// Where a frame goes: right of the host window (a dialog), or under it (a panel docked to the host).
enum class FramePlace { BesideHost, UnderHost };

// Calls `open` with the handle of a new frame as the parent and returns what it returns; the frame
// stays only when the result is a child of it. Its caption is `title` until the dialog gives one.
// A frame that would cover an open frame of the host moves down, below it, as far as the screen has
// room: every frame opens within the screen.
platform::WindowHandle openInChildFrame(QWidget& host, const QString& title, FramePlace place,
                                        const std::function<platform::WindowHandle(platform::WindowHandle)>& open);

}  // namespace host
