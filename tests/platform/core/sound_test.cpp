// Sounds go to the installed player; without one nothing plays.
#include "platform/core/sound.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks that playing a sound succeeds only for a named sound with a player installed, using a
// player that records each request it is handed.
TEST(Sound, GoesToTheInstalledPlayerOnly)
{
    const platform::SoundRequest click{"click", "tessel_ui", true};
    platform::setSoundHook({});
    EXPECT_FALSE(platform::playSound(click)) << "no player";

    std::vector<platform::SoundRequest> played;
    platform::setSoundHook([&](const platform::SoundRequest& r) {
        played.push_back(r);
        return true;
    });
    EXPECT_TRUE(platform::playSound(click));
    EXPECT_FALSE(platform::playSound({})) << "no sound named";
    // The player holds a reference to the local vector, so it must be removed before the test
    // returns.
    platform::setSoundHook({});
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], click);
    EXPECT_EQ(platform::soundResourcePath("tessel_ui", "click"), ":/tessel_ui/click.wav");
}

}  // namespace
