// Where a user with hardware selects the real backends: one key of the settings store. Without it
// everything runs on the simulated sensor.
#pragma once

namespace outside::hw {

inline constexpr char kKey[] = "Software\\Velkaro App\\ZTDevices";

// "i2c-dev" selects the i2c-dev bus core; anything else the simulated sensor.
inline constexpr char kBus[] = "Bus";
inline constexpr char kBusI2cDev[] = "i2c-dev";
inline constexpr char kI2cAdapter[] = "I2C Adapter";        // default /dev/i2c-0
inline constexpr char kI2cDataBytes[] = "I2C Data Bytes";   // DWORD 1 (default) or 2

// "v4l2" selects the V4L2 capture source; anything else the simulated sensor.
inline constexpr char kCapture[] = "Capture";
inline constexpr char kCaptureV4l2[] = "v4l2";
inline constexpr char kVideoDevice[] = "Video Device";      // default /dev/video0
inline constexpr char kVideoFormat[] = "Video Format";      // FOURCC, e.g. "YUYV"; empty keeps the device's
inline constexpr char kVideoWidth[] = "Video Width";        // DWORD; 0 keeps the device's
inline constexpr char kVideoHeight[] = "Video Height";

// The virtual camera's output: a v4l2loopback node; empty or missing writes nowhere.
inline constexpr char kLoopbackDevice[] = "Loopback Device";

}  // namespace outside::hw
