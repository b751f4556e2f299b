// The register access of a script run through the bus gate's exports.
#pragma once

#include "quillet/register_bus.h"

namespace quillet {

class PlinthRegisterBus : public RegisterBus {
public:
    int write(int id, int reg, int value, int mask) override;
    int read(int id, int reg, int mask) override;
    void sleep(int milliseconds) override;
    bool compareFile(const std::string& input, const std::string& output, int chapter, int options) override;
};

}  // namespace quillet
