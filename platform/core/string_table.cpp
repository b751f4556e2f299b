// String resources by module and id.
#include "platform/core/string_table.h"

#include <mutex>
#include <utility>

namespace platform {
namespace {

struct Tables {
    std::mutex mutex;
    std::map<std::string, StringTable, std::less<>> byModule;
};

Tables& tables()
{
    // Built on first use, so a library's static StringTableRegistration finds it ready; as it is
    // complete before that object's constructor ends, it is also destroyed after it.
    static Tables t;
    return t;
}

}  // namespace

void registerStringTable(const std::string& module, StringTable table)
{
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    t.byModule[module] = std::move(table);
}

void unregisterStringTable(const std::string& module)
{
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    t.byModule.erase(module);
}

std::string loadString(const std::string& module, unsigned id)
{
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    const auto m = t.byModule.find(module);
    if (m == t.byModule.end())
        return {};
    const auto s = m->second.find(id);
    // The text is copied out while the lock is held, so a later unregisterStringTable cannot pull
    // it from under the caller.
    return s == m->second.end() ? std::string() : s->second;
}

}  // namespace platform
