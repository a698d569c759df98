/*
 * Checks how a TNPIMRecord is stored, read back, parsed from an XML answer and copied.
 * FillBaseline sets every stored field to the values the byte fixtures hold. Dump renders all
 * stored fields, plus the numbers parsed from the recurrence and settings JSON, as name=value
 * lines, and comparing two dumps checks a record whole. The write tests go through a data set:
 * queue the record, write it, reopen the set and read the stored bytes into a new record bound to
 * the same PIM. Rule and extras are parts a record holds only when it needs them, and several
 * tests check when those parts exist.
 */
#include "model/pim.h"
#include "model/record.h"
#include "tests/model/model_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

// The record of the byte fixtures (see data/make_fixtures.py).
void FillBaseline(TNPIMRecord& r)
{
    r.PleaseSync = true;
    r.PleaseSyncRecurrence = false;
    r.ID = 81234;
    r.Created = 1700000000;
    r.Changed = 1700000500;
    r.Deleted = 0;
    r.OrganizerID = 512;
    r.CreatedByUserID = 77;
    r.ParentID = 5;
    r.Type = 3;
    r.EventType = 200;
    r.Text.Set("Oběd & porada č. 2");
    r.Importance = -10;
    r.Finished = 1;
    r.FinishedTime = 1700000900;
    r.HasBegin = true;
    r.Begin.SetDateTime(10, 3, 0, 30, 9, 2024);
    r.HasEnd = true;
    r.End.SetDateTime(10, 3, 0, 0, 99, 2024);
    r.Reschedule = 7;
    r.Note.Set("Poznámka: řeřicha");
    r.PlainText.Set("Oběd");
    r.SearchablePlainText.Set("obed");
    r.PlainNote.Set("Poznámka");
    r.SearchablePlainNote.Set("poznamka");
    r.RecurrenceMasterID = 0;
    r.RecurrenceFrequency = 2;
    r.RecurrenceSettings.Set("{\"Range\":1,\"Count\":3,\"RepeatDaily\":1}");
    // Parsing right after setting the JSON fills the rule numbers Dump prints, so a freshly filled
    // record and a loaded one are compared on them as well.
    r.ParseRecurrenceSettingsFromJSON();
    r.Settings.Set("{\"Alerts\":[{\"T\":1,\"D\":0,\"H\":0,\"M\":15}],\"Hidden\":true}");
    // Fills the values Dump prints from the settings text, namely Hidden and the first alert's
    // type, days, hours and minutes.
    r.ParseSettingsFromJSON();
    r.Visibility = 2;
    r.Shared = true;
    r.MutableExtras().SharingRequest.Set("&Sharing_Groups=4;&Sharing_Contacts=");
    r.MutableExtras().RecurrenceSaveMode = 2;
    r.MutableExtras().MainPicture = 9001;
    r.MutableExtras().MainPictureWidth = 640;
    r.MutableExtras().MainPictureHeight = 480;
    r.MutableExtras().PromoterID = 12;
    r.Place.Set("Žďár nad Sázavou");
    r.MutableExtras().PlaceID = 33;
    r.ServiceChanged = 1700000400;
}

std::string TimeText(const TNTime& t)
{
    // snprintf bounds the write to the 48-byte buffer and truncates rather than overflowing if a
    // part prints wider than expected.
    char text[48];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.Rok, t.Mesic, t.Den, t.Hodina, t.Minuta,
                  t.Sekunda);
    return text;
}

