// What a record sends up, what the signed-in user may do with it, and the
// values derived from its fields: event length, comparison, short title,
// search.

#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "model/numbers.h"
#include "model/organizers.h"
#include "model/pim.h"
#include "model/record.h"
#include "model/users_rights.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A text as the service's plain form holds it: its stored line breaks as
// line feeds.
TNString PlainFormOf(const TNString& text)
{
    TNString plain(text);
    plain.Replace("<br />", "\n", 0, true);
    return plain;
}

// The set whose organizers and user decide the rights: PIM[0], or the
// record's own set outside PIM.
const TNPIM* RightsSet(const TNPIM* own)
{
    const TNPIM* first = PIM[0];
    return first != nullptr ? first : own;
}

// One pair of the form; every value goes percent-encoded from its CP1250
// bytes.
void AppendPair(TNString* body, const char* key, const char* value)
{
    // The key goes in as given and only the value is encoded, so keys must already carry their
    // leading '&' and trailing '='.
    body->Append(key);
    body->Append(value, true);
}

void AppendNumber(TNString* body, const char* key, int64_t value)
{
    // 24 bytes hold any int64_t in decimal, at most 20 characters with the sign, plus the
    // terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    AppendPair(body, key, text);
}

// Widens to int64_t, so every int32_t value prints as its own signed value.
void AppendSigned(TNString* body, const char* key, int32_t value)
{
    AppendNumber(body, key, value);
}

// Widens without a sign change, so values above 2^31 print as large positives such as 4294967295.
void AppendUnsigned(TNString* body, const char* key, uint32_t value)
{
    AppendNumber(body, key, value);
}

// A stored number the form sends signed.
void AppendAsSigned(TNString* body, const char* key, uint32_t value)
{
    // Reinterprets the bits as int32_t, so 4294967295 goes out as -1 and 2147483648 as
    // -2147483648.
    AppendNumber(body, key, static_cast<int32_t>(value));
}

void AppendDate(TNString* body, const char* key, bool has, const TNTime& time)
{
    // Room for any field values, so that a stray value is sent whole, never cut.
    char text[24];
    if (has) {
        std::snprintf(text, sizeof text, "%04u-%02u-%02u", time.Rok, time.Mesic, time.Den);
    } else {
        // A missing date goes out as all zeros rather than being left out, so the form always has
        // the same keys.
        std::snprintf(text, sizeof text, "0000-00-00");
    }
    AppendPair(body, key, text);
}

void AppendTimeOfDay(TNString* body, const char* key, bool has, const TNTime& time)
{
    char text[24];
    if (has) {
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", time.Hodina, time.Minuta, time.Sekunda);
    } else {
        // A missing time goes out with hour 99, the same hour CalcEventLength reads as a day
        // without a time.
        std::snprintf(text, sizeof text, "99:00:00");
    }
    AppendPair(body, key, text);
}

// Appends the sharing fragment when it is what the editor writes: the group
// and contact lists, each at most once, of digits and ';'. Anything else is
// logged and left out, so that no stored text can add fields of its own.
void AppendSharing(TNString* body, const TNString& fragment)
{
    std::string_view rest = fragment.View();
    if (rest.empty()) {
        return;
    }
    static constexpr std::string_view kKeys[] = {"&Sharing_Groups=", "&Sharing_Contacts="};
    struct Part {
        std::string_view key;
        std::string value;
    };
    // Parts are collected first and appended only after the whole fragment has passed, so a bad
    // tail never leaves half the sharing in the body.
    Part parts[2];
    int32_t count = 0;
    bool seen[2] = {false, false};
    bool valid = true;
    // Each pass must consume exactly one not-yet-seen key with its value; a pass that matches
    // nothing sets valid to false and ends the loop.
    while (valid && !rest.empty()) {
        valid = false;
        for (int32_t k = 0; k < 2; ++k) {
            if (seen[k] || rest.substr(0, kKeys[k].size()) != kKeys[k]) {
                continue;
            }
            rest.remove_prefix(kKeys[k].size());
            // The value runs to the next '&' or to the end; an empty value passes the digit check,
            // so "&Sharing_Groups=" is accepted as empty.
            size_t end = rest.find('&');
            std::string_view value = rest.substr(0, end);
            bool digits = true;
            for (char ch : value) {
                digits = digits && ((ch >= '0' && ch <= '9') || ch == ';');
            }
            if (!digits) {
                break;
            }
            seen[k] = true;
            parts[count++] = Part{kKeys[k], std::string(value)};
            rest.remove_prefix(value.size());
            valid = true;
            break;
        }
    }
    // Example: "&Sharing_Groups=1;2&Sharing_Groups=3" fails on its second pass, because Groups is
    // already seen, so nothing of it is sent.
    if (!valid) {
        LogWrite("[TNPIMRecord::GetDataToSync][ERROR] SharingRequest left out = ", fragment.Text, false);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        AppendPair(body, std::string(parts[i].key).c_str(), parts[i].value.c_str());
    }
}

