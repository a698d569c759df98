/*
 * Builds the pages' test fixture on the shell fixture. SetUp fixes the clock and today, creates
 * the data set and active user, gives PIM[0] the user's own organizer, clears global UI state,
 * makes the window with NewPages(), and hooks StartPageJob so each job is recorded and, when
 * runJobsInline_ is set, run at once. The helpers write organizers and records straight into the
 * model, read the record file's save queue and the UI tag queue, and find card panels in View.
 * TearDown releases the data, accounts and clock. WatchingPages logs each watched entry in Calls
 * before handing it to TNWindowPages, and ScopedPragueZone swaps TZ for its scope.
 */
#include "tests/mainwindow/pages_fixture.h"

#include "foundation/app_info.h"
#include "foundation/common.h"
#include "foundation/pim_array.h"
#include "foundation/record_file_set.h"
#include "model/pim.h"
#include "model/records.h"
#include "online/global.h"
#include "online/login.h"
#include "platform/gui/panel.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

namespace shell_test {

namespace {

// Sets or clears TZ and calls tzset so the C library rereads it. It then copies the system offset
// into TNCommon, so the program's own time math follows the same zone and not the one before.
void UseZone(const char* zone)
{
    // A null zone removes TZ, leaving the machine's default zone in force.
    if (zone != nullptr)
        setenv("TZ", zone, 1);
    else
        unsetenv("TZ");
    tzset();
    TNCommon::SetTimeZoneOffset(TNCommon::SystemTimeZoneOffset());
}

} // namespace

ScopedPragueZone::ScopedPragueZone()
{
    // The text is copied into savedZone_ because a later setenv may invalidate the pointer getenv
    // returned.
    const char* zone = getenv("TZ");
    hadZone_ = zone != nullptr;
    savedZone_ = hadZone_ ? zone : "";
    UseZone("Europe/Prague");
}

ScopedPragueZone::~ScopedPragueZone()
{
    // A TZ that was unset before is unset again, rather than set to the empty saved string.
    UseZone(hadZone_ ? savedZone_.c_str() : nullptr);
}

namespace {

// Runs a job's body on the calling thread.
class InlineJob final : public TLogin {
public:
    using TLogin::RunJob;
};

// Deleter handed to PIM.Clear in TearDown; accounts made with new in SecondAccount are freed with
// delete.
void DestroyPIM(TNPIM* pim)
{
    delete pim;
}

} // namespace

// Counts exact matches only, so "OpenSideboard 1 0" does not count "OpenSideboard 1 0 slide".
int WatchingPages::Count(const std::string& call) const
{
    return static_cast<int>(std::count(Calls.begin(), Calls.end(), call));
}

void WatchingPages::Note(const std::string& call)
{
    Calls.push_back(call);
    // rfind at 0 is a prefix test. With ThrowOn "OpenSideboard", every OpenSideboard entry throws
    // after it is recorded and before the base class runs. An empty ThrowOn never throws.
    if (!ThrowOn.empty() && call.rfind(ThrowOn, 0) == 0)
        throw std::runtime_error("page entry failed: " + call);
}

void WatchingPages::OpenSideboard(uint32_t id, int32_t pimSrvPos, bool slideIn)
{
    // For example, id 1, position 0 and slideIn true give "OpenSideboard 1 0 slide".
    Note("OpenSideboard " + std::to_string(id) + " " + std::to_string(pimSrvPos) + (slideIn ? " slide" : ""));
    TNWindowPages::OpenSideboard(id, pimSrvPos, slideIn);
}

void WatchingPages::ShowSelectedNote(uint32_t id, int32_t pimSrvPos, uint32_t filterId, bool saveFirst)
{
    Note("ShowSelectedNote " + std::to_string(id) + " " + std::to_string(pimSrvPos));
    TNWindowPages::ShowSelectedNote(id, pimSrvPos, filterId, saveFirst);
}

void WatchingPages::ResizeHpTasks()
{
    Note("ResizeHpTasks");
    TNWindowPages::ResizeHpTasks();
}

void WatchingPages::ResizeTasksComponents(int32_t flag)
{
    Note("ResizeTasksComponents");
    TNWindowPages::ResizeTasksComponents(flag);
}

void WatchingPages::OrganizerRecordChanged(uint32_t organizerId)
{
    Note("OrganizerRecordChanged " + std::to_string(organizerId));
    TNWindowPages::OrganizerRecordChanged(organizerId);
}

bool WatchingPages::Pages_ShowCalendarOrPage(int32_t pimSrvPos, uint32_t organizerId)
{
    Note("Pages_ShowCalendarOrPage " + std::to_string(pimSrvPos) + " " + std::to_string(organizerId));
    return TNWindowPages::Pages_ShowCalendarOrPage(pimSrvPos, organizerId);
}

void WatchingPages::RunCommand(TNPageCommand command)
{
    Note(PageCommandName(command));
    TNWindowPages::RunCommand(command);
}

void PagesTest::SetUp()
{
    ShellTest::SetUp();
    // The fake clock must stand before RefreshToday, so today comes from kNow.
    clock_ = std::make_unique<plat::testing::ScopedFakeClock>(kNow);
    // Today as the program knows it follows the fake clock, whatever case ran before.
    c.RefreshToday();
    data_ = std::make_unique<model_test::DataSet>();
    user_ = std::make_unique<model_test::ActiveUser>(kUserID);
    Account(0).UserID = kUserID;
    AddOrganizer(Account(0), kOrganizerID);
    // Needs data_ from above for its Fid. It empties the save queue so that cases see only the
    // entries their own steps add.
    ForgetQueue();
    g.uiTags.Clear();
    g.pleaseSavePIM = 0;
    g.someRecordChangedSoUpdateViews = 0;
    g.runningChangedRecordSaveSequence = 0;
    g.UiUpdateIsRunning = 0;
    g.SetNotifyConstantlyRecord(nullptr);
    // The window takes its pages from NewPages(), so a derived fixture decides their type.
    MakeMainWindow(NewPages());
    // Every job is recorded in jobs_. Only with runJobsInline_ is it also run on this thread, by
    // copying its fields into an InlineJob and calling RunJob.
    Main().StartPageJob = [this](const TNPageJob& job) {
        jobs_.push_back(job);
        if (!runJobsInline_)
            return;
        InlineJob body;
        body.Tag = job.Tag;
        body.RecordID = job.RecordID;
        body.Value = job.Value;
        body.pim_srv_pos = job.pim_srv_pos;
        body.OrganizerID = job.OrganizerID;
        body.RunJob();
    };
}

void PagesTest::TearDown()
{
    ShellTest::TearDown();
    user_.reset();
    data_.reset();
    // Frees the accounts. PimServersCount goes back to 1, undoing SecondAccount.
    PIM.Clear(DestroyPIM);
    App.PimServersCount = 1;
    g.uiTags.Clear();
    clock_.reset();
    // The clock is released first, so RefreshToday takes the real date again.
    c.RefreshToday();
}

TNPIM& PagesTest::SecondAccount()
{
    // The account is created only on the first call; later calls return the same PIM[1].
    if (PIM[1] == nullptr) {
        auto* second = new TNPIM(1);
        EXPECT_TRUE(PIM.Append(second));
        second->UserID = kUserID;
        App.PimServersCount = 2;
        AddOrganizer(*second, kOrganizerID);
    }
    return *PIM[1];
}

TNPIM& PagesTest::Account(int32_t position)
{
    return *PIM[position];
}

// Matches View items whose name starts with "<daybox>_recordCmp_", whose record_id is the id and
// which have a panel. The first match gives left, top, right, bottom: Left 10, Top 20, Width 100
// and Height 30 give (10, 20, 110, 50).
plat::TRect PagesTest::CardBounds(const char* daybox, uint32_t id)
{
    const std::string prefix = std::string(daybox) + "_recordCmp_";
    for (int32_t i = 0; i < View.ItemsCount; ++i) {
        const TNViewItem* item = View.Items[i];
        if (item != nullptr && item->Name.Text != nullptr && item->record_id == id &&
            std::string(item->Name.Text).rfind(prefix, 0) == 0 && item->Panel.Get() != nullptr) {
            const plat::TPanel* panel = item->Panel.Get();
            return plat::Rect(panel->Left(), panel->Top(), panel->Left() + panel->Width(),
                              panel->Top() + panel->Height());
        }
    }
    return plat::TRect{};
}

// Grows Organizers by one and fills the new last item. It takes pim_srv_pos from the set, so the
// organizer belongs to that account.
TNPIMOrganizer& PagesTest::AddOrganizer(TNPIM& set, uint32_t id, uint32_t origin, uint32_t subscribe)
{
    TNPIMOrganizers& organizers = set.Organizers;
    EXPECT_TRUE(organizers.Resize(organizers.Count + 1));
    TNPIMOrganizer& organizer = *organizers.Items[organizers.Count - 1];
    organizer.ID = id;
    organizer.pim_srv_pos = set.pimSrvPos;
    organizer.UserID = kUserID;
    organizer.Origin = origin;
    organizer.Subscribe = subscribe;
    return organizer;
}

int32_t PagesTest::AddRecord(TNPIM& set, const RecordShape& shape)
{
    TNPIMRecords& records = *set.Records;
    EXPECT_TRUE(records.Resize(records.Count + 1));
    const int32_t pos = records.Count - 1;
    TNPIMRecord& record = *records.Items[pos];
    record.ID = shape.ID;
    record.Type = shape.Type;
    // An OrganizerID of 0 puts the record in the user's own calendar.
    record.OrganizerID = shape.OrganizerID != 0 ? shape.OrganizerID : kOrganizerID;
    record.CreatedByUserID = kUserID;
    // Created one day (86400 s) before kNow.
    record.Created = static_cast<uint32_t>(kNow - 86400);
    record.Changed = record.Created;
    record.Text.Set(shape.Text);
    // Year 0 leaves the record without begin and end. Otherwise it runs from Hour:00 to Hour+1:00
    // on the same day, so Day 11 and Hour 9 give 11 March 2025 9:00–10:00.
    record.HasBegin = shape.Year != 0;
    if (record.HasBegin) {
        record.Begin.SetDate(shape.Day, shape.Month, shape.Year);
        record.Begin.NastavCas(static_cast<uint16_t>(shape.Hour), 0);
        record.HasEnd = true;
        record.End.SetDate(shape.Day, shape.Month, shape.Year);
        record.End.NastavCas(static_cast<uint16_t>(shape.Hour + 1), 0);
    }
    // The record is saved through the model, then ForgetQueue drops what that save queued, so the
    // queue is left empty.
    records.NoteIDChanged(pos);
    records.SaveOrDeleteRecordByPos(pos, false);
    ForgetQueue();
    return pos;
}

TNPIMRecord& PagesTest::RecordAt(TNPIM& set, int32_t position)
{
    return *set.Records->Items[position];
}

std::vector<PagesTest::QueueEntry> PagesTest::QueuedItems()
{
    std::vector<QueueEntry> entries;
    // The data set's own record file, found in raf by its Fid.
    TNRAFile& file = *raf.Items[static_cast<size_t>(data_->Fid())];
    for (int32_t tsp = 0; tsp < file.toSaveCount(); ++tsp) {
        TNRAFileToSave item;
        // Only entries that get_toSave reads and that are not yet saved are returned.
        if (file.get_toSave(tsp, item) && item.saved == 0)
            entries.push_back({item.type, item.id, item.position, item.retype});
    }
    return entries;
}

void PagesTest::ForgetQueue()
{
    raf.Items[static_cast<size_t>(data_->Fid())]->resize_toSave(0);
}

std::vector<int16_t> PagesTest::TakeUiTags()
{
    std::vector<int16_t> tags;
    int16_t tag = 0;
    uint32_t param = 0;
    // Drains g.uiTags until Take fails; each param is discarded.
    while (g.uiTags.Take(&tag, &param))
        tags.push_back(tag);
    return tags;
}

} // namespace shell_test
