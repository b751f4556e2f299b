// The broker's command-line switches and its activation entries in the settings store.
#include "brokel/registration.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/core/settings.h"

namespace brokel {

namespace {

// Finds the registration switch in a command line and writes or removes the broker's keys in the
// settings store. entries() is the one list of what is registered. registerServer() first clears
// other values from the class key and then writes the list in order; unregisterServer() goes
// through the same list by key, so an entry added there is handled by both.
constexpr char AppId[] = "{5CC19DF8-552F-43E3-9A87-5DB137DC6686}";
constexpr char ClassId[] = "{525913F7-6B85-44A5-A6DD-18B3D67EBAED}";
constexpr char TypeLibId[] = "{76ECFA27-DC77-496D-ABAE-CC65B318754A}";
constexpr char DefaultValue[] = "@";  // a key's unnamed value, as registry exports write it

// One value to store under a key. With an empty name only the key itself is created, as for
// Programmable.
struct Entry {
    std::string key;
    std::string name;
    std::string data;
};

std::string classes(const std::string& key)
{
    return "Software\\Classes\\" + key;
}

std::vector<Entry> entries(const std::string& program)
{
    const std::string classKey = classes(std::string("CLSID\\") + ClassId);
    return {
        {classes(std::string("AppID\\") + AppId), DefaultValue, "Brokel"},
        {classes("AppID\\Brokel.EXE"), "AppID", AppId},
        {classes("Brokel.RegIF.1"), DefaultValue, "RegIF Class"},
        {classes("Brokel.RegIF.1\\CLSID"), DefaultValue, ClassId},
        {classes("Brokel.RegIF"), DefaultValue, "RegIF Class"},
        {classes("Brokel.RegIF\\CLSID"), DefaultValue, ClassId},
        {classes("Brokel.RegIF\\CurVer"), DefaultValue, "Brokel.RegIF.1"},
        {classKey, DefaultValue, "RegIF Class"},
        {classKey, "AppID", AppId},
        {classKey + "\\ProgID", DefaultValue, "Brokel.RegIF.1"},
        {classKey + "\\VersionIndependentProgID", DefaultValue, "Brokel.RegIF"},
        {classKey + "\\Programmable", "", ""},
        {classKey + "\\LocalServer32", DefaultValue, program},
        {classKey + "\\TypeLib", DefaultValue, TypeLibId},
        {classes(std::string("TypeLib\\") + TypeLibId + "\\1.0"), DefaultValue, "Brokel 1.0 Type Library"},
        {classes("Interface\\{1EC3AE73-31F4-424F-86B9-FE99A3AE566F}"), DefaultValue, "IRegIF"},
        {classes("Interface\\{C99EE190-419B-45DF-BA96-D9BFD46BF476}"), DefaultValue, "_IRegIFEvents"},
    };
}

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The characters are taken as unsigned since tolower is undefined for negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace

CommandSwitch findCommandSwitch(const std::string& commandLine)
{
    // Each '-' or '/' is tried in turn. In "-x /RegServer" the rest after '-' does not match, but
    // the rest after '/' does; "-RegServer now" matches nowhere and gives None.
    for (std::size_t at = commandLine.find_first_of("-/"); at != std::string::npos;
         at = commandLine.find_first_of("-/", at + 1)) {
        const std::string rest = commandLine.substr(at + 1);
        if (equalsIgnoringCase(rest, "UnregServer"))
            return CommandSwitch::UnregServer;
        if (equalsIgnoringCase(rest, "RegServer"))
            return CommandSwitch::RegServer;
    }
    return CommandSwitch::None;
}

bool registerServer(const std::filesystem::path& program)
{
    const std::vector<Entry> written = entries(program.string());
    // The class key holds what this registration writes and nothing of an older one. It is not removed
    // and written afresh: what is there already stays byte for byte, and in its place in the file.
    platform::RegistryKey classKey(classes(std::string("CLSID\\") + ClassId));
    bool ok = true;
    for (const std::string& name : classKey.valueNames())
        if (std::none_of(written.begin(), written.end(), [&](const Entry& e) {
                // Both key and name must match, so an equal name under another key does not keep a
                // value. The list has @ and AppID for the class key; other names are deleted.
                return equalsIgnoringCase(e.key, classKey.path()) && equalsIgnoringCase(e.name, name);
            }))
            ok = classKey.deleteValue(name) && ok;
    for (const Entry& e : written) {
        platform::RegistryKey key(e.key);
        // The call stands before "&& ok" so that it runs even after an earlier failure: one bad
        // key does not stop the rest, yet the result stays false.
        ok = key.create() && ok;
        if (!e.name.empty())
            ok = key.setString(e.name, e.data) && ok;
    }
    return ok;
}

bool unregisterServer()
{
    bool ok = true;
    // Only the keys are used here, so the program path can be empty.
    for (const Entry& e : entries({})) {
        platform::RegistryKey key(e.key);
        // The class key is listed twice, and may be gone by its second turn. An absent key counts
        // as removed, so unregistering again also succeeds.
        if (key.exists())
            ok = key.remove() && ok;
    }
    return ok;
}

}  // namespace brokel
