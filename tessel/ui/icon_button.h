// The owner-drawn icon button: two images beside, above or over a shadowed caption, hover, menu.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <QImage>
#include <QPushButton>

#include "platform/core/messages.h"
#include "platform/core/sound.h"
#include "tessel/ui/icon_button_layout.h"

class QMenu;

namespace tessel {

class CIconButton : public QPushButton {
public:
    // Second image markers of SetIcons / SetBitmaps.
    static constexpr int kGreyImage = -2;
    static constexpr int kDarkerImage = -3;

    explicit CIconButton(QWidget* parent = nullptr);
    ~CIconButton() override;

    // The dialog item's style bits as created (PreSubclassWindow) and the style message.
    void PreSubclassWindow(unsigned style);
    void SetButtonStyle(unsigned style);

    int SetIcons(const QImage& in, const QImage& out);
    int SetIcons(const QImage& in, int marker);
    int SetIconResource(int idIn, int idOut = 0);
    int SetIconResourceSized(int idIn, int widthIn, int heightIn, int idOut, int widthOut, int heightOut);
    // Colours are COLORREF values.
    int SetBitmaps(const QImage& in, std::uint32_t transparentIn, const QImage& out, std::uint32_t transparentOut);
    int SetBitmaps(const QImage& in, std::uint32_t transparentIn, int marker);
    int SetBitmapResource(int idIn, std::uint32_t transparentIn, int idOut, std::uint32_t transparentOut);

    int SetFlat(bool on, bool repaint = true);
    int SetAlign(int align, bool repaint = true);
    int SetPressedOffsetStyle(int style, bool repaint = true);
    int SetCheck(int state, bool repaint = true);
    int GetCheck() const;
    int ResetColors(bool repaint = true);
    int SetColor(int index, std::uint32_t colour, bool repaint = true);
    int GetColor(int index, std::uint32_t* colour) const;
    int OffsetColor(int index, int shade, bool repaint = true);
    int SetAlwaysTrack(bool on);
    int SetCursorResource(int id, bool repaint = false);
    int SetDrawBorder(bool on, bool repaint = true);
    int SetDrawFlatFocus(bool on, bool repaint = true);
    void SetTooltipText(const QString& text, bool activate = true);
    // The text of a string resource of the library (platform/core/string_table.h).
    void SetTooltipText(int textId, bool activate = true);
    void ActivateTooltip(bool on);
    void EnableBalloonTooltip() {}
    bool IsDefaultButton() const { return isDefault_; }
    int SetDrawTransparent(bool repaint = true);
    int SetUrl(const char* address);
    // The menu's actions carry their command ids as data; the choice is posted as WM_COMMAND to
    // the notify window. A null menu clears.
    int SetPopupMenu(std::unique_ptr<QMenu> menu, platform::WindowHandle notify, bool repaint = true);
    int SetMenuCallback(platform::WindowHandle window, unsigned message, platform::LParam lParam);
    int SizeToContent();
    // A sound file, or with a module (a library's resource name) that module's sound resource; no
    // sound clears the slot. The click slot plays on click, the hover slot when the hover begins.
    int SetSound(const char* sound, const char* module = nullptr, bool playOnClick = false, bool playAsync = true);
    int SetTextColors(std::uint32_t text, std::uint32_t shadow, std::uint32_t further1 = 0,
                      std::uint32_t further2 = 0);
#ifdef ZT_UI_SCRIPT_TOOL_BUILD
    // Every mouse move over the button that passes the hover checks sends this message.
    int SetHoverNotify(platform::WindowHandle window, unsigned message, platform::WParam wParam,
                       platform::LParam lParam);
    int SetMouseMoveNotify(platform::WindowHandle window, unsigned message, platform::WParam wParam,
                           platform::LParam lParam)
    {
        return SetHoverNotify(window, message, wParam, lParam);
    }
#endif

    // Narrows the button's font as little as needed for its caption to show whole on one line in the
    // caption's space, shadow and pressed shift included: for a button sized in pixels whose face may
    // be wider than the one it was made for. Called once the button has its size.
    void fitCaptionWidth();

    bool isCheckBox() const { return checkBox_; }
    bool isHovered() const { return hovered_; }
    bool isMenuShown() const { return menuShown_; }
    QPoint pressedOffset() const { return pressedOffset_; }
    int align() const { return align_; }
    QMenu* popupMenu() const { return menu_.get(); }

protected:
    // Drawing slots, in the order a paint calls them; each returns 0.
    virtual int OnDrawBackground(QPainter& p, const QRect& rect);
    virtual int OnDrawBorder(QPainter& p, const QRect& rect);
    virtual int DrawIcon(QPainter& p, bool hasCaption, const QRect& item, QRect& caption, bool pressed,
                         bool disabled);
    virtual int DrawBitmap(QPainter& p, bool hasCaption, const QRect& item, QRect& caption, bool pressed,
                           bool disabled);
    virtual int DrawCaption(QPainter& p, const QString& text, const QRect& item, const QRect& caption,
                            bool pressed, bool disabled);

    bool isPressedForPaint() const;
    bool isFlat() const { return flat_; }

    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void nextCheckState() override;

private:
    struct Images {
        QImage image[2];
        bool bitmaps = false;
    };

    void onClicked();
    void endHover();
    int drawImage(QPainter& p, bool hasCaption, const QRect& item, QRect& caption, bool pressed, bool disabled);
    void freeImages();

    std::uint32_t textColour_ = 0xFFFFFF;
    std::uint32_t shadowColour_ = 0;
    std::uint32_t further_[2] = {0, 0};
    QPoint margin_{3, 3};
    QPoint pressedOffset_{1, 1};
    bool flat_ = true;
    bool hovered_ = false;
    bool drawTransparent_ = false;
    bool isDefault_ = false;
    bool checkBox_ = false;
    int align_ = ST_ALIGN_HORIZ;
    bool drawBorder_ = true;
    bool drawFlatFocus_ = false;
    std::array<QColor, 6> colours_;
    platform::WindowHandle menuNotify_ = 0;
    bool menuShown_ = false;
    std::unique_ptr<QMenu> menu_;
    bool alwaysTrack_ = true;
    unsigned typeAsCreated_ = 0x0F;
    std::string address_;
    Images images_;
    struct Notice {
        platform::WindowHandle window = 0;
        unsigned message = 0;
        platform::WParam wParam = 0;
        platform::LParam lParam = 0;
    };
    Notice menuCallback_;
    Notice hoverNotify_;
    enum SoundSlot { kHoverSound, kClickSound };
    std::array<platform::SoundRequest, 2> sounds_;
};

}  // namespace tessel
