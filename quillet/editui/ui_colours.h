// Colour and font helpers shared by the script tool's editing widgets.
#pragma once

#include <cstdint>

#include <QColor>
#include <QFont>

namespace quillet {

// A COLORREF (0x00BBGGRR) as a Qt colour.
inline QColor qColor(std::uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The panes' font: Arial, 14 pixels high, thin.
inline QFont paneFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    font.setWeight(QFont::Thin);
    return font;
}

}  // namespace quillet
