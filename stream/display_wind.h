// CDisplayWind: the stream player's "PreView" window, which stretches the shown frame over its
// client area less the bottom 60 pixels.
#pragma once

#include <QWidget>

#include "stream/stream_playback.h"

namespace stream {

class CDisplayWind : public QWidget {
public:
    CDisplayWind();

    // The frame to draw (borrowed; the player keeps it alive) and its size.
    void setImage(const FrameImage* image) { image_ = image; }
    void SetImageSize(int width, int height);
    void MoveWindowTo(int x, int y, int width, int height);
    void Redraw() { update(); }
    void Clear();
    int drawWidth() const { return drawWidth_; }
    int drawHeight() const { return drawHeight_; }
    int imageWidth() const { return imageWidth_; }
    int imageHeight() const { return imageHeight_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const FrameImage* image_ = nullptr;
    int drawWidth_ = 640;
    int drawHeight_ = 480;
    int imageWidth_ = 640;
    int imageHeight_ = 480;
};

} // namespace stream
