// An object the host hands to scripts ("ZT"): members found by name, called with Variant arguments.
#pragma once

#include <span>
#include <string_view>

#include "tabrin/vbscript/value.h"

namespace tabrin::vbscript {

class HostObject {
public:
    virtual ~HostObject() = default;
    // The member with this name (lower case), or -1.
    virtual int findMember(std::string_view lowerName) const = 0;
    // Calls a member; reports a failure with raise() (script_error.h), which scripts can catch.
    virtual Value invoke(int member, std::span<const Value> args) = 0;
};

}  // namespace tabrin::vbscript
