/*
 * Stores, loads, uploads and downloads contacts, and finds a contact's name or cached picture by
 * the contact's user id. Save writes the body in the order Load reads it, and Load skips
 * MainOrganizerID for version 1 bodies. Add fills a contact from one answer item and clears its
 * cached full name or picture state when those fields change. Look-ups hold the shared model lock,
 * except getImageByWidth, which takes it exclusively because it stores images in the contact and
 * may reset its picture state.
 */
#include "model/contacts.h"

#include "foundation/app_info.h"
#include "foundation/dirs.h"
#include "foundation/guard.h"
#include "foundation/log.h"
#include "model/body_reader.h"
#include "model/hooks.h"
#include "model/item_helpers.h"
#include "model/model_lock.h"
#include "model/pim.h"
#include "model/upload.h"
#include "platform/core/file.h"

#include <cstdio>
#include <mutex>
#include <string>

// ------------------------------------------------------------------ contact

// The picture fetch keeps profile pictures under the first server.
std::string ProfilePictureFolder(uint32_t userId)
{
    // A null user folder gives an empty prefix. The result ends with a slash, so file names are
    // appended directly: user 42 gives a folder ending in "/Profiles/42/".
    std::string folder = Dirs.UserDir.Text != nullptr ? Dirs.UserDir.Text : "";
    return folder + App.WebDomain[0] + "/Profiles/" + std::to_string(userId) + "/";
}

TNPIMContact::~TNPIMContact()
{
    // The contact owns its width images; ProfilePictureImage is not freed here.
    for (TNModelImage*& image : Images) {
        FreeModelImage(image);
        image = nullptr;
    }
}

bool TNPIMContact::Save(int32_t queuePos, int32_t fid)
{
    // The field order must match Load's. Unsaved is cleared only after Commit succeeds, so a
    // failed write leaves the contact due for saving.
    return Guarded("[TNPIMContact::Save]", false, [&] {
        TNBodyWriter w(fid, queuePos);
        WriteItemHead(w, *this, kStoredVersion);
        for (uint32_t value : {UserID, ContactUserID, MainOrganizerID}) {
            w.Unsigned(value, 4);
        }
        for (const TNString* text :
             {&UsernamePath, &FirstName, &MiddleName, &LastName, &SecondLastName, &Company, &City, &AcademicTitles}) {
            w.String(*text);
        }
        w.Unsigned(ProfilePicture, 4);
        w.String(DisplayAs);
        if (!w.Commit()) {
            return false;
        }
        Unsaved = false;
        return true;
    });
}

bool TNPIMContact::Load(plat::ByteReader& in)
{
    return Guarded("[TNPIMContact::Load]", false, [&] {
        TNBodyReader r(in);
        uint32_t version = ReadItemHead(r, *this, 1, kStoredVersion, "[TNPIMContact::Load][ERROR] Unknown version = ");
        if (version == 0) {
            return false;
        }
        UserID = r.Unsigned(4);
        ContactUserID = r.Unsigned(4);
        // Version 1 bodies have no MainOrganizerID; it keeps its current value.
        if (version >= 2) {
            MainOrganizerID = r.Unsigned(4);
        }
        for (TNString* text :
             {&UsernamePath, &FirstName, &MiddleName, &LastName, &SecondLastName, &Company, &City, &AcademicTitles}) {
            r.String(*text);
        }
        ProfilePicture = r.Unsigned(4);
        r.String(DisplayAs);
        // A body cut short surfaces only here, after every field has been attempted.
        return r.Ok();
    });
}

// Each pair starts with "&", so the fields can follow whatever out already holds.
void TNPIMContact::GetDataToSync(TNString& out) const
{
    AppendFormField(out, "&ItemID=", ID);
    AppendFormField(out, "&Deleted=", Deleted);
    AppendFormField(out, "&UserID=", UserID);
    AppendFormField(out, "&ContactUserID=", ContactUserID);
    AppendFormField(out, "&MainOrganizerID=", MainOrganizerID);
    AppendFormField(out, "&UsernamePath=", UsernamePath);
    AppendFormField(out, "&FirstName=", FirstName);
    AppendFormField(out, "&MiddleName=", MiddleName);
    AppendFormField(out, "&LastName=", LastName);
    AppendFormField(out, "&SecondLastName=", SecondLastName);
    AppendFormField(out, "&Company=", Company);
    AppendFormField(out, "&City=", City);
    AppendFormField(out, "&AcademicTitles=", AcademicTitles);
    AppendFormField(out, "&ProfilePicture=", ProfilePicture);
    AppendFormField(out, "&DisplayAs=", DisplayAs);
}

