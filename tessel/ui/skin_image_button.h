// An owner-drawn push button that paints one skin picture per state, derived from one picture.
#pragma once

#include <string_view>

#include <QImage>
#include <QPushButton>
#include <QString>

#include "tessel/ui/skin_draw_list.h"

namespace tessel {

enum class SkinButtonPicture { Normal, Pressed, Hover, Disabled, CheckedNormal, CheckedPressed, CheckedHover };

// The picture a paint shows: disabled wins, then pressed, then hover; checked picks the checked set.
SkinButtonPicture SelectSkinButtonPicture(bool disabled, bool pressed, bool hover, bool checked);

// A click sends WM_COMMAND (BN_CLICKED << 16 | id, 0) to the owning message window, the id being the
// button's numeric objectName.
class CSkinImageButton : public QPushButton {
public:
    explicit CSkinImageButton(QWidget* parent = nullptr);
    ~CSkinImageButton() override;

    // The picture becomes the normal one; pressed (moved by one pixel), hover (brightened) and
    // disabled (grey) pictures are made from it. Call once the button has its size.
    void SetImage(const CSkinImage& picture);
    // The same for the checked pictures of a toggle button.
    void SetCheckedImage(const CSkinImage& picture);
    void SetPressedImage(const CSkinImage& picture);
    void SetHoverImage(const CSkinImage& picture);
    void SetCheckedPressedImage(const CSkinImage& picture);
    void SetCheckedHoverImage(const CSkinImage& picture);
    // Pictures from a bitmap resource; return 1.
    int SetImageResource(int resourceId, std::string_view resourceType);
    int SetCheckedImageResource(int resourceId, std::string_view resourceType);

    // Toggle mode: each press flips the checked state.
    void SetToggle(bool on);
    // 0 unchecked, 1 checked, 2 checked and shown disabled.
    void SetCheck(int state);
    int GetCheck() const { return checked_; }
    // An empty text changes nothing.
    void SetTooltipText(const QString& text, bool activate);
    // The parent's pixels under the button (parentPixels is the parent's client area) become the
    // background the pictures are drawn over; every picture is rendered again at the next paint.
    void RefreshBackground(const QImage& parentPixels);

    bool hovering() const { return hover_; }
    // The picture the last paint showed.
    SkinButtonPicture currentPicture() const { return current_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    CSkinImage& pictureFor(SkinButtonPicture which);
    void addBaseLayer();
    void startHover();

    bool disabled_ = false;
    bool toggle_ = false;
    bool hover_ = false;
    bool checkedSetBuilt_ = false;
    int checked_ = 0;
    QString caption_;
    bool tooltipActive_ = false;
    QImage background_;
    CSkinImage base_;
    SkinButtonPicture current_ = SkinButtonPicture::Normal;
    CSkinImage normal_, pressed_, hoverPicture_, disabledPicture_;
    CSkinImage checkedNormal_, checkedPressed_, checkedHover_;
};

}  // namespace tessel
