// The shipped sample configurations drive the simulated sensor.
#include <gtest/gtest.h>

#include "pictal/model/awb_control.h"
#include "pictal/model/colour_matrix_model.h"
#include "pictal/model/gamma_model.h"
#include "pictal/model/lens_control.h"
#include "pictal/model/register_check.h"
#include "pictal/model/window_control.h"
#include "tests/pictal/model/sensor_fixture.h"

namespace {

// Loads sample configurations from the source tree into the control models and runs them against
// the simulated sensor. Each readConfig must give 1 before its model is used, since the
// configuration supplies the registers. Where a test reads back, it first overwrites model values,
// so that a match has to come from the sensor. The register check has no configuration and runs
// its sample file directly.
std::string sample(const std::string& name)
{
    return std::string(ZT_SOURCE_DIR) + "/data/pictal/" + name;
}

class SampleConfigTest : public zt::test::SensorTest {};

TEST_F(SampleConfigTest, WhiteBalanceAndLensRoundTrip)
{
    pictal::AwbControl awb(kSensor, sample("SimAWB.cfg"));
    ASSERT_EQ(awb.readConfig(), 1);
    EXPECT_TRUE(awb.config().hasSlope8x());
    ASSERT_EQ(awb.config().edits.size(), 3u);
    EXPECT_EQ(awb.config().edits.at(0).label, "R_Gain");
    EXPECT_EQ(awb.config().edits.at(2).reg, 0x5116);
    awb.value(pictal::AwbValue::Xct) = 0x84;
    awb.value(pictal::AwbValue::Ss) = 0x21;
    awb.writeToSensor();
    // With Xct cleared, 0x84 can return only through readFromSensor.
    awb.value(pictal::AwbValue::Xct) = 0;
    awb.readFromSensor();
    EXPECT_EQ(awb.value(pictal::AwbValue::Xct), 0x84);
    EXPECT_EQ(awb.value(pictal::AwbValue::Ss), 0x21);

    // The slash is added because the folder's path does not end in one.
    pictal::LensControl lens(kSensor, sample("SimLens.cfg"), folder.string() + "/");
    ASSERT_EQ(lens.readConfig(), 1);
    EXPECT_EQ(lens.deviceId(), 0x42);
    lens.values.xCentre = 0x77;
    lens.writeToSensor();
    EXPECT_EQ(reg(0x5202), 0x77);
}

TEST_F(SampleConfigTest, MatrixAndGammaRoundTrip)
{
    pictal::ColourMatrixModel m(kSensor, sample("SimCMat.cfg"));
    ASSERT_EQ(m.readConfig(), 1);
    m.rows = pictal::MatrixRows::Rgb;
    m.calculateMatrix();
    const auto written = m.c;
    m.rbusWrite();
    // Zeroing c after the write means that rbusRead must restore every coefficient, signs
    // included, to equal the copy.
    m.c.fill(0);
    m.rbusRead();
    EXPECT_EQ(m.c, written);

    pictal::GammaModel g(kSensor, sample("SimGamma.cfg"));
    ASSERT_EQ(g.readConfig(), 1);
    EXPECT_EQ(g.sets[0].name, "Sensor");
    EXPECT_TRUE(g.gammaOnConfigured);
    // No write call follows: the curve is expected in the registers as soon as it is computed.
    g.computePowerCurve();
    EXPECT_EQ(reg(0x540f), 0xE9);
    EXPECT_EQ(reg(0x5400), 0x1E);
}

TEST_F(SampleConfigTest, WindowAndRegisterCheck)
{
    pictal::WindowControl w(kSensor, sample("SimWindow.cfg"));
    ASSERT_EQ(w.readConfig(), 1);
    // The sizes are end less start: 656 - 16 = 640 and 488 - 8 = 480.
    w.hStart = 16, w.hEnd = 656, w.vStart = 8, w.vEnd = 488;
    w.writeAll(false);
    w.hStart = w.hEnd = 0;
    w.readAll();
    EXPECT_EQ(w.width(), 640);
    EXPECT_EQ(w.height(), 480);

    pictal::RegisterCheck check(kSensor);
    // Both registers are set beforehand to values the sample accepts, so no difference is counted.
    setReg(0x4300, 1);
    setReg(0x5000, 0);
    EXPECT_EQ(check.checkFile(sample("SimRegCheck.txt"), 0, 0), 1);
    EXPECT_EQ(check.differences, 0);
    // The sample's heading leads the list even when nothing differs.
    EXPECT_EQ(check.lines.front(), "Frame format and test pattern");
}

}  // namespace
