/*
 * Holds one organizer record in memory and moves it between three forms: the service's XML answer
 * (ParseFromXML), the versioned binary body in the data set's record file (Save and Load), and its
 * copies (Copy, CopyAsYearlyCopy). Seldom-set fields live in an extras object and a recurrence
 * rule that MutableExtras and MutableRule allocate on first write. Settings is JSON text; its
 * alert and hidden values are also kept as fields, which ParseSettingsFromJSON fills from the text
 * and SetJSON writes back before a pending record is saved. Outside sanitizer builds, records of
 * the exact class size come from one block pool.
 */
#include "model/record.h"

#include "foundation/block_pool.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "model/item_helpers.h"
#include "model/organizers.h"
#include "model/pim.h"

#include <cstdio>
#include <initializer_list>

namespace {

// A text and its plain and search forms are often the same bytes (a text
// without markup): each form equal to an earlier one of the group shares
// that one's buffer, so a loaded record holds such bytes once.
void ShareEqualTexts(std::initializer_list<TNString*> group)
{
    // Each later form is checked against the forms before it, and the first equal one is shared.
    // For example, if Text, PlainText and SearchablePlainText all hold "abc", PlainText shares
    // Text's buffer, and SearchablePlainText matches Text first and shares it too, so one buffer
    // serves all three.
    for (auto later = group.begin() + 1; later < group.end(); ++later) {
        for (auto earlier = group.begin(); earlier < later; ++earlier) {
            // Empty forms are never shared; they stay separate.
            if ((*later)->Length > 0 && (*later)->View() == (*earlier)->View()) {
                (*later)->ShareFrom(**earlier);
                break;
            }
        }
    }
}

} // namespace

// Gives this record's data-set position. A null ParentPIM, or a position PIM does not have, is
// logged and yields 0, so callers still get an index into PIM.
int32_t TNPIMRecord::GetParentPIMPos() const
{
    return Guarded("[TNPIMRecord::GetParentPIMPos]", 0, [&] {
        int32_t pos = ParentPIM != nullptr ? ParentPIM->pimSrvPos : -1;
        if (pos < 0 || !PIM.Has(pos)) {
            LogTextInt("[TNPIMRecord::GetParentPIMPos][ERROR] ParentPIM.pimSrvPos = ", pos);
            return 0;
        }
        return pos;
    });
}

// Only keys present in the element change their fields; absent keys leave the current values as
// they are. LocalChanged follows Changed only when the answer carries Changed.
void TNPIMRecord::ParseFromXML(TNString* element)
{
    Guarded("[TNPIMRecord::ParseFromXML]", [&] {
        if (element == nullptr) {
            return;
        }
        TNAnswerItem in(*element);
        in.Number("ID", ID);
        in.Number("Created", Created);
        if (in.Number("Changed", Changed)) {
            LocalChanged = Changed;
        }
        in.Number("Deleted", Deleted);
        in.Number("OrganizerID", OrganizerID);
        in.Number("CreatedByUserID", CreatedByUserID);
        in.Number("ParentID", ParentID);
        in.Number("Type", Type);
        in.Number("EventType", EventType);
        in.Text("Text", Text);
        in.Number("Importance", Importance);
        in.Number("Finished", Finished);
        in.Number("FinishedTime", FinishedTime);
        in.Flag("HasBegin", HasBegin);
        // The date and time parts of Begin and End come from separate keys, each read through
        // in.value right after Has finds it.
        if (in.Has("DateBegin", false)) {
            Begin.SetDateFromString(&in.value);
        }
        if (in.Has("TimeBegin", false)) {
            Begin.SetTimeFromString(&in.value);
        }
        in.Flag("HasEnd", HasEnd);
        if (in.Has("DateEnd", false)) {
            End.SetDateFromString(&in.value);
        }
        if (in.Has("TimeEnd", false)) {
            End.SetTimeFromString(&in.value);
        }
        in.Number("Reschedule", Reschedule);
        in.Text("Note", Note);
        in.Text("PlainText", PlainText);
        in.Text("SearchablePlainText", SearchablePlainText);
        in.Text("PlainNote", PlainNote);
        in.Text("SearchablePlainNote", SearchablePlainNote);
        in.Number("RecurrenceMasterID", RecurrenceMasterID);
        in.Number("RecurrenceFrequency", RecurrenceFrequency);
        // The recurrence rule is rebuilt only when the answer carries new RecurrenceSettings text.
        if (in.Text("RecurrenceSettings", RecurrenceSettings)) {
            ParseRecurrenceSettingsFromJSON();
        }
        in.Number("Visibility", Visibility);
        in.Flag("Shared", Shared);
        // Reads into a copy of the current extra and stores it through SetExtra only when the key
        // is present, so a missing key leaves the extra as it was.
        auto extraNumber = [&](const char* key, uint32_t TNRecordExtras::*field) {
            uint32_t value = Extras().*field;
            if (in.Number(key, value)) {
                SetExtra(field, value);
            }
        };
        const uint32_t picture = Extras().MainPicture;
        extraNumber("MainPicture", &TNRecordExtras::MainPicture);
        // A different MainPicture id clears lastMainPicture. The same id, or no MainPicture key at
        // all, keeps it.
        if (Extras().MainPicture != picture) {
            SetExtra(&TNRecordExtras::lastMainPicture, 0u);
        }
        extraNumber("MainPictureWidth", &TNRecordExtras::MainPictureWidth);
        extraNumber("MainPictureHeight", &TNRecordExtras::MainPictureHeight);
        extraNumber("PromoterID", &TNRecordExtras::PromoterID);
        in.Text("Place", Place);
        extraNumber("PlaceID", &TNRecordExtras::PlaceID);
        if (in.Text("Settings", Settings)) {
            ParseSettingsFromJSON();
        }

        // GetTimestamp runs only once both the date and the time parts have been parsed.
        Begin.GetTimestamp();
        End.GetTimestamp();
        // The author joins the parent set's filter list. A record without organizers skips this
        // step.
        if (TNPIMOrganizers* organizers = OrganizersOf(ParentPIM)) {
            organizers->AddAuthorToFilterList(CreatedByUserID);
        }
    });
}

