// The image slider: position and thumb arithmetic, drag, keys, focus and the notices to its owner.
#include "tessel/ui/image_slider.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/tessel/ui/owner_window.h"

namespace {

using tessel::CImageSlider;
using tessel::SliderGeometry;
using Notice = zt::test::OwnerWindow::Notice;

constexpr unsigned kTrack = 0x28D1;
constexpr unsigned kChanged = 0x28D2;

TEST(SliderGeometry, CentreAndPositionBothWays)
{
    // The six numbers of g are the channel width, the left and right margins, the thumb width, and
    // the minimum and maximum. The room for travel is the width less both margins and the thumb:
    // 200 - 0 - 0 - 20 = 180. A centre is the left margin plus half a thumb plus the travelled
    // share, so position 50 gives 0 + 10 + 90 = 100.
    struct Case {
        SliderGeometry g;
        int pos;
        int centre;
        // Kept apart from pos because both directions truncate, so a round trip may land one
        // lower: centre 70 is 55 into a room of 168, and 55 * 100 / 168 gives 32, not 33.
        int backToPos;
    };
    const Case cases[] = {
        {{200, 0, 0, 20, 0, 100}, 0, 10, 0},
        {{200, 0, 0, 20, 0, 100}, 100, 190, 100},
        {{200, 0, 0, 20, 0, 100}, 50, 100, 50},
        // 168 * 0.33 = 55.44 truncates; the way back truncates again and loses one.
        {{200, 5, 7, 20, 0, 100}, 33, 70, 32},
        {{120, 0, 0, 20, -50, 50}, -50, 10, -50},
        {{120, 0, 0, 20, -50, 50}, -45, 15, -45},
        // Odd thumb: half a thumb is 3.
        {{107, 0, 0, 7, 0, 10}, 10, 103, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pos);
        ASSERT_TRUE(c.g.usable());
        EXPECT_EQ(c.g.centreForPos(c.pos), c.centre);
        EXPECT_EQ(c.g.posForCentre(c.centre), c.backToPos);
    }
}

// Without a range or without room the arithmetic has nothing to divide by, so both directions fall
// back to fixed answers whatever the input: the lowest centre and the minimum. The fourth case has
// 40 - 10 - 10 - 20 = 0 pixels of room.
TEST(SliderGeometry, EmptyRangeOrNoRoomHasNoThumbPlace)
{
    const SliderGeometry cases[] = {
        {200, 0, 0, 20, 5, 5},      // minimum = maximum
        {200, 0, 0, 20, 9, 3},      // reversed range
        {20, 0, 0, 20, 0, 100},     // thumb as wide as the channel
        {40, 10, 10, 20, 0, 100},   // margins leave no room
    };
    for (const auto& g : cases) {
        EXPECT_FALSE(g.usable());
        EXPECT_EQ(g.centreForPos(3), g.lowestCentre());
        EXPECT_EQ(g.posForCentre(30), g.minimum);
    }
}

// A new QImage holds uninitialised pixels, so the fill is needed. RGB32 is opaque, which lets the
// face tests compare exact colours.
QImage solid(int w, int h, QColor c)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

struct SliderFixture : ::testing::Test {
    SliderFixture()
    {
        slider = new CImageSlider(&owner);
        // The object name serves as the control id: the notices below carry 1201 as their wParam.
        slider->setObjectName("1201");
        // Channel 200 x 20, key colour magenta in the corner pixel; thumb 20 x 20.
        QImage channel = solid(200, 20, QColor(0, 0, 200));
        QImage active = solid(200, 20, QColor(0, 200, 0));
        channel.setPixelColor(0, 0, QColor(255, 0, 255));
        active.setPixelColor(0, 0, QColor(255, 0, 255));
        // The key colour is read from pixel (0, 0), which is why both channels have magenta there.
        // The checks are EXPECT because the ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(slider->SetChannelImages(channel, active, true, CImageSlider::kKeyFromPixel, 0, 0));
        EXPECT_TRUE(slider->SetThumbImages(solid(20, 20, QColor(200, 0, 0)), {}, false, 0, 0, 0));
        owner.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }

