// The sample register database of the simulated sensor, shipped in data/ZTDB.
#pragma once

#include "tessel/regcontrol/reg_db_writer.h"

namespace zt::test {

inline constexpr const char* kSampleRegDBName = "SimSensor.ztd";

tessel::RegDBContent sampleRegDB();

}  // namespace zt::test