// A data set holds an object for each record and yearly copy, each byte of
// it 160,000 times over in an account of 100,000 records: a record does not
// grow unnoticed.
static_assert(sizeof(TNPIMRecord) <= 344, "a record grew");

// The sanitizer builds give each record its own allocation, so that a record
// used after it is freed, or never freed, is still reported.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
void* TNPIMRecord::operator new(size_t size)
{
    // Sanitizer build: every record gets its own allocation, so the tools can track each one.
    return ::operator new(size);
}

void TNPIMRecord::operator delete(void* block, size_t size) noexcept
{
    ::operator delete(block, size);
}
#else
namespace {

// Every record block of the class's exact size comes from this pool.
TNBlockPool& RecordPool()
{
    // Never destroyed: a record freed by another object's destructor at the
    // process end still has a pool to go back to.
    static TNBlockPool* pool = new TNBlockPool(sizeof(TNPIMRecord), alignof(TNPIMRecord));
    return *pool;
}

} // namespace

void* TNPIMRecord::operator new(size_t size)
{
    // Only a request of exactly sizeof(TNPIMRecord) uses the pool; any other size goes to the
    // global allocator.
    return size == sizeof(TNPIMRecord) ? RecordPool().Allocate() : ::operator new(size);
}

void TNPIMRecord::operator delete(void* block, size_t size) noexcept
{
    // Uses the same size test as operator new, so each block goes back to the allocator it came
    // from.
    if (size == sizeof(TNPIMRecord))
        RecordPool().Free(block);
    else
        ::operator delete(block, size);
}
#endif

// Shared empty defaults that const reads can use when a record has no rule or extras of its own.
const TNRecurrenceRule TNPIMRecord::kNoRule;
const TNRecordExtras TNPIMRecord::kNoExtras;

// Allocates the extras on first write. After that, every call returns the same object.
TNRecordExtras& TNPIMRecord::MutableExtras()
{
    if (extras_ == nullptr) {
        extras_ = std::make_unique<TNRecordExtras>();
    }
    return *extras_;
}

// Allocates the recurrence rule on first write, in the same way as MutableExtras.
TNRecurrenceRule& TNPIMRecord::MutableRule()
{
    if (rule_ == nullptr) {
        rule_ = std::make_unique<TNRecurrenceRule>();
    }
    return *rule_;
}

// Copies the three recurrence fields and re-parses the rule from the copied text, so the rule
// object matches the source's settings.
void TNPIMRecord::CopyRecurrence(const TNPIMRecord* source)
{
    Guarded("[TNPIMRecord::CopyRecurrence]", [&] {
        if (source == nullptr) {
            return;
        }
        RecurrenceMasterID = source->RecurrenceMasterID;
        RecurrenceFrequency = source->RecurrenceFrequency;
        RecurrenceSettings = source->RecurrenceSettings;
        ParseRecurrenceSettingsFromJSON();
    });
}

