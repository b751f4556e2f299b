// A register or bit field that a configuration line bound to one of a dialog's roles, and its access.
#include "pictal/model/register_role.h"

#include "pictal/model/control_cfg_file.h"
#include "pictal/model/saturate.h"
#include "plinth/plinth.h"

namespace pictal {

int ReadRole(int bus, const RegisterRole& role)
{
    return role.bound ? ReadRBUS(bus, role.reg) : 0;
}

int ReadRoleField(int bus, const RegisterRole& role)
{
    return role.bound ? ReadRBUSF(bus, role.reg, role.mask) : 0;
}

void WriteRole(int bus, const RegisterRole& role, int value, int limit)
{
    if (role.bound)
        WriteRBUS(bus, role.reg, ClampInt(value, 0, limit));
}

void WriteRoleField(int bus, const RegisterRole& role, int value)
{
    if (role.bound && role.mask != 0)
        WriteRBUSFS(bus, role.reg, role.mask, ClampInt(value, 0, FieldMaximum(role.mask)));
}

}  // namespace pictal
