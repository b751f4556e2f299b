// Colour and font helpers shared by the script tool's editing widgets.
#pragma once

#include <cstdint>

#include <QColor>
#include <QFont>

#include "platform/qt/logical_font.h"

namespace quillet {

// A COLORREF (0x00BBGGRR) as a Qt colour.
inline QColor qColor(std::uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The panes' font: Arial, a 14-pixel cell, thin.
inline QFont paneFont()
{
    return platform::logicalFont(QStringLiteral("Arial"), 14, 100);
}

}  // namespace quillet
