// The host's sound player, loaded with the first sound.
#pragma once

#include <filesystem>

namespace host {

// Makes the Qt sound player in `library` (libztplatform_sound.so) the process's player, loaded when
// the first sound is asked for: the audio stack's libraries then cost the host's start nothing. A
// library that does not load leaves every sound failing quietly, as a process without a player.
void installDeferredSoundPlayer(std::filesystem::path library);

}  // namespace host