// Every stored field, and the values read from the two texts, one per line.
std::string Dump(const TNPIMRecord& r)
{
    std::string out;
    // Every value passes through line, so a difference shows as one mismatched line in the failure
    // output. num widens to int64_t, so booleans print as 0 or 1 and uint32_t fields print without
    // wrapping.
    auto line = [&](const char* name, const std::string& value) { out += std::string(name) + "=" + value + "\n"; };
    auto num = [&](const char* name, int64_t value) { line(name, std::to_string(value)); };
    auto text = [&](const char* name, const TNString& value) { line(name, std::string(value.View())); };
    num("PleaseSync", r.PleaseSync);
    num("PleaseSyncRecurrence", r.PleaseSyncRecurrence);
    num("ID", r.ID);
    num("Created", r.Created);
    num("Changed", r.Changed);
    num("ServiceChanged", r.ServiceChanged);
    num("Deleted", r.Deleted);
    num("OrganizerID", r.OrganizerID);
    num("CreatedByUserID", r.CreatedByUserID);
    num("ParentID", r.ParentID);
    num("Type", r.Type);
    num("EventType", r.EventType);
    text("Text", r.Text);
    num("Importance", r.Importance);
    num("Finished", r.Finished);
    num("FinishedTime", r.FinishedTime);
    num("HasBegin", r.HasBegin);
    line("Begin", TimeText(r.Begin));
    num("HasEnd", r.HasEnd);
    line("End", TimeText(r.End));
    num("Reschedule", r.Reschedule);
    text("Note", r.Note);
    text("PlainText", r.PlainText);
    text("SearchablePlainText", r.SearchablePlainText);
    text("PlainNote", r.PlainNote);
    text("SearchablePlainNote", r.SearchablePlainNote);
    num("RecurrenceMasterID", r.RecurrenceMasterID);
    num("RecurrenceFrequency", r.RecurrenceFrequency);
    text("RecurrenceSettings", r.RecurrenceSettings);
    // These numbers come from the parsed rule, not from the stored text, so a load that keeps the
    // text but parses it differently still shows a difference.
    num("Range", r.Rule().Range);
    num("Count", r.Rule().Count);
    num("RepeatDaily", r.Rule().RepeatDaily);
    text("Settings", r.Settings);
    num("Hidden", r.Hidden);
    num("AlertType0", r.AlertType0);
    num("AlertDays0", r.AlertDays0);
    num("AlertHours0", r.AlertHours0);
    num("AlertMinutes0", r.AlertMinutes0);
    num("Visibility", r.Visibility);
    num("Shared", r.Shared);
    text("SharingRequest", r.Extras().SharingRequest);
    num("RecurrenceSaveMode", r.Extras().RecurrenceSaveMode);
    num("MainPicture", r.Extras().MainPicture);
    num("MainPictureWidth", r.Extras().MainPictureWidth);
    num("MainPictureHeight", r.Extras().MainPictureHeight);
    num("PromoterID", r.Extras().PromoterID);
    text("Place", r.Place);
    num("PlaceID", r.Extras().PlaceID);
    return out;
}

// Sums the lengths of the ten texts a record stores. Together with the 127 fixed bytes in the
// round-trip test this gives the body size, so each text adds exactly its length; whatever records
// the lengths is counted in the fixed part.
int32_t StringBytes(const TNPIMRecord& r)
{
    return r.Text.Length + r.Note.Length + r.PlainText.Length + r.SearchablePlainText.Length + r.PlainNote.Length +
           r.SearchablePlainNote.Length + r.RecurrenceSettings.Length + r.Settings.Length +
           r.Extras().SharingRequest.Length + r.Place.Length;
}

