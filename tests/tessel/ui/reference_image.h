// Compares rendered control faces with the reference pictures of tests/data/tessel_ui.
#pragma once

#include <string>

#include <QImage>

namespace zt::test {

// Passes when at most a few pixels (0.5 %) differ from the stored picture by more than `tolerance`
// in any channel; gradients and text may differ slightly between Qt versions. With the environment
// variable ZT_UPDATE_REFERENCE_IMAGES set, stores the image as the new reference instead.
void expectMatchesReference(const QImage& image, const std::string& name, int tolerance);

}  // namespace zt::test
