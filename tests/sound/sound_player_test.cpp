/*
 * Drives SoundPlayer against two sinks: a RecordingSink that keeps each sound's format, delivered
 * bytes and whether it was cut or closed, and an AlsaSink pointed by ALSA_CONFIG_PATH at a scratch
 * configuration. The fixture sends the platform log into a mutex-guarded vector, so tests can
 * count error lines, and it restores the environment variable afterwards. Tests that must catch a
 * sound mid-play hold the recording sink, wait until its first bytes arrive, act, then release it.
 * Every test waits with WaitUntilSilent, bounded by kHang, before reading what reached the sink.
 */
#include "platform/core/platform_log.h"
#include "platform/sound/alsa_sink.h"
#include "platform/sound/recording_sink.h"
#include "platform/sound/sound_player.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using sound_test::PlainSamples;
using sound_test::ReadFixture;
using namespace std::chrono_literals;

// Guards logLines, since log lines can arrive from the player's own thread while the test thread
// reads them.
std::mutex logMutex;
std::vector<std::string> logLines;

void RecordLogLine(const std::string& line)
{
    std::lock_guard<std::mutex> lock(logMutex);
    logLines.push_back(line);
}

std::vector<std::string> LogLines()
{
    std::lock_guard<std::mutex> lock(logMutex);
    return logLines;
}

plat::SoundImage Image(const std::string& fixture)
{
    return std::make_shared<const std::vector<uint8_t>>(ReadFixture(fixture));
}

// Collects the platform's log lines and gives each test a scratch folder.
class SoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before the sink is installed, so lines from an earlier test never count in this
        // one.
        logLines.clear();
        plat::SetPlatformLogSink(&RecordLogLine);
        ASSERT_FALSE(scratch_.empty());
        // Saved because UseAlsaConfiguration overwrites the variable; TearDown puts the old value
        // back, or unsets it when there was none.
        const char* config = std::getenv("ALSA_CONFIG_PATH");
        savedAlsaConfig_ = config != nullptr ? std::optional<std::string>(config) : std::nullopt;
    }
    void TearDown() override
    {
        // Detached so log lines written between tests are not collected.
        plat::SetPlatformLogSink(nullptr);
        if (savedAlsaConfig_)
            setenv("ALSA_CONFIG_PATH", savedAlsaConfig_->c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
    }
    // Makes ALSA read only `text` as its configuration.
    void UseAlsaConfiguration(const std::string& text)
    {
        std::string path = scratch_ + "asound.conf";
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before ALSA can read it.
        std::ofstream(path) << text;
        // Takes effect only for AlsaSinks made after this call, so tests call it before
        // constructing the player.
        setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    }
    testing_support::ScratchFolder scratchFolder_;
    // Initialised from scratchFolder_, which works only because that member is declared, and so
    // constructed, first.
    std::string scratch_ = scratchFolder_.Path();
    std::optional<std::string> savedAlsaConfig_;
};

// The bound of a wait for what must come: a hang's only.
constexpr auto kHang = 20s;

// Waits until the recording holds `count` sounds, the last one under way.
void WaitForDelivery(const plat::RecordingSink& sink, size_t count)
{
    // 4000 polls of 5 ms give 20 s, the same bound as kHang.
    for (int i = 0; i < 4000; ++i) {
        std::vector<plat::RecordedSound> sounds = sink.Sounds();
        // Requires count of at least 1; a sound counts once any of its bytes have been delivered.
        if (sounds.size() >= count && !sounds[count - 1].delivered.empty())
            return;
        std::this_thread::sleep_for(5ms);
    }
    FAIL() << "no delivery";
}

