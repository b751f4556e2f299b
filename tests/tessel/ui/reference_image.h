// Compares a rendered face with its stored reference picture under tests/data/tessel_ui.
#pragma once

#include <string>

#include <QImage>

#include <gtest/gtest.h>

namespace zt::test {

// Passes when every channel of every pixel is within `tolerance` of the reference. With
// ZT_UPDATE_REFERENCES set the face is stored as the new reference instead.
::testing::AssertionResult matchesReference(const QImage& face, const std::string& name, int tolerance);

}  // namespace zt::test
