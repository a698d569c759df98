// The record collection: look-ups by id, temporary ids, yearly copies,
// answers and the urgent pick.

#include "foundation/app_info.h"
#include "model/hooks.h"
#include "platform/core/clock.h"
#include "tests/model/data_set_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using TNPIMRecordsData = model_test::DataSetTest;

// Reads the step count from DALMORA_PROPERTY_ITERATIONS when it is set; any value atoi reads as
// zero or less, text included, gives 1, so the loop runs at least once.
int32_t Iterations(int32_t fallback)
{
    const char* text = std::getenv("DALMORA_PROPERTY_ITERATIONS");
    return text != nullptr ? std::max(1, std::atoi(text)) : fallback;
}

// The look-up as the collection's contract states it: a walk of the slots.
int32_t ScanForID(const TNPIMRecords& records, uint32_t id)
{
    // Slots may be null. A record also answers for its OldID, but only for ids from kFirstLocalID
    // up, so a lookup below that never matches an OldID.
    for (int32_t i = 0; i < records.Count; ++i) {
        const TNPIMRecord* r = records.Items[i];
        if (r != nullptr && (r->ID == id || (id >= kFirstLocalID && r->OldID == id))) {
            return i;
        }
    }
    return -1;
}

// Builds a one-record answer in the service's tag form, with a fixed text and a date-only begin
// (time 99:00:00). The 512-byte buffer holds the fixed text plus every number at full width.
TNString Answer(uint32_t id, uint32_t organizer, int32_t type, int year, int month, int day, uint32_t changed,
                uint32_t deleted = 0)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "<ID>%u</ID><OrganizerID>%u</OrganizerID><Type>%d</Type><Text>Výročí svatby</Text>"
                  "<HasBegin>1</HasBegin><DateBegin>%04d-%02d-%02d</DateBegin><TimeBegin>99:00:00</TimeBegin>"
                  "<Changed>%u</Changed><Deleted>%u</Deleted>",
                  id, organizer, type, year, month, day, changed, deleted);
    return TNString(text);
}

int32_t CopiesOf(const TNPIMRecords& records, uint32_t id)
{
    int32_t copies = 0;
    for (int32_t i = 0; i < records.Count; ++i) {
        // Counts only live yearly copies of the id: virtual, same ID, Deleted 0.
        copies += records.Items[i]->Virtual && records.Items[i]->ID == id && records.Items[i]->Deleted == 0 ? 1 : 0;
    }
    return copies;
}

// After every random step, the indexed lookup must answer as ScanForID does for each probe.
TEST_F(TNPIMRecordsData, IdIndexAnswersAsTheScanOverRandomChanges)
{
    AddOrganizer(1000);
    // The fixed seed repeats the same operations on each run, so a reported step number can be
    // replayed.
    std::mt19937 random(20240610);
    std::vector<uint32_t> temporary;
    uint32_t nextServerID = 9000;
    const int32_t steps = Iterations(300);
    for (int32_t step = 0; step < steps; ++step) {
        // Out of 100 draws: 40 are answers with server ids 500–559, 20 are new temporary records,
        // 20 are uploads of one and 15 are resizes; the rest save and reload. A draw of 60–79 with
        // no temporary id left falls through to a resize.
        int32_t op = static_cast<int32_t>(random() % 100);
        if (op < 40) {
            uint32_t id = 500 + random() % 60;
            int32_t type = random() % 4 == 0 ? rtBirthday : rtEvent;
            // Birthdays begin in 2090–2159, so some get yearly copies up to 2100 and those after
            // 2100 get none, as YearlyCopies shows.
            int year = type == rtBirthday ? 2090 + static_cast<int>(random() % 70) : 2024;
            TNString answer = Answer(id, 1000, type, year, 1 + random() % 12, 1 + random() % 28, 1718000000 + step,
                                     random() % 10 == 0 ? 1718000000 : 0);
            Records().Add(&answer);
        } else if (op < 60) {
            uint32_t id = Records().GetNextID();
            // A third are anniversaries, and the move to 2095 below gives them yearly copies too.
            AddRecord(id, 1000, "2024-06-01 10:00", nullptr, random() % 3 == 0 ? rtAnniversary : rtTask);
            Records().Items[Records().GetRecordPosByID(id)]->Begin.SetDate(10, 6, 2095);
            temporary.push_back(id);
        } else if (op < 80 && !temporary.empty()) {
            size_t which = random() % temporary.size();
            uint32_t id = temporary[which];
            temporary.erase(temporary.begin() + static_cast<long>(which));
            // A resize may have cut the record off since its id was noted.
            if (Records().GetRecordPosByID(id) >= 0) {
                // A quarter of uploads keep the temporary id as the server id; the rest take fresh
                // ids from 9000.
                bool same = random() % 4 == 0;
                Records().DataUpSynced(id, same ? id : nextServerID++, 1718100000 + step);
            }
        } else if (op < 95) {
            // The change runs from -4 to +2, floored at zero, so the set shrinks more often than
            // it grows.
            int32_t change = static_cast<int32_t>(random() % 7) - 4;
            Records().Resize(std::max(0, Records().Count + change));
        } else {
            SaveAndReload();
        }

        // Fixed probes cover 0, the first temporary ids, an id in the answer range and the first
        // fresh server id, present or not. Every ID and OldID in the set is added to them.
        std::set<uint32_t> probes = {0, 1, kFirstLocalID, kFirstLocalID + 1, 555, 9000};
        for (int32_t i = 0; i < Records().Count; ++i) {
            probes.insert(Records().Items[i]->ID);
            probes.insert(Records().Items[i]->OldID);
        }
        for (uint32_t id : probes) {
            ASSERT_EQ(Records().GetRecordPosByID(id), ScanForID(Records(), id)) << "step " << step << " id " << id;
        }
    }
    // No "stale id index" line may be logged, so agreement reached through a logged correction
    // does not pass.
    EXPECT_EQ(log_.CountContaining("stale id index"), 0);
}

