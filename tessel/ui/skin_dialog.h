// A dialog base with a skin-picture background, dragging by its skin caption and a see-through mode.
#pragma once

#include <array>
#include <memory>

#include <QDialog>
#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>

#include "tessel/ui/skin_color.h"
#include "tessel/ui/skin_draw_list.h"

namespace tessel {

class CSkinImageButton;

// The rectangles a skinned dialog paints and drags by, in client coordinates.
struct SkinDialogLayout {
    QRect caption;
    QRect background;
    QRect client;
    QRect inactive;
    QPoint clientOrigin;
};

// Client layout: the background is the client area, the skin caption what lies above the
// placeholder, which marks the client part.
SkinDialogLayout SkinClientLayout(const QRect& clientRect, const QRect& placeholder);
// Window layout: the background covers the whole window including its frame (frame margins around
// the client area), the caption is the frame's top part.
SkinDialogLayout SkinWindowLayout(const QRect& clientRect, const QMargins& frame);

// See-through states: 0 off, 1 active (the screen behind shows), 2 inactive or being dragged.
enum SkinSeeThrough : int { SkinSeeThroughOff = 0, SkinSeeThroughActive = 1, SkinSeeThroughInactive = 2 };

// The see-through state and the dirty flag through activation and dragging. Each step says whether
// the window must be repainted.
class SkinDialogState {
public:
    int seeThrough = SkinSeeThroughOff;
    bool dirty = true;
    bool dragging = false;

    bool activate(bool active, bool minimized);
    // A press inside the caption starts a drag; true when it did.
    bool press(const QRect& caption, QPoint point);
    bool dragMove();
    bool release();
    QPoint dragStart() const { return dragStart_; }

private:
    bool setSeeThrough(int state);
    QPoint dragStart_;
};

class CSkinDialog : public QDialog {
public:
    explicit CSkinDialog(QWidget* parent = nullptr);
    ~CSkinDialog() override;

    void SetBackgroundPicture(const CSkinImage& picture);
    void SetInactivePicture(const CSkinImage& picture);
    QRect GetCaptionRect() const { return layout_.caption; }
    QRect GetBackgroundRect() const { return layout_.background; }
    QRect GetClientRect() const { return layout_.client; }
    void SetClientRect(int left, int top, int right, int bottom);
    void SetInactiveRect(int left, int top, int right, int bottom);

    // What derived dialogs set: bit 0 of the layout for the client layout, the title, the placeholder
    // that marks the client part, the see-through state.
    void setSkinLayout(int layout) { layoutBits_ = layout; }
    void setSkinTitle(const QString& title) { title_ = title; }
    void setPlaceholder(QWidget* placeholder) { placeholder_ = placeholder; }
    void setSeeThrough(int state) { state_.seeThrough = state; }
    const SkinDialogState& skinState() const { return state_; }
    // The three image buttons for derived classes, made on first use.
    CSkinImageButton& ImageButton(int index);

    // Lays the rectangles out and sets the title; what a dialog's initialisation does.
    virtual bool OnInitDialog();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    COLORREF backgroundColor_;
    bool hasInactivePicture_ = false;
    CSkinImage background_;
    CSkinImage inactivePicture_;
    std::array<std::unique_ptr<CSkinImageButton>, 3> buttons_;
    int layoutBits_ = 0;
    SkinDialogLayout layout_;
    QString title_;
    QWidget* placeholder_ = nullptr;
    SkinDialogState state_;
    bool initialised_ = false;
};

}  // namespace tessel
