// The tiled progress bar over a host window or in the status bar, with its text and time line.
#pragma once

#include <memory>
#include <string>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "tessel/ui/progress_model.h"

class QStatusBar;
class QTimer;

namespace tessel {

class CStatusProgressBar : public QWidget {
public:
    // Builds a bar in the main window's status bar with the default settings (no window when
    // there is no status bar).
    CStatusProgressBar();
    ~CStatusProgressBar() override;

    // Status-bar mode: the text goes to pane 0 (the message area); the bar shares pane 0 with it or
    // covers pane 1.. (the status bar's permanent widgets from left to right), whose text it gives
    // back when it goes away. 0 when there is no such pane. A null tile picture takes the built-in one.
    int CreateInStatusBar(const std::string& text, int upper, int textMode, int pane, int paneSize,
                          const QImage& tiles, bool reversed);
    // Window mode: the bar takes the host's place; the text window (any widget with a "text"
    // property) shows the text.
    int CreateInWindow(QWidget* host, int upper, const QImage& tiles, bool reversed, QWidget* textWindow,
                       const std::string& text, int textMode);

    int SetRange(int lower, int upper, int step = 1, bool rescale = false, bool redraw = true);
    int SetPos(int position, bool redraw = true);
    int OffsetPos(int delta, bool redraw = true);
    int StepIt(bool redraw = true);
    int SetStartPos(int position, bool redraw = true);
    // As a fraction: the done part in 1/256 percent.
    int GetPos(bool asFraction = false) const;
    int GetStartPos(bool asFraction = false) const;
    int SetStep(int step);
    int SetPaneSize(int size, bool redraw = true);
    int GetPaneSize() const;
    int SetText(const std::string& text, bool redraw = true);
    int SetTextMode(int mode, bool redraw = true);
    int Restart(bool redraw = true);
    int SetTileBitmap(const QImage& tiles, bool redraw = true);
    // Lays out, re-texts and repaints as needed; also runs every 500 ms.
    void Update();

    bool created() const { return created_; }
    bool isVertical() const { return vertical_; }
    const ProgressModel& model() const { return model_; }
    const std::string& shownText() const { return shownText_; }
    QSize tileSize() const { return tileSize_; }
    ProgressPixels pixels() const { return pixels_; }
    // The nine tiles of the built-in picture, 90 x 16.
    static QImage builtInTiles();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A setter's work on a created bar, then an update when asked; 0 without a window.
    template <typename F>
    int change(bool redraw, F work)
    {
        if (!created_)
            return 0;
        const int result = work();
        if (redraw)
            Update();
        return result;
    }
    bool initialise(const QImage& tiles, int textMode, int upper, const std::string& text, bool reversed);
    int barLength() const;
    QRect tileRect(int along) const;
    void showText(const std::string& text);
    int textWidth(const std::string& text) const;

    bool created_ = false;
    bool vertical_ = false;
    bool reversed_ = false;
    int paneSize_ = 0;
    int pane_ = 0;
    std::string text_ = "Work in progress";
    std::string shownText_;
    std::string savedText_;
    int textMode_ = 1;
    ProgressModel model_;
    ProgressPixels pixels_;
    QSize tileSize_;
    QImage tileSource_;
    std::vector<QImage> tiles_;
    QPointer<QWidget> host_;
    QPointer<QWidget> textWindow_;
    QPointer<QStatusBar> statusBar_;
    // The permanent widget the bar covers (pane other than 0).
    QPointer<QWidget> paneWidget_;
    std::unique_ptr<QTimer> timer_;
    LocalTicks startTime_ = 0;
};

// A static control painted in two halves: RGB(60, 90, 128) above, RGB(40, 70, 120) below.
class CTwoToneStatic : public QWidget {
public:
    explicit CTwoToneStatic(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tessel