// A null source, or a copy onto itself, is ignored. The copy gets texts of its own.
void TNPIMRecord::Copy(const TNPIMRecord* source)
{
    Guarded("[TNPIMRecord::Copy]", [&] {
        if (source != nullptr && source != this) {
            CopyFields(*source, nullptr);
        }
    });
}

// The yearly copy takes every field of its master and shares the master's text buffers instead of
// duplicating them.
void TNPIMRecord::CopyAsYearlyCopy(TNPIMRecord* master)
{
    Guarded("[TNPIMRecord::CopyAsYearlyCopy]", [&] {
        if (master != nullptr && master != this) {
            CopyFields(*master, master);
        }
    });
}

// Copies every stored field. Texts are either assigned or shared, depending on shareTextsOf, which
// is non-null only for a yearly copy.
void TNPIMRecord::CopyFields(const TNPIMRecord& from, TNPIMRecord* shareTextsOf)
{
    const TNPIMRecord* source = &from;
    // A yearly copy shares its master's texts; any other copy has its own.
    auto text = [&](TNString TNPIMRecord::*field) {
        if (shareTextsOf != nullptr) {
            (this->*field).ShareFrom(shareTextsOf->*field);
        } else {
            this->*field = source->*field;
        }
    };
    Organizer = source->Organizer;
    MasterPos = source->MasterPos;
    Virtual = source->Virtual;
    DoNotSave = source->DoNotSave;
    PleaseSync = source->PleaseSync;
    PleaseSyncRecurrence = source->PleaseSyncRecurrence;
    ID = source->ID;
    OldID = source->OldID;
    Created = source->Created;
    Changed = source->Changed;
    ServiceChanged = source->ServiceChanged;
    Deleted = source->Deleted;
    OrganizerID = source->OrganizerID;
    CreatedByUserID = source->CreatedByUserID;
    ParentID = source->ParentID;
    Type = source->Type;
    EventType = source->EventType;
    text(&TNPIMRecord::Text);
    Importance = source->Importance;
    Finished = source->Finished;
    FinishedTime = source->FinishedTime;
    HasBegin = source->HasBegin;
    Begin.Copy(&source->Begin);
    HasEnd = source->HasEnd;
    End.Copy(&source->End);
    Reschedule = source->Reschedule;
    text(&TNPIMRecord::Note);
    text(&TNPIMRecord::PlainText);
    text(&TNPIMRecord::SearchablePlainText);
    text(&TNPIMRecord::PlainNote);
    text(&TNPIMRecord::SearchablePlainNote);
    RecurrenceMasterID = source->RecurrenceMasterID;
    RecurrenceFrequency = source->RecurrenceFrequency;
    text(&TNPIMRecord::RecurrenceSettings);
    // Runs after RecurrenceSettings is copied, so the rule is rebuilt from the new text rather
    // than left from this record's old one.
    ParseRecurrenceSettingsFromJSON();
    // The source's alert and hidden flag, not a parse of its text: an
    // edit not yet uploaded holds them in the values only.
    text(&TNPIMRecord::Settings);
    Hidden = source->Hidden;
    AlertType0 = source->AlertType0;
    AlertDays0 = source->AlertDays0;
    AlertHours0 = source->AlertHours0;
    AlertMinutes0 = source->AlertMinutes0;
    Visibility = source->Visibility;
    Shared = source->Shared;
    // Extras are copied after the fields above. When neither record has extras, nothing is
    // allocated.
    CopyExtras(*source, shareTextsOf);
    text(&TNPIMRecord::Place);
    TagID = source->TagID;
    IndexedDays = source->IndexedDays;
}

