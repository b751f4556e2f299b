// The exports of libvispera.so: registration of the virtual camera and its class objects.
#pragma once

#include "platform/core/export.h"
#include "vispera/com_types.h"

ZT_EXPORT vispera::HRESULT DllRegisterServer();
ZT_EXPORT vispera::HRESULT DllUnregisterServer();
// `*factory` becomes a vispera::IVCamClassFactory*.
ZT_EXPORT vispera::HRESULT DllGetClassObject(const vispera::Guid& clsid, const vispera::Guid& iid, void** factory);
ZT_EXPORT vispera::HRESULT DllCanUnloadNow();
