// The register access a script run needs, behind an interface so a run can be recorded in tests.
#pragma once

#include <string>

namespace quillet {

class RegisterBus {
public:
    virtual ~RegisterBus() = default;

    virtual int write(int id, int reg, int value, int mask) = 0;  // one register line (WriteRBUSMP)
    virtual int read(int id, int reg, int mask) = 0;              // one register read (ReadRBUSMP)
    virtual void sleep(int milliseconds) = 0;
    // Reads every register line of a register file back from the bus into a comparison file; false when
    // that file could not be saved (the reader has said why, and the file there is an earlier one).
    virtual bool compareFile(const std::string& input, const std::string& output, int chapter, int options) = 0;
};

}  // namespace quillet