void TNPIMRecord::CopyExtras(const TNPIMRecord& source, TNPIMRecord* shareTextsOf)
{
    // Both records without extras means there is nothing to copy. When only the target has extras,
    // its fields take the values the source's Extras() reports.
    if (!source.HasExtras() && !HasExtras()) {
        return;
    }
    // The picture's fetch mark and the pages' marks stay this record's own.
    const TNRecordExtras& from = source.Extras();
    TNRecordExtras& to = MutableExtras();
    to.SaveToOrganizerID = from.SaveToOrganizerID;
    // Shares the sharing request only when the master has extras. Otherwise it is assigned from
    // the source, which for a yearly copy is the master itself.
    if (shareTextsOf != nullptr && shareTextsOf->HasExtras()) {
        to.SharingRequest.ShareFrom(shareTextsOf->MutableExtras().SharingRequest);
    } else {
        to.SharingRequest = from.SharingRequest;
    }
    to.RecurrenceSaveMode = from.RecurrenceSaveMode;
    to.MainPicture = from.MainPicture;
    to.MainPictureWidth = from.MainPictureWidth;
    to.MainPictureHeight = from.MainPictureHeight;
    to.PromoterID = from.PromoterID;
    to.PlaceID = from.PlaceID;
    if (shareTextsOf != nullptr && shareTextsOf->HasExtras()) {
        to.ShortTitle.ShareFrom(shareTextsOf->MutableExtras().ShortTitle);
    } else {
        to.ShortTitle = from.ShortTitle;
    }
    to.ShortTitleChanged = from.ShortTitleChanged;
}

// The order and byte widths here must match ReadFieldsFrom exactly. Fields added in later versions
// sit at the end and are read only from their version on.
void TNPIMRecord::WriteFieldsTo(TNBodyWriter& w) const
{
    w.Flag(PleaseSync);
    w.Flag(PleaseSyncRecurrence);
    WriteItemNumbers(w, *this);
    // The organizer, author and parent ids take 4 bytes each.
    for (uint32_t value : {OrganizerID, CreatedByUserID, ParentID}) {
        w.Unsigned(value, 4);
    }
    w.Signed(Type, 1);
    // An event type's id, temporary ones above 2^31 included, whole.
    w.Unsigned(static_cast<uint32_t>(EventType), 4);
    w.String(Text);
    w.Signed(Importance, 1);
    w.Signed(Finished, 1);
    w.Unsigned(FinishedTime, 4);
    w.Flag(HasBegin);
    w.Time(Begin);
    w.Flag(HasEnd);
    w.Time(End);
    w.Signed(Reschedule, 1);
    for (const TNString* text : {&Note, &PlainText, &SearchablePlainText, &PlainNote, &SearchablePlainNote}) {
        w.String(*text);
    }
    w.Unsigned(RecurrenceMasterID, 4);
    w.Signed(RecurrenceFrequency, 1);
    w.String(RecurrenceSettings);
    w.String(Settings);
    w.Signed(Visibility, 1);
    w.Flag(Shared);
    const TNRecordExtras& extras = Extras();
    w.String(extras.SharingRequest);
    w.Signed(extras.RecurrenceSaveMode, 1);
    w.Unsigned(extras.MainPicture, 4);
    w.Unsigned(extras.MainPictureWidth, 2);
    w.Unsigned(extras.MainPictureHeight, 2);
    w.Unsigned(extras.PromoterID, 4);
    w.String(Place);
    w.Unsigned(extras.PlaceID, 4);
    // ServiceChanged is the last field. Readers take it only from version 5.
    w.Unsigned(ServiceChanged, 4);
}

// Virtual and DoNotSave records are never stored, and Save reports false for them.
bool TNPIMRecord::Save(int32_t queuePos, int32_t fid)
{
    return Guarded("[TNPIMRecord::Save]", false, [&] {
        if (Virtual || DoNotSave) {
            return false;
        }
        // The editor changes the alert values only; a record waiting for
        // upload stores them in its text, as the upload will send them.
        if (PleaseSync) {
            // Pending records store the alert values as text, the same form the upload will send.
            SetJSON();
        }
        TNBodyWriter w(fid, queuePos);
        // The version byte goes first. Load rejects a zero version or one above kStoredVersion.
        w.Unsigned(kStoredVersion, 1);
        WriteFieldsTo(w);
        // Save's result is the writer's commit result.
        return w.Commit();
    });
}

