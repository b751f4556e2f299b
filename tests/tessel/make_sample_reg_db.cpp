// Writes the sample register database of the simulated sensor (data/ZTDB/SimSensor.ztd).
#include <cstdio>
#include <filesystem>

#include "tests/tessel/sample_reg_db.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path target = std::filesystem::path(argv[1]) / zt::test::kSampleRegDBName;
    if (!tessel::WriteRegDB(target, zt::test::sampleRegDB())) {
        std::fprintf(stderr, "cannot write %s\n", target.c_str());
        return 1;
    }
    return 0;
}
