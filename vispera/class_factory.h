// The class objects the library serves: the filter ("ZTT Cam 2008") and its page ("ZTDB Property
// Page"), and the count of live objects that decides whether the library may be unloaded.
#pragma once

#include "vispera/vcam_objects.h"

namespace vispera {

class IVCamClassFactory {
public:
    virtual ~IVCamClassFactory() = default;
    // The filter or the page (which needs the application's UI thread) for IID_IUnknown; the
    // caller gives it back with DestroyInstance.
    virtual HRESULT CreateInstance(const Guid& iid, IVCamUnknown** object) = 0;
    virtual void DestroyInstance(IVCamUnknown* object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;
};

// Only IUnknown or IClassFactory may be asked for (else E_NOINTERFACE); a class not in the table
// gives CLASS_E_CLASSNOTAVAILABLE.
HRESULT getClassObject(const Guid& clsid, const Guid& iid, void** factory);
// S_OK only when no object is alive and no lock is held.
HRESULT canUnloadNow();

}  // namespace vispera