// Reads fields in the order WriteFieldsTo writes them. Fields introduced after version 1 are read
// only when the stored version has them.
bool TNPIMRecord::ReadFieldsFrom(TNBodyReader& r, uint32_t version)
{
    PleaseSync = r.Flag();
    PleaseSyncRecurrence = r.Flag();
    ReadItemNumbers(r, *this);
    OrganizerID = r.Unsigned(4);
    CreatedByUserID = r.Unsigned(4);
    ParentID = r.Unsigned(4);
    Type = static_cast<int32_t>(r.Unsigned(1));
    // Versions before 4 kept one byte of it.
    EventType = static_cast<int32_t>(r.Unsigned(version >= 4 ? 4 : 1));
    r.String(Text);
    Importance = r.Signed(1);
    Finished = static_cast<int32_t>(r.Unsigned(1));
    FinishedTime = r.Unsigned(4);
    HasBegin = r.Flag();
    r.Time(Begin);
    HasEnd = r.Flag();
    r.Time(End);
    Reschedule = static_cast<int32_t>(r.Unsigned(1));
    for (TNString* text : {&Note, &PlainText, &SearchablePlainText, &PlainNote, &SearchablePlainNote}) {
        r.String(*text);
    }
    RecurrenceMasterID = r.Unsigned(4);
    RecurrenceFrequency = static_cast<int32_t>(r.Unsigned(1));
    r.String(RecurrenceSettings);
    r.String(Settings);
    Visibility = static_cast<int32_t>(r.Unsigned(1));
    Shared = r.Flag();
    TNString sharingRequest;
    r.String(sharingRequest);
    // The sharing request goes into the extras only when it is non-empty or the extras already
    // exist, so a record without one allocates no extras.
    if (!sharingRequest.IsEmpty() || HasExtras()) {
        MutableExtras().SharingRequest = std::move(sharingRequest);
    }
    // Bodies older than version 3 leave RecurrenceSaveMode at its current value.
    if (version >= 3) {
        SetExtra(&TNRecordExtras::RecurrenceSaveMode, r.Signed(1));
    }
    SetExtra(&TNRecordExtras::MainPicture, r.Unsigned(4));
    // The picture width and height exist from version 2 on, at 2 bytes each.
    if (version >= 2) {
        SetExtra(&TNRecordExtras::MainPictureWidth, r.Unsigned(2));
        SetExtra(&TNRecordExtras::MainPictureHeight, r.Unsigned(2));
    }
    SetExtra(&TNRecordExtras::PromoterID, r.Unsigned(4));
    r.String(Place);
    SetExtra(&TNRecordExtras::PlaceID, r.Unsigned(4));
    // Before version 5 only a record not waiting for upload tells its
    // service stamp: the one it was downloaded with.
    ServiceChanged = version >= 5 ? r.Unsigned(4) : (PleaseSync ? 0 : Changed);
    // Whether every read succeeded is decided by the reader's state, not checked per field.
    return r.Ok();
}

bool TNPIMRecord::Load(plat::ByteReader& in)
{
    return Guarded("[TNPIMRecord::Load]", false, [&] {
        TNBodyReader r(in);
        uint32_t version = r.Unsigned(1);
        // An unreadable version byte, or a version outside 1 through kStoredVersion, makes Load
        // return false.
        if (!r.Ok() || version < 1 || version > kStoredVersion) {
            return false;
        }
        if (!ReadFieldsFrom(r, version)) {
            return false;
        }
        // Forms that are equal right after a read share one buffer, which saves memory across the
        // whole data set.
        ShareEqualTexts({&Text, &PlainText, &SearchablePlainText});
        ShareEqualTexts({&Note, &PlainNote, &SearchablePlainNote});
        // Neither the rule nor the alert and hidden fields are stored as such, so both are rebuilt
        // from the texts just read.
        ParseRecurrenceSettingsFromJSON();
        ParseSettingsFromJSON();
        // Begin and End were converted as they were read.
        Update_recordsLastRequestTime();
        if (TNPIMOrganizers* organizers = OrganizersOf(ParentPIM)) {
            organizers->AddAuthorToFilterList(CreatedByUserID);
        }
        return true;
    });
}

// Raises the organizer's recordsLastRequestTime. A record not waiting for upload lifts it to its
// own Changed, and the result then becomes whatever LastRequests' GetHigher gives for this
// organizer. Example: a time of 100 with a record Changed of 150 becomes 150 before GetHigher is
// asked.
void TNPIMRecord::Update_recordsLastRequestTime()
{
    Guarded("[TNPIMRecord::Update_recordsLastRequestTime]", [&] {
        TNPIMOrganizers* organizers = OrganizersOf(ParentPIM);
        TNPIMOrganizer* organizer = organizers != nullptr ? organizers->GetOrganizerByID(OrganizerID) : nullptr;
        if (organizer == nullptr) {
            return;
        }
        // A pending edit carries the local clock's stamp, not the service's.
        if (!PleaseSync && Changed > organizer->recordsLastRequestTime) {
            organizer->recordsLastRequestTime = Changed;
        }
        if (TNPIMLastRequests* lastRequests = LastRequestsOf(ParentPIM)) {
            organizer->recordsLastRequestTime =
                lastRequests->GetHigher(raftRecord, organizer->ID, organizer->recordsLastRequestTime);
        }
    });
}

