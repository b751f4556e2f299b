// The host's sound player, loaded with the first sound.
#include "host/deferred_sound_player.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/process.h"
#include "platform/core/sound.h"

namespace host {

namespace {

using PlayFn = bool (*)(const platform::SoundRequest&);

PlayFn loadPlayer(const std::filesystem::path& library)
{
    // Kept loaded for the life of the process: a sound playing and the objects the library made may
    // outlive any owner here.
    static std::mutex mutex;
    static auto* const kept = new std::vector<std::unique_ptr<platform::Module>>;
    auto module = platform::Module::load(library);
    if (!module)
        return nullptr;
    const auto play = module->function<PlayFn>("ztPlaySoundWithQt");
    std::lock_guard lock(mutex);
    kept->push_back(std::move(module));
    return play;
}

}  // namespace

void installDeferredSoundPlayer(std::filesystem::path library)
{
    struct Player {
        std::once_flag loaded;
        PlayFn play = nullptr;
    };
    auto player = std::make_shared<Player>();
    platform::setSoundHook([player, library = std::move(library)](const platform::SoundRequest& request) {
        std::call_once(player->loaded, [&] { player->play = loadPlayer(library); });
        return player->play && player->play(request);
    });
}

}  // namespace host