TEST_F(TNPIMRecordsData, OldTemporaryIdFindsTheUploadedRecord)
{
    AddOrganizer(1000);
    AddRecord(700, 1000, "2024-03-10 09:30");
    int32_t pos = AddRecord(kFirstLocalID + 4, 1000, "2024-03-11 09:30");
    // After the upload, the record still answers to its temporary id through OldID.
    Records().DataUpSynced(kFirstLocalID + 4, 81234, 0);
    EXPECT_EQ(Records().GetRecordPosByID(kFirstLocalID + 4), pos);
    EXPECT_EQ(Records().GetRecordPosByID(81234), pos);
    EXPECT_EQ(Records().GetRecordByID(0), nullptr);
    EXPECT_EQ(Records().GetRecordPosByID(4711), -1);
}

TEST_F(TNPIMRecordsData, NextIdSkipsIdsInUse)
{
    AddOrganizer(1000);
    AddRecord(kFirstLocalID, 1000, "2024-03-10 09:30");
    AddRecord(kFirstLocalID + 1, 1000, "2024-03-10 09:30");
    // NextID points at a used id. GetNextID steps past both used ids, returns kFirstLocalID + 2,
    // and leaves NextID one past it.
    Records().NextID = kFirstLocalID;
    EXPECT_EQ(Records().GetNextID(), kFirstLocalID + 2);
    EXPECT_EQ(Records().NextID, kFirstLocalID + 3);
}