TEST(TNPIMRecord, RoundTripKeepsEveryStoredField)
{
    struct Row {
        const char* name;
        std::function<void(TNPIMRecord&)> change;
    };
    const Row rows[] = {
        {"Fixture", [](TNPIMRecord&) {}},
        {"NegativeImportanceAndSaveMode",
         [](TNPIMRecord& r) {
             r.Importance = -10;
             r.MutableExtras().RecurrenceSaveMode = -1;
         }},
        {"UrgentImportanceAndHighBytes",
         [](TNPIMRecord& r) {
             r.Importance = 99;
             r.EventType = 255;
             r.Visibility = 200;
             r.Reschedule = 14;
         }},
        // Ids of event types the service hands out, and a temporary one.
        {"EventTypeOfTheService", [](TNPIMRecord& r) { r.EventType = 10005; }},
        {"TemporaryEventType", [](TNPIMRecord& r) { r.EventType = static_cast<int32_t>(4200000007u); }},
        {"NoBeginNoEnd",
         [](TNPIMRecord& r) {
             r.HasBegin = false;
             r.HasEnd = false;
         }},
        {"DateOnlyBegin", [](TNPIMRecord& r) { r.Begin.SetDateTime(29, 2, 0, 0, 99, 2028); }},
        {"EmptyTexts",
         [](TNPIMRecord& r) {
             for (TNString* s : {&r.Text, &r.Note, &r.PlainText, &r.SearchablePlainText, &r.PlainNote,
                                 &r.SearchablePlainNote, &r.MutableExtras().SharingRequest, &r.Place}) {
                 s->Set("");
             }
         }},
        {"DeletedAndNotPending",
         [](TNPIMRecord& r) {
             r.Deleted = 1700009999;
             r.PleaseSync = false;
             r.PleaseSyncRecurrence = true;
         }},
    };
    model_test::Environment environment;
    for (const Row& row : rows) {
        // Every failure inside the loop is labeled with the row name.
        SCOPED_TRACE(row.name);
        // A fresh data set for each row keeps one row's stored record from being read by the next.
        model_test::DataSet set;
        TNPIMRecord& record = set.NewRecord();
        FillBaseline(record);
        row.change(record);
        set.Queue(raftRecord, record.ID, 0);
        std::string body = set.WriteQueued(record, raftRecord, record.ID);
        // In the EmptyTexts row, only RecurrenceSettings and Settings still add text bytes to the
        // 127.
        EXPECT_EQ(body.size(), 127u + StringBytes(record));
        // Only two rows have byte fixtures; the others are checked by size and by the round trip.
        if (std::string(row.name) == "Fixture") {
            EXPECT_EQ(body, model_test::ReadFixture("record_v5.bin"));
        }
        if (std::string(row.name) == "TemporaryEventType") {
            EXPECT_EQ(body, model_test::ReadFixture("record_v5_temporary_event_type.bin"));
        }

        set.Reopen();
        TNPIMRecord loaded(&set.Pim());
        // The bytes are read back after Reopen into a new record bound to the reopened set's PIM,
        // and its dump must equal the original's.
        ASSERT_TRUE(set.ReadStored(raftRecord, record.ID, [&](plat::ByteReader& in) { return loaded.Load(in); }));
        EXPECT_EQ(Dump(loaded), Dump(record));
    }
}

// A text stored again as its plain and search forms is held once after a
// load; each form still changes alone and is written as it was read.
TEST(TNPIMRecord, EqualTextsShareOneBufferAfterLoad)
{
    model_test::Environment environment;
    model_test::DataSet set;
    TNPIMRecord& record = set.NewRecord();
    FillBaseline(record);
    // PlainText and SearchablePlainText repeat Text and PlainNote repeats Note, while
    // SearchablePlainNote keeps a different text.
    record.PlainText.Set(record.Text.View());
    record.SearchablePlainText.Set(record.Text.View());
    record.PlainNote.Set(record.Note.View());
    set.Queue(raftRecord, record.ID, 0);
    const std::string body = set.WriteQueued(record, raftRecord, record.ID);

    set.Reopen();
    TNPIMRecord loaded(&set.Pim());
    ASSERT_TRUE(set.ReadStored(raftRecord, record.ID, [&](plat::ByteReader& in) { return loaded.Load(in); }));
    EXPECT_EQ(Dump(loaded), Dump(record));
    // Equal Text pointers show that the loaded forms share one buffer.
    EXPECT_EQ(loaded.PlainText.Text, loaded.Text.Text);
    EXPECT_EQ(loaded.SearchablePlainText.Text, loaded.Text.Text);
    EXPECT_EQ(loaded.PlainNote.Text, loaded.Note.Text);
    EXPECT_NE(loaded.SearchablePlainNote.Text, loaded.Note.Text) << "a different text keeps its own buffer";

    // Writing the loaded record again gives the same bytes, so sharing changes nothing in the
    // stored form.
    set.Queue(raftRecord, loaded.ID, 0);
    EXPECT_EQ(set.WriteQueued(loaded, raftRecord, loaded.ID), body);

    // Setting PlainText alone leaves Text and SearchablePlainText at the old text, so a set does
    // not write through the shared buffer.
    loaded.PlainText.Set("jiný");
    EXPECT_EQ(loaded.Text.View(), record.Text.View());
    EXPECT_EQ(loaded.SearchablePlainText.View(), record.Text.View());
}

