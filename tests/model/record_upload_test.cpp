// What a record uploads, the signed-in user's rights on it, and the values
// derived from its fields.

#include "tests/model/data_set_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fixture whose records belong to organizer 512 unless a test moves them, with a helper that
// returns the form a record uploads.
class TNPIMRecordUpload : public model_test::DataSetTest {
protected:
    // Organizer 512 is the user's own in the rights table below (role 100), and 600 is the one the
    // table expects role 60 for.
    void SetUp() override
    {
        AddOrganizer(512, 0, 1);
        AddOrganizer(600, 10, 0);
    }

    // The fixture record of the form tests.
    TNPIMRecord& Lunch()
    {
        // Each call adds a new record, so every loop turn that calls Lunch gets a fresh one; the
        // form shows it authored by user 77, the signed-in user of the rights cases.
        int32_t pos = AddRecord(81234, 512, "2024-03-10 09:30");
        TNPIMRecord& r = *Records().Items[pos];
        r.Text.Set("Oběd & porada 9:30");
        r.Importance = -10;
        // The fragment goes into the form with its values encoded like any other value, so ';'
        // travels as %3B.
        r.MutableExtras().SharingRequest.Set("&Sharing_Groups=12;15;&Sharing_Contacts=");
        return r;
    }

    // Returns what GetDataToSync writes into a fresh TNString, copied out as a std::string.
    std::string Form(TNPIMRecord& r)
    {
        TNString body;
        r.GetDataToSync(&body);
        return std::string(body.View());
    }
};

TEST_F(TNPIMRecordUpload, FormIsEncodedByteForByte)
{
    // Values are percent-encoded: '-', ':', ';', '&', '{', '"' and '}' become escapes and spaces
    // become '+', so Importance -10 travels as %2D10. The absent end goes out as date 0000-00-00
    // with time 99:00:00.
    EXPECT_EQ(Form(Lunch()), "&Virtual=0&ItemID=81234&Deleted=0&OrganizerID=512&CreatedByUserID=77&ParentID=0"
                             "&TypeID=3&EventType=0&Text=Ob%ECd+%26+porada+9%3A30&Importance=%2D10&Finished=0"
                             "&Status=0&FinishedTime=0&HasBegin=1&Begin_Date=2024%2D03%2D10"
                             "&Begin_Time=09%3A30%3A00&HasEnd=0&End_Date=0000%2D00%2D00&End_Time=99%3A00%3A00"
                             "&Reschedule=0&Alerts_Days0=0&Alerts_Hours0=0&Alerts_Minutes0=0&Alerts_Types0=0"
                             "&Note=&RecurrenceMasterID=0&_RecurrenceFrequency=0"
                             "&_RecurrenceSettings=%7B%22Range%22%3A0%7D&Visibility=0&Settings=%7B%7D"
                             "&Sharing_Groups=12%3B15%3B&Sharing_Contacts=&RecurrenceSaveMode=%2D1"
                             "&MainPicture=0&MainPictureWidth=0&MainPictureHeight=0&PromoterID=0&Place="
                             "&PlaceID=0");
}

TEST_F(TNPIMRecordUpload, RecordWithoutBeginSendsTheEmptyDate)
{
    TNPIMRecord& r = Lunch();
    // Without a begin, the begin goes out in the same empty shape as the absent end.
    r.HasBegin = false;
    std::string form = Form(r);
    EXPECT_NE(form.find("&HasBegin=0&Begin_Date=0000%2D00%2D00&Begin_Time=99%3A00%3A00&"), std::string::npos);
}

TEST_F(TNPIMRecordUpload, LimitedRecordLeavesOutWhatTheUserMayNotChange)
{
    TNPIMRecord& r = Lunch();
    // Organizer 600, shared, and written by user 99 rather than 77.
    r.OrganizerID = 600;
    r.Shared = true;
    r.CreatedByUserID = 99;
    // The role is pinned before the form is checked, so a failure shows whether the rights or the
    // form moved.
    ASSERT_EQ(r.GetUsersRights("test")->Role, 60);
    std::string form = Form(r);
    // "Sharing" without its '&' catches both Sharing_Groups and Sharing_Contacts.
    for (const char* key : {"&Deleted=", "&Importance=", "&Visibility=", "Sharing"}) {
        EXPECT_EQ(form.find(key), std::string::npos) << key;
    }
    EXPECT_NE(form.find("&Text="), std::string::npos);
}

