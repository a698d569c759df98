/*
 * Tests the record file set by opening data files into slots, saving and loading records, and
 * checking the resulting bytes against fixtures. Most tests tell whether an open rebuilt the index
 * by counting rebuild lines in the log captured during the open. Damaged inputs are built by
 * editing fixture bytes: records with a cut tail, changed types or duplicate keys, and indexes
 * that disagree with the data. StageRecord queues and saves one record the way an item's save
 * does. Kill closes the slot's files without the set's close, so the next open must deal with
 * whatever the passes left.
 */
#include "foundation/file_numbers.h"
#include "foundation/hooks.h"
#include "foundation/record_file_set.h"
#include "foundation/string.h"
#include "tests/foundation/record_file_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using recfiletest::CountOccurrences;
using recfiletest::FileBytes;
using recfiletest::Fixture;
using recfiletest::LoadRecord;
using recfiletest::OpenSlot;
using recfiletest::WriteBytes;

// An open logs one line with this prefix for each index rebuild, so counting it tells whether an
// open rebuilt (1) or trusted the index file (0).
constexpr const char* kReindexLine = "[TNRAF::reindexFile] fid = ";

class TNRAFTest : public recfiletest::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // Both names follow the rule TNRAF::IndexPathFor is tested for ("x.dld" gives "x.dli"), so
        // an index written at indexPath_ is the one the open reads.
        dataPath_ = folder_ + "pim-test.dld";
        indexPath_ = folder_ + "pim-test.dli";
    }
    // Opens the data file in a fresh set and returns the log of the open.
    std::string OpenAndLog(TNRAF& set, int32_t& fid)
    {
        // The capture has to exist before the open starts so that the open's own log lines,
        // including any rebuild line, are collected.
        recfiletest::LogCapture capture;
        fid = OpenSlot(set, dataPath_);
        return capture.Take();
    }
    std::string dataPath_;
    std::string indexPath_;
};

TEST_F(TNRAFTest, NewFilesAreTwentyBytesEach)
{
    TNRAF set;
    int32_t fid = 0;
    std::string log = OpenAndLog(set, fid);
    ASSERT_TRUE(set.isFileReady(fid));
    EXPECT_EQ(FileBytes(dataPath_), Fixture("recfile_new.dld.hex"));
    EXPECT_EQ(FileBytes(indexPath_), Fixture("recfile_new.dli.hex"));
    // A new data file is only its 20-byte header, and creating it is not counted as a rebuild.
    EXPECT_EQ(FileBytes(dataPath_).size(), 20u);
    EXPECT_EQ(CountOccurrences(log, kReindexLine), 0);
}

TEST_F(TNRAFTest, TypedWritesAppendToTheStream)
{
    TNRAF set;
    int32_t fid = set.AddFile();
    TNRAFile& file = *set.Items[0];
    // The stream state is -1 until the first typed write and 0 after it.
    EXPECT_EQ(file.streamState, -1);
    EXPECT_TRUE(set.writeString(TNString("ab"), fid));
    EXPECT_EQ(file.streamState, 0);
    // The string is stored as a 4-byte little-endian length of 2 followed by two bytes that differ
    // from the plain text.
    EXPECT_EQ(file.stream, std::string("\x02\x00\x00\x00\x9E\x9D", 6));
    // writeNumber stores the low n bytes little-endian and returns n: 0xFFFFFFFE with 2 gives FE
    // FF, and 0x12345678 with 3 gives 78 56 34.
    EXPECT_EQ(set.writeNumber(0xFFFFFFFE, 2, fid), 2);
    EXPECT_EQ(set.writeNumber(0x12345678, 3, fid), 3);
    EXPECT_EQ(file.stream.substr(6), std::string("\xFE\xFF\x78\x56\x34", 5));
    set.resetStream(fid);
    EXPECT_TRUE(file.stream.empty());
    // Slot 5 does not exist in this set, so the write is refused.
    EXPECT_FALSE(set.writeString(TNString("x"), 5));
}

