// The sound player of a Qt process, on Qt Multimedia (its own library: only players link it).
#pragma once

#include "platform/core/export.h"
#include "platform/core/sound.h"

namespace platform {

// Plays a WAV file or module resource on the default audio output, one sound at a time (a new
// sound stops the one playing). Fails quietly (false) without an application, off the UI thread,
// without an audio output, or when the sound cannot be found or decoded.
PLATFORM_API bool playSoundWithQt(const SoundRequest& request);

// Makes playSoundWithQt the process's player.
PLATFORM_API void installQtSoundPlayer();

}  // namespace platform

// playSoundWithQt under a name a process finds with dlsym, for a process that loads this library only
// when its first sound is asked for (the audio stack is large to load at start-up).
extern "C" PLATFORM_API bool ztPlaySoundWithQt(const platform::SoundRequest& request);
