/*
 * Fixture for the alert-window tests. SetUp gives each test a fresh data set, a reset alert
 * display and a 9-minute default postpone, and points Main's postpone-job and screen-wake
 * callbacks at jobs_ and wakes_ so tests can count them. The helpers add records and alerts, hand
 * an alert to the display, run the simulated timers until its window shows, and find the pool slot
 * holding an alert. LoadTestSounds puts a recording player behind the sound table, and
 * PlayedSounds reads back what it played.
 */
#include "tests/mainwindow/alert_fixture.h"

#include "foundation/pim_array.h"
#include "foundation/setup.h"
#include "mainwindow/sound_table.h"
#include "model/alerts.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/records.h"
#include "online/global.h"
#include "online/hooks.h"
#include "online/window_state.h"
#include "platform/gui/timer.h"

#include <chrono>
#include <filesystem>

namespace shell_test {

void AlertTest::SetUp()
{
    ShellTest::SetUp();
    data_ = std::make_unique<model_test::DataSet>();
    g.AlertDisplay.Reset();
    g.updatingUiTagsNow = 0;
    ::Setup.SetValue("Settings_DefaultNotificationPostponeMinutes", 9, TNSetupItem::kInt32);
    Main().StartPostponeJob = [this](const TNPostponeJob& job) { jobs_.push_back(job); };
    Main().WakeMonitor = [this] { ++wakes_; };
    // The pool is built on timerNot's first tick.
    timers_->Advance(0);
}

void AlertTest::TearDown()
{
    // Lets queued sounds finish before the data set is dropped. player_ is released only after
    // ShellTest::TearDown, so it is still alive while the base teardown runs with Main().Sounds
    // pointed at it by LoadTestSounds.
    if (player_)
        player_->WaitUntilSilent(std::chrono::seconds(5));
    data_.reset();
    ShellTest::TearDown();
    player_.reset();
}

TNPIMRecord& AlertTest::AddRecord(uint32_t id, int32_t type, const char* text)
{
    // Every record begins on Den 5, Mesic 3, Rok 2025 at 9:30 with HasBegin set, and tests change
    // these fields after the call. NoteIDChanged gets the last index because the new record is the
    // collection's last entry, and it is called only after ID is set.
    TNPIMRecord& record = data_->NewRecord();
    record.ID = id;
    record.Type = type;
    record.Text.Set(text);
    record.HasBegin = true;
    record.Begin.Den = 5;
    record.Begin.Mesic = 3;
    record.Begin.Rok = 2025;
    record.Begin.Hodina = 9;
    record.Begin.Minuta = 30;
    data_->Pim().Records->NoteIDChanged(data_->Pim().Records->Count - 1);
    return record;
}

TNPIMAlert& AlertTest::AddAlert(uint32_t id, uint32_t recordId, uint32_t userId)
{
    TNPIMAlerts& alerts = data_->Pim().Alerts;
    // A failed Resize is reported but the test goes on. OrganizerID 501 and Type 1 are the values
    // the postpone test expects back in its job.
    EXPECT_TRUE(alerts.Resize(alerts.Count + 1));
    TNPIMAlert& alert = *alerts.Items[alerts.Count - 1];
    alert.ID = id;
    alert.RecordID = recordId;
    alert.UserID = userId;
    alert.OrganizerID = 501;
    alert.Type = 1;
    alerts.NoteIDChanged(alerts.Count - 1);
    return alert;
}

TNPIMAlert* AlertTest::Alert(uint32_t id)
{
    const int32_t pos = data_->Pim().Alerts.GetAlertPosByID(id);
    // Returns nullptr when no alert has this ID.
    return pos >= 0 ? data_->Pim().Alerts.Items[pos] : nullptr;
}

void AlertTest::HandOver(uint32_t alertId)
{
    // Fills the fields the display reads and arms timerNot. Advance(0) runs the first tick, which
    // puts the alert into a slot if one is free.
    g.AlertDisplay.NotAlertID = alertId;
    g.AlertDisplay.NotValue = 1;
    MainWindowHooks.ArmNotTimer(1, 1);
    timers_->Advance(0);
}

void AlertTest::Show(uint32_t alertId)
{
    HandOver(alertId);
    // A further 50 ms lets the window reach its shown place. The pool test sees Left move from
    // width minus 457 to width minus 460 over this step.
    timers_->Advance(50);
}

int32_t AlertTest::SlotOf(uint32_t alertId)
{
    for (int32_t slot = 0; slot < TfrmMainDLMR1::kNotSlots; ++slot) {
        const auto& entry = Main().notSlots[slot];
        // Only entries with Kind 1 count as holding an alert. If no slot matches, the result is
        // -1.
        if (entry.Kind == 1 && entry.AlertID == alertId)
            return slot;
    }
    return -1;
}

void AlertTest::LoadTestSounds()
{
    std::filesystem::create_directories(program_.Path() + "Sounds");
    const std::string data = DALMORA_TEST_DATA_DIR;
    std::filesystem::copy_file(data + "ring.wav", program_.Path() + "Sounds/pim_alert.wav");
    std::filesystem::copy_file(data + "info.wav", program_.Path() + "Sounds/info.wav");
    auto sink = std::make_unique<plat::RecordingSink>();
    // After the move the player owns the sink. sink_ is therefore a raw pointer taken beforehand,
    // and it stays valid only as long as player_ does.
    sink_ = sink.get();
    player_ = std::make_unique<plat::SoundPlayer>(std::move(sink));
    Main().Sounds->UsePlayer(*player_);
    Main().Sounds->NactiZvuky(program_.Path());
}

std::vector<plat::RecordedSound> AlertTest::PlayedSounds()
{
    // Waits up to 60 s for playback to end. On a timeout the failure is reported, and whatever was
    // recorded so far is still returned.
    EXPECT_TRUE(player_->WaitUntilSilent(std::chrono::seconds(60)));
    return sink_->Sounds();
}

} // namespace shell_test
