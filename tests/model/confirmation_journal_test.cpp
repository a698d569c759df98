#include "model/confirmation_journal.h"
#include "platform/core/file.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every write fails while it lives, as on a full disk.
struct FullDisk {
    FullDisk() { plat::FailAllWrites(true); }
    ~FullDisk() { plat::FailAllWrites(false); }
};

std::string Describe(const std::vector<TNConfirmationJournal::Entry>& entries)
{
    std::string text;
    for (const TNConfirmationJournal::Entry& entry : entries)
        text += std::to_string(entry.UploadCode) + ":" + std::to_string(entry.OldID) + ">" +
                std::to_string(entry.NewID) + " ";
    return text;
}

// Made while there is space, the journal takes, forgets and clears entries on
// a full disk, and the next run reads what it held.
TEST(TNConfirmationJournal, WorksOnAFullDiskAndKeepsItsEntriesForTheNextRun)
{
    testing_support::ScratchFolder folder;
    const std::string path = folder.File("pim-test.confirmed");
    {
        TNConfirmationJournal journal;
        ASSERT_TRUE(journal.Open(path));
        EXPECT_EQ(plat::RegularFileSize(path), static_cast<int64_t>(TNConfirmationJournal::kFileSize));
        FullDisk full;
        EXPECT_TRUE(journal.Note({1, 100107, 100107}));
        EXPECT_TRUE(journal.Note({3, 4200000005u, 2001}));
        EXPECT_TRUE(journal.Note({1, 100108, 100108}));
        journal.Forget(1, 100107);
    }
    {
        TNConfirmationJournal journal;
        ASSERT_TRUE(journal.Open(path));
        EXPECT_EQ(Describe(journal.Entries()), "3:4200000005>2001 1:100108>100108 ");
        FullDisk full;
        journal.Clear();
    }
    TNConfirmationJournal journal;
    ASSERT_TRUE(journal.Open(path));
    EXPECT_TRUE(journal.Empty());
}

// A full journal, or one that could not be made, refuses: the caller knows
// the confirmation is named nowhere.
TEST(TNConfirmationJournal, RefusesWhatItCannotHold)
{
    testing_support::ScratchFolder folder;
    {
        FullDisk full;
        TNConfirmationJournal unmade;
        EXPECT_FALSE(unmade.Open(folder.File("unmade.confirmed")));
        EXPECT_FALSE(unmade.Note({1, 5, 5}));
    }
    TNConfirmationJournal journal;
    ASSERT_TRUE(journal.Open(folder.File("full.confirmed")));
    for (uint32_t id = 1; id <= TNConfirmationJournal::kCapacity; ++id)
        ASSERT_TRUE(journal.Note({1, id, id})) << id;
    EXPECT_FALSE(journal.Note({1, 9999, 9999}));
    EXPECT_EQ(journal.Entries().size(), TNConfirmationJournal::kCapacity);
}

// A file of that name that is not a journal (cut short, another program's)
// is made anew, holding nothing.
TEST(TNConfirmationJournal, AFileNotItsOwnIsMadeAnew)
{
    testing_support::ScratchFolder folder;
    const std::string path = folder.File("pim-test.confirmed");
    ASSERT_TRUE(plat::WriteFileAtomically(path, std::string(100, '\x7f')));
    TNConfirmationJournal journal;
    ASSERT_TRUE(journal.Open(path));
    EXPECT_TRUE(journal.Empty());
    EXPECT_EQ(plat::RegularFileSize(path), static_cast<int64_t>(TNConfirmationJournal::kFileSize));
}

} // namespace