TEST_F(TNPIMRecordsData, YearlyCopies)
{
    AddOrganizer(1000);
    int32_t other = AddRecord(42, 1000, "2024-03-10 09:30");
    // A 1990 birthday gets one copy per year from 1991 through 2100: 110 copies. Each points at
    // its master's position and keeps its day and month.
    int32_t pos = AddRecord(7, 1000, "1990-05-17", nullptr, rtBirthday);
    int32_t count = Records().Count;
    EXPECT_EQ(CopiesOf(Records(), 7), 110);
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t i = 0; i < Records().Count; ++i) {
        const TNPIMRecord& r = *Records().Items[i];
        if (r.Virtual) {
            EXPECT_EQ(r.MasterPos, pos);
            EXPECT_EQ(r.Begin.Den, 17);
            EXPECT_EQ(r.Begin.Mesic, 5);
            first = first < 0 ? r.Begin.Rok : first;
            last = r.Begin.Rok;
        }
    }
    EXPECT_EQ(first, 1991);
    EXPECT_EQ(last, 2100);
    ASSERT_NE(Pim().GetAllDaysItem(2100, 5, 17), nullptr);
    EXPECT_EQ(Pim().GetAllDaysItem(2100, 5, 17)->Count, 1);

    // The master comes off its days before it is saved again; each case below does the same.
    Records().Items[pos]->DeleteRecordFromAllDays();
    Records().SaveOrDeleteRecordByPos(pos, false);
    EXPECT_EQ(Records().Count, count) << "saving again refills the copies in place";
    EXPECT_EQ(CopiesOf(Records(), 7), 110);

    struct Case {
        const char* name;
        int32_t year;
        bool deleted;
    };
    // A master beginning after 2100, or a deleted one, keeps no live copy. The set's size and the
    // other record's position stay unchanged.
    const Case cases[] = {{"begin after 2100", 2150, false}, {"deleted master", 1990, true}};
    for (const Case& c : cases) {
        Records().Items[pos]->DeleteRecordFromAllDays();
        Records().Items[pos]->Begin.SetDate(17, 5, c.year);
        Records().SaveOrDeleteRecordByPos(pos, c.deleted);
        EXPECT_EQ(CopiesOf(Records(), 7), 0) << c.name;
        EXPECT_EQ(Records().Count, count) << c.name << ": every other record stays";
        EXPECT_EQ(Records().Items[other]->ID, 42u) << c.name;
        EXPECT_EQ(Pim().GetAllDaysItem(2100, 5, 17)->Count, 0) << c.name;
        // Undeletes the master, so the next case starts from a live one.
        Records().Items[pos]->Deleted = 0;
    }
}

// The copies hold their master's texts without copies of their own, and
// follow the master when an answer changes it.
TEST_F(TNPIMRecordsData, YearlyCopiesShareTheMastersTexts)
{
    AddOrganizer(1000);
    // A begin in 2090 gives ten copies, 2091 through 2100.
    TNString answer = Answer(81240, 1000, rtBirthday, 2090, 6, 1, 1718000000);
    const int32_t pos = Records().Add(&answer);
    ASSERT_GE(pos, 0);
    auto copies = [&] {
        std::vector<TNPIMRecord*> found;
        for (int32_t i = 0; i < Records().Count; ++i) {
            if (Records().Items[i]->Virtual && Records().Items[i]->ID == 81240 && Records().Items[i]->Deleted == 0) {
                found.push_back(Records().Items[i]);
            }
        }
        return found;
    };
    ASSERT_EQ(copies().size(), 10u);
    const TNPIMRecord& master = *Records().Items[pos];
    for (TNPIMRecord* copy : copies()) {
        EXPECT_EQ(copy->Text.View(), "Výročí svatby");
        // Equal Text pointers show that the copies hold the master's own buffer.
        EXPECT_EQ(copy->Text.Text, master.Text.Text) << "shared, not copied";
    }

    // A copy's own change stays its own.
    copies().front()->Text.Append(" (kopie)");
    EXPECT_EQ(master.Text.View(), "Výročí svatby");
    EXPECT_EQ(copies().back()->Text.View(), "Výročí svatby");

    // The same answer with the same Changed stamp, with only the text replaced.
    TNString changed(
        std::string(answer.View())
            .replace(answer.View().find("Výročí svatby"), std::string("Výročí svatby").size(), "Narozeniny"));
    // The master keeps its position, and all ten copies take the new text.
    ASSERT_EQ(Records().Add(&changed, false), pos);
    ASSERT_EQ(copies().size(), 10u);
    for (TNPIMRecord* copy : copies()) {
        EXPECT_EQ(copy->Text.View(), "Narozeniny");
    }
}

TEST_F(TNPIMRecordsData, LeapDayCopiesFallOnTheTwentyEighth)
{
    AddOrganizer(1000);
    // None of 2097–2100 has a 29 February (2100 is not a leap year), so all four copies fall on
    // the 28th.
    AddRecord(8, 1000, "2096-02-29", nullptr, rtAnniversary);
    std::vector<std::pair<int, int>> dates;
    for (int32_t i = 0; i < Records().Count; ++i) {
        if (Records().Items[i]->Virtual) {
            dates.emplace_back(Records().Items[i]->Begin.Rok, Records().Items[i]->Begin.Den);
        }
    }
    EXPECT_EQ(dates, (std::vector<std::pair<int, int>>{{2097, 28}, {2098, 28}, {2099, 28}, {2100, 28}}));
}

