// The Qt Multimedia player: plays what it finds, fails quietly without a sound or an audio output.
#include "platform/qt/qt_sound_player.h"

#include <cstdint>
#include <thread>

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/qt_app.h"

namespace {

// A short mono 16-bit PCM tone.
QByteArray toneWav()
{
    // 400 samples at 8000 per second last 50 ms, so a test that plays the tone to its end stays
    // quick.
    constexpr std::uint32_t rate = 8000, samples = 400;
    QByteArray data;
    // WAV numbers are little-endian: the shifts put the low byte first whatever the byte order of
    // the machine.
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            data.append(static_cast<char>(v >> (8 * i)));
    };
    const auto u16 = [&](std::uint16_t v) {
        data.append(static_cast<char>(v));
        data.append(static_cast<char>(v >> 8));
    };
    data.append("RIFF");
    // The RIFF size leaves out its own eight bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus 800 bytes of samples, 836 in all.
    u32(36 + samples * 2);
    data.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    data.append("data");
    u32(samples * 2);
    // The sign flips after every 10 samples, so a full wave takes 20: a square wave of 400 Hz.
    for (std::uint32_t i = 0; i < samples; ++i)
        u16(static_cast<std::uint16_t>((i / 10) % 2 ? 8000 : -8000));
    return data;
}

struct QtSoundPlayerTest : ::testing::Test {
    QtSoundPlayerTest()
    {
        zt::test::qtApp();
        EXPECT_TRUE(dir.isValid());
        // Both files close as the constructor ends, which flushes them before a test body reads
        // them.
        QFile tone(dir.filePath("tone.wav"));
        EXPECT_TRUE(tone.open(QIODevice::WriteOnly));
        tone.write(toneWav());
        QFile junk(dir.filePath("junk.wav"));
        EXPECT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a sound");
    }

    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

    QTemporaryDir dir;
};

TEST_F(QtSoundPlayerTest, MissingSoundsFailQuietly)
{
    EXPECT_FALSE(platform::playSoundWithQt({path("none.wav"), "", true}));
    EXPECT_FALSE(platform::playSoundWithQt({"none", "zt_no_such_module", true}));
    EXPECT_FALSE(platform::playSoundWithQt({dir.path().toStdString(), "", true})) << "a folder is no sound";
}

TEST_F(QtSoundPlayerTest, PlaysToTheEndWhereThereIsAnOutput)
{
    // The expected result follows the machine, so the test holds with and without an audio device.
    const bool output = !QMediaDevices::defaultAudioOutput().isNull();
    EXPECT_EQ(platform::playSoundWithQt({path("tone.wav"), "", true}), output)
        << "a machine without an audio output returns at once with false";
    EXPECT_FALSE(platform::playSoundWithQt({path("junk.wav"), "", true})) << "cannot be decoded";
    EXPECT_EQ(platform::playSoundWithQt({path("tone.wav"), "", false}), output);
    // A second sound replaces the first.
    EXPECT_EQ(platform::playSoundWithQt({path("tone.wav"), "", false}), output);
}

TEST_F(QtSoundPlayerTest, NothingPlaysOffTheUiThread)
{
    // Starts as true so that only the call's own result can make it false; the join comes before
    // the read.
    bool played = true;
    std::thread worker([&] { played = platform::playSoundWithQt({path("tone.wav"), "", false}); });
    worker.join();
    EXPECT_FALSE(played);
}

TEST_F(QtSoundPlayerTest, InstalledAsTheProcessPlayer)
{
    // Emptied first, so that the hook found below can only come from the install call.
    platform::setSoundHook({});
    platform::installQtSoundPlayer();
    EXPECT_TRUE(platform::setSoundHook({}));
}

}  // namespace