// A data set holds many records and few repeat rules, pictures or sharing
// requests: a record that has none keeps no part for them through a load, a
// copy and an expansion, and one that has them reads them back whole.
TEST(TNPIMRecord, OnlyARecordThatHasARuleOrExtrasHoldsTheirParts)
{
    model_test::Environment environment;
    model_test::DataSet set;
    TNPIMRecord& once = set.NewRecord();
    FillBaseline(once);
    // The record named once gets no repeat rule and the values the test treats as defaults needing
    // no extras part: no sharing request, RecurrenceSaveMode -1, and zero picture, size, promoter
    // and place.
    once.RecurrenceFrequency = rfNone;
    once.RecurrenceSettings.Set("");
    TNRecordExtras& extras = once.MutableExtras();
    extras.SharingRequest.Set("");
    extras.RecurrenceSaveMode = -1;
    for (uint32_t* value : {&extras.MainPicture, &extras.MainPictureWidth, &extras.MainPictureHeight,
                            &extras.PromoterID, &extras.PlaceID}) {
        *value = 0;
    }
    TNPIMRecord& daily = set.NewRecord();
    FillBaseline(daily);
    // The record named daily keeps the baseline rule and extras and takes a distinct ID, so both
    // are stored.
    daily.ID = once.ID + 1;
    for (TNPIMRecord* record : {&once, &daily}) {
        set.Queue(raftRecord, record->ID, 0);
        set.WriteQueued(*record, raftRecord, record->ID);
    }

    set.Reopen();
    TNPIMRecord loadedOnce(&set.Pim());
    TNPIMRecord loadedDaily(&set.Pim());
    ASSERT_TRUE(set.ReadStored(raftRecord, once.ID, [&](plat::ByteReader& in) { return loadedOnce.Load(in); }));
    ASSERT_TRUE(set.ReadStored(raftRecord, daily.ID, [&](plat::ByteReader& in) { return loadedDaily.Load(in); }));
    EXPECT_FALSE(loadedOnce.HasRule());
    EXPECT_FALSE(loadedOnce.HasExtras());
    // Expanding a record with no rule yields 0 occurrences and, as checked next, builds no rule
    // part.
    EXPECT_EQ(loadedOnce.CreateRecurrenceArray(false, 0), 0);
    TNPIMRecord copied(&set.Pim());
    copied.Copy(&loadedOnce);
    EXPECT_FALSE(loadedOnce.HasRule()) << "an expansion of no rule made a part";
    EXPECT_FALSE(copied.HasRule() || copied.HasExtras()) << "a copy of defaults made a part";
    // Reading through Extras() and Rule() on a record without those parts returns the defaults:
    // -1, 0 and an empty array.
    EXPECT_EQ(loadedOnce.Extras().RecurrenceSaveMode, -1);
    EXPECT_EQ(loadedOnce.Rule().Range, 0);
    EXPECT_TRUE(loadedOnce.Rule().RecurrenceArray.empty());
    EXPECT_FALSE(loadedOnce.HasShortTitle(false));
    loadedOnce.ClearShortTitle();
    EXPECT_FALSE(loadedOnce.HasExtras()) << "asking for or clearing a title that was never built made a part";

    ASSERT_TRUE(loadedDaily.HasRule());
    EXPECT_EQ(loadedDaily.Rule().Range, 1);
    EXPECT_EQ(loadedDaily.Rule().Count, 3);
    EXPECT_EQ(loadedDaily.Rule().RepeatDaily, 1);
    // The baseline rule's Count of 3 yields three occurrences.
    EXPECT_EQ(loadedDaily.CreateRecurrenceArray(false, 0), 3);
    EXPECT_EQ(loadedDaily.Rule().RecurrenceArray.size(), 3u);
    ASSERT_TRUE(loadedDaily.HasExtras());
    EXPECT_EQ(loadedDaily.Extras().MainPicture, daily.Extras().MainPicture);
    EXPECT_EQ(loadedDaily.Extras().SharingRequest.View(), daily.Extras().SharingRequest.View());

    // Copied over a record that had them, defaults leave none behind.
    TNPIMRecord reused(&set.Pim());
    // Passing true lets the call build the title, so the copy below has one to take.
    ASSERT_TRUE(loadedDaily.HasShortTitle(true));
    reused.Copy(&loadedDaily);
    EXPECT_TRUE(reused.HasShortTitle(false)) << "a copy lost its source's title";
    // Copying the defaults over a record that had parts clears the title, picture, sharing request
    // and save mode taken from loadedDaily.
    reused.Copy(&loadedOnce);
    EXPECT_TRUE(reused.Extras().ShortTitle.IsEmpty());
    EXPECT_EQ(reused.Extras().MainPicture, 0u);
    EXPECT_TRUE(reused.Extras().SharingRequest.IsEmpty());
    EXPECT_EQ(reused.Extras().RecurrenceSaveMode, -1);
}