TEST_F(TNPIMRecordsData, AddUpdatesTheRecordOfItsIdAndCounts)
{
    AddOrganizer(1000);
    TNString first = Answer(81234, 1000, rtEvent, 2024, 3, 10, 1718000000);
    // The second answer has the same id and a later date but an older Changed stamp. Organizer
    // 4444 of the orphan was never added.
    TNString second = Answer(81234, 1000, rtEvent, 2024, 3, 12, 1717000000);
    TNString orphan = Answer(81235, 4444, rtEvent, 2024, 3, 12, 1717000000);
    int32_t pos = Records().Add(&first);
    EXPECT_EQ(Records().Add(&second), pos);
    Records().Add(&orphan);
    const TNPIMOrganizer& organizer = *Pim().Organizers.Items[0];
    // Only the two answers for the known organizer are counted.
    EXPECT_EQ(organizer.recordsReceived, 2);
    EXPECT_EQ(organizer.recordsNewestChanged, 1718000000u) << "an older change leaves the newest";
    EXPECT_EQ(log_.CountContaining("[TNPIMRecords::Add][ERROR] organizer_pos = -1"), 1);
    EXPECT_EQ(Pim().GetAllDaysItem(2024, 3, 10)->Count, 0) << "moved off its old day";
    // The 12th holds the moved record and the orphan, so the orphan is filed despite the logged
    // error.
    EXPECT_EQ(Pim().GetAllDaysItem(2024, 3, 12)->Count, 2);
    EXPECT_TRUE(pimDataReceived);
}

// An answer of only some keys keeps Changed, so a title built from the old
// text would look current; and the tag link lives in memory only.
TEST_F(TNPIMRecordsData, AddDropsTheBuiltTitleAndTheTagLink)
{
    AddOrganizer(1000);
    TNString full = Answer(81240, 1000, rtEvent, 2024, 3, 10, 1718000000);
    int32_t pos = Records().Add(&full);
    TNPIMRecord& record = *Records().Items[pos];
    ASSERT_TRUE(record.HasShortTitle(true));
    ASSERT_EQ(record.Extras().ShortTitle.View(), "Výročí svatby");
    // A tag link the partial answer has to clear.
    record.TagID = 812;

    // An answer with only ID and Text still finds the record by its id.
    TNString textOnly("<ID>81240</ID><Text>Oběd s klientem</Text>");
    ASSERT_EQ(Records().Add(&textOnly), pos);
    EXPECT_EQ(record.TagID, 0u);
    ASSERT_TRUE(record.HasShortTitle(true));
    EXPECT_EQ(record.Extras().ShortTitle.View(), "Oběd s klientem");
}

