// The sample panels of data/panels, read and worked headless against a recorded register bus.
#include <gtest/gtest.h>

#include "tabrin/panel/panel_model.h"
#include "tabrin/panel/panel_reader.h"
#include "tests/tabrin/panel_fakes.h"

namespace tabrin {
namespace {

using test::RecordingBus;
using test::RecordingView;

// Loads the sample panel files and works them as a user would, with a recorded bus in place of the
// hardware. Registers are seeded first, RunInit lets the panel read them, and control actions are
// then checked by the registers they leave behind. The folder comes from the build setting
// TABRIN_SAMPLE_PANELS, so the samples are found whatever the working directory.
std::string samplePanel(const char* name)
{
    return std::string(TABRIN_SAMPLE_PANELS) + "/" + name;
}

TEST(SamplePanels, TuningPanelDrivesGainExposureAndPattern)
{
    RecordingView view;
    RecordingBus bus;
    // Holds the bus by reference, so each call sees the writes made up to then.
    auto reg = [&](int r) { return bus.read(0x42, r, 0xFFFF); };
    // Seeded before RunInit, because the panel's start script takes its gain, exposure and pattern
    // from these registers.
    bus.registers[{0x42, 0x350A}] = 32;
    bus.registers[{0x42, 0x3501}] = 0x40;
    bus.registers[{0x42, 0x5000}] = 2;
    PanelModel panel(&bus, &view);
    ASSERT_EQ(GetPanelFileKind(samplePanel("sim_sensor_tuning.zts"), &view), PlainPanelKind);
    ASSERT_EQ(panel.LoadPlainPanel(samplePanel("sim_sensor_tuning.zts")), 1);
    EXPECT_TRUE(view.messages.empty()) << view.messages[0];
    EXPECT_EQ(panel.title(), "Sim Sensor Tuning");
    panel.RunInit();
    EXPECT_EQ(panel.variables().ReadVariable(0), 32);
    EXPECT_EQ(panel.variables().ReadVariable(1), 0x40);
    EXPECT_EQ(view.sliders[0], 32);
    EXPECT_EQ(panel.GetComboValue(0), 2);
    EXPECT_EQ(view.log.back(), "append 0 gain 32, exposure 64");

    // Moving the recorded slider first imitates a drag; RunSlider then makes the panel pick up the
    // new position.
    view.sliders[0] = 100;
    panel.RunSlider(0);
    EXPECT_EQ(reg(0x350A), 100);

    // The 16-bit exposure is split over two registers, 0x12 in the upper and 0x34 in the lower.
    panel.variables().WriteVariable(1, 0x1234);
    panel.RunItem(0);  // the exposure field's button
    EXPECT_EQ(reg(0x3500), 0x12);
    EXPECT_EQ(reg(0x3501), 0x34);

    panel.SelectCombo(0, 1);
    EXPECT_EQ(reg(0x5000), 1);
    EXPECT_TRUE(view.messages.empty()) << view.messages[0];
}

TEST(SamplePanels, OutputPanelSetsSizeAndOrder)
{
    RecordingView view;
    RecordingBus bus;
    auto reg = [&](int r) { return bus.read(0x42, r, 0xFFFF); };
    PanelModel panel(&bus, &view);
    ASSERT_EQ(panel.LoadPlainPanel(samplePanel("sim_sensor_view.zts")), 1);
    EXPECT_TRUE(view.messages.empty()) << view.messages[0];
    panel.RunInit();
    panel.SelectCombo(0, 1);
    // High byte first: 1280 is 5 * 256 + 0 and 720 is 2 * 256 + 208.
    EXPECT_EQ(reg(0x3808) * 256 + reg(0x3809), 1280);
    EXPECT_EQ(reg(0x380A) * 256 + reg(0x380B), 720);
    EXPECT_EQ(view.log.back(), "rect 0 10 10 103 76");
    // The size line that tells the capture side, in its hexadecimal-digit form.
    EXPECT_EQ(bus.writes.back(), (RecordingBus::Write{0x99, 0x1280, 0x720, 0xFFFF}));

    // The order goes to the capture side with the sensor's format, keeping the viewer's interpolation.
    bus.registers[{0x42, 0x4300}] = 1;
    bus.registers[{0x103, 0x84}] = 1;
    // ApplyCheck changes only the variable; the register write follows from RunItem, so both are
    // needed in this order.
    panel.ApplyCheck(1, true);  // the second check box: bit 1
    panel.RunItem(1);
    // Guards the next line, where size() - 2 would wrap to a huge index with fewer than two
    // writes.
    ASSERT_GE(bus.writes.size(), 2u);
    // The value 2 under mask 0x3 sets bit 1 and clears bit 0 in one write.
    EXPECT_EQ(bus.writes[bus.writes.size() - 2], (RecordingBus::Write{0x42, 0x4301, 2, 0x3}));
    EXPECT_EQ(bus.writes.back(), (RecordingBus::Write{0x100, 0x98, 1, 0x82}));
    EXPECT_TRUE(panel.CheckedFromVariable(1));
    EXPECT_FALSE(panel.CheckedFromVariable(0));
    EXPECT_TRUE(view.messages.empty()) << view.messages[0];
}

}  // namespace
}  // namespace tabrin
