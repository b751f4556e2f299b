// Recording the virtual camera in the settings store.
#include "vispera/registration.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "platform/core/settings.h"

namespace vispera {

namespace {

// Describes the settings-store entries as lists of keys with their values, then writes them in
// order. Registering covers the filter, its page and the video-input entry; unregistering takes
// back only the filter's keys and that entry. Both build their paths from this prefix and
// guidText, so they address the same keys. Writing stops at the first failure and leaves the keys
// already written in place.
const std::string kClasses = "Software\\Classes\\CLSID\\";

struct Value {
    std::string name;
    std::string text;  // a DWORD when `isDword`
    std::uint32_t dword = 0;
    bool isDword = false;
};
using Key = std::pair<std::string, std::vector<Value>>;

Value str(std::string name, std::string text)
{
    // The omitted members keep their defaults, so isDword stays false and write stores the text.
    return {std::move(name), std::move(text)};
}
Value dw(std::string name, std::uint32_t v)
{
    return {std::move(name), {}, v, true};
}

std::vector<Key> serverKeys(const Guid& clsid, const std::string& name, const std::string& path)
{
    const std::string key = kClasses + guidText(clsid);
    // The "Both" threading model lets COM create the object directly in either a single-threaded
    // or a multithreaded apartment.
    return {{key, {str("@", name)}}, {key + "\\InprocServer32", {str("@", path), str("ThreadingModel", "Both")}}};
}

bool write(const std::vector<Key>& keys)
{
    for (const auto& [path, values] : keys) {
        platform::RegistryKey key(path);
        // The key has to exist before its values are set.
        if (!key.create())
            return false;
        for (const Value& v : values)
            if (!(v.isDword ? key.setDword(v.name, v.dword) : key.setString(v.name, v.text)))
                return false;
    }
    return true;
}

bool remove(const std::string& path)
{
    platform::RegistryKey key(path);
    // A key that is already gone counts as removed, so unregistering twice still succeeds.
    return !key.exists() || key.remove();
}

}  // namespace

std::string guidText(const Guid& g)
{
    // The text takes 38 characters plus the terminator.
    char text[40];
    // The first two bytes of data4 form the fourth group and the other six the last: IID_IUnknown
    // gives {00000000-0000-0000-C000-000000000046}.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1, g.data2, g.data3,
                  g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

std::string videoInputEntryKey()
{
    // The entry sits below the category's Instance key under the filter's own id, apart from the
    // filter's class key.
    return kClasses + guidText(CLSID_VideoInputDeviceCategory) + "\\Instance\\" + guidText(CLSID_ZTTLVCamFilter);
}

HRESULT registerServer(const std::string& libraryPath)
{
    if (libraryPath.empty())
        return E_FAIL;
    std::vector<Key> keys = serverKeys(CLSID_ZTTLVCamFilter, "ZT Ozar Camera", libraryPath);
    for (Key& k : serverKeys(CLSID_ZTDBProp, "ZT Ozar Camera Property page", libraryPath))
        keys.push_back(std::move(k));
    // The filter mapper's entry: version 1, merit 0x200000, one output pin of any video type.
    keys.push_back({videoInputEntryKey(),
                    {str("FriendlyName", "ZT Ozar Camera"), str("CLSID", guidText(CLSID_ZTTLVCamFilter)),
                     dw("Version", 1), dw("Merit", 0x200000), dw("Pins", 1), str("Pin0 Name", "Output"),
                     dw("Pin0 Output", 1), dw("Pin0 Rendered", 0), dw("Pin0 Zero", 0), dw("Pin0 Many", 0),
                     str("Pin0 MajorType", guidText(MEDIATYPE_Video)), str("Pin0 SubType", guidText(Guid{}))}});
    return write(keys) ? S_OK : E_FAIL;
}

HRESULT unregisterServer()
{
    // The page's entries stay.
    const std::string filter = kClasses + guidText(CLSID_ZTTLVCamFilter);
    // Goes from the inner key to the outer one, and the first failure skips the rest, so the
    // filter's key is removed only after its InprocServer32 key is gone.
    const bool ok = remove(videoInputEntryKey()) && remove(filter + "\\InprocServer32") && remove(filter);
    return ok ? S_OK : E_FAIL;
}

}  // namespace vispera