bool SameMinute(const TNTime& a, const TNTime& b)
{
    return a.Den == b.Den && a.Mesic == b.Mesic && a.Rok == b.Rok && a.Hodina == b.Hodina && a.Minuta == b.Minuta;
}

bool SameSecond(const TNTime& a, const TNTime& b)
{
    return SameMinute(a, b) && a.Sekunda == b.Sekunda;
}

bool SameText(const TNString& a, const TNString& b)
{
    return a.View() == b.View();
}

// The pairs of an upload form that the service stores as they came. Values
// are percent-encoded, so every '&' starts a pair.
std::vector<std::string_view> StoredPairs(std::string_view form)
{
    static constexpr std::string_view kNotStored[] = {"ItemID",          "CreatedByUserID",    "SaveToOrganizerID",
                                                      "TagID",           "RecurrenceSaveMode", "Sharing_Groups",
                                                      "Sharing_Contacts"};
    std::vector<std::string_view> pairs;
    while (!form.empty()) {
        // Searching from index 1 skips the pair's own leading '&', so "&ItemID=5&Text=a" yields
        // "&ItemID=5" and then "&Text=a".
        const std::string_view pair = form.substr(0, form.find('&', 1));
        form.remove_prefix(pair.size());
        // The key lies between the leading '&' and the first '='; for "&Text=a" that is "Text",
        // which is kept, while "ItemID" would be dropped.
        const std::string_view key = pair.substr(1, pair.find('=') - 1);
        if (std::find(std::begin(kNotStored), std::end(kNotStored), key) == std::end(kNotStored)) {
            pairs.push_back(pair);
        }
    }
    // Order is kept, so two forms compare equal only when their stored pairs match in content and
    // sequence.
    return pairs;
}

} // namespace

void TNPIMRecord::GetDataToSync(TNString* body)
{
    Guarded("[TNPIMRecord::GetDataToSync]", [&] {
        if (body == nullptr) {
            return;
        }
        // 1. A shared record's reader may not change everything.
        std::unique_ptr<TNUsersRights> rights = GetUsersRights("TNPIMRecord::GetDataToSync");
        // Limited means a shared record whose user lacks role 100; such a form leaves out Deleted,
        // Importance, Visibility and the sharing lists.
        bool limited = rights->Role != 100 && Shared;
        // 2.-6. The identity and the organizer.
        AppendSigned(body, "&Virtual=", Virtual ? 1 : 0);
        AppendUnsigned(body, "&ItemID=", ID);
        if (!limited) {
            AppendAsSigned(body, "&Deleted=", Deleted);
        }
        AppendUnsigned(body, "&OrganizerID=", OrganizerID);
        const TNRecordExtras& extras = Extras();
        if (extras.SaveToOrganizerID > 0) {
            AppendUnsigned(body, "&SaveToOrganizerID=", extras.SaveToOrganizerID);
        }
        // 7.-9. Author, kind, text and state.
        AppendUnsigned(body, "&CreatedByUserID=", CreatedByUserID);
        AppendUnsigned(body, "&ParentID=", ParentID);
        AppendSigned(body, "&TypeID=", Type);
        // An id: temporary ones lie above 2^31.
        AppendUnsigned(body, "&EventType=", static_cast<uint32_t>(EventType));
        AppendPair(body, "&Text=", Text.View().empty() ? "" : Text.Text);
        if (!limited) {
            AppendSigned(body, "&Importance=", Importance);
        }
        AppendSigned(body, "&Finished=", Finished);
        AppendSigned(body, "&Status=", Finished);
        AppendUnsigned(body, "&FinishedTime=", FinishedTime);
        // 10.-11. Begin and end.
        AppendSigned(body, "&HasBegin=", HasBegin ? 1 : 0);
        AppendDate(body, "&Begin_Date=", HasBegin, Begin);
        AppendTimeOfDay(body, "&Begin_Time=", HasBegin, Begin);
        AppendSigned(body, "&HasEnd=", HasEnd ? 1 : 0);
        AppendDate(body, "&End_Date=", HasEnd, End);
        AppendTimeOfDay(body, "&End_Time=", HasEnd, End);
        // 12.-14. Rescheduling, the first alert and the note.
        AppendSigned(body, "&Reschedule=", Reschedule);
        AppendSigned(body, "&Alerts_Days0=", AlertDays0);
        AppendSigned(body, "&Alerts_Hours0=", AlertHours0);
        AppendSigned(body, "&Alerts_Minutes0=", AlertMinutes0);
        AppendSigned(body, "&Alerts_Types0=", AlertType0);
        AppendPair(body, "&Note=", Note.View().empty() ? "" : Note.Text);
        // 15. The repeat rule.
        AppendAsSigned(body, "&RecurrenceMasterID=", RecurrenceMasterID);
        AppendSigned(body, "&_RecurrenceFrequency=", RecurrenceFrequency);
        // Called just before RecurrenceSettings is read, so the form carries the text this call
        // leaves there.
        StringifyRecurrenceSettingsToJSON();
        AppendPair(body, "&_RecurrenceSettings=", RecurrenceSettings.View().empty() ? "" : RecurrenceSettings.Text);
        // 16.-18. Visibility, settings and sharing.
        if (!limited) {
            AppendSigned(body, "&Visibility=", Visibility);
        }
        // Likewise ahead of reading Settings, which the form sends next.
        SetJSON();
        AppendPair(body, "&Settings=", Settings.View().empty() ? "" : Settings.Text);
        if (!limited) {
            AppendSharing(body, extras.SharingRequest);
        }
        // 19.-21. The rest of the record.
        AppendSigned(body, "&RecurrenceSaveMode=", extras.RecurrenceSaveMode);
        // TagID goes only for notes or for records with local ids at or above kFirstLocalID.
        if (Type == rtNote || ID >= kFirstLocalID) {
            AppendAsSigned(body, "&TagID=", TagID);
        }
        AppendUnsigned(body, "&MainPicture=", extras.MainPicture);
        AppendUnsigned(body, "&MainPictureWidth=", extras.MainPictureWidth);
        AppendUnsigned(body, "&MainPictureHeight=", extras.MainPictureHeight);
        AppendUnsigned(body, "&PromoterID=", extras.PromoterID);
        AppendPair(body, "&Place=", Place.View().empty() ? "" : Place.Text);
        AppendUnsigned(body, "&PlaceID=", extras.PlaceID);
        // 22. The whole form to the log.
        LogWrite("[TNPIMRecord::GetDataToSync] datastr = ", body->Text, false);
    });
}

