// Recording and removing the DBDetect class in the settings store.
#include "vetrine/db_detect.h"

#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>

#include "platform/core/settings.h"

namespace vetrine {

namespace {

// The keys of the class, as {key path, {value name, data}}; "@" names a key's default value, as the
// registry's own export files do.
using Values = std::vector<std::pair<std::string, std::string>>;

// Looks up the module that holds this very function, which gives the library's own path even
// though another program loaded it. The result is empty when the lookup fails.
std::string ownPath()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&ownPath), &info) && info.dli_fname)
        return info.dli_fname;
    return {};
}

// The one list behind both registering and unregistering, so a key added here is also removed
// again. Parent keys stand before their subkeys.
std::vector<std::pair<std::string, Values>> classKeys()
{
    const std::string root = "Software\\Classes\\";
    const std::string clsid = root + "CLSID\\" + kDBDetectClsid;
    return {
        {clsid, {{"@", "DBDetect Class"}}},
        {clsid + "\\ProgID", {{"@", "Vetrine.DBDetect.1"}}},
        {clsid + "\\VersionIndependentProgID", {{"@", "Vetrine.DBDetect"}}},
        {clsid + "\\InprocServer32", {{"@", ownPath()}, {"ThreadingModel", "Apartment"}}},
        {clsid + "\\Programmable", {}},
        {clsid + "\\TypeLib", {{"@", kVetrineLibId}}},
        {root + "Vetrine.DBDetect.1", {{"@", "DBDetect Class"}}},
        {root + "Vetrine.DBDetect.1\\CLSID", {{"@", kDBDetectClsid}}},
        {root + "Vetrine.DBDetect", {{"@", "DBDetect Class"}}},
        {root + "Vetrine.DBDetect\\CLSID", {{"@", kDBDetectClsid}}},
        {root + "Vetrine.DBDetect\\CurVer", {{"@", "Vetrine.DBDetect.1"}}},
        {root + "TypeLib\\" + kVetrineLibId + "\\1.0", {{"@", "Vetrine 1.0 Type Library"}}},
        {root + "TypeLib\\" + kVetrineLibId + "\\1.0\\0\\linux64", {{"@", ownPath()}}},
        {root + "Interface\\" + kIDBDetectIid, {{"@", "IDBDetect"}}},
        {root + "Interface\\" + kIDBDetectIid + "\\TypeLib", {{"@", kVetrineLibId}, {"Version", "1.0"}}},
    };
}

}  // namespace

}  // namespace vetrine

vetrine::HRESULT DllRegisterServer()
{
    for (const auto& [path, values] : vetrine::classKeys()) {
        platform::RegistryKey key(path);
        // The explicit create matters for a key without values, such as Programmable, which no
        // setString call would bring about. The first failure ends the run, and the keys written
        // before it stay.
        if (!key.create())
            return vetrine::S_FALSE;
        for (const auto& [name, data] : values)
            if (!key.setString(name, data))
                return vetrine::S_FALSE;
    }
    return vetrine::S_OK;
}

vetrine::HRESULT DllUnregisterServer()
{
    bool ok = true;
    for (const auto& entry : vetrine::classKeys()) {
        platform::RegistryKey key(entry.first);
        // A missing key is no failure, so a partly registered class can be removed too. remove()
        // stands left of && so that it still runs after an earlier key has failed; the other way
        // round, one failure would leave all later keys in place.
        if (key.exists())
            ok = key.remove() && ok;
    }
    return ok ? vetrine::S_OK : vetrine::S_FALSE;
}
