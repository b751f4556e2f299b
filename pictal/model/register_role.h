// A register or bit field that a configuration line bound to one of a dialog's roles, and its access.
#pragma once

namespace pictal {

// Each dialog model owns its bindings: a second dialog for another sensor never uses the first one's.
struct RegisterRole {
    int reg = 0;
    int mask = 0;
    bool bound = false;

    void bind(int r, int m)
    {
        reg = r;
        mask = m;
        bound = true;
    }
};

// The whole register; 0 without a bus access when the role is not bound (a role no line named reads
// and writes nothing, rather than register 0).
int ReadRole(int bus, const RegisterRole& role);
// The role's bit field (ReadRBUSF); 0 when not bound.
int ReadRoleField(int bus, const RegisterRole& role);
// Writes the whole register with the value clamped to 0..limit (the register's width).
void WriteRole(int bus, const RegisterRole& role, int value, int limit = 255);
// Writes the bit field (WriteRBUSFS) with the value clamped to the field's width; nothing for mask 0.
void WriteRoleField(int bus, const RegisterRole& role, int value);

}  // namespace pictal