// Builds both upload forms and compares only the stored pairs, so records that differ in id,
// author, organizer target, tag, save mode or sharing still count as sending the same thing.
bool TNPIMRecord::SendsWhatCopyHolds(TNPIMRecord& copy)
{
    TNString mine;
    TNString theirs;
    GetDataToSync(&mine);
    copy.GetDataToSync(&theirs);
    return StoredPairs(mine.View()) == StoredPairs(theirs.View());
}

// The same check against a form already sent, to learn whether this record still produces what
// went up.
bool TNPIMRecord::HoldsWhatFormSent(const TNString& sent)
{
    TNString mine;
    GetDataToSync(&mine);
    return StoredPairs(mine.View()) == StoredPairs(sent.View());
}

// Copies only the author and the three time stamps; every other field keeps this record's value.
void TNPIMRecord::TakeAuthorAndStamps(const TNPIMRecord& copy)
{
    CreatedByUserID = copy.CreatedByUserID;
    Created = copy.Created;
    Changed = copy.Changed;
    ServiceChanged = copy.ServiceChanged;
}

// Decimal digits of the byte, e.g. 7 gives "7" and 255 gives "255".
TNString TNPIMRecord::ByteToString(uint8_t value)
{
    TNString text;
    text.AppendUInt(value);
    return text;
}

void TNPIMRecord::CalcEventLength()
{
    Guarded("[TNPIMRecord::CalcEventLength]", [&] {
        // 15 is the result whenever a begin or end is missing, and also when exactly one of them
        // has hour 99.
        EventLength = 15;
        if (!HasBegin || !HasEnd) {
            return;
        }
        bool beginTimeless = Begin.Hodina == 99;
        bool endTimeless = End.Hodina == 99;
        // Example: begin 10:00 and end 11:30 on one day give 5400 seconds, so 90 minutes.
        int64_t minutes = (End.Timestamp - Begin.Timestamp) / 60;
        if (!beginTimeless && !endTimeless) {
            EventLength = static_cast<int32_t>(minutes);
        } else if (beginTimeless && endTimeless) {
            // Two timeless days get 720 minutes added, so a begin and end on the same date give
            // 720.
            EventLength = static_cast<int32_t>(minutes + 720);
        }
    });
}

