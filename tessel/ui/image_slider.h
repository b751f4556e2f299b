// The bitmap slider: channel and thumb pictures, drag and key handling, notices to the owner.
#pragma once

#include <cstdint>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "platform/core/messages.h"
#include "tessel/ui/slider_geometry.h"

namespace tessel {

// Off-screen surface of a paint: drawn into, then copied onto the target when it goes away.
class CSliderMemDC {
public:
    // copyBackground: start transparent so the parent's pixels show through (Qt composes the
    // parent below the widget); otherwise start filled with the background colour.
    CSliderMemDC(QPainter& target, const QRect& rect, bool copyBackground, const QColor& background);
    ~CSliderMemDC();
    CSliderMemDC(const CSliderMemDC&) = delete;
    CSliderMemDC& operator=(const CSliderMemDC&) = delete;

    QPainter& painter() { return painter_; }

private:
    QPainter& target_;
    QRect rect_;
    QImage surface_;
    QPainter painter_;
};

class CImageSlider : public QWidget {
public:
    static constexpr unsigned SliderTrackMessage = platform::WM_USER + 9425;
    static constexpr unsigned SliderChangedMessage = platform::WM_USER + 9426;
    // Key colour meaning "the colour of the key pixel".
    static constexpr std::uint32_t kKeyFromPixel = 0xFF000000;

    explicit CImageSlider(QWidget* parent = nullptr);

    void SetRangeMax(int value, bool repaint = false);
    void SetRangeMin(int value, bool repaint = false);
    void SetRange(int minimum, int maximum, bool repaint = false);
    int GetRangeMin() const { return geometry_.minimum; }
    int GetRangeMax() const { return geometry_.maximum; }
    void SetPos(int value);
    int GetPos() const { return position_; }
    int SetPageSize(int value);
    void SetMargins(int left, int top, int right, int bottom);
    void SetMarginLeft(int value) { geometry_.marginLeft = value; }
    void SetMarginTop(int value) { marginTop_ = value; }
    void SetMarginRight(int value) { geometry_.marginRight = value; }
    void SetMarginBottom(int value) { marginBottom_ = value; }
    void Enable(bool on);
    bool IsEnabled() const { return enabled_; }
    void SetDrawFocus(bool on, bool repaint = false);

    // Bitmaps by resource id; colours are COLORREF values (0x00BBGGRR) or kKeyFromPixel.
    bool SetChannelBitmaps(int channelId, int activeId, bool transparent, std::uint32_t key, int keyX, int keyY);
    bool SetThumbBitmaps(int thumbId, int activeId, bool transparent, std::uint32_t key, int keyX, int keyY);
    // The same from pictures at hand; a null channel or thumb removes it.
    bool SetChannelImages(const QImage& channel, const QImage& active, bool transparent, std::uint32_t key,
                          int keyX, int keyY);
    bool SetThumbImages(const QImage& thumb, const QImage& active, bool transparent, std::uint32_t key,
                        int keyX, int keyY);

    const SliderGeometry& geometry() const { return geometry_; }
    bool IsDragging() const { return dragging_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void moveThumbTo(int pointerX);
    void stepBy(long long delta);
    void notify(unsigned msg);

    SliderGeometry geometry_;
    int position_ = 0;
    int page_ = 20;
    int marginTop_ = 0;
    int marginBottom_ = 0;
    int thumbHeight_ = 0;
    bool channelTransparent_ = false;
    bool thumbTransparent_ = false;
    bool dragging_ = false;
    bool focused_ = false;
    bool drawFocus_ = true;
    bool enabled_ = true;
    int grabOffset_ = 0;
    // Transparent pictures carry their mask as alpha; the two channel halves share one shape.
    QImage channel_;
    QImage activeChannel_;
    QImage thumb_;
    QImage activeThumb_;
};

}  // namespace tessel