// An item writes its record with the typed writes and reads it back through
// the reader bounded to the record, which stops a length running past it.
TEST_F(TNRAFTest, RecordReadsBackThroughTheBoundedReader)
{
    TNRAF set;
    int32_t fid = OpenSlot(set, dataPath_);
    TNRAFile& file = *set.Items[0];
    file.add_toSave(raftTag, 12, 0, 0, true, false);
    set.resetStream(fid);
    set.writeNumber(2, 1, fid);
    set.writeString(TNString("Štítek"), fid);
    set.writeNumber(0xFFFFFFF6, 2, fid);
    ASSERT_TRUE(set.saveStream(fid, recfiletest::FindQueued(file, raftTag, 12)));
    // A second record follows, so the first one's reader has bytes after it.
    ASSERT_TRUE(recfiletest::SaveRecord(set, fid, raftTag, 13, "tail"));
    set.closeAllFiles();

    // Reopening reuses the same Items entry, so the file reference taken before the close still
    // applies.
    ASSERT_NE(set.openFile(fid), nullptr);
    int32_t position = file.getIndexPosById(12, raftTag);
    ASSERT_GE(position, 0);
    // The returned record length is 13: one version byte, a 4-byte length, six bytes for the
    // six-character title, and two bytes of importance.
    ASSERT_EQ(set.loadStreamHeader(fid, file.index[position].position, raftTag, 12), 1 + 4 + 6 + 2);
    plat::ByteReader& reader = file.recordReader();
    uint32_t version = 0;
    int32_t importance = 0;
    TNString title;
    ASSERT_TRUE(ReadUNumber(1, reader, version));
    ASSERT_TRUE(title.Load(true, 32, 0, true, reader));
    ASSERT_TRUE(ReadNumber(2, reader, importance));
    EXPECT_EQ(version, 2u);
    EXPECT_EQ(title.View(), "Štítek");
    // 0xFFFFFFF6 keeps only F6 FF, which reads back as a signed 2-byte value of -10.
    EXPECT_EQ(importance, -10);
    // The reader is bounded to the 13 bytes, so a further read fails even though record 13 follows
    // in the file.
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(ReadNumber(1, reader, importance));

    // A string whose length runs past its record fails instead of reading
    // the record after it.
    ASSERT_TRUE(recfiletest::SaveRecord(set, fid, raftTag, 14, std::string("\x0A\x00\x00\x00\x9E", 5)));
    ASSERT_TRUE(recfiletest::SaveRecord(set, fid, raftTag, 15, "next record"));
    position = file.getIndexPosById(14, raftTag);
    // The record is 5 bytes: a length prefix claiming 10 bytes, followed by only one byte.
    ASSERT_EQ(set.loadStreamHeader(fid, file.index[position].position, raftTag, 14), 5);
    TNString cut;
    // The load fails at the record's end and leaves the string empty rather than taking bytes from
    // record 15.
    EXPECT_FALSE(cut.Load(true, 32, 0, true, file.recordReader()));
    EXPECT_TRUE(cut.IsEmpty());
}

