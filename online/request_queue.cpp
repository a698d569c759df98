/*
 * Holds requests for the online service and sends them one at a time. TNRequestQueue is a list
 * guarded by a mutex; an item is never taken out, only retired by setting its Key to 0, so an
 * index that Add returns stays valid until Clear. apiQueueRequest adds a request, or returns the
 * index of an identical request already in the list. Each onlineProceedAPIQueue pass sends the
 * first live item, takes in its answer, and asks for another fast pass while live items remain.
 * TNUpdatedRecordsBodies splits record/change pairs into request bodies of at most
 * kPairsPerRequest pairs each.
 */
#include "online/request_queue.h"

#include "foundation/guard.h"
#include "foundation/log.h"
#include "foundation/pim_array.h"
#include "model/pim.h"
#include "online/download.h"
#include "online/global.h"

#include <cstdio>

void TNUpdatedRecordsBodies::Add(uint32_t recordId, uint32_t changed)
{
    // A full body is set aside and numbering restarts, so each body's pair indices run from 0; the
    // third pair of a body is written as "&r2=<id>&c2=<changed>".
    if (pairs_ == kPairsPerRequest) {
        bodies_.push_back(std::move(current_));
        // A moved-from string is valid but its contents are unspecified, so it is cleared before
        // reuse.
        current_.clear();
        pairs_ = 0;
    }
    char pair[64];
    std::snprintf(pair, sizeof pair, "&r%d=%u&c%d=%d", pairs_, recordId, pairs_, static_cast<int32_t>(changed));
    current_ += pair;
    ++pairs_;
}

std::vector<std::string> TNUpdatedRecordsBodies::Take()
{
    // The unfinished last body is kept only if it has a pair, so Take after no Add gives no
    // bodies.
    if (!current_.empty())
        bodies_.push_back(std::move(current_));
    current_.clear();
    // Resetting the count makes the next Add start a fresh body at index 0.
    pairs_ = 0;
    return std::move(bodies_);
}

int32_t TNRequestQueue::Add(const TNQueuedRequest& request, bool* repeated)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Retired items have Key 0 and empty Data, so a request sent earlier cannot match one of them:
    // asking for it again adds a new item.
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].Key == request.Key && items_[i].Data == request.Data && items_[i].Name == request.Name) {
            *repeated = true;
            return static_cast<int32_t>(i);
        }
    }
    *repeated = false;
    items_.push_back(request);
    return static_cast<int32_t>(items_.size() - 1);
}

bool TNRequestQueue::FirstLive(int32_t* index, TNQueuedRequest* out) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (size_t i = 0; i < items_.size(); ++i) {
        // Key > 0 marks an item as live. Scanning from the front makes the queue send items in the
        // order they were added.
        if (items_[i].Key > 0) {
            *index = static_cast<int32_t>(i);
            *out = items_[i];
            return true;
        }
    }
    return false;
}

bool TNRequestQueue::HasLive() const
{
    int32_t index = 0;
    TNQueuedRequest ignored;
    return FirstLive(&index, &ignored);
}

void TNRequestQueue::Consume(int32_t index)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Out-of-range indices are ignored. The item stays in the list so that later indices do not
    // shift.
    if (index >= 0 && static_cast<size_t>(index) < items_.size()) {
        items_[index].Key = 0;
        items_[index].Data.clear();
    }
}

bool TNRequestQueue::CountFailure(int32_t index)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (index < 0 || static_cast<size_t>(index) >= items_.size())
        return false;
    TNQueuedRequest& item = items_[index];
    // Returns true only on the failure that retires the item, when Tries reaches kMaxTries;
    // earlier failures leave it live for a later pass.
    if (++item.Tries < kMaxTries)
        return false;
    item.Key = 0;
    item.Data.clear();
    return true;
}

int32_t TNRequestQueue::Count() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return static_cast<int32_t>(items_.size());
}

TNQueuedRequest TNRequestQueue::At(int32_t index) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    // An index out of range gives a default-constructed request rather than failing.
    return index >= 0 && static_cast<size_t>(index) < items_.size() ? items_[index] : TNQueuedRequest();
}

void TNRequestQueue::Clear()
{
    std::lock_guard<std::mutex> guard(mutex_);
    items_.clear();
}

// ---------------------------------------------------------------------------
// The queue in g

