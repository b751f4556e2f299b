// The register file list panel of the register control library, docked under an image-control dialog:
// it opens with the dialog, follows it, comes to the top with it, lists saved files and closes with it.
#pragma once

#include <string>

#include <QObject>
#include <QRect>

#include "platform/core/messages.h"

class QWidget;

namespace pictal {

// The frame a dialog opens with when a panel `panelHeight` high docks under it, within `area` (the
// screen's available area): a pair that lies within the area keeps its place, else it is moved in
// only as far as needed. A pair higher than the area takes its height from the dialog, down to half
// the area, so that the panel shows whole under it.
QRect dockedDialogFrame(const QRect& dialogFrame, int panelHeight, const QRect& area);

// Where a panel docked to a dialog lies, and how much of the dialog's client area it lies over.
struct DockedPanelPlace {
    QRect frame;
    // Up from the client area's bottom edge: the dialog keeps its controls out of it.
    int covered = 0;
    bool operator==(const DockedPanelPlace&) const = default;
};

// Where a panel `panelHeight` high lies docked to a dialog with the outer frame `dialogFrame` and the
// client area `dialogClient`: under its bottom edge, the dialog's width. A dialog the window manager
// makes as high as the work area `area` (`filledHeight`: maximised, full screen) leaves no room under
// it, and its user cannot move it to make some: the panel then lies within the area, over the dialog's
// lower part (it stacks above the dialog), which the dialog's controls then keep out of.
DockedPanelPlace dockedPanelPlace(const QRect& dialogFrame, const QRect& dialogClient, int panelHeight,
    const QRect& area, bool filledHeight);

class DockedFileList : public QObject {
public:
    static constexpr int kHeight = 160;

    // The panel named listName, owned by the dialog and docked to it (part of it for the user: no window
    // of its own for the window manager, kept right above the dialog in the stacking order) and placed
    // under it; none when it cannot be made. It shows right after the dialog's window is first shown,
    // not before. From then on the panel follows the dialog's moves and changes of state (maximised,
    // restored; hidden while it is rolled up or minimised) and comes up whenever the dialog is
    // activated (its title bar included) or clicked. When the dialog is about to be first shown, with the
    // decoration it is expected to get, and again should the window system frame it otherwise, the
    // dialog is placed so that both lie within the screen.
    void open(QWidget* dialog, const std::string& listName);
    // Under the dialog's bottom edge, the dialog's width, the panel's own height (within the work area
    // while the dialog is maximised, the dialog's controls laid out above it: dockedPanelPlace).
    void follow();
    // Right above the dialog.
    void raise();
    // The path becomes the panel's first file.
    void addFile(const std::string& path);
    void close();

    platform::WindowHandle handle() const { return panel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* panelWidget() const;
    void fitIntoScreen();

    QWidget* dialog_ = nullptr;
    platform::WindowHandle panel_ = 0;
    bool placed_ = false;
    bool shown_ = false;
};

}  // namespace pictal