    // Goes through delivered(), which dispatches the posted messages first; reading owner.notices
    // directly could miss them.
    std::vector<Notice> notices() { return owner.delivered(); }

    zt::test::TestEnv env;
    // Must stay ahead of owner: members are built in this order, and no QWidget may exist before
    // the QApplication.
    QApplication& app = zt::test::qtApp();
    zt::test::OwnerWindow owner;
    CImageSlider* slider;
};

TEST_F(SliderFixture, TakesTheChannelSizeAndClampsPositions)
{
    EXPECT_EQ(slider->size(), QSize(200, 20));
    const std::pair<int, int> cases[] = {{150, 100}, {-3, 0}, {42, 42}};
    for (auto [in, out] : cases) {
        slider->SetPos(in);
        EXPECT_EQ(slider->GetPos(), out);
    }
    // The setter returns the former page size. The 20 is also the step that PageDown and PageUp
    // make in the key test, where no page size is set.
    EXPECT_EQ(slider->SetPageSize(7), 20);
}

TEST_F(SliderFixture, ClickAwayFromTheThumbJumpsThereAndReportsTrackThenChange)
{
    // The thumb is at position 0 and covers x 0 to 19, so x = 100 is off the thumb. The new
    // position is (100 - 10) * 100 / 180 = 50.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_EQ(slider->GetPos(), 50);
    EXPECT_TRUE(slider->hasFocus());
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(100, 10));
    // The press sends the track notice and the release the change notice, both with the position
    // as lParam.
    EXPECT_EQ(notices(), (std::vector<Notice>{{kTrack, 1201, 50}, {kChanged, 1201, 50}}));
}