TEST_F(SoundPlayerTest, NewSoundCutsThePlayingOneAndPlaysWhole)
{
    auto output = std::make_unique<plat::RecordingSink>();
    // The reference stays valid after the move because the player owns the sink for as long as it
    // lives.
    plat::RecordingSink& sink = *output;
    plat::SoundPlayer player(std::move(output));
    plat::SoundImage second = Image("pcm8_mono_8000.wav");

    // Held, the first sound is still playing when the second comes.
    sink.Hold();
    player.Play(Image("pcm16_mono_1s.wav"));
    // Waiting for the first bytes ensures the next Play meets a sound already under way rather
    // than one not yet started.
    WaitForDelivery(sink, 1);
    player.Play(second);
    // Released only after the second Play, so the held first sound is the one that gets cut.
    sink.Release();
    ASSERT_TRUE(player.WaitUntilSilent(kHang));

    std::vector<plat::RecordedSound> sounds = sink.Sounds();
    ASSERT_EQ(sounds.size(), 2u);
    std::vector<uint8_t> first = PlainSamples(ReadFixture("pcm16_mono_1s.wav"));
    EXPECT_EQ(sounds[0].format, (plat::WaveFormat{1, 16, 8000}));
    EXPECT_TRUE(sounds[0].cut);
    EXPECT_TRUE(sounds[0].closed);
    // The cut sound must be a strict prefix of the file's samples: shorter, and equal byte for
    // byte over its length.
    ASSERT_LT(sounds[0].delivered.size(), first.size());
    EXPECT_TRUE(std::equal(sounds[0].delivered.begin(), sounds[0].delivered.end(), first.begin()));
    EXPECT_EQ(sounds[1].format, (plat::WaveFormat{1, 8, 8000}));
    EXPECT_FALSE(sounds[1].cut);
    EXPECT_EQ(sounds[1].delivered, PlainSamples(*second));
    // Cutting a sound is not an error, so nothing may be logged.
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(SoundPlayerTest, StopCutsTheSoundPlaying)
{
    auto output = std::make_unique<plat::RecordingSink>();
    plat::RecordingSink& sink = *output;
    plat::SoundPlayer player(std::move(output));

    sink.Hold();
    player.Play(Image("pcm16_mono_1s.wav"));
    WaitForDelivery(sink, 1);
    // Stop comes while the sink is held, so the sound cannot have finished on its own.
    player.Stop();
    sink.Release();
    ASSERT_TRUE(player.WaitUntilSilent(kHang));

    std::vector<plat::RecordedSound> sounds = sink.Sounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_TRUE(sounds[0].cut);
    // 16000 is one second at 8000 samples of 2 bytes each, the whole sound in the format checked
    // in the test above.
    EXPECT_LT(sounds[0].delivered.size(), 16000u);
}

TEST_F(SoundPlayerTest, KeepsPlayingAfterTheProgramDroppedTheImage)
{
    auto output = std::make_unique<plat::RecordingSink>();
    plat::RecordingSink& sink = *output;
    plat::SoundPlayer player(std::move(output));
    std::vector<uint8_t> expected = PlainSamples(ReadFixture("pcm16_mono_1s.wav"));

    plat::SoundImage image = Image("pcm16_mono_1s.wav");
    player.Play(image);
    WaitForDelivery(sink, 1);
    // Dropping the test's last reference mid-play must not shorten the sound: the delivery below
    // is still complete.
    image.reset();
    ASSERT_TRUE(player.WaitUntilSilent(kHang));

    std::vector<plat::RecordedSound> sounds = sink.Sounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_FALSE(sounds[0].cut);
    EXPECT_EQ(sounds[0].delivered, expected);
}

TEST_F(SoundPlayerTest, RefusedImagePlaysNothingAndLogsOneLine)
{
    auto output = std::make_unique<plat::RecordingSink>();
    plat::RecordingSink& sink = *output;
    plat::SoundPlayer player(std::move(output));

    player.Play(Image("compressed.wav"));
    ASSERT_TRUE(player.WaitUntilSilent(kHang));
    // A refused image reaches the sink not at all, not even as an empty sound.
    EXPECT_TRUE(sink.Sounds().empty());
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[SoundPlayer][ERROR] Sound refused: compressed"), std::string::npos) << lines[0];

    // After a refusal the player still plays the next image.
    player.Play(Image("pcm8_stereo_44100.wav"));
    ASSERT_TRUE(player.WaitUntilSilent(kHang));
    EXPECT_EQ(sink.Sounds().size(), 1u);
}

TEST_F(SoundPlayerTest, WithoutDeviceLogsOnceAndStaysSilent)
{
    // A configuration with only a comment leaves ALSA no default device.
    UseAlsaConfiguration("# no devices at all\n");
    plat::SoundPlayer player(std::make_unique<plat::AlsaSink>());

    player.Play(Image("pcm8_mono_8000.wav"));
    ASSERT_TRUE(player.WaitUntilSilent(kHang));
    player.Play(Image("pcm16_mono_8000.wav"));
    ASSERT_TRUE(player.WaitUntilSilent(kHang));

    std::vector<std::string> lines = LogLines();
    // Two plays, one line: the failure to open the device is reported once, not per sound.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[SoundPlayer][ERROR] Can't open the sound device \"default\""), std::string::npos)
        << lines[0];
}

TEST_F(SoundPlayerTest, SamplesReachAlsaDefaultDevice)
{
    std::string recording = scratch_ + "played.raw";
    // Routes the default device to ALSA's file plugin over a null device, so the samples land raw
    // in the recording with no hardware.
    UseAlsaConfiguration("pcm.!default {\n"
                         "    type file\n"
                         "    slave.pcm { type null }\n"
                         "    file \"" +
                         recording +
                         "\"\n"
                         "    format \"raw\"\n"
                         "}\n");
    plat::SoundPlayer player(std::make_unique<plat::AlsaSink>());
    plat::SoundImage image = Image("pcm16_mono_8000.wav");

    player.Play(image);
    ASSERT_TRUE(player.WaitUntilSilent(kHang));

    // The streamed message is evaluated only when the expectation fails, so indexing the first
    // line is reached only when there is one.
    EXPECT_TRUE(LogLines().empty()) << LogLines()[0];
    std::ifstream in(recording, std::ios::binary);
    std::vector<uint8_t> played((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(played, PlainSamples(*image));
}

TEST_F(SoundPlayerTest, TheProgramsOwnSoundsReachAlsaWhole)
{
    std::string recording = scratch_ + "played.raw";
    UseAlsaConfiguration("pcm.!default {\n"
                         "    type file\n"
                         "    slave.pcm { type null }\n"
                         "    file \"" +
                         recording +
                         "\"\n"
                         "    format \"raw\"\n"
                         "}\n");
    int sounds = 0;
    // Every file in the program's sound folder is played through ALSA in turn.
    for (const auto& entry : std::filesystem::directory_iterator(DALMORA_BINARY_DIR "app/Sounds")) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream file(entry.path(), std::ios::binary);
        auto image = std::make_shared<const std::vector<uint8_t>>((std::istreambuf_iterator<char>(file)),
                                                                  std::istreambuf_iterator<char>());
        // Removed first so each sound's comparison reads only what that sound wrote, not a
        // previous one's file.
        std::filesystem::remove(recording);
        // A fresh player for each sound, so each opens the device anew.
        plat::SoundPlayer player(std::make_unique<plat::AlsaSink>());
        player.Play(image);
        ASSERT_TRUE(player.WaitUntilSilent(kHang));
        std::ifstream in(recording, std::ios::binary);
        std::vector<uint8_t> played((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(played, PlainSamples(*image));
        ++sounds;
    }
    // The folder must hold exactly six sounds.
    EXPECT_EQ(sounds, 6);
    EXPECT_TRUE(LogLines().empty()) << LogLines()[0];
}

} // namespace
