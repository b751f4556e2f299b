// The library's class objects.
#include "vispera/class_factory.h"

#include <atomic>
#include <new>

#include "vispera/vcam_filter.h"
#include "vispera/ztdb_prop.h"

namespace vispera {

namespace {

// Serves one factory object for each of two classes, chosen by class id, and keeps the counts that
// decide whether the library may go. Objects made and given back through a factory move g_objects,
// LockServer moves g_locks, and canUnloadNow needs both at zero. An object must go back through
// DestroyInstance, because a plain delete would leave its count behind.
std::atomic<int> g_objects{0};
std::atomic<int> g_locks{0};

template <class T> class Factory final : public IVCamClassFactory {
public:
    HRESULT CreateInstance(const Guid& iid, IVCamUnknown** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!(iid == IID_IUnknown))
            return E_NOINTERFACE;
        T* created = new (std::nothrow) T();
        if (!created)
            return E_OUTOFMEMORY;
        // Counted only once the object exists, so a failed request leaves the count as it was.
        ++g_objects;
        *object = created;
        return S_OK;
    }
    void DestroyInstance(IVCamUnknown* object) override
    {
        if (!object)
            return;
        delete object;
        // Lowered after the delete, so the library still counts as in use while the destructor
        // runs.
        --g_objects;
    }
    HRESULT LockServer(bool lock) override
    {
        g_locks += lock ? 1 : -1;
        return S_OK;
    }
};

}  // namespace

HRESULT getClassObject(const Guid& clsid, const Guid& iid, void** factory)
{
    if (!factory)
        return E_POINTER;
    *factory = nullptr;
    if (!(iid == IID_IUnknown || iid == IID_IClassFactory))
        return E_NOINTERFACE;
    // Built on the first call and shared by later ones; the caller gets a plain pointer and must
    // not delete it.
    static Factory<CZTTLVCamFilter> filterFactory;  // "ZTT Cam 2008"
    static Factory<CZTDBProp> pageFactory;          // "ZTDB Property Page"
    if (clsid == CLSID_ZTTLVCamFilter)
        *factory = static_cast<IVCamClassFactory*>(&filterFactory);
    else if (clsid == CLSID_ZTDBProp)
        *factory = static_cast<IVCamClassFactory*>(&pageFactory);
    else
        return CLASS_E_CLASSNOTAVAILABLE;
    return S_OK;
}

HRESULT canUnloadNow()
{
    return g_objects.load() == 0 && g_locks.load() == 0 ? S_OK : S_FALSE;
}

}  // namespace vispera
