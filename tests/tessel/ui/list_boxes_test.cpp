// The coloured list boxes: colours, the tip-list notice, icon list records and the selection notice.
#include "tessel/ui/tip_list_box.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"
#include "tests/tessel/ui/owner_window.h"

namespace {

using tessel::CColorTipListBox;
using tessel::CIconListBox;
using Notice = zt::test::OwnerWindow::Notice;

struct ListBoxFixture : ::testing::Test {
    ListBoxFixture()
    {
        owner.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }

    zt::test::TestEnv env;
    QApplication& app = zt::test::qtApp();
    zt::test::OwnerWindow owner;
    // A second recorder beside the owner, so that a test can tell which of the two windows a
    // notice reached.
    zt::test::OwnerWindow notifyWindow;
};

TEST_F(ListBoxFixture, TipListNotifiesItsNotifyWindowOncePerSelectionChange)
{
    auto* box = new CColorTipListBox(&owner);
    box->addItems({"a", "b", "c"});
    box->show();
    box->setCurrentRow(1);
    EXPECT_TRUE(notifyWindow.notices.empty()) << "no notify window yet";
    box->SetNotifyWindow(notifyWindow.messageHandle());
    // The first call moves the selection from row 1 to row 2 and notifies; the repeated call
    // changes nothing and must stay silent.
    box->setCurrentRow(2);
    box->setCurrentRow(2);
    const std::vector<Notice> once{{0x400, 0x4000, 0}};
    // Read without delivered(), so the notice has to arrive during setCurrentRow itself and not
    // through the message queue.
    EXPECT_EQ(notifyWindow.notices, once);
    EXPECT_TRUE(owner.notices.empty()) << "the owner gets no list notice";
    // A selection moved by the keyboard notifies just like one set by the program.
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(notifyWindow.notices.size(), 2u);
}

TEST_F(ListBoxFixture, TipListColours)
{
    // No SetColors call here: these are the colours the box starts with.
    tessel::CTipListBox tip;
    EXPECT_EQ(tip.palette().color(QPalette::Base), QColor(0, 95, 55));
    EXPECT_EQ(tip.palette().color(QPalette::Text), QColor(205, 205, 0));
    CColorTipListBox box;
    // Colours are numbers with red in the lowest byte: 0x1C2F4C is blue 1C, green 2F, red 4C.
    // Reading them as RRGGBB would swap red and blue.
    box.SetColors(0x1C2F4C, 0xFFFFFF);
    EXPECT_EQ(box.palette().color(QPalette::Base), QColor(0x4C, 0x2F, 0x1C));
    EXPECT_EQ(box.palette().color(QPalette::Text), QColor(Qt::white));
}

TEST_F(ListBoxFixture, IconListRecordsTextsAndImages)
{
    auto* box = new CIconListBox(&owner);
    box->SetAppearance(0x4C2F1C, 0x4C2F1C, 0xFFFFFF, 0xFF8E66, 16, 16);
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::yellow);
    EXPECT_EQ(box->AddIcon(icon), 0);
    // The 32 x 32 icon was scaled to the image size given to SetAppearance.
    EXPECT_EQ(box->image(0).size(), QSize(16, 16));
    // An icon id that cannot be loaded yields -1 and adds no entry; the count of 1 at the end of
    // the test confirms it.
    EXPECT_EQ(box->AddIcon(987654), -1);
    EXPECT_EQ(box->AddItem(std::string(300, 'x'), 0), 0);
    // Item texts are cut to 255 characters, so 300 become 255 without an error.
    EXPECT_EQ(box->record(0)->text.size(), 255u);
    // An item added with AddItem takes the colours of SetAppearance, while AddItemEx brings its
    // own text and background colour.
    EXPECT_EQ(box->record(0)->textColour, 0xFFFFFFu);
    EXPECT_EQ(box->record(0)->backColour, 0x4C2F1Cu);
    EXPECT_EQ(box->AddItemEx("own", 0, 0x0000FF, 0x00FF00), 1);
    box->SetItemImage(1, 5);  // beyond the image list: ignored
    box->SetItemImage(-1, 0);
    EXPECT_EQ(box->record(1)->image, 0);
    box->SetItemText(1, "changed");
    EXPECT_EQ(box->record(1)->text, "changed");
    EXPECT_FALSE(box->record(7).has_value());
    EXPECT_EQ(box->DeleteItem(-1), -1);
    EXPECT_EQ(box->DeleteItem(9), -1);
    // Returns the number of items left, or -1 for a bad index. The later rows move up, so the
    // former item 1 is now record 0.
    EXPECT_EQ(box->DeleteItem(0), 1);
    EXPECT_EQ(box->record(0)->text, "changed");

    // Width 32 keeps the image list and its images.
    box->SetAppearance(0, 0, 0, 0, 32, 32);
    EXPECT_EQ(box->imageCount(), 1);
}

TEST_F(ListBoxFixture, IconListSelectionNoticeOnlyForANewItem)
{
    auto* box = new CIconListBox(&owner);
    box->setObjectName("1030");
    box->setGeometry(0, 0, 200, 120);
    box->show();
    for (const char* t : {"one", "two", "three"})
        box->AddItem(t, 0);
    box->setCurrentRow(1);
    box->setCurrentRow(1);
    // Clearing the selection sends nothing and does not forget the last reported row, so choosing
    // row 1 again is not new either. Only the move to row 2 adds a second notice.
    box->setCurrentRow(-1);
    box->setCurrentRow(1);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    // The wParam is the row; the control id 1030 does not appear in this notice.
    EXPECT_EQ(owner.notices, (std::vector<Notice>{{0x464, 1, 0}, {0x464, 2, 0}}));
}

TEST_F(ListBoxFixture, IconListDrawsSelectedItemsInverted)
{
    auto* box = new CIconListBox(&owner);
    box->setGeometry(0, 0, 200, 120);
    box->SetAppearance(0, 0, 0, 0, 16, 16);
    box->show();
    box->AddItemEx("plain", -1, 0x0000FF, 0x00FF00);  // red on green
    box->AddItemEx("picked", -1, 0x0000FF, 0x00FF00);
    box->setCurrentRow(1);
    // The viewport is grabbed, not the whole box, because visualItemRect gives viewport
    // coordinates; a frame would shift the probes.
    const QImage face = box->viewport()->grab().toImage();
    const QRect first = box->visualItemRect(box->item(0));
    const QRect second = box->visualItemRect(box->item(1));
    // Two pixels inside the right edge lies beyond the short text, so the probe sees only
    // background.
    EXPECT_EQ(face.pixelColor(first.right() - 2, first.center().y()), QColor(0, 255, 0));
    // Inverted means that text and background colour change places: green becomes the text's red.
    // A bitwise inversion of green would give magenta.
    EXPECT_EQ(face.pixelColor(second.right() - 2, second.center().y()), QColor(255, 0, 0));
}

}  // namespace
