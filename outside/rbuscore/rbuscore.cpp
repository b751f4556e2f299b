// The bus core's calls, each handed to the current backend.
#include "outside/rbuscore/rbuscore.h"

#include "outside/rbuscore/rbus_backend.h"

using outside::rbusBackend;

// Forwards the C calls unchanged to the backend that rbusBackend() returns at that moment. Nothing
// is locked here: a caller that reads, modifies and writes a register has to hold lockRbus()
// across the calls.
int InitZTRBUSMaster(std::uint32_t code)
{
    return rbusBackend().initMaster(code);
}

int ReadZTRBUS(int id, int reg)
{
    return rbusBackend().read(id, reg);
}

int WriteZTRBUS(int id, int reg, int value)
{
    return rbusBackend().write(id, reg, value);
}

int GetZTRBUSID()
{
    return rbusBackend().currentId();
}

int ChangeZTRBUSID(int id)
{
    return rbusBackend().changeId(id);
}

int SetZTRBUSAddrLength(int bits)
{
    return rbusBackend().setAddressLength(bits);
}

int ZTDriverReset()
{
    return rbusBackend().driverReset();
}

int ZTRBUSRelease()
{
    return rbusBackend().release();
}
