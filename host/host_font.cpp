// The application font of the host.
#include "host/host_font.h"

#include <QApplication>
#include <QFont>

namespace host {

void applyHostFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(11);
    font.setStretch(QFont::SemiCondensed);
    QApplication::setFont(font);
}

}  // namespace host