TEST(TNPIMRecord, LoadsEveryKnownStoredVersion)
{
    model_test::Environment environment;
    model_test::DataSet set;
    for (int version : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(version);
        TNPIMRecord expected;
        FillBaseline(expected);
        // The fixture's record waits for upload: before version 5 its base
        // is not known.
        if (version < 5) {
            // So the expected record matches what each older version can hold.
            expected.ServiceChanged = 0;
        }
        // Versions 1 and 2 carry no save mode, so it loads as -1.
        if (version < 3) {
            expected.MutableExtras().RecurrenceSaveMode = -1;
        }
        // Version 1 carries no picture size, so both dimensions load as 0.
        if (version < 2) {
            expected.MutableExtras().MainPictureWidth = 0;
            expected.MutableExtras().MainPictureHeight = 0;
        }
        std::string bytes = model_test::ReadFixture(("record_v" + std::to_string(version) + ".bin").c_str());
        plat::ByteReader in(bytes);
        TNPIMRecord loaded(&set.Pim());
        ASSERT_TRUE(loaded.Load(in));
        // Load must consume the whole fixture, leaving no trailing bytes.
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(Dump(loaded), Dump(expected));
    }
}

TEST(TNPIMRecord, UnknownVersionOrShortBodyIsUnreadable)
{
    model_test::Environment environment;
    model_test::DataSet set;
    std::string unknown = model_test::ReadFixture("record_v6.bin");
    std::string cut = model_test::ReadFixture("record_v3.bin");
    cut.resize(cut.size() - 1);
    // Keeps the first 33 bytes of the version 3 body and appends four bytes that, as the
    // variable's name says, give a length reaching past the end.
    std::string lengthPastEnd = model_test::ReadFixture("record_v3.bin").substr(0, 33) + "\xF0\xFF\xFF\xFF";
    // An empty body joins the three broken ones, and Load must refuse all four.
    for (const std::string& bytes : {unknown, cut, lengthPastEnd, std::string()}) {
        plat::ByteReader in(bytes);
        TNPIMRecord loaded(&set.Pim());
        EXPECT_FALSE(loaded.Load(in));
    }
}