// A pending edit of a note and a copy of the note that a download brings:
// the edit goes up over the copy it was made over, or an older one. A newer
// copy takes the note; the edit, when it says something else, is kept as a
// new note waiting for upload, and named for the user.
TEST_F(TNPIMRecordsData, APendingEditYieldsOnlyToANewerCopyAndKeepsItsText)
{
    // kBase is both the note's download stamp and the organizer's last request time; kNewer is 100
    // seconds later.
    constexpr uint32_t kBase = 1718000000;
    constexpr uint32_t kNewer = kBase + 100;
    struct Row {
        const char* name;
        // The edit's base as stored (0: not known, a file of an older
        // version), and the stamp an upload's answer gave afterwards.
        uint32_t base;
        uint32_t uploadStamp;
        uint32_t copyStamp;
        const char* copyText;
        bool deletedHere;
        bool yields;
        bool keptAsCopy;
    };
    // The edit yields only to a copy newer than both its base and its upload stamp. With base 0,
    // the copy is measured against the organizer's last request time, kBase. A yielded edit
    // becomes a new note only when its text differs and it was not deleted here.
    const Row rows[] = {
        {"the copy it was made over", kBase, 0, kBase, "Jiny text", false, false, false},
        {"an older copy", kBase, 0, kBase - 1, "Jiny text", false, false, false},
        {"the copy its own upload stored", kBase, kNewer, kNewer, "Jiny text", false, false, false},
        {"a newer copy with the edit's text", kBase, 0, kNewer, "Moje uprava", false, true, false},
        {"a newer copy with another text", kBase, 0, kNewer, "Jiny text", false, true, true},
        {"a newer copy of a note deleted here", kBase, 0, kNewer, "Jiny text", true, true, false},
        {"base not known, a copy at the download position", 0, 0, kBase, "Jiny text", false, false, false},
        {"base not known, a copy past the download position", 0, 0, kNewer, "Jiny text", false, true, true},
    };
    AddOrganizer(1000);
    uint32_t id = 81300;
    // The edits kept as new notes by earlier rows.
    std::set<uint32_t> copies;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh id per row keeps the rows from touching each other's notes.
        ++id;
        char text[256];
        std::snprintf(text, sizeof text,
                      "<ID>%u</ID><OrganizerID>1000</OrganizerID><Type>%d</Type><Text>Puvodni</Text>"
                      "<Changed>%u</Changed><Deleted>0</Deleted>",
                      id, rtNote, kBase);
        TNString original(text);
        const int32_t pos = Records().Add(&original);
        ASSERT_GE(pos, 0);
        // Sets the download position that the rows with base 0 are measured against.
        Pim().Organizers.Items[0]->recordsLastRequestTime = kBase;
        {
            TNPIMRecord& record = *Records().Items[pos];
            ASSERT_EQ(record.ServiceChanged, kBase) << "a download gives the base";
            // The local edit: new text, Changed after the base, optionally deleted here, and
            // marked for upload.
            record.Text.Set("Moje uprava");
            record.Changed = kBase + 50;
            record.Deleted = row.deletedHere ? kBase + 50 : 0;
            record.ServiceChanged = row.base;
            record.PleaseSync = true;
        }
        // Records the stamp an upload's answer gave; 0 in all rows but one.
        Records().NoteServiceStamp(id, row.uploadStamp);
        std::snprintf(text, sizeof text,
                      "<ID>%u</ID><OrganizerID>1000</OrganizerID><Type>%d</Type><Text>%s</Text>"
                      "<Changed>%u</Changed><Deleted>0</Deleted>",
                      id, rtNote, row.copyText, row.copyStamp);
        TNString copy(text);
        EXPECT_EQ(Records().Add(&copy), pos);

        const TNPIMRecord& record = *Records().Items[pos];
        // An edit that yields stops waiting and takes the copy's text; one that does not yield
        // stays pending with its own text.
        EXPECT_EQ(static_cast<bool>(record.PleaseSync), !row.yields);
        EXPECT_EQ(std::string(record.Text.View()), row.yields ? row.copyText : "Moje uprava");
        int32_t kept = 0;
        for (int32_t i = 0; i < Records().Count; ++i) {
            const TNPIMRecord& other = *Records().Items[i];
            // The copies set skips notes kept by earlier rows, so kept counts only this row's new
            // note. That note must be temporary, pending and not deleted.
            if (other.ID >= kFirstLocalID && !other.Virtual && other.Text.View() == "Moje uprava" &&
                copies.insert(other.ID).second) {
                ++kept;
                EXPECT_GE(other.ID, kFirstLocalID);
                EXPECT_TRUE(other.PleaseSync);
                EXPECT_EQ(other.Deleted, 0u);
            }
        }
        EXPECT_EQ(kept, row.keptAsCopy ? 1 : 0);
        // The expected sizes show that TakeKeptAsCopies empties the list: a row that keeps nothing
        // after one that kept a note still sees 0.
        EXPECT_EQ(Records().TakeKeptAsCopies().size(), row.keptAsCopy ? 1u : 0u);
    }
}

// The reload of blank records goes by the time of the last local save.
TEST_F(TNPIMRecordsData, SavingStampsTheLocalChangeTime)
{
    AddOrganizer(1000);
    int32_t pos = AddRecord(81241, 1000, "2024-03-10 09:30");
    TNPIMRecord& record = *Records().Items[pos];
    // A stale stamp, so the check shows the save wrote a new one.
    record.LocalChanged = 1;
    ASSERT_TRUE(Records().SaveOrDeleteRecordByPos(pos, false));
    EXPECT_EQ(record.LocalChanged, static_cast<uint32_t>(plat::UnixSeconds()));
}

