// The exports of libvispera.so. They call the library's own functions by their inner names, so
// the same export names of another loaded library never stand in for them.
#include "vispera/vispera.h"

#include <dlfcn.h>

#include "vispera/class_factory.h"
#include "vispera/registration.h"

namespace {

std::string libraryPath()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&libraryPath), &info) && info.dli_fname)
        return info.dli_fname;
    return {};
}

}  // namespace

vispera::HRESULT DllRegisterServer()
{
    return vispera::registerServer(libraryPath());
}

vispera::HRESULT DllUnregisterServer()
{
    return vispera::unregisterServer();
}

vispera::HRESULT DllGetClassObject(const vispera::Guid& clsid, const vispera::Guid& iid, void** factory)
{
    return vispera::getClassObject(clsid, iid, factory);
}

vispera::HRESULT DllCanUnloadNow()
{
    return vispera::canUnloadNow();
}