TEST(TNPIMRecord, ParseFromXMLFillsEveryKey)
{
    model_test::Environment environment;
    model_test::DataSet set;
    TNPIMRecord expected;
    FillBaseline(expected);
    // Where the answer differs from the baseline: the record is not pending upload, has no save
    // mode or sharing request, has master ID 4711, and holds texts with a line break and with
    // angle brackets.
    expected.PleaseSync = false;
    expected.MutableExtras().RecurrenceSaveMode = -1;
    expected.MutableExtras().SharingRequest.Set("");
    expected.RecurrenceMasterID = 4711;
    expected.Note.Set("Poznámka:\nřeřicha");
    expected.Place.Set("Žďár <nad> Sázavou");
    // Whose copy the record holds is the collection's to say.
    expected.ServiceChanged = 0;

    TNPIMRecord parsed(&set.Pim());
    TNString answer(model_test::ReadFixture("record_answer_all_keys.txt"));
    parsed.ParseFromXML(&answer);
    EXPECT_EQ(Dump(parsed), Dump(expected));
    // LocalChanged takes the Changed value of 1700000500 from the answer.
    EXPECT_EQ(parsed.LocalChanged, 1700000500u);
    EXPECT_EQ(parsed.Begin.Timestamp, expected.Begin.Timestamp);
    // Parsing also adds the author ID 77 to the organizers' author filter list, where it is found
    // at position 0.
    EXPECT_EQ(set.Pim().Organizers.FindInFilterList(77, TNPIMOrganizers::kFilterAuthor), 0)
        << "the author joins the filter list";
}

TEST(TNPIMRecord, ParseFromXMLChangesOnlyTheKeysGiven)
{
    model_test::Environment environment;
    model_test::DataSet set;
    TNPIMRecord record(&set.Pim());
    FillBaseline(record);
    record.ID = 5;
    record.LocalChanged = 1234;
    // lastMainPicture equals the baseline MainPicture, so the picture counts as already fetched.
    record.MutableExtras().lastMainPicture = 9001;
    TNPIMRecord expected;
    FillBaseline(expected);
    expected.Text.Set("Jen \"text\"");

    TNString answer(model_test::ReadFixture("record_answer_id_text.txt"));
    // Only ID and Text change: ID goes from 5 back to the baseline value and Text takes the quoted
    // text, while LocalChanged and lastMainPicture are left alone.
    record.ParseFromXML(&answer);
    EXPECT_EQ(Dump(record), Dump(expected));
    EXPECT_EQ(record.LocalChanged, 1234u);
    EXPECT_EQ(record.Extras().lastMainPicture, 9001u);

    TNString picture("<MainPicture>9002</MainPicture>");
    // A MainPicture key, even on its own, resets lastMainPicture to 0.
    record.ParseFromXML(&picture);
    EXPECT_EQ(record.Extras().lastMainPicture, 0u) << "a new picture must be fetched";
}

TEST(TNPIMRecord, VirtualOrDoNotSaveRecordIsNeverWritten)
{
    model_test::Environment environment;
    for (int which = 0; which < 2; ++which) {
        model_test::DataSet set;
        TNPIMRecord& record = set.NewRecord();
        FillBaseline(record);
        (which == 0 ? record.Virtual : record.DoNotSave) = true;
        set.Queue(raftRecord, record.ID, 0);
        // Save returns false and nothing is stored for the record.
        EXPECT_FALSE(record.Save(set.QueueItem(raftRecord, record.ID), set.Fid()));
        EXPECT_EQ(set.StoredCount(raftRecord), 0);
    }
}