TEST_F(TNPIMRecordsData, UpdatedRecordsStopAtTheFirstMissingNumber)
{
    AddOrganizer(1000);
    // The parts are numbered 0, 1 and 3; reading stops at the missing 2, so record 3 is never
    // added.
    std::string answer = "<records><0>" + std::string(Answer(1, 1000, rtEvent, 2024, 3, 10, 1).View()) + "</0><1>" +
                         std::string(Answer(2, 1000, rtEvent, 2024, 3, 10, 1).View()) + "</1><3>" +
                         std::string(Answer(3, 1000, rtEvent, 2024, 3, 10, 1).View()) + "</3></records>";
    TNString text(answer.c_str());
    Records().GetUpdatedRecords(&text);
    EXPECT_NE(Records().GetRecordByID(1), nullptr);
    EXPECT_NE(Records().GetRecordByID(2), nullptr);
    EXPECT_EQ(Records().GetRecordByID(3), nullptr);
}

uint32_t FixedSeed()
{
    return 12345;
}

TEST_F(TNPIMRecordsData, UrgentRecordsArePickedInTurn)
{
    AddOrganizer(1000);
    for (uint32_t id : {1u, 2u, 3u, 4u}) {
        int32_t pos = AddRecord(id, 1000, "2024-03-10 09:30");
        // Records 1–3 get importance 99 and record 4 gets 5; only 1–3 are ever picked.
        Records().Items[pos]->Importance = id == 4 ? 5 : 99;
    }
    // NotifySeed takes a function, and a constant seed makes the first pick repeatable.
    Records().NotifySeed = FixedSeed;
    std::vector<uint32_t> picks;
    for (int i = 0; i < 4; ++i) {
        // Each pick is owned by the caller, here through a unique_ptr.
        std::unique_ptr<TNPIMRecord> pick(Records().GetNotifyConstantly());
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(pick->Text.View(), "Porada týmu");
        picks.push_back(pick->ID);
    }
    uint32_t p = picks[0] - 1;
    // Picks rotate through ids 1–3 from the first pick: with p = 1 they are 2, 3, 1 and 2.
    EXPECT_EQ(picks, (std::vector<uint32_t>{p + 1, (p + 1) % 3 + 1, (p + 2) % 3 + 1, p + 1}));
    // With NotifyPos back at -1, the next pick starts from the seed again.
    Records().NotifyPos = -1;
    std::unique_ptr<TNPIMRecord> again(Records().GetNotifyConstantly());
    EXPECT_EQ(again->ID, picks[0]) << "the same seed picks the same first record";
}

TEST_F(TNPIMRecordsData, MenuTexts)
{
    // "dokončeno" gives 1 and "Hotovo" gives 0. Reschedule texts give 1 for today, 7 for a week,
    // or the written number of days. Letter case does not matter, but the diacritics must be
    // there.
    EXPECT_EQ(TNPIMRecords::GetFinishedFromMenuText("dokončeno"), 1);
    EXPECT_EQ(TNPIMRecords::GetFinishedFromMenuText("Hotovo"), 0);
    EXPECT_EQ(TNPIMRecords::GetRescheduleFromMenuText("Automaticky přeplánovat na Dnes"), 1);
    EXPECT_EQ(TNPIMRecords::GetRescheduleFromMenuText("AUTOMATICKY přeplánovat o týden"), 7);
    EXPECT_EQ(TNPIMRecords::GetRescheduleFromMenuText("Automaticky přeplánovat o 14 dní"), 14);
    EXPECT_EQ(TNPIMRecords::GetRescheduleFromMenuText("Automaticky preplanovat o 14 dni"), 0);
}

TEST_F(TNPIMRecordsData, PendingRecordOfNoOrganizerIsNeverOffered)
{
    int32_t pos = AddRecord(kFirstLocalID, 0, "2024-03-10 09:30");
    (void)pos;
    TNString body;
    // Both calls offer nothing, and each logs the error again.
    EXPECT_EQ(Records().GetDataToSync(&body), 0u);
    EXPECT_EQ(Records().GetDataToSync(&body), 0u);
    EXPECT_EQ(log_.CountContaining("[TNPIMRecords::GetDataToSync][ERROR] OrganizerID = 0!"), 2);
}

} // namespace

