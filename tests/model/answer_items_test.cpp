// What the Add of every collection does with an answer item, whatever the
// item: the data-received flag, PleaseSync, the count and the save queue.

#include "model/item_helpers.h"
#include "model/pim.h"
#include "model/records.h"
#include "tests/model/model_test_support.h"
#include "tests/model/people_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

using people_test::Account;
using people_test::Answer;

namespace {

// One row per collection, holding the fixture to feed, the queue key (type, id) its item is stored
// under, and lambdas reaching the matching TNPIM member. One test body can then drive every
// collection.
struct AddRow {
    const char* name;
    const char* answer;
    uint8_t type;
    uint32_t id;
    // Organizers, sharing entries and event types leave the flag alone.
    bool setsDataReceived;
    // Returns the item's position, or -1 when the item is refused.
    std::function<int32_t(TNPIM&, TNString&)> add;
    // Sets PleaseSync to stand for a local change waiting for upload.
    std::function<void(TNPIM&, int32_t)> markPending;
    std::function<bool(TNPIM&, int32_t)> pending;
    // Answer items counted so far; empty where the collection counts none.
    std::function<int32_t(TNPIM&)> received;
    // A local change waiting for upload wins over the downloaded copy,
    // which only counts for the download.
    bool keepsLocalChange = false;
};

// A collection that counts its answer items itself.
template <class Collection, Collection TNPIM::*Member>
AddRow Counting(const char* name, const char* answer, uint8_t type, uint32_t id, bool setsDataReceived)
{
    // Reaches the collection through a pointer to member, so these rows differ only in which
    // collection they touch; received reads the collection's own Received.
    return {name,
            answer,
            type,
            id,
            setsDataReceived,
            [](TNPIM& pim, TNString& text) { return (pim.*Member).Add(&text); },
            [](TNPIM& pim, int32_t pos) { (pim.*Member).Items[pos]->PleaseSync = true; },
            [](TNPIM& pim, int32_t pos) { return static_cast<bool>((pim.*Member).Items[pos]->PleaseSync); },
            [](TNPIM& pim) { return (pim.*Member).Received; }};
}

TNPIMOrganizer& Organizer(TNPIM& pim)
{
    // Looks up id 512, the organizer that each test adds from organizer_answer.txt first. The
    // result is dereferenced unchecked, so that add must have succeeded.
    return *pim.Organizers.GetOrganizerByID(512);
}

std::vector<AddRow> Rows()
{
    // Records, tags and tag assignments are counted on the organizer's fields, and the organizer
    // row counts nothing. Only the record row sets keepsLocalChange.
    return {
        {"organizer", "organizer_answer.txt", raftOrganizer, 512, false,
         [](TNPIM& pim, TNString& text) { return pim.Organizers.Add(&text, false); },
         [](TNPIM& pim, int32_t pos) { pim.Organizers.Items[pos]->PleaseSync = 1; },
         [](TNPIM& pim, int32_t pos) { return pim.Organizers.Items[pos]->PleaseSync != 0; }, nullptr},
        {"record", "record_answer_all_keys.txt", raftRecord, 81234, true,
         [](TNPIM& pim, TNString& text) { return pim.Records->Add(&text); },
         [](TNPIM& pim, int32_t pos) { pim.Records->Items[pos]->PleaseSync = true; },
         [](TNPIM& pim, int32_t pos) { return pim.Records->Items[pos]->PleaseSync; },
         [](TNPIM& pim) { return Organizer(pim).recordsReceived; }, true},
        Counting<TNPIMAlerts, &TNPIM::Alerts>("alert", "alert_answer_1.txt", raftAlert, 70001, true),
        {"tag", "tag_answer.txt", raftTag, 812, true, [](TNPIM& pim, TNString& text) { return pim.Tags.Add(&text); },
         [](TNPIM& pim, int32_t pos) { pim.Tags.Items[pos]->PleaseSync = true; },
         [](TNPIM& pim, int32_t pos) { return pim.Tags.Items[pos]->PleaseSync; },
         [](TNPIM& pim) { return Organizer(pim).tagsReceived; }},
        {"tag assignment", "tags_assign_answer.txt", raftTagsAssign, 90001, true,
         [](TNPIM& pim, TNString& text) { return pim.TagsAssign.Add(&text); },
         [](TNPIM& pim, int32_t pos) { pim.TagsAssign.Items[pos]->PleaseSync = true; },
         [](TNPIM& pim, int32_t pos) { return pim.TagsAssign.Items[pos]->PleaseSync; },
         [](TNPIM& pim) { return Organizer(pim).tagsAssignReceived; }},
        Counting<TNPIMContactsRequests, &TNPIM::ContactsRequests>("contact request", "contacts_request_answer.txt",
                                                                  raftContactsRequest, 7001, true),
        Counting<TNPIMGroups, &TNPIM::Groups>("group", "group_answer.txt", raftGroup, 7101, true),
        Counting<TNPIMGroupsAssign, &TNPIM::GroupsAssign>("group assignment", "groups_assign_answer.txt",
                                                          raftGroupsAssign, 7201, true),
        Counting<TNPIMContacts, &TNPIM::Contacts>("contact", "contact_answer.txt", raftContact, 7301, true),
        Counting<TNPIMNotifications, &TNPIM::Notifications>("notification", "notification_answer.txt", raftNotification,
                                                            9100, true),
        Counting<TNPIMSharing, &TNPIM::Sharing>("sharing", "sharing_answer.txt", raftSharing, 6100, false),
        Counting<TNPIMEventTypes, &TNPIM::EventTypes>("event type", "event_type_answer.txt", raftEventType, 6200,
                                                      false),
    };
}

// The item is received, saved, changed locally, and received again.
TEST(TNPIMCollections, AddOfAnAnswerItemMarksClearsCountsAndQueues)
{
    for (const AddRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        // A fresh Account per row keeps queues, counts and saved items from leaking between
        // collections.
        Account account;
        TNPIM& pim = account.Pim();
        TNString organizer = Answer("organizer_answer.txt");
        // The organizer goes in first because several rows count on it through Organizer().
        ASSERT_GE(pim.Organizers.Add(&organizer, false), 0);
        TNString answer = Answer(row.answer);
        int32_t pos = row.add(pim, answer);
        ASSERT_GE(pos, 0);
        pim.Save(false, false);
        // After Save nothing remains queued under the key, so any queue entry found later comes
        // from the second add.
        ASSERT_EQ(account.set.QueueItem(row.type, row.id), -1);
        const int32_t receivedBefore = row.received ? row.received(pim) : 0;
        row.markPending(pim, pos);
        // The flag is cleared here so that only the second add's effect is checked.
        pimDataReceived = false;

        // Adding the same answer again must return the first position rather than append.
        EXPECT_EQ(row.add(pim, answer), pos) << "the item of its id is updated in place";
        if (row.received) {
            EXPECT_EQ(row.received(pim), receivedBefore + 1);
        }
        // A record with a pending local change keeps PleaseSync, and the answer is not queued for
        // saving.
        if (row.keepsLocalChange) {
            EXPECT_TRUE(row.pending(pim, pos));
            EXPECT_EQ(account.set.QueueItem(row.type, row.id), -1) << "nothing of the answer is stored";
            continue;
        }
        // Every other row takes the downloaded copy: PleaseSync is cleared, the item is queued
        // again, and the flag is set only for rows whose setsDataReceived is true.
        EXPECT_EQ(pimDataReceived.load(), row.setsDataReceived);
        EXPECT_FALSE(row.pending(pim, pos));
        EXPECT_NE(account.set.QueueItem(row.type, row.id), -1);
    }
    // pimDataReceived is a global, reset so later tests start from false.
    pimDataReceived = false;
}

// Every id an item names besides its own, beyond 32 bits or negative,
// would wrap to another item's: the item is refused whole and counted.
TEST(TNPIMCollections, AnItemNamingAnIdBeyond32BitsIsRefused)
{
    // Matches an element whose name ends in ID and is closed by the same name. Group 1 is the name
    // and group 2 the value.
    const std::regex idElement("<([A-Za-z]+ID)>([^<]*)</\\1>");
    for (const AddRow& row : Rows()) {
        const std::string fixture(Answer(row.answer).View());
        int references = 0;
        for (std::sregex_iterator at(fixture.begin(), fixture.end(), idElement), end; at != end; ++at) {
            const std::string name = (*at)[1];
            // The item's own ID is skipped; only references to other items are altered.
            if (name == "ID")
                continue;
            ++references;
            // 4294967297 is 2^32 + 1, which would wrap to 1 in 32 bits, and -1 would wrap to the
            // largest 32-bit value.
            for (const char* hostile : {"4294967297", "-1"}) {
                SCOPED_TRACE(std::string(row.name) + " " + name + " = " + hostile);
                Account account;
                TNPIM& pim = account.Pim();
                TNString organizer = Answer("organizer_answer.txt");
                ASSERT_GE(pim.Organizers.Add(&organizer, false), 0);
                std::string text = fixture;
                // Only this one value is replaced, by its position in the fixture, so every other
                // field stays valid and the refusal is due to this id alone.
                text.replace(at->position(2), at->length(2), hostile);
                TNString answer(text.c_str());
                const int32_t refusedBefore = RefusedAnswerItems();
                EXPECT_EQ(row.add(pim, answer), -1);
                EXPECT_EQ(RefusedAnswerItems(), refusedBefore + 1);
                // The organizer row is skipped here because the organizer added just before
                // already sits under that same key.
                if (row.type != raftOrganizer) {
                    EXPECT_EQ(account.set.QueueItem(row.type, row.id), -1) << "nothing stored";
                }
            }
        }
        // A fixture with no other ID element would test nothing, so each row must contain at least
        // one.
        EXPECT_GT(references, 0) << row.name;
    }
}

} // namespace
