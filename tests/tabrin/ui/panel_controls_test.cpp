// Edge cases of the panel's controls: bit-field and hundredths fields, the id ranges that get events,
// the start action, and the scrambled form read through the kind test.
#include <fstream>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "tabrin/panel/panel_reader.h"
#include "tabrin/spin_value_edit.h"
#include "tabrin/zt_machine_dlg.h"
#include "tests/tabrin/ui/panel_window_fixture.h"
#include "tessel/ui/shaded_button.h"

namespace tabrin::test {
namespace {

using PanelControls = PanelWindowTest;

// Looks the variable up by name, so the checks do not depend on the order of the [Var] lines; the
// scripts, in contrast, address variables by index.
int variable(CZTMachineDlg& panel, const char* name)
{
    auto& v = panel.model().variables();
    return v.ReadVariable(v.FindVariable(name));
}

TEST_F(PanelControls, MaskedFieldShowsItsBitsFromTheFirstRefresh)
{
    CZTMachineDlg panel(nullptr);
    panel.Create(writePanel("mask.zts", R"([Var]
int reg = 4660
[CEdit]
Name = Bits
Loc = 0 0 100 20
Val = reg
Mas = 0x0F0
[CEdit]
Sty = FLO
Name = Gain
Loc = 0 30 100 20
)"));
    panel.show();
    // In these panels buttons and fields share one run of ids that starts at 1104 in file order,
    // so "Bits" is 1104 and "Gain" is 1105.
    auto* bits = panel.findChild<CSpinValueEdit*>("1104");
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits->text(), "1234");  // the whole word until the first refresh
    panel.RefreshCheckStates();
    // 4660 is 0x1234, and the mask 0x0F0 picks its third hexadecimal digit, 3.
    EXPECT_EQ(bits->text(), "3");
    bits->setFocus();
    QTest::keyClick(bits, Qt::Key_Up);
    // Up raises the field's 3 to 4 and puts it back under the mask: 0x1234 becomes 0x1244, and the
    // digits outside the mask stay as they were.
    EXPECT_EQ(variable(panel, "reg"), 0x1244);
    EXPECT_EQ(bits->text(), "4");

    // Hundredths: 1.234 gives 123, shown as 1.23; a field without a variable keeps its own value.
    auto* gain = panel.findChild<CSpinValueEdit*>("1105");
    gain->setFocus();
    gain->selectAll();
    QTest::keyClicks(gain, "1.234");
    QTest::keyClick(gain, Qt::Key_Return);
    EXPECT_EQ(gain->value(), 123);
    EXPECT_EQ(gain->text(), "1.23");
    gain->selectAll();
    QTest::keyClicks(gain, "-0.5");
    QTest::keyClick(gain, Qt::Key_Return);
    EXPECT_EQ(gain->text(), "");  // negative: blanked and not stored
    // Also shows that the field without a "Val" line did not write to variable 0 by default.
    EXPECT_EQ(variable(panel, "reg"), 0x1244);
}

TEST_F(PanelControls, OnlyTheFirstIdsOfEachRangeAnswerEvents)
{
    // 130 combo boxes and 100 buttons, each running the block that counts them.
    std::string text = "[Var]\nint combos = 0\nint buttons = 0\n[Exe]\nID = 1\nType = VBS\n==Start\n"
                       "Sub C()\n SetVInt 0, GetVInt(0) + 1\nEnd Sub\nSub B()\n SetVInt 1, GetVInt(1) + 1\nEnd Sub\n==end\n";
    for (int i = 0; i < 130; ++i)
        text += "[Combo]\nLoc = 0 0 50 50\nMenu = a\nMenu = b\nEXE = VBS 1\nCom = C()\n";
    for (int i = 0; i < 100; ++i)
        text += "[BUT]\nLoc = " + std::to_string(i * 4) + " 60 4 4\nEXE = VBS 1\nCom = B()\n";
    CZTMachineDlg panel(nullptr);
    panel.Create(writePanel("many.zts", text));
    panel.show();
    // Both sides of the limit: combo boxes 0 and 127 run their block, 128 and 129 do not, so four
    // key presses count 2. The widget's own selection still moves in all four cases, while the
    // model's value for 128 stays 0.
    for (int n : {0, 127, 128, 129}) {
        QComboBox* combo = panel.FindCombo(n);
        ASSERT_NE(combo, nullptr) << n;
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(combo->currentIndex(), 1) << n;
    }
    EXPECT_EQ(variable(panel, "combos"), 2);
    EXPECT_EQ(panel.model().GetComboValue(127), 1);
    EXPECT_EQ(panel.model().GetComboValue(128), 0);
    // For buttons the limit lies between 95 and 96, so again two of the four clicks count.
    for (int item : {0, 95, 96, 99})
        QTest::mouseClick(panel.FindButton(item), Qt::LeftButton);
    EXPECT_EQ(variable(panel, "buttons"), 2);
}

TEST_F(PanelControls, StartActionRunsOnceAndSetsTheCheckBoxes)
{
    CZTMachineDlg panel(nullptr);
    panel.Create(writePanel("init.zts", R"([Var]
int flags = 0
int starts = 0
[Exe]
ID = 100
Type = VBScript
==Start
Sub Start()
  SetVInt 0, 6
  SetVInt 1, GetVInt(1) + 1
End Sub
==end
[BUT]
Typ = Check
Loc = 0 0 50 20
Val = flags
Mas = 0x4
[INIT]
EXE = VBS 100
Com = Start()
)"));
    // Create() alone runs the start action; the panel has not been shown yet.
    EXPECT_EQ(variable(panel, "starts"), 1);
    // The script sets flags to 6, binary 110, which contains the mask 0x4.
    EXPECT_TRUE(panel.findChild<QCheckBox*>("1104")->isChecked());
}

TEST_F(PanelControls, ScrambledPanelReadsLikeItsPlainForm)
{
    const std::string plain = "[ZTS]\nName = Hidden\n[Var]\nint gain = 7\n[CEdit]\nSty = DEC\nLoc = 0 0 100 20\nVal = gain\n";
    std::string scrambled = "1EBD";
    // The marker replaces the four characters "[ZTS" and is not shifted itself, so shifting starts
    // at index 4. The sum is made in int and cut back to one byte, so it wraps modulo 256.
    for (std::size_t i = 4; i < plain.size(); ++i)
        scrambled += static_cast<char>(static_cast<unsigned char>(plain[i]) + DefaultScrambleOffset);
    const std::string path = writePanel("scrambled.zts", scrambled);
    CZTMachineDlg panel(nullptr);
    // Has to come before Create(), which reads the file.
    panel.setClassify(true);
    panel.Create(path);
    EXPECT_EQ(panel.titleBand()->text(), "Hidden");
    auto* field = panel.findChild<CSpinValueEdit*>("1104");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "7");
    EXPECT_TRUE(field->hasFrame());  // fields of a scrambled panel have a border

    CZTMachineDlg missing(nullptr);
    missing.setClassify(true);
    missing.Create((folder / "gone.zts").string());
    // The recorder covers the whole test, so a single text also shows that the scrambled panel
    // opened without a message.
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Read File problem"});
    EXPECT_EQ(missing.model().items().size(), 0u);
}

}  // namespace
}  // namespace tabrin::test