namespace {

TEST_F(TNPIMRecordsData, ResultListBorrowsItsRecords)
{
    AddOrganizer(1000);
    AddRecord(1, 1000, "2024-03-10 09:30");
    AddRecord(2, 1000, "2024-03-10 10:30");
    {
        // A list built with true holds the main set's records without owning them: filling,
        // shrinking and Destroy leave them owned and filed in the main set.
        TNPIMRecords list(&Pim(), true);
        ASSERT_TRUE(list.Resize(2));
        list.Items[0] = Records().Items[1];
        list.Items[1] = Records().Items[0];
        // Positions are the list's own: id 1 sits in list slot 1.
        EXPECT_EQ(list.GetRecordPosByID(1), 1);
        ASSERT_TRUE(list.Resize(1));
        list.Destroy();
        ASSERT_TRUE(list.Resize(1));
        list.Items[0] = Records().Items[0];
    }
    EXPECT_EQ(Records().Count, 2);
    EXPECT_EQ(Pim().GetAllDaysItem(2024, 3, 10)->Count, 2) << "the records stay filed";
    EXPECT_EQ(Records().GetRecordByID(1)->Text.View(), "Porada týmu");
}

} // namespace

namespace {

std::string loadedPath;
// Records the path it was asked for and returns a non-null pointer that the test only compares
// with nullptr.
TNModelImage* RecordingLoad(const char* path)
{
    loadedPath = path;
    return reinterpret_cast<TNModelImage*>(0x1);
}

// Creates the folders and a one-byte file; only its name matters to the lookup.
void Touch(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";
}

TEST_F(TNPIMRecordsData, PictureAtAWidthOrTheLargest)
{
    AddOrganizer(1000);
    int32_t pos = AddRecord(81234, 1000, "2024-03-10 09:30");
    Records().Items[pos]->MutableExtras().MainPicture = 9001;
    Records().Items[pos]->MutableExtras().lastMainPicture = 9001;
    TNModelHooks saved = ModelHooks;
    ModelHooks.LoadImage = RecordingLoad;
    // Pictures sit under the workspace folder, then the first web domain, the organizer and the
    // record id.
    std::string folder = workspace_.Folder() + App.WebDomain[0] + "/Pictures/1000/81234/";

    EXPECT_EQ(Records().getImageFromFileByWidth(81234, 64), nullptr) << "no file yet";
    Touch(folder + "9001.jpg");
    // With only the full-size file there, the lookup loads nothing, deletes it and clears
    // lastMainPicture.
    EXPECT_EQ(Records().getImageFromFileByWidth(81234, 64), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder + "9001.jpg")) << "the full size goes, to be fetched again";
    EXPECT_EQ(Records().Items[pos]->Extras().lastMainPicture, 0u);

    Touch(folder + "9001-w1024.jpg");
    // With no file of width 64, the widest one, 1024, is loaded.
    EXPECT_NE(Records().getImageFromFileByWidth(81234, 64), nullptr);
    EXPECT_EQ(loadedPath, folder + "9001-w1024.jpg") << "the largest stands in";
    Touch(folder + "9001-w64.jpg");
    // Once a file of the asked width exists, it wins over the larger one.
    EXPECT_NE(Records().getImageFromFileByWidth(81234, 64), nullptr);
    EXPECT_EQ(loadedPath, folder + "9001-w64.jpg");
    // An unknown record id gives null.
    EXPECT_EQ(Records().getImageFromFileByWidth(4711, 64), nullptr);
    // Restores the hooks for later tests.
    ModelHooks = saved;
}

// What happens to the set between the first two offers of a drain.
enum class BetweenOffers { Nothing, UploadedEditedAgain, EarlierChanged, EarlierTemporaryID, CutAndAdded, LoadedAgain };

