// HandsetScreen: composition of the handset simulator's screen.
#include "lumera/analysis/handset_screen.h"

#include <algorithm>

#include <QFont>
#include <QPainter>

#include "lumera/analysis/frame_snapshot.h"

namespace lumera {

QRgb HandsetScreen::rgbOf(unsigned c)
{
    // The lowest byte is red: 0x70140A gives red 10, green 20 and blue 112.
    return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

QImage HandsetScreen::frameOnly(const FrameSnapshot& frame, int drawnWidth, int drawnHeight)
{
    QImage screen(kWidth, kHeight, QImage::Format_RGB32);
    screen.fill(rgbOf(kBlank));
    if (frame.empty() || drawnWidth <= 0 || drawnHeight <= 0)
        return screen;
    // A drawing of 200 x 300 starts at 44, 26. One larger than the screen starts at a negative
    // offset, and the range tests below crop it evenly.
    const int x0 = (kWidth - drawnWidth) / 2, y0 = (kHeight - drawnHeight) / 2;
    // Nearest source pixel for each drawn pixel; the top drawn line is the top image line.
    for (int y = 0; y < drawnHeight; ++y) {
        const int sy = y0 + y;
        if (sy < 0 || sy >= kHeight)
            continue;
        const int line = static_cast<int>(static_cast<std::int64_t>(y) * frame.height / drawnHeight);
        const int stored = frame.height - 1 - line;
        auto* out = reinterpret_cast<QRgb*>(screen.scanLine(sy));
        for (int x = 0; x < drawnWidth; ++x) {
            const int sx = x0 + x;
            if (sx < 0 || sx >= kWidth)
                continue;
            const int column = static_cast<int>(static_cast<std::int64_t>(x) * frame.width / drawnWidth);
            // The bytes of a pixel lie in the order blue, green, red.
            const std::uint8_t* p = frame.pixel(column, stored);
            out[sx] = qRgb(p[2], p[1], p[0]);
        }
    }
    return screen;
}

QImage HandsetScreen::textLayer(const Menu& menu, int drawnWidth)
{
    QImage text(kWidth, kHeight, QImage::Format_RGB32);
    text.fill(Qt::black);
    QPainter p(&text);
    QFont font("Sans Serif", 9);
    // Exact colours: the layer is read back pixel by pixel.
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    // The back colour is painted behind the letters, and withMenu relies on it to find the
    // selected line.
    p.setBackgroundMode(Qt::OpaqueMode);
    const int x0 = drawnWidth / 10;
    const auto line = [&](int y, const std::string& s, unsigned back, unsigned fore) {
        p.setBackground(QColor(rgbOf(back)));
        p.setPen(QColor(rgbOf(fore)));
        const QString t = QString::fromStdString(s);
        const QRect box = p.fontMetrics().boundingRect(t);
        p.drawText(QRect(x0, y, box.width() + 2, p.fontMetrics().height()), Qt::AlignLeft | Qt::AlignTop, t);
    };
    line(4, menu.title, kTitleBack, kTitleText);
    // Starts at -1 for the ".." line. Lines are 18 pixels apart: ".." at 36, item 0 at 54, item 1
    // at 72; withMenu derives its last row from the same spacing.
    for (int i = -1; i < static_cast<int>(menu.lines.size()); ++i) {
        const bool selected = i == menu.selection;
        const unsigned back = selected ? kSelectedBack : kLineBack;
        const unsigned fore = selected ? kSelectedText : kLineText;
        if (i < 0)
            line(36, "..", back, fore);
        else
            line((i + 3) * 18, menu.lines[static_cast<std::size_t>(i)], back, fore);
    }
    return text;
}

// The text layer is not shown itself. Its colours act as markers that decide for each pixel of the
// frame whether it is replaced, inverted or kept, so the marker colours must stay distinct from
// one another.
QImage HandsetScreen::withMenu(const FrameSnapshot& frame, const Menu& menu, int drawnWidth, int drawnHeight)
{
    QImage P = frameOnly(frame, drawnWidth, drawnHeight);
    const QImage T = textLayer(menu, drawnWidth);
    const QRgb titleText = rgbOf(kTitleText), lineText = rgbOf(kLineText), selectedBack = rgbOf(kSelectedBack);
    const QRgb highlight = rgbOf(kHighlight), other = rgbOf(kOtherText);
    const auto t = [&](int x, int y) { return T.pixel(x, y) & 0xFFFFFF; };
    const auto mask = [](QRgb c) { return c & 0xFFFFFF; };
    for (int y = 0; y <= 25; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (t(x, y) == mask(titleText)) {
                P.setPixel(x, y, highlight);
            } else {
                // Behind the title the frame turns into a dark grey from half its green: a green
                // of 200 gives 100 in the three channels.
                const int g = qGreen(P.pixel(x, y)) / 2;
                P.setPixel(x, y, qRgb(g, g, g));
            }
        }
    for (int y = 26; y <= 27; ++y)
        for (int x = 0; x < kWidth; ++x)
            P.setPixel(x, y, selectedBack);
    // Two items end at row (2 + 3) * 18 = 90; from 17 items on, the screen's last row 351 is the
    // limit.
    const int last = std::min((static_cast<int>(menu.lines.size()) + 3) * 18, kHeight - 1);
    for (int y = 28; y <= last; ++y)
        for (int x = 24; x <= 279; ++x) {
            // The back of unselected lines and the text of the selected one match no branch, so
            // the frame shows through there. That makes the selected text readable as plain
            // picture on its own negative.
            const QRgb c = t(x, y);
            if (c == mask(titleText)) {
                P.setPixel(x, y, highlight);
            } else if (c == mask(lineText)) {
                P.setPixel(x, y, other);
            } else if (c == mask(selectedBack)) {
                // The selected line shows the picture's negative, taken one pixel down and right.
                const QRgb below = P.pixel(std::min(x + 1, kWidth - 1), std::min(y + 1, kHeight - 1));
                // The pixel read lies ahead of the scan, so it still holds the frame's colour
                // although P is changed in place. A colour of 10, 200, 255 becomes 245, 55, 0.
                P.setPixel(x, y, qRgb(255 - qRed(below), 255 - qGreen(below), 255 - qBlue(below)));
            }
        }
    return P;
}

} // namespace lumera
