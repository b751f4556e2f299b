// The sample panels opened as windows on the simulated sensor: their buttons, sliders, fields and
// combo boxes drive the sensor's registers, and the panels' variables follow.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "platform/qt/message_window.h"
#include "tabrin/draw_canvas.h"
#include "tabrin/spin_value_edit.h"
#include "tabrin/tabrin_opener.h"
#include "tabrin/zt_machine_dlg.h"
#include "tests/tabrin/ui/panel_window_fixture.h"
#include "tessel/ui/shaded_button.h"

namespace tabrin::test {
namespace {

class SamplePanelWindows : public PanelWindowTest {
protected:
    CZTMachineDlg& open(const std::string& name)
    {
        const platform::WindowHandle handle = opener.OpenTabrin(0, 0, samplePanel(name));
        EXPECT_NE(handle, 0u);
        CZTMachineDlg* panel = opener.panel(handle);
        if (!panel)
            throw std::runtime_error("no panel");
        EXPECT_FALSE(panel->isVisible());  // the host shows it
        panel->show();
        return *panel;
    }

    TabrinOpener opener{nullptr};
};

TEST_F(SamplePanelWindows, TuningPanelReadsBackAndWritesGainExposureAndPattern)
{
    setReg(0x350A, 32);
    setReg(0x3500, 0x01);
    setReg(0x3501, 0x40);
    setReg(0x5000, 2);
    CZTMachineDlg& panel = open("sim_sensor_tuning.zts");
    EXPECT_EQ(panel.titleBand()->text(), "Sim Sensor Tuning");
    EXPECT_EQ(panel.pos(), QPoint(100, 100));

    // The start action read the sensor into the variables and controls.
    EXPECT_EQ(panel.model().variables().ReadVariable(0), 32);
    EXPECT_EQ(panel.model().variables().ReadVariable(1), 0x140);
    auto* slider = panel.findChild<QSlider*>("1552");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 32);
    auto* combo = panel.findChild<QComboBox*>("1424");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), "Grey ramp");
    auto* log = panel.FindTextList(0);
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log->count(), 1);
    EXPECT_EQ(log->item(0)->text(), "gain 32, exposure 320");
    auto* field = panel.findChild<CSpinValueEdit*>("1104");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "320");

    // Slider: every step the user makes reaches the gain register.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(slider->value(), 33);
    EXPECT_EQ(reg(0x350A), 33);
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(reg(0x350A), 255);
    EXPECT_EQ(panel.model().variables().ReadVariable(0), 255);

    // Field: typed, then confirmed with its button.
    field->selectAll();
    QTest::keyClicks(field, "1234");
    QTest::mouseClick(panel.findChild<QPushButton*>("1104"), Qt::LeftButton);
    EXPECT_EQ(panel.model().variables().ReadVariable(1), 1234);
    EXPECT_EQ(reg(0x3500), 1234 / 256);
    EXPECT_EQ(reg(0x3501), 1234 % 256);

    // Field: Enter writes the variable and runs the field's block at once.
    field->selectAll();
    QTest::keyClicks(field, "70000");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "65535");  // Max
    EXPECT_EQ(reg(0x3500), 0xFF);
    EXPECT_EQ(reg(0x3501), 0xFF);
    EXPECT_TRUE(panel.isVisible());  // Enter never closes the panel

    // Combo: choosing an entry selects the test pattern.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(panel.model().GetComboValue(0), 1);
    EXPECT_EQ(reg(0x5000), 1);

    // Read back after another party changed the sensor.
    setReg(0x350A, 48);
    QTest::mouseClick(panel.findChild<QPushButton*>("1105"), Qt::LeftButton);
    EXPECT_EQ(slider->value(), 48);
    EXPECT_EQ(log->item(log->count() - 1)->text(), "gain 48, exposure 65535");
    EXPECT_TRUE(boxes.texts().empty()) << boxes.texts()[0];
}

TEST_F(SamplePanelWindows, OutputPanelSetsSizeOrderBitsAndSketchesTheFrame)
{
    setReg(0x4301, 0);
    CZTMachineDlg& panel = open("sim_sensor_view.zts");
    auto* combo = panel.findChild<QComboBox*>("1424");
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(reg(0x3808) * 256 + reg(0x3809), 1280);
    EXPECT_EQ(reg(0x380A) * 256 + reg(0x380B), 720);

    // The sketch: a black frame with a white outline, the size in teal.
    CDrawCanvas* canvas = panel.FindCanvas(0);
    ASSERT_NE(canvas, nullptr);
    const QImage& sketch = canvas->bitmap();
    EXPECT_EQ(sketch.size(), QSize(160, 120));
    EXPECT_EQ(sketch.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(sketch.pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(sketch.pixel(20, 20), qRgb(0, 128, 128));
    EXPECT_EQ(sketch.pixel(150, 20), qRgb(0, 0, 0));
    EXPECT_EQ(canvas->grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(20, 20), qRgb(0, 128, 128));

    auto* bit0 = panel.findChild<QCheckBox*>("1104");
    auto* bit1 = panel.findChild<QCheckBox*>("1105");
    ASSERT_NE(bit0, nullptr);
    ASSERT_NE(bit1, nullptr);
    QTest::mouseClick(bit1, Qt::LeftButton);
    EXPECT_EQ(panel.model().variables().ReadVariable(0), 2);
    EXPECT_EQ(reg(0x4301) & 3, 2);
    QTest::mouseClick(bit0, Qt::LeftButton);
    EXPECT_EQ(reg(0x4301) & 3, 3);
    QTest::mouseClick(bit1, Qt::LeftButton);
    EXPECT_EQ(reg(0x4301) & 3, 1);
    EXPECT_TRUE(bit0->isChecked());
    EXPECT_FALSE(bit1->isChecked());
    EXPECT_TRUE(boxes.texts().empty()) << boxes.texts()[0];
}

}  // namespace
}  // namespace tabrin::test