TEST_F(TNPIMRecordUpload, MalformedSharingFragmentIsLeftOut)
{
    // Rejected shapes, in order: a second key after the values, a letter among digits, no leading
    // '&', a repeated key, a space before ';', and a trailing '&'.
    const char* fragments[] = {
        "&Sharing_Groups=12;&ItemID=5",       "&Sharing_Groups=1a",    "Sharing_Groups=1",
        "&Sharing_Groups=1&Sharing_Groups=2", "&Sharing_Contacts=4 ;", "&Sharing_Groups=1;&Sharing_Contacts=2&",
    };
    for (const char* fragment : fragments) {
        TNPIMRecord& r = Lunch();
        r.MutableExtras().SharingRequest.Set(fragment);
        std::string form = Form(r);
        EXPECT_EQ(form.find("Sharing"), std::string::npos) << fragment;
        // ItemID=5 checks that a key hidden inside a fragment never reaches the form.
        EXPECT_EQ(form.find("ItemID=5"), std::string::npos) << fragment;
    }
    // One error line is logged per rejected fragment, six in all.
    EXPECT_EQ(log_.CountContaining("[TNPIMRecord::GetDataToSync][ERROR] SharingRequest left out = "), 6);
}

TEST_F(TNPIMRecordUpload, RightsFollowOriginSubscriptionAndAuthor)
{
    // The case names read the second argument as the subscription and the third as the origin: 700
    // is subscribed 20, 701 has origin 10, and 702 has subscription 1 with origin 50.
    AddOrganizer(700, 20, 0);
    AddOrganizer(701, 0, 10);
    AddOrganizer(702, 1, 50);
    struct Case {
        const char* name;
        uint32_t organizer;
        bool shared;
        uint32_t author;
        int32_t role;
        bool canEdit;
    };
    // Ownership or origin 10 gives role 100 with editing. Subscription 20 gives 80 and
    // subscription 10 gives 60, both without editing. A shared record gives 100 only when user 77
    // wrote it. An unknown organizer gives 0.
    const Case cases[] = {
        {"owner", 512, false, 77, 100, true},
        {"owner by origin 10", 701, false, 77, 100, true},
        {"subscribed 20", 700, false, 77, 80, false},
        {"subscribed 10", 600, false, 77, 60, false},
        {"shared by another author", 512, true, 99, 60, false},
        {"shared by the user", 512, true, 77, 100, true},
        {"other origin and subscription", 702, false, 77, 0, false},
        {"unknown organizer", 999, false, 77, 0, false},
    };
    for (const Case& c : cases) {
        TNPIMRecord& r = Lunch();
        r.OrganizerID = c.organizer;
        r.Shared = c.shared;
        r.CreatedByUserID = c.author;
        std::unique_ptr<TNUsersRights> rights = r.GetUsersRights("test");
        EXPECT_EQ(rights->Role, c.role) << c.name;
        EXPECT_EQ(rights->CanEdit, c.canEdit) << c.name;
    }
    // With UserID 0, even the record of the user's own organizer gets role 0.
    Pim().UserID = 0;
    EXPECT_EQ(Lunch().GetUsersRights("test")->Role, 0) << "nobody signed in";
}

TEST_F(TNPIMRecordUpload, EventLengthInMinutes)
{
    struct Case {
        const char* name;
        const char* begin;
        const char* end;
        int32_t minutes;
    };
    // A date-only range from day 1 to day 2 counts 2160 minutes, a day and a half. A timed begin
    // with a date-only end, or with no end, counts 15. On 31 March, 01:00 to 04:00 is three clock
    // hours but counts 120 minutes.
    const Case cases[] = {
        {"date only, day 1 to day 2", "2024-03-01", "2024-03-02", 2160},
        {"timed", "2024-03-01 09:30", "2024-03-01 11:00", 90},
        {"mixed", "2024-03-01 09:30", "2024-03-02", 15},
        {"no end", "2024-03-01 09:30", nullptr, 15},
        {"over the spring change", "2024-03-31 01:00", "2024-03-31 04:00", 120},
    };
    for (const Case& c : cases) {
        int32_t pos = AddRecord(1, 512, c.begin, c.end);
        TNPIMRecord& r = *Records().Items[pos];
        r.CalcEventLength();
        EXPECT_EQ(r.EventLength, c.minutes) << c.name;
    }
}

