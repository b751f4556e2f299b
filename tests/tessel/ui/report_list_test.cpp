// The report list: columns, rows from pending texts, one value per row, selection and Enter.
#include "tessel/ui/nw_list_ctrl.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "tests/support/qt_app.h"
#include "tests/support/test_env.h"

namespace {

using tessel::ReportTable;

TEST(ReportTable, ColumnCountAndDefinitionsStayWithinEight)
{
    ReportTable t;
    // Counts outside 0 to 8 are pulled to the nearer bound, not refused.
    t.SetColumnCount(12);
    EXPECT_EQ(t.columnCount(), 8);
    t.SetColumnCount(-1);
    EXPECT_EQ(t.columnCount(), 0);
    // Accepted although the column count is 0 at this point: a definition needs only an index from
    // 0 to 7, not a column in use.
    EXPECT_TRUE(t.SetColumn(7, 40, "Mask"));
    EXPECT_FALSE(t.SetColumn(8, 40, "Beyond"));
    EXPECT_FALSE(t.SetColumn(-1, 40, "Before"));
    EXPECT_EQ(t.column(7).title, "Mask");
}

TEST(ReportTable, RowsTakeThePendingTextsOfTheirColumnsOnly)
{
    ReportTable t;
    t.SetColumnCount(4);
    // All eight pending texts are filled although only four columns are in use, so that a copy of
    // too many cells would show in cell 4.
    for (int c = 0; c < 8; ++c)
        t.nextRowTexts[static_cast<std::size_t>(c)] = std::string("c").append(std::to_string(c));
    t.nextRowImage = 3;
    // Returns the index of the new row. The argument is the item data, with -1 standing for none.
    EXPECT_EQ(t.AddRow(-1), 0);
    EXPECT_EQ(t.AddRow(17), 1);
    const auto& row = t.row(0);
    EXPECT_EQ(row.cells[3], "c3");
    EXPECT_EQ(row.cells[4], "") << "only cells 0 to 3 are set";
    EXPECT_EQ(row.image, 3);
    EXPECT_FALSE(row.itemData.has_value()) << "item data -1 is not set";
    EXPECT_EQ(t.row(1).itemData, 17);
}

TEST(ReportTable, OutOfRangeCellsAndValuesChangeNothing)
{
    ReportTable t;
    t.SetColumnCount(2);
    t.AddRow(0);
    // With two columns and one row, column 2 and row 1 are the first indexes beyond the end.
    EXPECT_FALSE(t.SetCellText(0, 2, "x"));
    EXPECT_FALSE(t.SetCellText(1, 0, "x"));
    EXPECT_FALSE(t.SetCellText(-1, 0, "x"));
    EXPECT_TRUE(t.SetCellText(0, 1, "y"));
    EXPECT_FALSE(t.SetRowValue(1, 5));
    EXPECT_FALSE(t.SetRowValue(-1, 5));
    // A bad row reads as 0, the same as a row whose value is 0, so the result cannot tell whether
    // the row exists.
    EXPECT_EQ(t.GetRowValue(1), 0u);
    EXPECT_EQ(t.GetRowValue(-7), 0u);
}

TEST(ReportTable, EveryRowOwnsOneValue)
{
    ReportTable t;
    t.SetColumnCount(1);
    t.AddRowEx(0, 0x100);
    t.AddRow(1);  // a plain row keeps value 0 instead of shifting the later values
    t.AddRowEx(2, 0x300);
    EXPECT_EQ(t.GetRowValue(0), 0x100u);
    EXPECT_EQ(t.GetRowValue(1), 0u);
    EXPECT_EQ(t.GetRowValue(2), 0x300u);
    t.SetRowValue(1, 0x200);
    EXPECT_EQ(t.GetRowValue(1), 0x200u);
    t.DeleteAllRows();
    EXPECT_EQ(t.rowCount(), 0);
    // The values go with the rows; otherwise the next row 0 would begin with the old 0x100.
    EXPECT_EQ(t.GetRowValue(0), 0u);
}

TEST(ReportTable, ProfileKey)
{
    EXPECT_EQ(tessel::reportListProfileKey("Func", 1021), "Func-NWList-1021");
}

struct ListFixture : ::testing::Test {
    ListFixture()
    {
        auto* layout = new QVBoxLayout(&dialog);
        list = new tessel::CNWListCtrl;
        list->setObjectName("1021");
        // The list is created without a parent; adding it to the layout makes it a child of the
        // dialog, which then deletes it.
        layout->addWidget(list);
        auto* ok = new QPushButton("OK");
        // A default button is pressed when the dialog receives Enter, and the connection below
        // would then accept and close the dialog. The Enter test relies on this.
        ok->setDefault(true);
        layout->addWidget(ok);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        list->SetColumnCount(3);
        list->SetColumn(0, 60, "Reg");
        list->SetColumn(1, 60, "Value");
        list->SetColumn(2, 60, "Mask");
        // Comes after the count and the definitions, from which the columns of the widget are
        // made.
        list->InsertColumns();
        list->SetReportStyle();
        for (int r = 0; r < 3; ++r) {
            list->nextRowTexts()[0] = std::string("R").append(std::to_string(r));
            list->nextRowTexts()[1] = std::to_string(r * 16);
            list->nextRowTexts()[2] = "FF";
            // Row r gets the value r * 100 and the item data 10 + r, except row 1, which has none.
            list->AddRowEx(r == 1 ? -1 : 10 + r, static_cast<std::uint32_t>(r * 100));
        }
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    zt::test::TestEnv env;
    QApplication& app = zt::test::qtApp();
    QDialog dialog;
    tessel::CNWListCtrl* list;
};

TEST_F(ListFixture, ColumnsRowsAndSelection)
{
    EXPECT_EQ(list->columnCount(), 3);
    EXPECT_EQ(list->headerItem()->text(2), "Mask");
    EXPECT_EQ(list->topLevelItem(2)->text(1), "32");
    EXPECT_EQ(list->GetSelectedItem(), -1);
    EXPECT_EQ(list->GetSelectedItemData(), -1);
    list->setCurrentItem(list->topLevelItem(2));
    EXPECT_EQ(list->GetSelectedItem(), 2);
    EXPECT_EQ(list->GetSelectedItemData(), 12);
    EXPECT_EQ(list->GetRowValue(2), 200u);
    list->setCurrentItem(list->topLevelItem(1));
    // No selection gives -1, a selected row without item data gives 0; callers can tell the two
    // apart.
    EXPECT_EQ(list->GetSelectedItemData(), 0) << "no item data: the list's default";
    list->SetCellText(1, 2, "0F");
    // Column 5 does not exist among three, and the call is ignored like a bad cell in the table.
    list->SetCellText(1, 5, "ignored");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "0F");
    list->DeleteAllRows();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(list->GetSelectedItem(), -1);
}

TEST_F(ListFixture, EnterInTheListDoesNotPressTheDefaultButton)
{
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Return);
    // Return and the keypad's Enter are separate key codes, and a dialog reacts to both.
    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_TRUE(dialog.isVisible());
    // An accepted dialog would have the result 1 and be hidden.
    EXPECT_EQ(dialog.result(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->GetSelectedItem(), 1) << "other keys keep their meaning";
}

TEST_F(ListFixture, ImageListsSplitTheStrips)
{
    EXPECT_FALSE(list->CreateImageLists(987654, 987655));
    // Strips are cut into squares as high as the strip: 64 x 32 gives two large images, 48 x 16
    // three small ones.
    QImage large(64, 32, QImage::Format_RGB32);
    large.fill(QColor(0, 128, 128));
    QImage small(48, 16, QImage::Format_RGB32);
    small.fill(Qt::red);
    ASSERT_TRUE(list->CreateImageLists(large, small));
    // Index 2 exists only in the small strip, so the icon found below must come from there.
    list->setNextRowImage(2);
    list->nextRowTexts()[0] = "imaged";
    const int row = list->AddRow(1);
    EXPECT_FALSE(list->topLevelItem(row)->icon(0).isNull());
    // The small images are numbered 0 to 2, so 3 is the first index without one. The row is still
    // added, only without an icon.
    list->setNextRowImage(3);
    EXPECT_TRUE(list->topLevelItem(list->AddRow(1))->icon(0).isNull()) << "image beyond the list";
}

}  // namespace
