// Tells a window's grab that shows nothing from one that was drawn.
#pragma once

class QImage;

namespace zt::test {

// What a window that painted nothing shows: mostly black (nothing reached the screen), or one colour
// (the bare background) over all but a few stray pixels. Also fits a part of a grab, such as the
// place of one text.
bool looksBlank(const QImage& face);

}  // namespace zt::test
