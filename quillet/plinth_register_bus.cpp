// The register access of a script run through the bus gate's exports.
#include "quillet/plinth_register_bus.h"

#include <cerrno>

#include "platform/core/clock.h"
#include "plinth/plinth.h"
#include "plinth/register_files.h"

namespace quillet {

// Passes register reads, writes and file comparisons on to free functions with the arguments
// unchanged, and keeps no state of its own.
int PlinthRegisterBus::write(int id, int reg, int value, int mask)
{
    return WriteRBUSMP(id, reg, value, mask);
}

int PlinthRegisterBus::read(int id, int reg, int mask)
{
    return ReadRBUSMP(id, reg, mask);
}

void PlinthRegisterBus::sleep(int milliseconds)
{
    // Zero and negative delays return at once, without calling sleepMs.
    if (milliseconds > 0)
        platform::sleepMs(milliseconds);
}

bool PlinthRegisterBus::compareFile(const std::string& input, const std::string& output, int chapter, int options)
{
    ReadRegFileVer4(input, output, chapter, options);
    return errno == 0;
}

}  // namespace quillet