int32_t TNGlobal::apiQueueRequest(int32_t position, const char* name, const char* data, int8_t functionCode,
                                  uint8_t withUser)
{
    return Guarded("apiQueueRequest", -1, [&] {
        LogWrite("[apiQueueRequest][BEGIN] api_request = ", name, false);
        if (data != nullptr)
            LogWrite("[apiQueueRequest] data = ", data, false);
        // The position is mapped before it goes into the key, the item, and the later PIM lookup.
        position = ServerPosition(position);
        // The head is written when the item is sent; here only whether it
        // could be.
        if (withUser == 1 && !ActiveUserExists())
            return -1;
        TNQueuedRequest request;
        // For example, function code 3 at position 2 gives Key 32. A code of 1 or more keeps Key
        // above 0, so the item counts as live.
        request.Key = functionCode * 10 + position;
        request.Name = name != nullptr ? name : "";
        request.Data = data != nullptr ? data : "";
        request.FunctionCode = functionCode;
        request.Position = position;
        request.WithUser = withUser;
        bool repeated = false;
        int32_t index = apiQueueRequests.Add(request, &repeated);
        if (repeated) {
            LogTextInt("[apiQueueRequest][END] Request already exists; req_pos = ", -1);
            return index;
        }
        LogTextInt("[apiQueueRequest][END] req_pos = ", index);
        return index;
    });
}

void TNGlobal::onlineProceedAPIQueue()
{
    Guarded("onlineProceedAPIQueue", [&] {
        // exchange claims the flag atomically. If another pass already holds it, this pass returns
        // without touching the flag or the queue.
        if (apiQueueRequests.Paused != 0 || apiQueueRequests.Sending.exchange(1) != 0)
            return;
        LogTextInt("[onlineProceedAPIQueue][BEGIN] g.apiQueueRequests.Count = ", apiQueueRequests.Count());
        int32_t index = -1;
        TNQueuedRequest item;
        bool picked = apiQueueRequests.FirstLive(&index, &item);
        LogTextInt("[onlineProceedAPIQueue] req_pos = ", picked ? index : -1);
        int32_t changedItems = 0;
        bool publicRecordsAnswered = false;
        if (picked) {
            Guarded("onlineProceedAPIQueue_B", [&] {
                TNFormBuilder body;
                // A body that cannot be built counts as a failed try, so a request that keeps
                // failing here is eventually retired.
                if (!Sync2SetRequest(item.Name.c_str(), nullptr, item.WithUser, &body)) {
                    apiQueueRequests.CountFailure(index);
                    return;
                }
                TNString text = body.Text();
                text.Append(item.Data.c_str());
                TNDownload download;
                // Read before the post, so the check after it sees whether a log-out happened
                // during the download.
                uint32_t generation = SignInGeneration;
                bool online = PostToApiAt(item.Position, text, download);
                TNString answer(download.DocumentBytes());
                // After a log-out the queue and the data set are another
                // sign-in's: the index means nothing there.
                auto signInEnded = [&] {
                    if (SignInGeneration == generation)
                        return false;
                    LogWrite("[onlineProceedAPIQueue][DROPPED] answer of an earlier sign-in; api_request = ",
                             item.Name.c_str(), false);
                    return true;
                };
                if (online && AnswerIsValid(&answer)) {
                    // The model lock only while the answer is taken in.
                    TNSyncLock lock = WaitUntilUiJobFinish("[g.onlineProceedAPIQueue]");
                    if (signInEnded())
                        return;
                    // The item is retired before its answer is processed, so the next pass sends
                    // the following item.
                    apiQueueRequests.Consume(index);
                    TNPIM* pim = PIM[item.Position];
                    if (item.FunctionCode == kQueueUpdatedRecords && pim != nullptr && pim->Records != nullptr) {
                        changedItems = pim->Records->GetUpdatedRecords(&answer);
                    } else if (item.FunctionCode == kQueueRecordsIdsOfOrganizer) {
                        changedItems = fncGetRecordsIDsOfOrganizer(&answer);
                    } else if (item.FunctionCode == kQueuePublicOrganizerRecords) {
                        LogTextInt("[onlineProceedAPIQueue][fncGetAvailableRecordsOfPublicOrganizer] fnc_code = ",
                                   item.FunctionCode);
                        changedItems = fncGetAvailableRecordsOfPublicOrganizer(&answer);
                        publicRecordsAnswered = true;
                    } else {
                        LogTextInt("[onlineProceedAPIQueue][ERROR][DEFAULT] fnc_code = ", item.FunctionCode);
                    }
                } else if (!signInEnded()) {
                    LogTextInt("[onlineProceedAPIQueue][ERROR] fnc_code = ", item.FunctionCode);
                    LogWrite("[onlineProceedAPIQueue][ERROR] ", download.ResultString.Text, false);
                    if (apiQueueRequests.CountFailure(index))
                        LogWrite("[onlineProceedAPIQueue][DROPPED] api_request = ", item.Name.c_str(), false);
                }
            });
        }
        // Cleared once the item's handling ends, so the next pass can send.
        apiQueueRequests.Sending = 0;
        // An answer without records still ends the page's wait for them.
        if (changedItems > 0 || publicRecordsAnswered) {
            LogText(">>> g.SetUpdateUiTag(__uiUpdateShownData) [BBB]");
            SetUpdateUiTag(__uiUpdateShownData, 0);
        }
        // The queue drains one item per fast pass.
        if (picked && apiQueueRequests.HasLive())
            FastSync("onlineProceedAPIQueue");
        LogText("[onlineProceedAPIQueue][END]");
    });
}
