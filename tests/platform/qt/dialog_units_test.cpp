// Dialog units from the font drawn, fonts given as cell or character heights, and narrowed to fit.
#include "platform/qt/dialog_units.h"

#include <cmath>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/qt/logical_font.h"
#include "tests/support/qt_app.h"

namespace {

// Both cases of the alphabet make 52 letters. The test below divides by 52.0 and maps 4 * 52
// units, so this string and those numbers have to change together.
const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

TEST(DialogUnits, BaseUnitsAreTheFontsAverageLetterWidthAndHeight)
{
    // The application object has to exist before the fonts and widgets of a test are used, so this
    // call comes first.
    zt::test::qtApp();
    for (int pixels : {9, 11, 13, 16, 24}) {
        QFont font = QApplication::font();
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        const platform::DialogUnits units(font);
        // The average is rounded to the nearest pixel, not cut: 52 letters that advance 338 pixels
        // average 6.5 and give a base of 7.
        EXPECT_EQ(units.baseX(), static_cast<int>(std::lround(metrics.horizontalAdvance(kLetters) / 52.0)))
            << pixels;
        EXPECT_EQ(units.baseY(), metrics.height()) << pixels;
        // A template text of n average letters is n * 4 units wide: it gets the room it needs.
        EXPECT_NEAR(units.x(4 * 52), metrics.horizontalAdvance(kLetters), 26) << pixels;
    }
}

TEST(DialogUnits, MapsTemplateCoordinatesRounded)
{
    zt::test::qtApp();
    QFont font = QApplication::font();
    font.setPixelSize(11);
    const platform::DialogUnits units(font);
    const int bx = units.baseX(), by = units.baseY();
    struct Case {
        int units;
        int x, y;
    };
    // Four units across are one base width and eight units down one base height, with halves
    // rounded up. At a base height of 13, 4 units are 6.5 pixels and give 7; at a base width of 7,
    // 246 units are 430.5 and give (1722 + 2) / 4 = 431. The negative case is a whole multiple, so
    // it checks the sign and not the rounding.
    for (const Case& c : {Case{0, 0, 0}, Case{4, bx, by / 2 + (by % 2 ? 1 : 0)}, Case{8, 2 * bx, by},
                          Case{246, (246 * bx + 2) / 4, (246 * by + 4) / 8}, Case{-8, -2 * bx, -by}}) {
        EXPECT_EQ(units.x(c.units), c.x) << c.units;
        EXPECT_EQ(units.y(c.units), c.y) << c.units;
    }
    EXPECT_EQ(units.size(246, 129), QSize(units.x(246), units.y(129)));
    // Corners are mapped: two controls that touch in units touch in pixels, whatever the rounding.
    const QRect left = units.rect(7, 25, 157, 97), right = units.rect(164, 25, 74, 97);
    // QRect::right() is the last column inside, hence the + 1. In units the first control ends at
    // 7 + 157 = 164, where the second starts. At a base width of 6 its left is 11 and its end 246,
    // so it is 235 wide; mapping the width 157 by itself would give 236 and overlap the neighbour
    // by a pixel.
    EXPECT_EQ(left.right() + 1, right.left());
    EXPECT_EQ(left.topLeft(), QPoint(units.x(7), units.y(25)));
    EXPECT_EQ(left.bottom() + 1, units.y(25 + 97));
}

TEST(DialogUnits, FollowTheWidgetsFont)
{
    zt::test::qtApp();
    QWidget small, large;
    QFont font = QApplication::font();
    font.setPixelSize(10);
    small.setFont(font);
    // The small widget keeps its own copy of the font, so changing this one afterwards leaves it
    // at 10 pixels.
    font.setPixelSize(20);
    large.setFont(font);
    const auto a = platform::DialogUnits::of(small), b = platform::DialogUnits::of(large);
    EXPECT_GT(b.baseX(), a.baseX());
    EXPECT_GT(b.baseY(), a.baseY());
    // 100 units are 25 base widths, so a single pixel of difference between the bases shows as 25
    // here.
    EXPECT_GT(b.x(100), a.x(100));
}

TEST(LogicalFont, PositiveHeightIsTheCellNegativeTheCharacters)
{
    zt::test::qtApp();
    for (const char* face : {"Arial", "Tahoma", "Courier New"}) {
        for (int height : {8, 11, 14, 20}) {
            const QFont cell = platform::logicalFont(face, height, 100);
            const int drawn = QFontMetrics(cell).height();
            // The drawn height may fall up to two pixels short of the cell but never exceed it:
            // for 14, fonts drawn 12, 13 or 14 high pass and 15 fails.
            EXPECT_LE(drawn, height) << face << " " << height;
            EXPECT_GE(drawn, height - 2) << face << " " << height;
            EXPECT_LT(cell.pixelSize(), height) << face << " " << height;
            EXPECT_EQ(cell.weight(), QFont::Thin);
            // A negative height is used by its magnitude as the pixel size itself, with no fitting
            // to a cell: -14 gives 14, where 14 gives something smaller.
            EXPECT_EQ(platform::logicalFont(face, -height).pixelSize(), height) << face;
        }
    }
    EXPECT_EQ(platform::logicalFont("Arial", 14).weight(), QFont().weight());
}

TEST(LogicalFont, NarrowedJustEnoughForTheTextToFit)
{
    zt::test::qtApp();
    const QString text = QStringLiteral("Default");
    // The width a line of the text takes, its last letter's overhang included.
    const auto laidOut = [&](const QFont& font) { return QFontMetricsF(font).size(Qt::TextSingleLine, text).width(); };
    for (const char* face : {"DejaVu Sans", "DejaVu Sans Mono"}) {
        // AnyStretch is zero in Qt and asks for no particular stretch, so results narrowed from it
        // are compared with 100, the unstretched width. SemiCondensed is 87, and narrowing has to
        // start from there and go below it.
        for (int stretch : {int(QFont::AnyStretch), int(QFont::SemiCondensed)}) {
            QFont font(face);
            font.setPixelSize(12);
            font.setWeight(QFont::Thin);
            font.setStretch(stretch);
            const qreal natural = laidOut(font);
            // A width equal to the text's own counts as fitting, so the font comes back unchanged.
            EXPECT_EQ(platform::narrowedToFit(font, text, natural), font) << face << " " << stretch;
            for (qreal width : {natural - 1, natural * 0.8, natural * 0.6}) {
                const QFont narrow = platform::narrowedToFit(font, text, width);
                EXPECT_LE(laidOut(narrow), width) << face << " " << stretch;
                EXPECT_LT(narrow.stretch(), stretch == QFont::AnyStretch ? 100 : stretch) << face;
                QFont wider = narrow;
                // One step wider must no longer fit, which proves the result is the largest
                // stretch that does: 80 is right only if 81 is too wide.
                wider.setStretch(narrow.stretch() + 1);
                EXPECT_GT(laidOut(wider), width) << "narrowed more than needed";
                // QFontInfo tells the family really used for drawing, so a switch to another,
                // narrower family would be noticed.
                EXPECT_EQ(QFontInfo(narrow).family(), QFontInfo(font).family());
                EXPECT_EQ(narrow.pixelSize(), 12);
                EXPECT_EQ(narrow.weight(), QFont::Thin);
            }
            // Nothing fits into no width, so the search ends at its lower limit. That limit is 1
            // because a stretch of 0 would be AnyStretch and bring back the full width.
            EXPECT_EQ(platform::narrowedToFit(font, text, 0).stretch(), 1) << "as narrow as it goes";
        }
    }
    // A mnemonic's marker takes no room, a doubled one shows one ampersand.
    QFont font = QApplication::font();
    font.setPixelSize(12);
    const QFontMetricsF metrics(font);
    EXPECT_EQ(platform::narrowedToFit(font, "&Default", metrics.horizontalAdvance(text), Qt::TextShowMnemonic), font);
    // Without the mnemonic flag the ampersand is drawn as a letter, so the width of the bare word
    // is too small for it.
    EXPECT_NE(platform::narrowedToFit(font, "&Default", metrics.horizontalAdvance(text)), font);
    EXPECT_NE(platform::narrowedToFit(font, "a&&b", metrics.horizontalAdvance("ab"), Qt::TextShowMnemonic), font);
}

}  // namespace