TEST_F(TNPIMRecordUpload, ShortTitle)
{
    std::string noSpaces(120, 'x');
    struct Case {
        const char* name;
        int32_t type;
        std::string text;
        std::string title;
    };
    // Titles stop at 49 characters. 120 spaceless x's are cut to 49, and the long sentence ends at
    // "plán", its 49th character and the last whole word that fits. Blank texts get a placeholder
    // per type, a line break or a trailing colon ends the title, and outer spaces are dropped.
    const Case cases[] = {
        {"note without text", rtNote, "  ", "[Poznámka bez textu]"},
        {"record without text", rtEvent, "", "[Záznam bez textu]"},
        {"120 characters without a space", rtEvent, noSpaces, std::string(49, 'x')},
        {"line break", rtEvent, "Nákup\nmléko a chléb", "Nákup"},
        {"trailing colon", rtEvent, "Porada:", "Porada"},
        {"cut at the last space", rtEvent, "Porada týmu k rozpočtu na příští čtvrtletí a plán akcí na léto",
         "Porada týmu k rozpočtu na příští čtvrtletí a plán"},
        {"short text", rtEvent, " Oběd ", "Oběd"},
    };
    for (const Case& c : cases) {
        int32_t pos = AddRecord(1, 512, "2024-03-01 09:30");
        TNPIMRecord& r = *Records().Items[pos];
        r.Type = c.type;
        r.Text.Set(c.text);
        r.PlainText.Set("");
        // After ClearShortTitle, HasShortTitle(false) reports none while HasShortTitle(true)
        // builds one, stamped with the record's Changed.
        r.ClearShortTitle();
        EXPECT_FALSE(r.HasShortTitle(false)) << c.name;
        EXPECT_TRUE(r.HasShortTitle(true)) << c.name;
        EXPECT_EQ(std::string(r.Extras().ShortTitle.View()), c.title) << c.name;
        EXPECT_EQ(r.Extras().ShortTitleChanged, r.Changed) << c.name;
    }
}

// The service sends a note's search form folded (lower case, no diacritics):
// the title keeps the letters the user typed.
TEST_F(TNPIMRecordUpload, ShortTitleComesFromTheReadableTextBeforeTheSearchForm)
{
    struct Case {
        const char* name;
        const char* plainNote;
        const char* note;
        const char* title;
    };
    // The order of preference is PlainNote, then Note, and the folded search form only when both
    // are empty.
    const Case cases[] = {
        {"plain note", "Dárek pro mámu: šála a čaj", "", "Dárek pro mámu: šála a čaj"},
        {"only the stored note", "", "Čaj s medem", "Čaj s medem"},
        {"only the search form", "", "", "darek pro mamu: sala a caj"},
    };
    for (const Case& c : cases) {
        int32_t pos = AddRecord(1, 512, "2024-03-01 09:30");
        TNPIMRecord& r = *Records().Items[pos];
        r.Type = rtNote;
        r.Text.Set("");
        r.PlainText.Set("");
        r.PlainNote.Set(c.plainNote);
        r.Note.Set(c.note);
        // Both searchable fields hold the folded text, so a title with capitals or diacritics
        // shows it came from elsewhere.
        r.SearchablePlainNote.Set("darek pro mamu: sala a caj");
        r.SearchablePlainText.Set("darek pro mamu: sala a caj");
        r.ClearShortTitle();
        EXPECT_STREQ(r.GetNoteTitle()->Text, c.title) << c.name;
    }
}

// What the user would lose is named by the text as they wrote it: a note's
// stored line breaks end its first line there, as they do on the screen.
TEST_F(TNPIMRecordUpload, TheCurrentTitleIsTheFirstLineOfTheUsersOwnText)
{
    struct Case {
        const char* name;
        const char* text;
        const char* note;
        const char* title;
    };
    // The text's first line wins; with no text, the note is cut at its "<br />".
    const Case cases[] = {
        {"text of two lines", "Porada\nzítra", "Poznámka", "Porada"},
        {"note of two lines", "", "Koupit barvy<br />a štětce", "Koupit barvy"},
        {"note of one line", "", "Koupit barvy a štětce", "Koupit barvy a štětce"},
    };
    for (const Case& c : cases) {
        int32_t pos = AddRecord(1, 513, "2024-03-01 09:30");
        TNPIMRecord& r = *Records().Items[pos];
        r.Text.Set(c.text);
        r.Note.Set(c.note);
        // PlainText holds other words, so a title taken from it would fail every case.
        r.PlainText.Set("Ze serveru");
        EXPECT_EQ(r.CurrentTitle(), c.title) << c.name;
    }
}

TEST_F(TNPIMRecordUpload, CompareStopsAtAnyComparedField)
{
    TNPIMRecord& a = Lunch();
    TNPIMRecord b;
    b.Copy(&a);
    // A fresh copy compares equal.
    EXPECT_TRUE(a.Compare(&b));
    b.Changed = a.Changed + 5;
    b.Begin.Sekunda = 0;
    EXPECT_TRUE(a.Compare(&b)) << "Changed is not compared";
    b.Place.Set("Brno");
    EXPECT_FALSE(a.Compare(&b));
    b.Place = a.Place;
    // The record has no end (HasEnd=0 in the form), so a changed end hour must not count.
    b.End.Hodina = 3;
    EXPECT_TRUE(a.Compare(&b)) << "an end that is not set is not compared";
    // A null record to compare with gives false.
    EXPECT_FALSE(a.Compare(nullptr));
}

} // namespace
