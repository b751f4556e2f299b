// The skin image button: state pictures, clicks and their notice, hover, toggling; glossy faces.
#include "tessel/ui/skin_image_button.h"

#include <memory>
#include <vector>

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/qt/message_window.h"
#include "reference_image.h"
#include "tessel/ui/skin_button_faces.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace tessel {
namespace {

using P = SkinButtonPicture;

TEST(SkinButtonPictureChoice, Table)
{
    // Disabled beats everything, pressed beats hover, and checked only chooses between two sets of
    // three pictures. The rows with several flags set pin that order, for instance pressed and
    // hover together giving Pressed.
    struct Case {
        bool disabled, pressed, hover, checked;
        P picture;
    };
    const Case cases[] = {
        {false, false, false, false, P::Normal},         {false, false, true, false, P::Hover},
        {false, true, true, false, P::Pressed},          {false, false, false, true, P::CheckedNormal},
        {false, false, true, true, P::CheckedHover},     {false, true, false, true, P::CheckedPressed},
        {true, true, true, true, P::Disabled},           {true, false, false, false, P::Disabled},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectSkinButtonPicture(c.disabled, c.pressed, c.hover, c.checked), c.picture)
            << c.disabled << c.pressed << c.hover << c.checked;
}

// The dialog that owns the buttons: records the notices it gets.
class Owner : public QWidget, public platform::MessageWindow {
public:
    // QWidget is the first base, so it is already built when MessageWindow receives this. At 200 x
    // 100 the owner leaves (150, 80) clear of the button, and the tests use that point to rest the
    // pointer.
    Owner() : MessageWindow(this) { resize(200, 100); }
    platform::LParam handleMessage(unsigned msg, platform::WParam wParam, platform::LParam lParam) override
    {
        if (msg == 0x0111)
            commands.push_back({wParam, lParam});
        return 0;
    }
    std::vector<std::pair<platform::WParam, platform::LParam>> commands;
};

// A page button as the script tool makes it: face 1 of the glossy set with a centred caption.
CSkinImage captionedFace(const char* caption)
{
    // The caption goes in a list of its own with the same bounds as the face and is then appended,
    // so a single layer carries the glossy primitives first and the text after them.
    const QRect rect(0, 0, 64, 24);
    CSkinButtonFaces faces(rect);
    CSkinDrawList face;
    face.Assign(faces.Face(1));
    CSkinDrawList text;
    const SkinRect b = RectToBounds(rect);
    text.SetBounds(b.x, b.y, b.width, b.height);
    text.AddText(caption, SkinAlignCenter, 0, 0, MakeOpaqueArgb(RGB(255, 255, 255)), 10, 0, u"Tahoma");
    face.Append(text);
    CSkinImage picture;
    picture.AddLayer(face);
    return picture;
}

// A flat picture in one colour, so state pictures can be told apart by a pixel.
CSkinImage flat(ARGB color)
{
    CSkinDrawList list;
    list.InitFilled(0, 0, 64, 24, color);
    CSkinImage picture;
    picture.AddLayer(list);
    return picture;
}

class SkinImageButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object must exist before the first widget. The button is a child of the
        // owner, which deletes it, and its object name 1058 is the id that the command notice
        // carries. The owner is shown after the child is added, so both become visible together.
        zt::test::qtApp();
        ownerWindow = std::make_unique<Owner>();
        button = new CSkinImageButton(ownerWindow.get());
        button->setObjectName("1058");
        button->setGeometry(10, 10, 64, 24);
        ownerWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ownerWindow.get()));
        // The pointer rests where an earlier test of the process left it, perhaps where the button
        // now is: passing over the button to the owner leaves every test with the pointer off it.
        QTest::mouseMove(button, QPoint(5, 5));
        QTest::mouseMove(ownerWindow.get(), QPoint(150, 80));
        // The leave event arrives through the event loop, so the state is polled for up to two
        // seconds instead of being read at once.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !button->hovering(); }, 2000));
    }

    QRgb centre()
    {
        // grab() renders the widget afresh, so the pixel reflects its present state. (32, 12) is
        // the middle of the 64 x 24 button as long as one logical pixel is one device pixel.
        return button->grab().toImage().pixel(32, 12);
    }

    // Declared before the window and so destroyed after it, as members go in reverse order.
    zt::test::TestEnv env;
    std::unique_ptr<Owner> ownerWindow;
    CSkinImageButton* button = nullptr;
    Owner& owner() { return *ownerWindow; }
};

TEST_F(SkinImageButtonTest, ClickSendsCommandToOwner)
{
    button->SetImage(captionedFace("Edit"));
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    ASSERT_EQ(owner().commands.size(), 1u);
    EXPECT_EQ(owner().commands[0].first, 1058u);  // BN_CLICKED (0) << 16 | id
}