// Runs the drain once for each kind of change made between the first and second offer.
class TNPIMRecordsUploadOrder : public model_test::DataSetTest, public ::testing::WithParamInterface<BetweenOffers> {
protected:
    // Applied once, after the first offer has been uploaded.
    void Change(BetweenOffers between)
    {
        TNPIMRecords& records = Records();
        switch (between) {
        case BetweenOffers::Nothing:
            break;
        case BetweenOffers::UploadedEditedAgain:
            // Position 3 was the first offer; it waits again and is saved.
            records.Items[3]->PleaseSync = true;
            records.SaveOrDeleteRecordByPos(3, false);
            break;
        case BetweenOffers::EarlierChanged:
            // Position 1, ahead of every offer so far, starts waiting.
            records.Items[1]->PleaseSync = true;
            break;
        case BetweenOffers::EarlierTemporaryID:
            // Position 0 takes a temporary id, and NoteIDChanged(0) tells the set that the id at
            // that slot changed.
            records.Items[0]->ID = records.GetNextID();
            records.NoteIDChanged(0);
            break;
        case BetweenOffers::CutAndAdded:
            // Keeps positions 0 and 1, dropping every later record, then adds one new waiting
            // record at the end.
            ASSERT_TRUE(records.Resize(2));
            records.Items[AddRecord(records.GetNextID(), 1000, "2024-03-11 10:00")]->PleaseSync = true;
            break;
        case BetweenOffers::LoadedAgain:
            SaveAndReload();
            break;
        }
    }
};

// Each offer is the first waiting record in position order, whatever
// changed since the last offer, as a walk of every slot finds it.
TEST_P(TNPIMRecordsUploadOrder, OffersTheFirstWaitingRecordInPositionOrder)
{
    AddOrganizer(1000);
    for (uint32_t i = 0; i < 12; ++i) {
        // Positions 3, 5, 8 and 10 wait under temporary ids; the rest carry server ids 5000 + i
        // and do not wait.
        const bool waiting = i == 3 || i == 5 || i == 8 || i == 10;
        const int32_t pos = AddRecord(waiting ? Records().GetNextID() : 5000 + i, 1000, "2024-03-10 09:30");
        Records().Items[pos]->PleaseSync = waiting;
    }
    // The record at position 5 backs off at the third offer.
    int offers = 0;
    // The same skip goes to GetDataToSync and to the walk, so both pass over position 5 at the
    // third offer.
    auto skip = [&](uint32_t id) { return offers == 3 && Records().GetRecordPosByID(id) == 5; };
    auto firstWaiting = [&] {
        for (int32_t i = 0; i < Records().Count; ++i) {
            const TNPIMRecord* r = Records().Items[i];
            // A waiting record in the walk is not a yearly copy and is either marked or still on a
            // temporary id.
            if (r != nullptr && !r->Virtual && (r->PleaseSync || r->ID >= kFirstLocalID) && !skip(r->ID))
                return r->ID;
        }
        return 0u;
    };
    std::vector<uint32_t> expected;
    std::vector<uint32_t> offered;
    uint32_t serviceID = 7000;
    // At most 20 offers; an offer of 0 means nothing waits and ends the drain.
    while (offers < 20) {
        ++offers;
        expected.push_back(firstWaiting());
        TNString body;
        offered.push_back(Records().GetDataToSync(&body, skip));
        if (offered.back() == 0)
            break;
        // Each offered record is uploaded under the next service id, 7001, 7002 and so on.
        Records().DataUpSynced(offered.back(), ++serviceID, 0);
        if (offers == 1)
            Change(GetParam());
    }
    EXPECT_EQ(offered, expected);
    EXPECT_GE(offered.size(), 3u) << "the drain went past the change";
}

std::string BetweenName(const ::testing::TestParamInfo<BetweenOffers>& info)
{
    // The names follow the enum's order, so a new value needs its name at the same place.
    static const char* const kNames[] = {"Nothing",     "UploadedEditedAgain", "EarlierChanged", "EarlierTemporaryID",
                                         "CutAndAdded", "LoadedAgain"};
    return kNames[static_cast<int>(info.param)];
}

// Runs the test once for every value, each run named by BetweenName.
INSTANTIATE_TEST_SUITE_P(Between, TNPIMRecordsUploadOrder,
                         ::testing::Values(BetweenOffers::Nothing, BetweenOffers::UploadedEditedAgain,
                                           BetweenOffers::EarlierChanged, BetweenOffers::EarlierTemporaryID,
                                           BetweenOffers::CutAndAdded, BetweenOffers::LoadedAgain),
                         BetweenName);

} // namespace
