// The simulated sensor as the capture driver stand-in uses it.
#include "outside/rbuscore/sim_sensor.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/support/test_env.h"

namespace {

// Works on SimSensor directly, without the bus calls in front of it. Each test builds its
// environment before it asks for the instance, and stops if that is null. The frame counter is
// register 0x1002 of device 0x88, so writing 0xFE there sets up the wrap from 0xFF to 0.
TEST(SimSensorTest, FrameCounterIsEightBitsAndWraps)
{
    zt::test::TestEnv env;
    outside::SimSensor* sensor = outside::SimSensor::instance();
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->advanceFrameCounter(), 1);
    sensor->write(0x88, 0x1002, 0xFE);
    EXPECT_EQ(sensor->advanceFrameCounter(), 0xFF);
    EXPECT_EQ(sensor->advanceFrameCounter(), 0);
    EXPECT_EQ(sensor->read(0x89, 0x1002), 0);
}

TEST(SimSensorTest, FullAddressesIgnoreTheBusWidth)
{
    zt::test::TestEnv env;
    outside::SimSensor* sensor = outside::SimSensor::instance();
    ASSERT_NE(sensor, nullptr);
    ASSERT_TRUE(sensor->setAddressBits(8));
    EXPECT_EQ(sensor->read(0x43, 0x3808), 0x02);
    EXPECT_EQ(sensor->read(0x43, 0x08), 0);
    EXPECT_EQ(sensor->addressBits(), 8);
}

// Each writer has its own device, 0x42 to 0x48 in steps of 2, so 8000 new registers are added side
// by side. The counters advance 2000 times in all, and 2000 & 0xFF is 208; a lost step would leave
// another number.
TEST(SimSensorTest, ConcurrentWritersOfNewRegistersLoseNothing)
{
    zt::test::TestEnv env;
    outside::SimSensor* sensor = outside::SimSensor::instance();
    ASSERT_NE(sensor, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([sensor, t] {
            for (int reg = 0; reg < 2000; ++reg)
                sensor->write(0x42 + 2 * t, reg, reg ^ t);
        });
    std::vector<std::thread> counters;
    for (int t = 0; t < 2; ++t)
        counters.emplace_back([sensor] {
            for (int i = 0; i < 1000; ++i)
                sensor->advanceFrameCounter();
        });
    for (auto& th : threads)
        th.join();
    for (auto& th : counters)
        th.join();
    for (int t = 0; t < 4; ++t)
        for (int reg = 0; reg < 2000; ++reg)
            ASSERT_EQ(sensor->read(0x43 + 2 * t, reg), reg ^ t);
    EXPECT_EQ(sensor->read(0x88, 0x1002), 2000 & 0xFF);
}

}  // namespace