std::unique_ptr<TNUsersRights> TNPIMRecord::GetUsersRights(const char* caller) const
{
    // Early returns leave the rights as default-constructed, which happens when no organizer with
    // this OrganizerID is found or the set has UserID 0.
    auto rights = std::make_unique<TNUsersRights>();
    Guarded("[TNPIMRecord::GetUsersRights]", [&] {
        const TNPIM* set = RightsSet(ParentPIM);
        const TNPIMOrganizer* organizer = set != nullptr ? set->Organizers.GetOrganizerByID(OrganizerID) : nullptr;
        if (organizer == nullptr) {
            return;
        }
        rights->Subscribe = static_cast<int32_t>(organizer->Subscribe);
        rights->Origin = static_cast<int32_t>(organizer->Origin);
        LogWrite("[TNPIMRecord::GetUsersRights] caller = ", caller, false);
        LogWrite("[TNPIMRecord::GetUsersRights] ", Text.Text, false);
        LogTextUInt("[TNPIMRecord::GetUsersRights] PIM[0]->UserID = ", set->UserID);
        if (set->UserID == 0) {
            return;
        }
        LogTextInt("[TNPIMRecord::GetUsersRights] upr->Origin = ", rights->Origin);
        LogTextInt("[TNPIMRecord::GetUsersRights] upr->Subscribe = ", rights->Subscribe);
        // Origin 1 or 10 outranks Subscribe; Subscribe 20 gives 80, 10 gives 60, and any other
        // value leaves Role as constructed.
        if (rights->Origin == 1 || rights->Origin == 10) {
            rights->Role = 100;
        } else if (rights->Subscribe == 20) {
            rights->Role = 80;
        } else if (rights->Subscribe == 10) {
            rights->Role = 60;
        }
        // A shared record written by another user drops to 60 whatever the organizer allows, so
        // CanEdit is then false.
        if (Shared && CreatedByUserID != set->UserID) {
            rights->Role = 60;
        }
        LogTextInt("[TNPIMRecord::GetUsersRights] upr->Role = ", rights->Role);
        rights->CanEdit = rights->Role == 100;
    });
    return rights;
}

bool TNPIMRecord::BeginDateTimeAreEqual(const TNPIMRecord* other) const
{
    // Precise to the minute; two records that both lack a begin count equal whatever their stored
    // Begin holds.
    return other != nullptr && HasBegin == other->HasBegin && (!HasBegin || SameMinute(Begin, other->Begin));
}

bool TNPIMRecord::EndDateTimeAreEqual(const TNPIMRecord* other) const
{
    return other != nullptr && HasEnd == other->HasEnd && (!HasEnd || SameMinute(End, other->End));
}

bool TNPIMRecord::Compare(const TNPIMRecord* other) const
{
    // Guarded yields false if the comparison itself fails.
    return Guarded("[TNPIMRecord::Compare]", false, [&] {
        if (other == nullptr) {
            return false;
        }
        // Unlike the begin and end checks above, times here match to the second; Virtual,
        // FinishedTime, Settings, TagID and sharing are not compared.
        const TNPIMRecord& o = *other;
        return ID == o.ID && Deleted == o.Deleted && OrganizerID == o.OrganizerID &&
               CreatedByUserID == o.CreatedByUserID && ParentID == o.ParentID && Type == o.Type &&
               EventType == o.EventType && SameText(Text, o.Text) && Importance == o.Importance &&
               Finished == o.Finished && HasBegin == o.HasBegin && (!HasBegin || SameSecond(Begin, o.Begin)) &&
               HasEnd == o.HasEnd && (!HasEnd || SameSecond(End, o.End)) && Reschedule == o.Reschedule &&
               SameText(Note, o.Note) && RecurrenceMasterID == o.RecurrenceMasterID &&
               RecurrenceFrequency == o.RecurrenceFrequency && SameText(RecurrenceSettings, o.RecurrenceSettings) &&
               Visibility == o.Visibility && Extras().MainPicture == o.Extras().MainPicture &&
               Extras().MainPictureWidth == o.Extras().MainPictureWidth &&
               Extras().MainPictureHeight == o.Extras().MainPictureHeight &&
               Extras().PromoterID == o.Extras().PromoterID && SameText(Place, o.Place) &&
               Extras().PlaceID == o.Extras().PlaceID && Hidden == o.Hidden && AlertType0 == o.AlertType0 &&
               AlertDays0 == o.AlertDays0 && AlertHours0 == o.AlertHours0 && AlertMinutes0 == o.AlertMinutes0;
    });
}

