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
                std::to_string(entry.NewID) + "@" + std::to_string(entry.Copy) + " ";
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
        EXPECT_TRUE(journal.Note({1, 100107, 100107, 7}));
        EXPECT_TRUE(journal.Note({3, 4200000005u, 2001, 0x123456789ABCDEF0ull}));
        EXPECT_TRUE(journal.Note({1, 100108, 100108, 9}));
        // The same confirmation of another copy names that copy.
        EXPECT_TRUE(journal.Note({1, 100108, 100108, 11}));
        journal.Forget(1, 100107);
    }
    {
        TNConfirmationJournal journal;
        ASSERT_TRUE(journal.Open(path));
        EXPECT_EQ(Describe(journal.Entries()), "3:4200000005>2001@1311768467463790320 1:100108>100108@11 ");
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

// A journal an earlier version left, of entries without the copy: read, its
// entries name no copy, and new ones too until it is empty; then it takes
// the copy, still at its size. Written from that version's layout: a header
// of 16 bytes ("DLMCONF1", zeros), then 255 slots of 16 bytes (0x434F4E46
// when in use, upload code, old id, new id; little-endian).
TEST(TNConfirmationJournal, AJournalOfAnEarlierVersionIsReadAndNamesNoCopy)
{
    testing_support::ScratchFolder folder;
    const std::string path = folder.File("pim-test.confirmed");
    std::string earlier(TNConfirmationJournal::kFileSize, '\0');
    earlier.replace(0, 8, "DLMCONF1");
    earlier.replace(16 + 16, 16, std::string("\x46\x4E\x4F\x43\x01\x00\x00\x00\xAB\x86\x01\x00\xAB\x86\x01\x00", 16));
    ASSERT_TRUE(plat::WriteFileAtomically(path, earlier));
    {
        TNConfirmationJournal journal;
        ASSERT_TRUE(journal.Open(path));
        EXPECT_EQ(Describe(journal.Entries()), "1:100011>100011@0 ");
        FullDisk full;
        EXPECT_TRUE(journal.Note({1, 100012, 100012, 5}));
        EXPECT_EQ(Describe(journal.Entries()), "1:100012>100012@0 1:100011>100011@0 ");
    }
    {
        TNConfirmationJournal journal;
        ASSERT_TRUE(journal.Open(path));
        EXPECT_EQ(Describe(journal.Entries()), "1:100012>100012@0 1:100011>100011@0 ");
        journal.Clear();
    }
    {
        TNConfirmationJournal journal;
        FullDisk full;
        ASSERT_TRUE(journal.Open(path));
        EXPECT_TRUE(journal.Note({1, 100013, 100013, 5}));
    }
    TNConfirmationJournal journal;
    ASSERT_TRUE(journal.Open(path));
    EXPECT_EQ(Describe(journal.Entries()), "1:100013>100013@5 ");
    EXPECT_EQ(plat::RegularFileSize(path), static_cast<int64_t>(TNConfirmationJournal::kFileSize));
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
