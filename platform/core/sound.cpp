// Playing a sound through the installed player.
#include "platform/core/sound.h"

#include <mutex>
#include <utility>

namespace platform {
namespace {

struct Player {
    std::mutex mutex;
    SoundHook hook;
};

Player& player()
{
    static Player p;
    return p;
}

}  // namespace

std::string soundResourcePath(const std::string& module, const std::string& name)
{
    return ":/" + module + "/" + name + ".wav";
}

bool playSound(const SoundRequest& request)
{
    SoundHook hook;
    {
        // The hook is copied under the lock but called outside it, so a long wait blocks nobody
        // and the hook may itself call setSoundHook.
        std::lock_guard lock(player().mutex);
        hook = player().hook;
    }
    return hook && !request.name.empty() && hook(request);
}

SoundHook setSoundHook(SoundHook hook)
{
    std::lock_guard lock(player().mutex);
    // A playSound that copied the old hook earlier may still be running it after this returns.
    return std::exchange(player().hook, std::move(hook));
}

}  // namespace platform