TEST_F(SliderFixture, DraggingTheThumbKeepsTheGrabOffset)
{
    slider->SetPos(50);  // centre 100
    // The thumb covers 90 to 109, so the press grabs it 6 pixels right of its centre. That offset
    // is kept for the whole drag.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(106, 10));
    EXPECT_EQ(slider->GetPos(), 50) << "the thumb jumped under the pointer";
    // Built by hand so that the event reports the left button as held; the button that caused it
    // is NoButton, since a move presses nothing.
    QMouseEvent move(QEvent::MouseMove, QPointF(124, 10), slider->mapToGlobal(QPointF(124, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
    // The pointer at 124 less the offset 6 gives centre 118, and (118 - 10) * 100 / 180 = 60.
    EXPECT_EQ(slider->GetPos(), 60);  // centre 118
    // Beyond the end the centre stops at the last place.
    QMouseEvent far(QEvent::MouseMove, QPointF(400, 10), slider->mapToGlobal(QPointF(400, 10)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &far);
    EXPECT_EQ(slider->GetPos(), 100);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(400, 10));
    // The press adds no track notice because it did not move the thumb; only the two moves and the
    // release report.
    EXPECT_EQ(notices(), (std::vector<Notice>{{kTrack, 1201, 60}, {kTrack, 1201, 100}, {kChanged, 1201, 100}}));
}

TEST_F(SliderFixture, KeysStepAndAlwaysReportTheChange)
{
    slider->setFocus();
    struct Case {
        Qt::Key key;
        int pos;
    };
    // The cases run on one slider, each starting where the one before ended. The second Home and
    // the PageDown at 100 leave the position as it is, yet each still adds a change notice to the
    // expected list.
    const Case cases[] = {{Qt::Key_Home, 0},     {Qt::Key_Home, 0},  {Qt::Key_PageDown, 20},
                          {Qt::Key_Right, 21},   {Qt::Key_Down, 22}, {Qt::Key_Up, 21},
                          {Qt::Key_Left, 20},    {Qt::Key_End, 100}, {Qt::Key_PageDown, 100},
                          {Qt::Key_PageUp, 80}};
    std::vector<Notice> expected;
    for (const auto& c : cases) {
        QTest::keyClick(slider, c.key);
        EXPECT_EQ(slider->GetPos(), c.pos) << c.key;
        expected.push_back({kChanged, 1201, c.pos});
    }
    EXPECT_EQ(notices(), expected);
}

TEST_F(SliderFixture, TabLeavesTheSlider)
{
    auto* next = new QWidget(&owner);
    next->setFocusPolicy(Qt::StrongFocus);
    // A child added to a window that is already visible stays hidden until shown, and a hidden
    // widget cannot take the focus.
    next->show();
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_TRUE(notices().empty());
}

TEST_F(SliderFixture, DisabledSliderShowsTheWholeChannelAndIgnoresInput)
{
    slider->SetPos(50);
    slider->Enable(false);
    // On an enabled slider this click would move the thumb to 0 and the End key below to 100, so
    // an unchanged 50 shows that both were ignored.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(slider->GetPos(), 50);
    EXPECT_TRUE(notices().empty());
    const QImage face = slider->grab().toImage();
    // Left of the thumb place the active (green) channel is not used, and no thumb (red) shows.
    EXPECT_EQ(face.pixelColor(50, 10), QColor(0, 0, 200));
    EXPECT_EQ(face.pixelColor(100, 10), QColor(0, 0, 200));
}

TEST_F(SliderFixture, EnabledFaceShowsActivePartThumbAndKeyHole)
{
    slider->SetPos(50);
    const QImage face = slider->grab().toImage();
    // With the centre at 100, x = 50 lies in the active part, x = 100 on the thumb and x = 150 in
    // the plain channel.
    EXPECT_EQ(face.pixelColor(50, 10), QColor(0, 200, 0));
    EXPECT_EQ(face.pixelColor(100, 10), QColor(200, 0, 0));
    EXPECT_EQ(face.pixelColor(150, 10), QColor(0, 0, 200));
    EXPECT_NE(face.pixelColor(0, 0), QColor(255, 0, 255)) << "the key pixel was drawn";
}

TEST_F(SliderFixture, EmptyRangeOrFullWidthThumbDrawsNoThumbAndDragsNothing)
{
    const auto check = [&] {
        const QImage face = slider->grab().toImage();
        // Probes lie 10 pixels apart, so a thumb 20 pixels wide could not slip between them.
        for (int x = 0; x < 200; x += 10)
            EXPECT_NE(face.pixelColor(x, 10), QColor(200, 0, 0)) << x;
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(150, 10));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(150, 10));
    };
    slider->SetRange(5, 5);
    // The range 5 to 5 still clamps: 9 becomes 5, and the press inside check() must not change
    // that.
    slider->SetPos(9);
    check();
    EXPECT_EQ(slider->GetPos(), 5);
    slider->SetRange(0, 100);
    // The range is valid again, but a thumb of 200 in a channel of 200 leaves no room, which
    // reaches the second cause of an unusable geometry.
    ASSERT_TRUE(slider->SetThumbImages(solid(200, 20, QColor(200, 0, 0)), {}, false, 0, 0, 0));
    check();
    // Only the change notices of the two releases: no track.
    for (const auto& n : notices())
        EXPECT_EQ(n.msg, kChanged);
}

TEST_F(SliderFixture, MissingBitmapResourceFailsAndRemovalByIdZeroSucceeds)
{
    EXPECT_FALSE(slider->SetChannelBitmaps(987654, 0, false, 0, 0, 0));
    // Id 0 means no bitmap rather than a missing one: the call succeeds and the fixture's thumb
    // width of 20 drops to 0.
    EXPECT_TRUE(slider->SetThumbBitmaps(0, 0, false, 0, 0, 0));
    EXPECT_EQ(slider->geometry().thumbWidth, 0);
}

}  // namespace
