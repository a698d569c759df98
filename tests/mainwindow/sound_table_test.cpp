/*
 * Tests the sound table against real files in a scratch folder. The fixture copies two sample
 * waves and one empty file into the folder's Sounds directory. It then gives the table a player
 * whose sink records what would have been played. The tests load the folder with NactiZvuky, read
 * each loaded image back through Image, play with PlaySoundA and release with UvolniZvuky. Played
 * waits for the player to go silent before it reads the sink.
 */
#include "mainwindow/sound_table.h"

#include "foundation/globals.h"

#include "platform/sound/recording_sink.h"
#include "platform/sound/sound_player.h"
#include "tests/model/model_test_support.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reads the whole file as raw bytes, to compare with a loaded image. A file that cannot be opened
// gives an empty vector.
std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SoundTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!GlobalsConstructed())
            ConstructGlobals();
        // After the globals: building them resets the log settings.
        log_ = std::make_unique<model_test::LogCapture>();
        const std::string data = DALMORA_TEST_DATA_DIR;
        std::filesystem::create_directories(folder_.Path() + "Sounds");
        std::filesystem::copy_file(data + "ring.wav", folder_.Path() + "Sounds/pim_alert.wav");
        std::filesystem::copy_file(data + "info.wav", folder_.Path() + "Sounds/info.wav");
        // An empty file where sound 2 belongs.
        std::ofstream(folder_.Path() + "Sounds/chyba.wav").close();
        // The player owns the sink, so its address is taken before the move. sink_ stays valid
        // only while player_ lives.
        auto sink = std::make_unique<plat::RecordingSink>();
        sink_ = sink.get();
        player_ = std::make_unique<plat::SoundPlayer>(std::move(sink));
        table_.UsePlayer(*player_);
    }

    // The sounds delivered, once the player is silent.
    std::vector<plat::RecordedSound> Played()
    {
        // Waits up to 60 s. A timeout fails the test, but the sounds recorded so far are still
        // returned. The sink keeps every sound since SetUp, so each call returns the running
        // total.
        EXPECT_TRUE(player_->WaitUntilSilent(std::chrono::seconds(60)));
        return sink_->Sounds();
    }

    testing_support::ScratchFolder folder_;
    std::unique_ptr<model_test::LogCapture> log_;
    plat::RecordingSink* sink_ = nullptr;
    std::unique_ptr<plat::SoundPlayer> player_;
    // Declared last, so it is destroyed before the player it was given in SetUp.
    TNSoundTable table_;
};

TEST_F(SoundTable, LoadsEachFileWholeAndLogsWhatItCannotRead)
{
    table_.NactiZvuky(folder_.Path());
    const std::string sounds = folder_.Path() + "Sounds/";
    ASSERT_NE(table_.Image(0), nullptr);
    // Index 0 holds info.wav and index 5 holds the file copied as pim_alert.wav, byte for byte.
    // Every other index stays empty, including the one whose file is empty.
    EXPECT_EQ(*table_.Image(0), Bytes(sounds + "info.wav"));
    ASSERT_NE(table_.Image(5), nullptr);
    EXPECT_EQ(*table_.Image(5), Bytes(sounds + "pim_alert.wav"));
    for (int32_t index : {1, 2, 3, 4, 6, 7, 8, 9})
        EXPECT_EQ(table_.Image(index), nullptr) << index;
    // One error line is logged for each problem file: the absent one, and the empty one that opens
    // but cannot be read.
    EXPECT_EQ(
        log_->CountContaining(("[LoadWaveFromFile][ERROR] Can't open file " + sounds + "vseodeslano.wav").c_str()), 1);
    EXPECT_EQ(log_->CountContaining(("[LoadWaveFromFile][ERROR] Error reading file " + sounds + "chyba.wav").c_str()),
              1);
    EXPECT_TRUE(table_.SoundOn);
}

TEST_F(SoundTable, PlaysOnlyALoadedSoundWithBothSwitchesOn)
{
    table_.NactiZvuky(folder_.Path());
    const std::vector<uint8_t> ring = *table_.Image(TNSoundTable::kAlertRing);
    // -1 and 10 fall outside the table, and 7 and 1 have no image, so none of these reaches the
    // sink.
    for (int32_t index : {-1, 10, 7, 1})
        table_.PlaySoundA(index);
    EXPECT_TRUE(Played().empty());

    table_.PlaySoundA(5);
    std::vector<plat::RecordedSound> played = Played();
    ASSERT_EQ(played.size(), 1u);
    // What reaches the sink is the image without its first 44 bytes.
    EXPECT_EQ(played[0].delivered, std::vector<uint8_t>(ring.begin() + 44, ring.end()));

    // Either switch blocks the sound: first the sound's own switch, then SoundOn for all sounds.
    // The total therefore stays at the one sound played above.
    table_.SoundSwitches[5] = false;
    table_.PlaySoundA(5);
    table_.SoundSwitches[5] = true;
    table_.SoundOn = false;
    table_.PlaySoundA(5);
    table_.PlaySoundA(0);
    EXPECT_EQ(Played().size(), 1u);
}

TEST_F(SoundTable, ReleasingWhileOtherThreadsPlayIsSafe)
{
    // Four threads keep playing sounds 5 and 0 while the main thread loads and releases the table
    // fifty times, so plays meet images being freed. The test expects the table to end empty and
    // at least one sound to have got through.
    std::atomic<bool> stop{false};
    std::vector<std::thread> players;
    for (int t = 0; t < 4; ++t)
        players.emplace_back([&, t] {
            while (!stop)
                table_.PlaySoundA(t % 2 == 0 ? 5 : 0);
        });
    for (int round = 0; round < 50; ++round) {
        table_.NactiZvuky(folder_.Path());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        table_.UvolniZvuky();
    }
    stop = true;
    for (std::thread& thread : players)
        thread.join();
    EXPECT_EQ(table_.Image(5), nullptr);
    EXPECT_FALSE(Played().empty());
}

} // namespace