namespace {

// The cached full name is built on demand by readers, which may hold the
// model lock shared together: its own mutex keeps them from building it at
// once. Add empties it under the exclusive lock, when no reader runs.
std::mutex fullNameCacheMutex;

} // namespace

// Example: FirstName "Ann" with LastName and DisplayAs both empty gives "Ann " with a trailing
// blank, and that is cached. A null LastName text counts as empty.
TNString TNPIMContact::GetFullName()
{
    return Guarded("[TNPIMContact::GetFullName]", TNString(), [&] {
        TNModelReadGuard lock;
        std::lock_guard<std::mutex> cache(fullNameCacheMutex);
        if (FullName.IsEmpty()) {
            if (!DisplayAs.IsEmpty()) {
                FullName = DisplayAs;
            } else {
                FullName = FirstName;
                FullName.Append(" ");
                FullName.Append(LastName.Text != nullptr ? LastName.Text : "");
            }
        }
        return FullName;
    });
}

// --------------------------------------------------------------- collection

void TNPIMContacts::Init()
{
    // Eight widths fill slots 0 to 7 and the count becomes 8; slots 8 to 15 stay 0. Zeroing first
    // matters when Init runs again.
    TNPIMSyncedCollection::Init();
    ImageWidthsCount = 0;
    for (int32_t& width : ImageWidths) {
        width = 0;
    }
    for (int32_t width : {16, 24, 32, 48, 64, 128, 196, 256}) {
        ImageWidths[ImageWidthsCount++] = width;
    }
}

bool TNPIMContacts::Resize(int32_t n)
{
    return ResizeLogged(n, "[TNPIMContacts::Resize][ERROR]");
}

int32_t TNPIMContacts::Add(TNString* answer)
{
    auto fill = [&](TNPIMContact& k, int32_t pos, TNAnswerItem& in, bool) -> int32_t {
        pimDataReceived = true;
        k.Unsaved = true;
        in.Number("UserID", k.UserID);
        in.Number("ContactUserID", k.ContactUserID);
        in.Number("MainOrganizerID", k.MainOrganizerID);
        in.Text("UsernamePath", k.UsernamePath);
        // A renamed contact must not keep showing its old name.
        bool renamed = false;
        for (auto [key, field] : {std::pair<const char*, TNString*>{"FirstName", &k.FirstName},
                                  {"MiddleName", &k.MiddleName},
                                  {"LastName", &k.LastName},
                                  {"SecondLastName", &k.SecondLastName}}) {
            // renamed is on the right of the ||, so every name key is read even after one has
            // reported a change.
            renamed = in.Text(key, *field) || renamed;
        }
        in.Text("Company", k.Company);
        in.Text("City", k.City);
        in.Text("AcademicTitles", k.AcademicTitles);
        // Only when the answer carries a picture id: a state that differs from the new id is set
        // back to 0 for the picture fetch, and a matching state is left as it is.
        if (in.Number("ProfilePicture", k.ProfilePicture) &&
            k.ProfilePicture != static_cast<uint32_t>(k.ProfilePictureState)) {
            k.ProfilePictureState = 0;
        }
        renamed = in.Text("DisplayAs", k.DisplayAs) || renamed;
        // The next GetFullName rebuilds the name from the new fields.
        if (renamed) {
            k.FullName.Set("");
        }
        collection_steps::CountReceived(*this, k.Changed);
        QueueItem(pos);
        return pos;
    };
    return AddAnswerItem(*this, "[TNPIMContacts::Add]", "[TNPIMContacts::Add] ", answer, fill);
}