// An organizer pointer that already matches OrganizerID is kept. When no organizer with that id is
// found, the old pointer stays as it was.
void TNPIMRecord::UpdateOrganizerPointer()
{
    Guarded("[TNPIMRecord::UpdateOrganizerPointer]", [&] {
        if (Organizer != nullptr && Organizer->ID == OrganizerID) {
            return;
        }
        TNPIMOrganizers* organizers = OrganizersOf(ParentPIM);
        if (TNPIMOrganizer* found = organizers != nullptr ? organizers->GetOrganizerByID(OrganizerID) : nullptr) {
            Organizer = found;
        }
    });
}

std::unique_ptr<TNString> TNPIMRecord::GetRecordTypeText() const
{
    // An unknown Type keeps the general noun. The result is a new string that the caller owns.
    return Guarded("[TNPIMRecord::GetRecordTypeText]", nullptr, [&] {
        const char* noun = "záznam";
        switch (Type) {
        case rtTask:
            noun = "úkol";
            break;
        case rtNote:
            noun = "poznámku";
            break;
        case rtEvent:
            noun = "událost";
            break;
        case rtAction:
            noun = "akci";
            break;
        case rtMeeting:
            noun = "schůzku";
            break;
        case rtReminder:
            noun = "upomínku";
            break;
        case rtAnniversary:
            noun = "výročí";
            break;
        case rtBirthday:
            noun = "narozeniny";
            break;
        case rtDayNote:
            noun = "poznámku ke dni";
            break;
        default:
            break;
        }
        return std::make_unique<TNString>(noun);
    });
}

// Hidden comes from a plain text search for that exact byte sequence, not from a JSON parse.
void TNPIMRecord::ParseSettingsFromJSON()
{
    Guarded("[TNPIMRecord::ParseSettingsFromJSON]", [&] {
        Settings.Find("\"Hidden\":true", 0, 0, true, false, false);
        Hidden = Settings.Found != 0;

        // An alert removed on another device must not survive here.
        AlertType0 = 0;
        AlertDays0 = 0;
        AlertHours0 = 0;
        AlertMinutes0 = 0;
        TNString item;
        // Only the text up to the first "]" is read, so just the first alert counts. A missing or
        // empty list leaves all four values at 0.
        if (!Settings.ExtractBetween("\"Alerts\":[", "]", true, &item) || item.IsEmpty()) {
            return;
        }
        // Quoted ("T":"1",) or bare ("T":1,); M ends with the closing brace.
        auto value = [&](const char* quotedStart, const char* bareStart, bool last) -> int32_t {
            TNString text;
            if (item.ExtractBetween(quotedStart, last ? "\"}" : "\",", true, &text) ||
                item.ExtractBetween(bareStart, last ? "}" : ",", true, &text)) {
                return static_cast<int32_t>(TextToNumber(text));
            }
            return 0;
        };
        AlertType0 = value("\"T\":\"", "\"T\":", false);
        AlertDays0 = value("\"D\":\"", "\"D\":", false);
        AlertHours0 = value("\"H\":\"", "\"H\":", false);
        AlertMinutes0 = value("\"M\":\"", "\"M\":", true);
    });
}

// Rebuilds Settings from the alert values and Hidden alone; any other keys in the old text are
// dropped. With no alert and not hidden, the result is "{}".
void TNPIMRecord::SetJSON()
{
    Guarded("[TNPIMRecord::SetJSON]", [&] {
        TNString text("{");
        if (AlertType0 > 0) {
            // The format's fixed text is 32 characters, and four ints add at most 44 more, so 76
            // characters fit in 96.
            char buffer[96];
            std::snprintf(buffer, sizeof buffer, "\"Alerts\":[{\"T\":%d,\"D\":%d,\"H\":%d,\"M\":%d}]", AlertType0,
                          AlertDays0, AlertHours0, AlertMinutes0);
            text.Append(buffer);
        }
        if (Hidden) {
            // The comma is needed only when the alert part comes before Hidden. For example, an
            // alert plus Hidden gives {"Alerts":[...],"Hidden":true}.
            if (AlertType0 > 0) {
                text.Append(",");
            }
            text.Append("\"Hidden\":true");
        }
        text.Append("}");
        Settings = text;
    });
}