TEST_F(TNRAFTest, IndexPathFollowsTheDataPath)
{
    struct Case {
        const char* data;
        const char* index;
    };
    // An extension of up to five characters is replaced, and a longer one gets ".dli" appended. A
    // name with no extension, a name that is only an extension, and a dot in a folder name all end
    // up with ".dli" appended.
    const Case cases[] = {
        {"x.dld", "x.dli"},
        {"/home/u/pim-www.dalmora.example.dld", "/home/u/pim-www.dalmora.example.dli"},
        {"/data/pim.abcde", "/data/pim.dli"},
        {"/data/pim.abcdef", "/data/pim.abcdef.dli"},
        {"/data/pim", "/data/pim.dli"},
        {".dld", ".dld.dli"},
        {"/data/.dld", "/data/.dld.dli"},
        {"/data.d/pim", "/data.d/pim.dli"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TNRAF::IndexPathFor(c.data), c.index) << c.data;
}

TEST_F(TNRAFTest, IndexListingFewerRecordsIsRebuiltOnce)
{
    // The data file holds three records but the index lists only two, so the open must rebuild
    // once and find the third record.
    WriteBytes(dataPath_, Fixture("recfile_three.dld.hex"));
    WriteBytes(indexPath_, Fixture("recfile_three_listing_two.dli.hex"));
    {
        TNRAF set;
        int32_t fid = 0;
        std::string log = OpenAndLog(set, fid);
        EXPECT_EQ(CountOccurrences(log, kReindexLine), 1) << log;
        EXPECT_EQ(set.Items[0]->indexCount, 3u);
        EXPECT_EQ(LoadRecord(set, fid, raftRecord, 7), "abc");
        EXPECT_EQ(LoadRecord(set, fid, raftTag, 9), "xy");
        EXPECT_EQ(LoadRecord(set, fid, raftAlert, 7), std::string("\x01\x02\x03\x04"));
        set.closeAllFiles();
    }
    // The rebuild rewrites only the index, and the data file keeps its bytes.
    EXPECT_EQ(FileBytes(dataPath_), Fixture("recfile_three.dld.hex"));
    EXPECT_EQ(FileBytes(indexPath_), Fixture("recfile_three.dli.hex"));

    TNRAF again;
    int32_t fid = 0;
    std::string log = OpenAndLog(again, fid);
    EXPECT_EQ(CountOccurrences(log, kReindexLine), 0) << log;
    EXPECT_EQ(again.Items[0]->indexCount, 3u);
}

// A rebuild whose writes fail still shows every record, lets no save through
// until a later rebuild succeeds, and leaves files that the next open rebuilds.
TEST_F(TNRAFTest, FailedRebuildStillLoadsAndIsRepeated)
{
    // Each value is the number of the write made to fail during the open, and the list currently
    // holds only the first write.
    for (int failingWrite : {1}) {
        SCOPED_TRACE("write " + std::to_string(failingWrite));
        WriteBytes(dataPath_, Fixture("recfile_three.dld.hex"));
        WriteBytes(indexPath_, Fixture("recfile_three_listing_two.dli.hex"));
        {
            TNRAF set;
            plat::FailNthWrite(failingWrite);
            int32_t fid = OpenSlot(set, dataPath_);
            plat::FailNthWrite(0);
            ASSERT_TRUE(set.isFileReady(fid));
            // After the failed rebuild the slot still opens, still marks the index as needing a
            // rebuild, and serves records from its own scan while the index file is left as it
            // was.
            EXPECT_TRUE(set.Items[0]->needsReindex());
            EXPECT_EQ(LoadRecord(set, fid, raftAlert, 7), std::string("\x01\x02\x03\x04"));
            EXPECT_EQ(FileBytes(indexPath_), Fixture("recfile_three_listing_two.dli.hex"));
        }
        TNRAF set;
        int32_t fid = 0;
        std::string log = OpenAndLog(set, fid);
        // The index file was not fixed, so the next open rebuilds again and this time writes the
        // full index.
        EXPECT_EQ(CountOccurrences(log, kReindexLine), 1);
        EXPECT_EQ(FileBytes(indexPath_), Fixture("recfile_three.dli.hex"));
    }

    // The save after a failed rebuild rebuilds first.
    WriteBytes(indexPath_, Fixture("recfile_three_listing_two.dli.hex"));
    TNRAF set;
    plat::FailNthWrite(1);
    int32_t fid = OpenSlot(set, dataPath_);
    plat::FailNthWrite(0);
    ASSERT_TRUE(set.Items[0]->needsReindex());
    // A save on a slot still waiting for a rebuild rebuilds first, leaving four entries: the three
    // found plus the new one.
    ASSERT_TRUE(recfiletest::SaveRecord(set, fid, raftGroup, 5, "g"));
    EXPECT_FALSE(set.Items[0]->needsReindex());
    EXPECT_EQ(set.Items[0]->indexCount, 4u);
    set.closeAllFiles();
    TNRAF again;
    std::string log = OpenAndLog(again, fid);
    EXPECT_EQ(CountOccurrences(log, kReindexLine), 0);
    EXPECT_EQ(LoadRecord(again, fid, raftGroup, 5), "g");
    EXPECT_EQ(LoadRecord(again, fid, raftAlert, 7), std::string("\x01\x02\x03\x04"));
}

TEST_F(TNRAFTest, RecordCutShortAtTheEndIsDropped)
{
    std::string data = Fixture("recfile_three.dld.hex");
    // Dropping the last two bytes cuts the third record, which starts at 45 and has a 10-byte
    // header and 4 bytes of data.
    WriteBytes(dataPath_, data.substr(0, data.size() - 2));
    WriteBytes(indexPath_, Fixture("recfile_three.dli.hex"));
    TNRAF set;
    int32_t fid = 0;
    std::string log = OpenAndLog(set, fid);
    EXPECT_EQ(CountOccurrences(log, kReindexLine), 1);
    EXPECT_EQ(set.Items[0]->indexCount, 2u);
    EXPECT_EQ(LoadRecord(set, fid, raftRecord, 7), "abc");
    EXPECT_EQ(LoadRecord(set, fid, raftTag, 9), "xy");
    EXPECT_EQ(LoadRecord(set, fid, raftAlert, 7), std::nullopt);

    // The file is cut after the whole records and counts them; the next record
    // goes where the cut one began.
    std::string cut = FileBytes(dataPath_);
    // The file is truncated to 45 bytes, the 20-byte header plus the two whole records of 13 and
    // 12 bytes.
    ASSERT_EQ(cut.size(), 45u);
    // Bytes 16 to 19 hold the record count, which is now 2.
    EXPECT_EQ(cut.substr(16, 4), std::string("\x02\x00\x00\x00", 4));
    ASSERT_TRUE(recfiletest::SaveRecord(set, fid, raftAlert, 8, "z"));
    EXPECT_EQ(set.Items[0]->index.back().position, 45u);
}

// Each damage of the index makes the open rebuild it from the data file.
TEST_F(TNRAFTest, IndexThatDisagreesWithTheDataIsRebuilt)
{
    struct Case {
        const char* name;
        size_t offset; // into the index; SIZE_MAX: no byte changed
        std::string bytes;
        bool rebuilt;
    };
    // Each case overwrites bytes of a valid index. Every change must cause exactly one rebuild,
    // and the closed index must equal the fixture again.
    const Case cases[] = {
        {"consistent", SIZE_MAX, "", false},
        {"entry with another id", 20 + 6, "\x08", true},
        {"entry with another type", 34, "\x05", true},
        {"entry with a length past the file", 48 + 2, "\x40", true},
        {"entry pointing elsewhere", 20 + 10, "\x15", true},
        {"record listed as a hole", 34, std::string("\x00", 1), true},
        {"index of another version", 14, "\x02", true},
        {"index of another id", 2, "R", true},
        {"count larger than the file", 16, std::string("\xFF\xFF\xFF\x0F", 4), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string index = Fixture("recfile_three.dli.hex");
        if (c.offset != SIZE_MAX)
            index.replace(c.offset, c.bytes.size(), c.bytes);
        WriteBytes(dataPath_, Fixture("recfile_three.dld.hex"));
        WriteBytes(indexPath_, index);
        TNRAF set;
        int32_t fid = 0;
        std::string log = OpenAndLog(set, fid);
        EXPECT_EQ(CountOccurrences(log, kReindexLine), c.rebuilt ? 1 : 0) << log;
        EXPECT_EQ(LoadRecord(set, fid, raftRecord, 7), "abc");
        EXPECT_EQ(LoadRecord(set, fid, raftTag, 9), "xy");
        EXPECT_EQ(LoadRecord(set, fid, raftAlert, 7), std::string("\x01\x02\x03\x04"));
        set.closeAllFiles();
        EXPECT_EQ(FileBytes(indexPath_), Fixture("recfile_three.dli.hex"));
    }
}

TEST_F(TNRAFTest, MissingIndexIsRebuilt)
{
    WriteBytes(dataPath_, Fixture("recfile_three.dld.hex"));
    TNRAF set;
    int32_t fid = 0;
    std::string log = OpenAndLog(set, fid);
    EXPECT_EQ(CountOccurrences(log, kReindexLine), 1);
    EXPECT_EQ(LoadRecord(set, fid, raftTag, 9), "xy");
    set.closeAllFiles();
    EXPECT_EQ(FileBytes(indexPath_), Fixture("recfile_three.dli.hex"));
}

TEST_F(TNRAFTest, RebuildKeepsTheLaterOfTwoCopiesAndRecordsOfUnknownType)
{
    // Record 1 and 3 are both (raftRecord, 7); record 2 has a type a later
    // version may write. No index tells which copy counts.
    std::string data = Fixture("recfile_three.dld.hex");
    // The third record's type becomes raftRecord, so it shares type and id 7 with the first
    // record, and the second record gets type 14.
    data[45] = raftRecord;
    data[33] = 14;
    WriteBytes(dataPath_, data);
    TNRAF set;
    int32_t fid = 0;
    OpenAndLog(set, fid);
    TNRAFile& file = *set.Items[0];
    ASSERT_EQ(file.indexCount, 3u);
    // The earlier copy becomes a hole and the later one is served, which is why loading
    // (raftRecord, 7) returns the former alert's bytes.
    EXPECT_TRUE(file.index[0].IsHole());
    EXPECT_TRUE(file.index[1].IsUnknownType());
    EXPECT_EQ(file.index[1].type, 14);
    EXPECT_EQ(file.index[2].type, raftRecord);
    EXPECT_EQ(LoadRecord(set, fid, raftRecord, 7), std::string("\x01\x02\x03\x04"));
    // The earlier copy is a hole in the data file too, so the next open agrees.
    EXPECT_EQ(FileBytes(dataPath_).substr(20, 6), std::string(6, '\0'));
    EXPECT_EQ(FileBytes(dataPath_).substr(33), data.substr(33));
    set.closeAllFiles();
    TNRAF again;
    std::string log = OpenAndLog(again, fid);
    EXPECT_EQ(CountOccurrences(log, kReindexLine), 0);
    // A hole left by the rebuild is reused like any other.
    ASSERT_TRUE(recfiletest::SaveRecord(again, fid, raftGroup, 1, "abc"));
    EXPECT_EQ(again.Items[0]->index[0].type, raftGroup);
}

TEST_F(TNRAFTest, DataFileOfAnotherHeaderStaysClosed)
{
    std::string data = Fixture("recfile_three.dld.hex");
    // Byte 14 of the header holds the version, so the file claims version 2 while the slot expects
    // 1.
    data[14] = 2;
    WriteBytes(dataPath_, data);
    TNRAF set;
    int32_t fid = set.AddFile();
    set.Items[0]->raFile = dataPath_;
    set.Items[0]->raHeader = "DalmoraPIMra";
    set.Items[0]->raVersion = 1;
    EXPECT_EQ(set.openFile(fid), nullptr);
    EXPECT_FALSE(set.isFileReady(fid));
    EXPECT_FALSE(set.indexOk(fid));
    // The failed open reports the file's version in raVersion and leaves the data bytes untouched.
    EXPECT_EQ(set.Items[0]->raVersion, 2);
    EXPECT_EQ(FileBytes(dataPath_), data);
}

TEST_F(TNRAFTest, CloseWithResetDeletesOnlyOpenFiles)
{
    WriteBytes(dataPath_, Fixture("recfile_three.dld.hex"));
    WriteBytes(indexPath_, Fixture("recfile_three.dli.hex"));
    TNRAF set;
    int32_t fid = set.AddFile();
    set.Items[0]->raFile = dataPath_;
    set.Items[0]->raIndexFile = indexPath_;
    // This slot was never opened, so the reset close deletes neither file.
    set.closeFile(fid, true);
    EXPECT_TRUE(plat::FileExists(dataPath_));
    EXPECT_TRUE(plat::FileExists(indexPath_));

    set.Items[0]->raHeader = "DalmoraPIMra";
    set.Items[0]->raVersion = 1;
    ASSERT_NE(set.openFile(fid), nullptr);
    recfiletest::LogCapture capture;
    set.closeFile(fid, true);
    std::string log = capture.Take();
    EXPECT_FALSE(plat::FileExists(dataPath_));
    EXPECT_FALSE(plat::FileExists(indexPath_));
    EXPECT_NE(log.find("[TNRAF::closeFile][RESET_DATA_FILE][SUCCESS]"), std::string::npos);
    EXPECT_NE(log.find("[TNRAF::closeFile][RESET_INDEX_FILE][SUCCESS]"), std::string::npos);
    EXPECT_FALSE(set.isFileReady(fid));

    // After the reset, opening creates fresh files identical to those of a new slot.
    ASSERT_NE(set.openFile(fid), nullptr);
    EXPECT_EQ(set.Items[0]->indexCount, 0u);
    EXPECT_EQ(FileBytes(dataPath_), Fixture("recfile_new.dld.hex"));
    EXPECT_EQ(FileBytes(indexPath_), Fixture("recfile_new.dli.hex"));
}

TEST_F(TNRAFTest, ConfigurationErrorsShowAMessage)
{
    // The hook lambda captures nothing, so it records into a static vector, which is cleared first
    // in case of earlier runs.
    static std::vector<std::string> shown;
    shown.clear();
    FoundationHooks.MessageBox = [](const char* text, const char* caption, uint32_t flags) -> int32_t {
        shown.push_back(std::string(caption) + "|" + text + "|" + std::to_string(flags));
        return mrOk;
    };
    TNRAF set;
    // The checks run in order: a fid outside the set, then a missing raFile, raHeader and
    // raVersion, each filled in before the next call. A closeFile with an invalid fid reports too.
    EXPECT_EQ(set.openFile(0), nullptr);
    int32_t fid = set.AddFile();
    EXPECT_EQ(set.openFile(fid), nullptr);
    set.Items[0]->raFile = dataPath_;
    EXPECT_EQ(set.openFile(fid), nullptr);
    set.Items[0]->raHeader = "DalmoraPIMra";
    EXPECT_EQ(set.openFile(fid), nullptr);
    set.closeFile(3, false);
    FoundationHooks.MessageBox = nullptr;

    const std::string error = "|" + std::to_string(mbOk | mbIconError);
    const std::vector<std::string> expected = {
        "Chyba|[TNRAF::openFile] Hodnota fid = 0 není platná!" + error,
        "Chyba|[TNRAF::openFile] Hodnota raFile[0] není nastavena!" + error,
        "Chyba|[TNRAF::openFile] Hodnota raHeader[0] není nastavena!" + error,
        "Chyba|[TNRAF::openFile] Hodnota raVersion[0] není nastavena!" + error,
        "Chyba|[TNRAF::closeFile] Hodnota fid = 3 není platná!" + error,
    };
    EXPECT_EQ(shown, expected);
    // None of the failed opens creates the data file.
    EXPECT_FALSE(plat::FileExists(dataPath_));
}

TEST_F(TNRAFTest, CreatesTheFolderOfTheDataFile)
{
    dataPath_ = folder_ + "a/b/pim.dld";
    TNRAF set;
    int32_t fid = OpenSlot(set, dataPath_);
    EXPECT_TRUE(set.indexOk(fid));
    EXPECT_TRUE(plat::FileExists(folder_ + "a/b/pim.dli"));
}

// Stages one record for the save pass, as an item's Save does.
void StageRecord(TNRAF& set, int32_t fid, uint8_t type, uint32_t id, const std::string& data)
{
    // The record's bytes go straight into the stream instead of through typed writes, and the save
    // targets the queue position found for this type and id.
    TNRAFile& file = *set.Items[static_cast<size_t>(fid)];
    file.add_toSave(type, id, 0, 0, true, false);
    set.resetStream(fid);
    file.stream = data;
    ASSERT_TRUE(set.saveStream(fid, recfiletest::FindQueued(file, type, id)));
}

// A kill: the files stay as the passes left them, nothing is settled.
void Kill(TNRAF& set)
{
    // Only the files are closed, so nothing the set's close would do happens.
    for (auto& file : set.Items)
        file->closeFiles();
}

// A new record written under a temporary id goes through kills that each
// leave old copies for the next open to repair; then the service's id
// arrives. Whether the kill comes right after the re-key or after a later
// pass, the next open holds the record under its new id only.
TEST_F(TNRAFTest, RekeyAfterRepairedKillsLeavesOnlyTheNewIdAfterAKill)
{
    constexpr uint32_t kTemporary = 4200000008u;
    constexpr uint32_t kService = 100095;
    for (bool laterPass : {false, true}) {
        SCOPED_TRACE(laterPass ? "killed after a later pass" : "killed right after the re-key");
        // Each case starts from new files, so the first case's leftovers do not reach the second.
        std::remove(dataPath_.c_str());
        std::remove(indexPath_.c_str());
        {
            TNRAF set;
            int32_t fid = OpenSlot(set, dataPath_);
            for (uint32_t id = 1; id <= 5; ++id)
                StageRecord(set, fid, raftRecord, id, std::string(30 + id, 'a'));
            StageRecord(set, fid, raftLastRequest, 2, "lr");
            ASSERT_TRUE(set.flushFile(fid));
            StageRecord(set, fid, raftRecord, kTemporary, std::string(40, 't'));
            StageRecord(set, fid, raftLastRequest, 2, "lr-t");
            ASSERT_TRUE(set.flushFile(fid));
            Kill(set);
        }
        // Each pass before a kill rewrites a record, so that every open finds
        // it twice and writes the index anew.
        for (uint32_t round = 0; round < 4; ++round) {
            TNRAF set;
            int32_t fid = 0;
            std::string log = OpenAndLog(set, fid);
            // Every round finds a duplicate left by the previous round's rewrite of the temporary
            // record, so each open rebuilds exactly once.
            EXPECT_EQ(CountOccurrences(log, kReindexLine), 1) << "round " << round;
            StageRecord(set, fid, raftRecord, 100 + round, std::string(20 + round, 'n'));
            StageRecord(set, fid, raftLastRequest, 2, "lr" + std::to_string(round));
            ASSERT_TRUE(set.flushFile(fid));
            StageRecord(set, fid, raftRecord, kTemporary, std::string(40, static_cast<char>('b' + round)));
            ASSERT_TRUE(set.flushFile(fid));
            Kill(set);
        }
        {
            TNRAF set;
            int32_t fid = OpenSlot(set, dataPath_);
            TNRAFile& file = *set.Items[0];
            StageRecord(set, fid, raftLastRequest, 2, "lr-x");
            StageRecord(set, fid, raftRecord, 3, std::string(33, 'c'));
            ASSERT_TRUE(set.flushFile(fid));
            // The confirmation as the data set saves it: the record under
            // its new id in one pass, the old id's deletion in the next.
            file.noteReplacement(raftRecord, kService, kTemporary);
            // The deletion is only queued here; its empty stream is saved after the flush that
            // writes the new id, so the two land in separate passes.
            file.add_toSave(raftRecord, kTemporary, 0, 1, true, false);
            StageRecord(set, fid, raftRecord, kService, std::string(40, 'e'));
            ASSERT_TRUE(set.flushFile(fid));
            set.resetStream(fid);
            ASSERT_TRUE(set.saveStream(fid, recfiletest::FindQueued(file, raftRecord, kTemporary)));
            ASSERT_TRUE(set.flushFile(fid));
            if (laterPass) {
                StageRecord(set, fid, raftLastRequest, 2, "lr-y");
                StageRecord(set, fid, raftRecord, kService, std::string(40, 'f'));
                ASSERT_TRUE(set.flushFile(fid));
            }
            Kill(set);
        }
        // Opening twice confirms that the state left by the first repairing open is stable.
        for (int open = 0; open < 2; ++open) {
            TNRAF set;
            int32_t fid = OpenSlot(set, dataPath_);
            // The expected content is the last one written under the service id: 'f' from the
            // later pass, otherwise 'e'.
            EXPECT_EQ(LoadRecord(set, fid, raftRecord, kService), std::string(40, laterPass ? 'f' : 'e'));
            EXPECT_FALSE(LoadRecord(set, fid, raftRecord, kTemporary).has_value()) << "open " << open;
            Kill(set);
        }
    }
}

} // namespace
