// A second process on the simulated sensor: writes, reads or keeps it, as another tool of the
// instance would, while a test watches what a host makes of it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "outside/rbuscore/sim_sensor.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: zt_sim_sensor_helper write ID REG VALUE [REG VALUE ...] | read ID REG [REG ...] |"
                         " hold   (numbers in hexadecimal)\n");
    return 64;
}

int hex(const char* text)
{
    return static_cast<int>(std::strtol(text, nullptr, 16));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    outside::SimSensor* sensor = outside::SimSensor::instance();
    if (!sensor)
        return 2;
    if (command == "write" && argc >= 5 && argc % 2 == 1) {
        for (int i = 3; i + 1 < argc; i += 2)
            if (!sensor->write(hex(argv[2]), hex(argv[i]), hex(argv[i + 1])))
                return 3;
        return 0;
    }
    if (command == "read" && argc >= 4) {
        for (int i = 3; i < argc; ++i)
            std::printf("%x\n", static_cast<unsigned>(sensor->read(hex(argv[2]), hex(argv[i]))));
        return 0;
    }
    if (command == "hold" && argc == 2) {
        // Keeps the sensor's block mapped until the test kills this process.
        std::printf("ready\n");
        std::fflush(stdout);
        for (int i = 0; i < 1200; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return 0;
    }
    return usage();
}
