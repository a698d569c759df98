/*
 * Builds the tick lists of the groups and contacts a record can be shared with, and lets the
 * editor flip or clear ticks. FillShareGroups and FillShareContacts empty the list, then add each
 * undeleted group or contact by its ID. An entry is ticked when Shared finds an undeleted sharing
 * entry for that record, kind and object. Ids and ticks sit in two parallel vectors, which Add and
 * Clear keep the same length.
 */
#include "dialog/share_with.h"

#include "model/pim.h"

namespace {

bool Shared(const TNPIMSharing& sharing, uint32_t recordId, int32_t kind, uint32_t objectId)
{
    for (int32_t i = 0; i < sharing.Count; ++i) {
        const TNPIMSharingItem* item = sharing.Items[i];
        if (item != nullptr && item->Deleted == 0 && item->RecordID == recordId && item->Type == kind &&
            item->ObjectID == objectId)
            return true;
    }
    return false;
}

} // namespace

void TNShareList::Clear()
{
    ids_.clear();
    checked_.clear();
}

void TNShareList::Add(uint32_t id, bool checked)
{
    ids_.push_back(id);
    checked_.push_back(checked ? 1 : 0);
}

bool TNShareList::Untick(uint32_t id)
{
    for (size_t i = 0; i < ids_.size(); ++i) {
        // Only the first ticked entry with that id is unticked; any later duplicates keep their
        // tick.
        if (ids_[i] == id && checked_[i] != 0) {
            checked_[i] = 0;
            return true;
        }
    }
    return false;
}

void TNShareList::Flip(int32_t entry)
{
    if (entry >= 0 && entry < Count())
        checked_[static_cast<size_t>(entry)] ^= 1;
}

TNShareSelection TNShareList::View() const
{
    return TNShareSelection{Count(), ids_.data(), checked_.data()};
}

std::vector<TNShareEntry> TNShareList::Entries() const
{
    std::vector<TNShareEntry> entries;
    for (size_t i = 0; i < ids_.size(); ++i)
        entries.push_back({ids_[i], checked_[i]});
    return entries;
}

void FillShareGroups(TNShareList& list, const TNPIM& account, const TNPIMSharing& sharing, uint32_t recordId)
{
    list.Clear();
    for (int32_t i = 0; i < account.Groups.Count; ++i) {
        const TNPIMGroup* group = account.Groups.Items[i];
        if (group != nullptr && group->Deleted == 0)
            list.Add(group->ID, Shared(sharing, recordId, kShareGroup, group->ID));
    }
}

void FillShareContacts(TNShareList& list, const TNPIM& account, const TNPIMSharing& sharing, uint32_t recordId)
{
    list.Clear();
    for (int32_t i = 0; i < account.Contacts.Count; ++i) {
        const TNPIMContact* contact = account.Contacts.Items[i];
        if (contact != nullptr && contact->Deleted == 0)
            list.Add(contact->ID, Shared(sharing, recordId, kShareContact, contact->ID));
    }
}