void TNPIMRecord::TitleOf(TNString source, TNString* title) const
{
    // Trimmed first, so a text of only spaces and line breaks gets the placeholder title by type.
    source.Trim();
    if (source.IsEmpty()) {
        title->Set(Type == rtNote ? "[Poznámka bez textu]" : "[Záznam bez textu]");
        return;
    }
    int32_t cut = -1;
    // Looks at no more than the first 50 characters: a line break cuts there, a space moves the
    // cut to it, and reaching the text's end keeps the whole text.
    for (int32_t i = 0; i < 50 && i < source.Length; ++i) {
        char ch = source.Text[i];
        if (ch == '\r' || ch == '\n') {
            cut = i;
            break;
        }
        if (ch == ' ') {
            cut = i;
        }
        // Example: "Meeting room 4" ends at i = 13 within 50, so cut becomes its full length and
        // nothing is dropped.
        if (i == source.Length - 1) {
            cut = source.Length;
            break;
        }
    }
    if (cut < 0) {
        // No line break, space or end within 50 characters leaves cut at 49, a hard cut mid-word.
        cut = 49;
    }
    // A title ending in a colon loses it: "Agenda:\nitems" cuts at 6 and gives "Agenda".
    if (cut > 0 && source.Text[cut - 1] == ':') {
        --cut;
    }
    source.SubString(0, cut, title);
    title->Trim();
}

std::string TNPIMRecord::CurrentTitle() const
{
    TNString title;
    // Uses Text, or Note when Text is empty, with stored "<br />" turned into line feeds so the
    // first of them ends the title.
    TitleOf(PlainFormOf(Text.IsEmpty() ? Note : Text), &title);
    return std::string(title.View());
}

bool TNPIMRecord::HasShortTitle(bool build)
{
    return Guarded("[TNPIMRecord::HasShortTitle]", false, [&] {
        // The stored title counts as current only while it is non-empty and stamped with the
        // record's present Changed.
        if (Extras().ShortTitleChanged == Changed && !Extras().ShortTitle.IsEmpty()) {
            return true;
        }
        // With build false this only reports whether a current title exists; nothing is written.
        if (!build) {
            return false;
        }
        // 1. The first readable text the record has; the folded search forms
        // (no diacritics, lower case) only when it has nothing else.
        TNString source;
        // When all six texts are empty, source stays empty and TitleOf writes the placeholder.
        for (const TNString* text :
             {&PlainText, &Text, &PlainNote, &Note, &SearchablePlainNote, &SearchablePlainText}) {
            if (!text->IsEmpty()) {
                source = *text;
                break;
            }
        }
        // 2.-3. Its first line, cut at a word within 50 characters.
        TNRecordExtras& extras = MutableExtras();
        TitleOf(std::move(source), &extras.ShortTitle);
        // 4. Current for this Changed.
        extras.ShortTitleChanged = Changed;
        return true;
    });
}

void TNPIMRecord::ClearShortTitle()
{
    // Only touches extras the record already has; an empty ShortTitle fails the cache check, so
    // the next HasShortTitle(true) rebuilds it.
    if (HasExtras()) {
        MutableExtras().ShortTitle.Clear();
    }
}

void TNPIMRecord::PlainFormsFromOwnTexts()
{
    // The search folds case and diacritics itself.
    PlainText = PlainFormOf(Text);
    SearchablePlainText = PlainText;
    PlainNote = PlainFormOf(Note);
    SearchablePlainNote = PlainNote;
    // The texts just changed, so any cached title may no longer match them.
    ClearShortTitle();
}

std::unique_ptr<TNString> TNPIMRecord::GetNoteTitle()
{
    return Guarded("[TNPIMRecord::GetNoteTitle]", nullptr, [&] {
        // Builds or reuses the title first; on failure Guarded's fallback here is nullptr.
        HasShortTitle(true);
        // A separate trimmed string, so trimming leaves the stored ShortTitle as it is.
        auto title = std::make_unique<TNString>(Extras().ShortTitle);
        title->Trim();
        return title;
    });
}

bool TNPIMRecord::SearchInRecord(const char* text)
{
    return Guarded("[TNPIMRecord::SearchInRecord]", false, [&] {
        LogWrite("[TNPIMRecord::SearchInRecord] SearchablePlainText = ", SearchablePlainText.Text, false);
        if (text == nullptr) {
            return false;
        }
        // Found not zero marks a hit; the text is searched first and the note only when the text
        // has none.
        SearchablePlainText.Find(text, 0, 0, false, false, true);
        if (SearchablePlainText.Found != 0) {
            return true;
        }
        SearchablePlainNote.Find(text, 0, 0, false, false, true);
        return SearchablePlainNote.Found != 0;
    });
}
