// A private instance (with its broker, ended after the test) and the bus gate up on the simulated
// sensor, recorded message boxes and a folder for the test's configuration files.
#include "tests/pictal/model/sensor_fixture.h"

#include <fstream>
#include <sstream>

#include "plinth/plinth.h"

namespace zt::test {

SensorTest::SensorTest(void (*beforeBoxes)()) : prelude_(beforeBoxes), folder(env.root() / "cfg")
{
    std::filesystem::create_directories(folder);
    InitRBUSDriverMaster(MasterInitCode);
}

std::string SensorTest::writeFile(const std::string& name, const std::string& text) const
{
    const std::filesystem::path p = folder / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

std::string SensorTest::readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

int SensorTest::reg(int r)
{
    return ReadRBUS(kSensor + 1, r);
}

void SensorTest::setReg(int r, int value)
{
    WriteRBUS(kSensor, r, value);
}

}  // namespace zt::test