TEST_F(SkinImageButtonTest, DoubleClickIsTwoClicks)
{
    button->SetImage(flat(0xFF000080));
    // What a fast double click delivers: press, release, double click, release.
    QTest::mouseClick(button, Qt::LeftButton);
    // The double-click event takes the place of the second press, so the button must treat it as
    // one; the release after it completes the second click and sends the second notice.
    QTest::mouseDClick(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(owner().commands.size(), 2u);
}

TEST_F(SkinImageButtonTest, StatePicturesAreDerivedFromTheNormalOne)
{
    button->SetImage(flat(0xFF406080));
    const QRgb normal = centre();
    EXPECT_EQ(normal, 0xFF406080u);

    QTest::mouseMove(button, QPoint(30, 12));
    ASSERT_TRUE(QTest::qWaitFor([this] { return button->hovering(); }, 2000));
    const QRgb hover = centre();
    EXPECT_EQ(button->currentPicture(), P::Hover);
    EXPECT_GT(qRed(hover), qRed(normal));  // brightened
    EXPECT_GT(qBlue(hover), qBlue(normal));

    // Pressed: the picture moved by one pixel, so the top-left pixel shows through.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(30, 12));
    const QImage pressed = button->grab().toImage();
    EXPECT_EQ(button->currentPicture(), P::Pressed);
    EXPECT_EQ(qAlpha(pressed.pixel(0, 0)) == 255 && pressed.pixel(0, 0) == 0xFF406080u, false);
    // The pointer is still over the button, yet the colour is the plain one and not the brightened
    // one, because pressed takes precedence over hover. The one-pixel shift cannot show here,
    // inside a flat colour.
    EXPECT_EQ(pressed.pixel(32, 12), 0xFF406080u);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(30, 12));

    button->SetCheck(2);
    const QRgb disabled = centre();
    EXPECT_EQ(button->currentPicture(), P::Disabled);  // even while hovered
    EXPECT_EQ(qRed(disabled), qGreen(disabled));
    EXPECT_EQ(qGreen(disabled), qBlue(disabled));
}

TEST_F(SkinImageButtonTest, HoverShowsTheCaptionAsTip)
{
    button->SetImage(flat(0xFF000080));
    ASSERT_FALSE(button->hovering());
    button->SetTooltipText("", true);
    EXPECT_TRUE(button->toolTip().isEmpty());
    // With false the text is stored but toolTip() stays empty until the pointer enters the button,
    // which the moves below bring about.
    button->SetTooltipText("Run Option", false);
    EXPECT_TRUE(button->toolTip().isEmpty());  // not activated yet
    QTest::mouseMove(button, QPoint(5, 5));
    QTest::mouseMove(button, QPoint(6, 6));
    ASSERT_TRUE(QTest::qWaitFor([this] { return button->hovering(); }, 2000));
    EXPECT_EQ(button->toolTip(), "Run Option");
    QTest::mouseMove(&owner(), QPoint(150, 80));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !button->hovering(); }, 2000));
}

TEST_F(SkinImageButtonTest, ToggleFlipsOncePerPress)
{
    button->SetImage(flat(0xFF000080));
    button->SetCheckedImage(flat(0xFF008000));
    button->SetToggle(true);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(30, 12));
    // repaint() paints at once, where update() could merge the requests, so the button is drawn
    // three more times during one press. The check is already 1 before the release, so the flip
    // belongs to the press.
    for (int i = 0; i < 3; ++i)
        button->repaint();  // a held button repaints; it must not flip again
    EXPECT_EQ(button->GetCheck(), 1);
    EXPECT_EQ(button->currentPicture(), P::CheckedPressed);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(30, 12));
    // The pointer has to leave before the pixel is compared, as a hovered button would not show
    // CheckedNormal.
    QTest::mouseMove(&owner(), QPoint(150, 80));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !button->hovering(); }, 2000));
    EXPECT_EQ(centre(), 0xFF008000u);
    EXPECT_EQ(button->currentPicture(), P::CheckedNormal);

    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(30, 12));
    QTest::mouseMove(&owner(), QPoint(150, 80));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !button->hovering(); }, 2000));
    EXPECT_EQ(button->GetCheck(), 0);
    EXPECT_EQ(centre(), 0xFF000080u);
}

TEST_F(SkinImageButtonTest, CheckedWithoutCheckedPicturesShowsOnlyTheBase)
{
    button->SetImage(flat(0xFF000080));
    // The image has the owner's size, not the button's, since the button sits at (10, 10) within
    // it. With one flat colour the result does not depend on which part is taken.
    QImage parent(owner().size(), QImage::Format_ARGB32);
    parent.fill(0xFF112233);
    button->RefreshBackground(parent);
    button->SetToggle(true);
    button->SetCheck(1);
    EXPECT_EQ(centre(), 0xFF112233u);  // the base is transparent: the parent's pixels show
}