TEST(TNPIMRecord, CopyTakesTheEditableFieldsAndTheAlert)
{
    model_test::Environment environment;
    model_test::DataSet set;
    TNPIMRecord source(&set.Pim());
    FillBaseline(source);
    source.AlertMinutes0 = 45; // an edit not yet in the text
    source.TagID = 66;
    source.OldID = 4200000009u;
    source.LocalChanged = 55;
    source.EventLength = 60;
    source.MutableExtras().UiValue1 = 3;
    TNPIMRecord copy;
    // Copy takes every stored field plus AlertMinutes0, TagID and OldID. It resets LocalChanged to
    // 0, EventLength to -1 and UiValue1 to 0, and leaves ParentPIM as the default-built copy has
    // it.
    copy.Copy(&source);
    EXPECT_EQ(Dump(copy), Dump(source));
    EXPECT_EQ(copy.AlertMinutes0, 45);
    EXPECT_EQ(copy.TagID, 66u);
    EXPECT_EQ(copy.OldID, 4200000009u);
    EXPECT_EQ(copy.LocalChanged, 0u);
    EXPECT_EQ(copy.EventLength, -1);
    EXPECT_EQ(copy.Extras().UiValue1, 0);
    EXPECT_EQ(copy.ParentPIM, nullptr);
}

TEST(TNPIMRecord, TypeNounsAndParentPosition)
{
    model_test::Environment environment;
    // Types 0 to 10 index this array, and types 0 and 10 share one noun.
    const char* nouns[] = {"záznam",   "úkol",   "poznámku",   "událost",         "akci",  "schůzku",
                           "upomínku", "výročí", "narozeniny", "poznámku ke dni", "záznam"};
    for (int type = 0; type <= 10; ++type) {
        TNPIMRecord record;
        record.Type = type;
        EXPECT_EQ(record.GetRecordTypeText()->View(), std::string(nouns[type])) << type;
    }
    model_test::DataSet set;
    TNPIMRecord own(&set.Pim());
    // A record built on a data set's PIM reports position 0.
    EXPECT_EQ(own.GetParentPIMPos(), 0);
    model_test::LogCapture log;
    // A record without a PIM also returns 0 but logs exactly one error line, which LogCapture
    // counts.
    TNPIMRecord orphan;
    EXPECT_EQ(orphan.GetParentPIMPos(), 0);
    EXPECT_EQ(log.CountContaining("[TNPIMRecord::GetParentPIMPos][ERROR] ParentPIM.pimSrvPos = "), 1);
}

TEST(TNPIMRecord, LoadRaisesTheOrganizersRecordsTime)
{
    model_test::Environment environment;
    model_test::DataSet set;
    TNPIMOrganizers& organizers = set.Pim().Organizers;
    // A single organizer whose ID, 512, is the baseline's OrganizerID.
    ASSERT_TRUE(organizers.Resize(1));
    organizers.Items[0]->ID = 512;
    std::string bytes = model_test::ReadFixture("record_v3.bin");
    plat::ByteReader in(bytes);
    TNPIMRecord loaded(&set.Pim());
    ASSERT_TRUE(loaded.Load(in));
    // The fixture waits for upload: its stamp is the local clock's, not a
    // download position.
    ASSERT_TRUE(loaded.PleaseSync);
    // While the record waits for upload, Load leaves the organizer's time at 0.
    EXPECT_EQ(organizers.Items[0]->recordsLastRequestTime, 0u);
    loaded.PleaseSync = false;
    // Once the record no longer waits for upload, the update raises the organizer's time to the
    // record's Changed.
    loaded.Update_recordsLastRequestTime();
    EXPECT_EQ(organizers.Items[0]->recordsLastRequestTime, 1700000500u);

    // A later request time stored in LastRequests for records of organizer 512 takes precedence
    // over Changed.
    set.Pim().LastRequests.SetItem(raftRecord, 512, 1800000000);
    loaded.Update_recordsLastRequestTime();
    EXPECT_EQ(organizers.Items[0]->recordsLastRequestTime, 1800000000u);

    // The pointer is found through OrganizerID in the organizers list.
    loaded.UpdateOrganizerPointer();
    EXPECT_EQ(loaded.Organizer, organizers.Items[0]);
}

