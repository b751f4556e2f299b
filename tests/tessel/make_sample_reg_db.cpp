// Writes the sample register database of the simulated sensor (data/ZTDB/SimSensor.ztd).
#include <cstdio>
#include <filesystem>

#include "platform/core/file_replace.h"
#include "tests/tessel/sample_reg_db.h"

// Writes the database into the given folder under its fixed name. Returns 0 on success, 1 when
// saving fails, with the reason on stderr, and 2 unless exactly one argument is given.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path target = std::filesystem::path(argv[1]) / zt::test::kSampleRegDBName;
    if (int error = 0; !tessel::WriteRegDB(target, zt::test::sampleRegDB(), &error)) {
        std::fprintf(stderr, "%s\n", platform::saveFailedText(target.string(), error).c_str());
        return 1;
    }
    return 0;
}