TEST_F(SkinImageButtonTest, KeyboardSpaceClicks)
{
    button->SetImage(flat(0xFF000080));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(owner().commands.size(), 1u);
}

TEST(SkinButtonFaces, GlossyFacesMatchTheirReference)
{
    zt::test::qtApp();
    const QRect rect(0, 0, 64, 24);
    CSkinButtonFaces faces(rect);
    // Each face is 24 high in a row of 26, so the four start at 0, 26, 52 and 78, with two rows of
    // background after each.
    QImage strip(64, 4 * 26, QImage::Format_ARGB32);
    strip.fill(0xFFD4D0C8);
    for (int i = 0; i < 4; ++i) {
        // This is a copy, so MoveTo leaves the list inside faces where it was.
        CSkinDrawList face = faces.Face(i);
        face.MoveTo(0, 26 * i);
        CSkinImage picture;
        picture.AddLayer(face);
        picture.Draw(strip, 0, 0, strip.width(), strip.height());
    }
    zt::test::expectMatchesReference(strip, "glossy_faces", 12);
}

TEST(SkinButtonFaces, CaptionedPageButtonMatchesItsReference)
{
    // Drawing text with Qt needs the application object for its fonts, although no widget is used
    // here.
    zt::test::qtApp();
    QImage target(64, 24, QImage::Format_ARGB32);
    target.fill(0xFF805A3C);
    CSkinImage picture = captionedFace("Edit");
    picture.Draw(target, 0, 0, 64, 24);
    zt::test::expectMatchesReference(target, "page_button_edit", 40);
}

TEST(SkinButtonFaces, FaceLayersTable)
{
    CSkinButtonFaces faces(QRect(QPoint(4, 6), QSize(64, 24)));
    struct Case {
        int face;
        std::size_t primitives;
        int middleFrame;
    };
    // 0: fill and strip; 1: B with C and E; 2: B with D and E; 3: B with F, C and G.
    const Case cases[] = {{0, 2, 0}, {1, 4, 1}, {2, 4, 1}, {3, 6, 1}};
    for (const Case& c : cases) {
        const CSkinDrawList& face = faces.Face(c.face);
        EXPECT_EQ(face.primitives().size(), c.primitives) << c.face;
        EXPECT_EQ(face.middleFrame().width, c.middleFrame) << c.face;
        EXPECT_EQ(face.bounds(), (SkinRect{4, 6, 64, 24}));
        EXPECT_EQ(face.outerFrame().shape, SkinShapeRounded);
    }
    // The glow's centre sits on the middle of the bottom edge.
    const SkinPrimitive& glow = faces.Face(1).primitives()[3];
    // The glow is centred on x = 4 + 64 / 2 = 36 and y = 6 + 24 = 30, so its lower half lies below
    // the face.
    EXPECT_EQ(glow.kind, SkinRadialGradient);
    EXPECT_EQ(glow.x + glow.width / 2, 4 + 32);
    EXPECT_EQ(glow.y + glow.height / 2, 6 + 24);
    // Face numbers just outside 0 to 3 give an empty list instead of failing.
    EXPECT_TRUE(faces.Face(4).primitives().empty());
    EXPECT_TRUE(faces.Face(-1).primitives().empty());
}

TEST(SkinButtonFaces, SingleColourFacesTakeTheFrameColourAsAWindowsValue)
{
    CSkinButtonFaces faces(QRect(0, 0, 40, 20), 0x80112233);
    // The fill keeps the ARGB value as given, with alpha 80. The frame takes the low three bytes
    // in Windows order, red lowest, so 112233 turns into 332211, and its alpha becomes FF. Face 2
    // has no content in this form.
    EXPECT_EQ(faces.Face(0).primitives()[0].color1, 0x80112233u);
    EXPECT_EQ(faces.Face(0).outerFrame().color1, 0xFF332211u);
    EXPECT_EQ(faces.Face(1).primitives().size(), 2u);
    EXPECT_TRUE(faces.Face(2).primitives().empty());
}

TEST(SkinButtonFaces, EmptyRectangleDrawsNothingVisible)
{
    zt::test::qtApp();
    // The braces matter: with round brackets the line would declare a function instead of an
    // object.
    CSkinButtonFaces faces{QRect()};
    CSkinImage picture;
    picture.AddLayer(faces.Face(3));
    QImage target(10, 10, QImage::Format_ARGB32);
    target.fill(0xFF123456);
    // QImage shares its data until one side is written to, so this keeps the pixels from before
    // the draw.
    const QImage before = target;
    picture.Draw(target, 0, 0, 10, 10);
    EXPECT_EQ(target, before);
}

}  // namespace
}  // namespace tessel
