/*
 * Checks, through a table of cases, how TNUploadSafety keeps one held upload verdict and a list of
 * confirmations until a save marks them written. Each case runs its steps on a fresh object and
 * then compares AnyHeld, UnsavedConfirmations and Entries with the expected values. A save is
 * modelled as BeforeSave returning a Mark that is later handed to ConfirmationsWritten, so
 * confirmations noted between those two calls must survive. A second test runs that pair against a
 * thread that keeps noting confirmations, and checks that the marks' counts add up to every
 * confirmation exactly once.
 */
#include "online/upload_safety.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <thread>
#include <vector>

// Readable failures of the entries' comparison.
void PrintTo(const TNUploadSafety::Entry& e, std::ostream* os)
{
    *os << "{" << e.Type << ", " << e.ID << ", held " << static_cast<int>(e.HeldBack) << ", confirmed " << e.ConfirmedID
        << ", journal " << static_cast<int>(e.InJournal) << "}";
}

namespace {

using Held = TNUploadSafety::Held;
using Entry = TNUploadSafety::Entry;
using Journal = TNUploadSafety::Journal;

// One scenario: steps drive the object, and held, confirmations and entries are what AnyHeld,
// UnsavedConfirmations and Entries must report afterwards.
struct Case {
    const char* name;
    std::function<void(TNUploadSafety&)> steps;
    bool held;
    int32_t confirmations;
    std::vector<Entry> entries;
};

TEST(TNUploadSafety, KeepsWhatNoSaveHasWrittenYet)
{
    const Case cases[] = {
        {"held, then a save went through",
         [](TNUploadSafety& s) {
             s.NoteNextUpload(1, 5, Held::ChangeUnwritten);
             // ReleaseHold answers true only when something was held, so a second call after a
             // release finds nothing.
             EXPECT_TRUE(s.ReleaseHold());
             EXPECT_FALSE(s.ReleaseHold());
         },
         false,
         0,
         {}},
        {"a new session starts with nothing held or waiting",
         [](TNUploadSafety& s) {
             s.NoteNextUpload(1, 5, Held::ChangeUnwritten);
             s.NoteConfirmed(1, 70001, 812);
             s.Clear();
         },
         false,
         0,
         {}},
        {"the next verdict replaces the held item",
         [](TNUploadSafety& s) {
             s.NoteNextUpload(1, 5, Held::ChangeUnwritten);
             // A later verdict overwrites the earlier one rather than adding a second held entry,
             // so only the refused item is listed.
             s.NoteNextUpload(3, 70001, Held::AttemptRefused);
         },
         true,
         0,
         {{3, 70001, Held::AttemptRefused}}},
        {"an item that may go ends the hold",
         [](TNUploadSafety& s) {
             s.NoteNextUpload(3, 70001, Held::AttemptRefused);
             s.NoteNextUpload(3, 70001, Held::No);
         },
         false,
         0,
         {}},
        {"confirmed, then saved",
         [](TNUploadSafety& s) {
             s.NoteConfirmed(1, 70001, 812);
             s.ConfirmationsWritten(s.BeforeSave());
         },
         false,
         0,
         {}},
        {"a save that fails keeps the entries",
         [](TNUploadSafety& s) {
             s.NoteConfirmed(1, 70001, 812);
             s.NoteJournaled(1, 70001, true);
             s.NoteNextUpload(2, 9, Held::ChangeUnwritten);
             // BeforeSave is called but ConfirmationsWritten never is, which models a failed save:
             // the held item and the journaled confirmation both remain, with the held item listed
             // first.
             EXPECT_EQ(s.BeforeSave().Confirmations, 1);
         },
         true,
         1,
         {{2, 9, Held::ChangeUnwritten}, {1, 70001, Held::No, 812, Journal::Named}}},
        {"a confirmation noted during the save stays",
         [](TNUploadSafety& s) {
             s.NoteConfirmed(1, 5, 5);
             // The mark covers the one confirmation noted so far; the one noted after it is not
             // covered, so ConfirmationsWritten drops only the first and the count ends at 1.
             const TNUploadSafety::Mark mark = s.BeforeSave();
             s.NoteConfirmed(2, 9, 9);
             s.ConfirmationsWritten(mark);
         },
         false,
         1,
         {{2, 9, Held::No, 9}}},
        {"saved confirmations leave the held item, a release leaves the confirmations",
         [](TNUploadSafety& s) {
             s.NoteNextUpload(1, 6, Held::ChangeUnwritten);
             s.NoteConfirmed(1, 5, 5);
             // The save clears the confirmation but not the held item; the later ReleaseHold
             // clears the held item but leaves the confirmation noted after the save.
             s.ConfirmationsWritten(s.BeforeSave());
             s.NoteConfirmed(1, 7, 7);
             EXPECT_TRUE(s.ReleaseHold());
         },
         false,
         1,
         {{1, 7, Held::No, 7}}},
        {"a confirmation is offered to the journal once, refused or not",
         [](TNUploadSafety& s) {
             s.NoteConfirmed(1, 5, 5);
             s.NoteConfirmed(2, 9, 9);
             s.NoteJournaled(1, 5, false);
             // NotOfferedToJournal lists only entries on which NoteJournaled was never called; a
             // false answer still counts as offered and is kept as Journal::Refused.
             EXPECT_EQ(s.NotOfferedToJournal(), (std::vector<Entry>{{2, 9, Held::No, 9}}));
         },
         false,
         2,
         {{1, 5, Held::No, 5, Journal::Refused}, {2, 9, Held::No, 9}}},
        {"an item confirmed twice counts twice; the journal marks its latest",
         [](TNUploadSafety& s) {
             s.NoteConfirmed(1, 5, 5);
             s.NoteConfirmed(4, 8, 8);
             s.NoteConfirmed(1, 5, 5);
             // The repeated (1, 5) confirmation is a separate entry, and only the later one is
             // marked; the call for (4, 99) matches no entry, so (4, 8) stays unmarked.
             s.NoteJournaled(1, 5, true);
             s.NoteJournaled(4, 99, true);
         },
         false,
         3,
         {{1, 5, Held::No, 5}, {4, 8, Held::No, 8}, {1, 5, Held::No, 5, Journal::Named}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNUploadSafety safety;
        c.steps(safety);
        EXPECT_EQ(safety.AnyHeld(), c.held);
        EXPECT_EQ(safety.UnsavedConfirmations(), c.confirmations);
        EXPECT_EQ(safety.Entries(), c.entries);
    }
}

// While one thread notes 20000 confirmations, the main thread keeps saving; a confirmation counted
// by two marks, or by none, would make the total differ.
TEST(TNUploadSafety, EachConfirmationIsWrittenOnceWhileThePassNotesMore)
{
    constexpr int32_t kConfirmations = 20000;
    TNUploadSafety safety;
    std::thread pass([&] {
        for (int32_t i = 0; i < kConfirmations; ++i)
            safety.NoteConfirmed(1, static_cast<uint32_t>(i), static_cast<uint32_t>(i));
    });
    int32_t written = 0;
    auto save = [&] {
        const TNUploadSafety::Mark mark = safety.BeforeSave();
        safety.ConfirmationsWritten(mark);
        written += mark.Confirmations;
    };
    // Saving until half are written makes saves overlap the noting thread; the save after join
    // picks up whatever remains.
    while (written < kConfirmations / 2)
        save();
    pass.join();
    save();
    EXPECT_EQ(written, kConfirmations);
    EXPECT_EQ(safety.UnsavedConfirmations(), 0);
}

} // namespace
