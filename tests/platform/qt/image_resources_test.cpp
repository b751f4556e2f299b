// Pictures drawn by a generator at build time are found under their resource ids.
#include <QImage>

#include <gtest/gtest.h>

#include "tests/support/qt_app.h"

// Outside any namespace, as the resource initialiser is declared there.
static void loadResources()
{
    Q_INIT_RESOURCE(zt_test_images);
}

namespace {

TEST(ImageResources, GeneratedPictureLoadsByItsId)
{
    zt::test::qtApp();
    loadResources();
    const QImage image(":/zt_test_images/7.png");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(4, 3));
    EXPECT_EQ(image.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(image.pixel(1, 2), qRgb(200, 100, 50));
    EXPECT_TRUE(QImage(":/zt_test_images/8.png").isNull());
}

}  // namespace
