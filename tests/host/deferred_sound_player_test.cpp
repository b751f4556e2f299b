// The host's sound player comes from its library with the first sound, not at start-up.
#include "host/deferred_sound_player.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "platform/core/instance.h"
#include "platform/core/sound.h"
#include "tests/support/fresh_process.h"

namespace {

const std::filesystem::path kPlayerLibrary = platform::programDir() / "libztplatform_sound.so";

void* loadedPlayer()
{
    return ::dlopen(kPlayerLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

TEST(DeferredSoundPlayer, TheLibraryLoadsWithTheFirstSound)
{
    ASSERT_TRUE(std::filesystem::exists(kPlayerLibrary));
    host::installDeferredSoundPlayer(kPlayerLibrary);
    EXPECT_EQ(loadedPlayer(), nullptr) << "installing the player loads nothing";

    EXPECT_FALSE(platform::playSound({"no-such-sound.wav", "", false}));
    void* player = loadedPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_NE(::dlsym(player, "ztPlaySoundWithQt"), nullptr) << "the host finds the player by this name";
    ::dlclose(player);
    EXPECT_FALSE(platform::playSound({"no-such-sound.wav", "", true}));
}

TEST(DeferredSoundPlayer, AMissingLibraryLeavesSoundsFailingQuietly)
{
    // A player loaded by an earlier test stays loaded for the life of the process.
    zt::test::inFreshProcess([] {
        host::installDeferredSoundPlayer(platform::programDir() / "libzt_no_such_player.so");
        EXPECT_FALSE(platform::playSound({"no-such-sound.wav", "", false}));
        EXPECT_FALSE(platform::playSound({"no-such-sound.wav", "", false})) << "nor does the next one";
        EXPECT_EQ(loadedPlayer(), nullptr);
    });
}

}  // namespace