// Linear scan of the first Count items, skipping empty slots; if two contacts share a user id, the
// first wins.
TNPIMContact* TNPIMContacts::FindByContactUserID(uint32_t contactUserID) const
{
    for (int32_t i = 0; i < Count; ++i) {
        if (Items[i] != nullptr && Items[i]->ContactUserID == contactUserID) {
            return Items[i];
        }
    }
    return nullptr;
}

TNPIMContact* TNPIMContacts::GetItemByContactUserID(uint32_t contactUserID) const
{
    TNModelReadGuard lock;
    TNPIMContact* contact = FindByContactUserID(contactUserID);
    if (contact == nullptr) {
        LogTextUInt("[TNPIMContacts::GetItemByContactUserID][NOT_FOUND] contact_user_id = ", contactUserID);
    }
    return contact;
}

bool TNPIMContacts::GetFullNameByContactUserID(uint32_t contactUserID, TNString& out)
{
    return Guarded("[TNPIMContacts::GetFullNameByContactUserID]", false, [&] {
        TNModelReadGuard lock;
        TNPIMContact* contact = FindByContactUserID(contactUserID);
        if (contact == nullptr) {
            return false;
        }
        // Fills the contact's cached FullName when it is empty.
        out = contact->GetFullName();
        LogWrite("[TNPIMContacts::GetFullNameByID] Items[aa]->FullName = ", out.Text, false);
        return true;
    });
}

bool TNPIMContacts::GetFullNameByContactUserID_LastNameFirst(uint32_t contactUserID, TNString& out)
{
    return Guarded("[TNPIMContacts::GetFullNameByContactUserID_LastNameFirst]", false, [&] {
        TNModelReadGuard lock;
        TNPIMContact* contact = FindByContactUserID(contactUserID);
        if (contact == nullptr) {
            return false;
        }
        // Built on each call and never cached; DisplayAs is ignored. LastName "Lee" and FirstName
        // "Ann" give "Lee Ann".
        TNString name(contact->LastName.View());
        name.Append(" ");
        name.Append(contact->FirstName.Text != nullptr ? contact->FirstName.Text : "");
        out = name;
        return true;
    });
}

TNModelImage* TNPIMContacts::getImageByWidth(uint32_t contactUserID, int32_t width)
{
    return Guarded("[TNPIMContacts::getImageByWidth]", nullptr, [&]() -> TNModelImage* {
        // Exclusive, because the loaded image is stored in the contact and its picture state may
        // be reset.
        TNModelWriteGuard lock;
        TNPIMContact* contact = FindByContactUserID(contactUserID);
        // The empty slots past the count hold 0, which is no width.
        if (contact == nullptr || width <= 0) {
            return nullptr;
        }
        const std::string folder = ProfilePictureFolder(contact->ContactUserID);
        char tail[64];
        for (int32_t j = 0; j < TNPIMContact::kImageSlots; ++j) {
            if (ImageWidths[j] != width) {
                continue;
            }
            if (contact->Images[j] != nullptr) {
                return contact->Images[j];
            }
            // Example: picture 7 at width 48 looks for "7-w48.jpg" in the folder.
            std::snprintf(tail, sizeof tail, "%u-w%d.jpg", contact->ProfilePicture, width);
            std::string path = folder + tail;
            if (plat::FileExists(path)) {
                contact->Images[j] = LoadModelImage(path.c_str());
                if (contact->Images[j] != nullptr) {
                    return contact->Images[j];
                }
                LogWrite("[TNPIMContacts::getImageByWidth][ERROR][NULL] Not loaded full_requested_image_path = ",
                         path.c_str(), false);
                // A file that exists but will not load is neither removed nor refetched; the scan
                // moves on to any other slot with the same width.
                continue;
            }
            // The width is missing: fetch the picture and its widths again.
            std::snprintf(tail, sizeof tail, "%u.jpg", contact->ProfilePicture);
            std::string full = folder + tail;
            // Example: picture 7 removes "7.jpg". This call still returns null.
            if (plat::FileExists(full)) {
                plat::RemoveFile(full);
            }
            contact->ProfilePictureState = 0;
        }
        return nullptr;
    });
}