// A rule read again after it was dropped leaves no number of the old one
// behind; the end date and the hourly step stay as they were.
TEST(TNPIMRecord, RuleNumbersResetWhenTheRuleIsGone)
{
    // Both an empty text and an empty JSON object count as a rule that is gone.
    for (const char* later : {"", "{}"}) {
        TNPIMRecord r;
        r.RecurrenceSettings.Set(
            "{\"Range\":2,\"Count\":5,\"EndDate\":\"2025-06-30\",\"RepeatHourly\":\"2:30:00\","
            "\"RepeatDaily\":3,\"RepeatWeekly\":1,\"RepeatWeeklyDay2\":1,\"RepeatWeeklyDay7\":1,"
            "\"RepeatMonthly\":1,\"RepeatMonthlyDayOfMonth\":15,\"RepeatMonthlyDayOfWeekInMonth1\":2,"
            "\"RepeatMonthlyDayOfWeekInMonth2\":3,\"RepeatAnnually\":1,\"RepeatAnnuallyDayInMonth1\":4,"
            "\"RepeatAnnuallyDayInMonth2\":5,\"RepeatAnnuallyDayOfWeekInMonth1\":6,"
            "\"RepeatAnnuallyDayOfWeekInMonth2\":7,\"RepeatAnnuallyDayOfWeekInMonth3\":8}");
        r.ParseRecurrenceSettingsFromJSON();
        ASSERT_EQ(r.Rule().Range, 2);
        ASSERT_EQ(r.Rule().RepeatAnnuallyDayOfWeekInMonth3, 8);
        ASSERT_EQ(r.Rule().RepeatWeeklyDay7, 1);
        ASSERT_EQ(r.Rule().RepeatHourly.Hodina, 2);

        r.RecurrenceSettings.Set(later);
        r.ParseRecurrenceSettingsFromJSON();
        const int32_t numbers[] = {r.Rule().Range,
                                   r.Rule().Count,
                                   r.Rule().RepeatDaily,
                                   r.Rule().RepeatWeekly,
                                   r.Rule().RepeatMonthly,
                                   r.Rule().RepeatMonthlyDayOfMonth,
                                   r.Rule().RepeatMonthlyDayOfWeekInMonth1,
                                   r.Rule().RepeatMonthlyDayOfWeekInMonth2,
                                   r.Rule().RepeatAnnually,
                                   r.Rule().RepeatAnnuallyDayInMonth1,
                                   r.Rule().RepeatAnnuallyDayInMonth2,
                                   r.Rule().RepeatAnnuallyDayOfWeekInMonth1,
                                   r.Rule().RepeatAnnuallyDayOfWeekInMonth2,
                                   r.Rule().RepeatAnnuallyDayOfWeekInMonth3};
        // Every numeric field of the rule must drop back to 0.
        for (size_t i = 0; i < std::size(numbers); ++i) {
            EXPECT_EQ(numbers[i], 0) << "\"" << later << "\", number " << i;
        }
        const uint8_t days[] = {r.Rule().RepeatWeeklyDay1, r.Rule().RepeatWeeklyDay2, r.Rule().RepeatWeeklyDay3,
                                r.Rule().RepeatWeeklyDay4, r.Rule().RepeatWeeklyDay5, r.Rule().RepeatWeeklyDay6,
                                r.Rule().RepeatWeeklyDay7};
        // All seven weekday flags must be cleared.
        for (size_t d = 0; d < std::size(days); ++d) {
            EXPECT_EQ(days[d], 0) << "\"" << later << "\", day " << d + 1;
        }
        EXPECT_EQ(r.Rule().EndDate.Rok, 2025) << later;
        EXPECT_EQ(r.Rule().EndDate.Mesic, 6) << later;
        EXPECT_EQ(r.Rule().RepeatHourly.Hodina, 2) << later;
        EXPECT_EQ(r.Rule().RepeatHourly.Minuta, 30) << later;
    }
}

} // namespace
