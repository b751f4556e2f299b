// HandsetScreen: the handset simulator's 288 x 352 screen: the display frame stretched into it and,
// while the menu countdown is armed, the current file's title and function menu laid over it.
// Pure drawing on images, so the drawing thread composes it and the UI thread only shows it.
#pragma once

#include <string>
#include <vector>

#include <QImage>

namespace lumera {

struct FrameSnapshot;

class HandsetScreen {
public:
    static constexpr int kWidth = 288;
    static constexpr int kHeight = 352;
    // Windows colour values (0x00BBGGRR) of the screen and its layers.
    static constexpr unsigned kBlank = 0x1C1C1C;
    static constexpr unsigned kTitleBack = 0x70140A;
    static constexpr unsigned kTitleText = 0x14140A;
    static constexpr unsigned kSelectedBack = 0x141414;
    static constexpr unsigned kSelectedText = 0xFFC8C8;
    static constexpr unsigned kLineBack = 0x1E1E1E;
    static constexpr unsigned kLineText = 0xFFFFC8;
    static constexpr unsigned kHighlight = 0x00FFFF;
    static constexpr unsigned kOtherText = 0xFF8080;

    static QRgb rgbOf(unsigned colorref);

    // What one drawing shows.
    struct Menu {
        std::string title;
        std::vector<std::string> lines; // the menu items; the ".." line comes first on screen
        int selection = 0;              // -1 = ".."
    };

    // The frame stretched to drawn width x height, centred; the rest blank.
    static QImage frameOnly(const FrameSnapshot& frame, int drawnWidth, int drawnHeight);
    // The text layer T of a menu (its first content black).
    static QImage textLayer(const Menu& menu, int drawnWidth);
    // The frame with the menu laid over it, from the text layer.
    static QImage withMenu(const FrameSnapshot& frame, const Menu& menu, int drawnWidth, int drawnHeight);
};

} // namespace lumera
