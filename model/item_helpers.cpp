/*
 * Helpers shared by the item collections. They pick a data set's record-file slot, organizers or
 * last requests, falling back to the current ones for a null data set. They also queue an item for
 * saving and check an answer item's ids. TakeAnswerID refuses an item whose own id, or any other
 * id it names, would not fit as a 32-bit id, and it counts each refusal for RefusedAnswerItems.
 */
#include "model/item_helpers.h"

#include "foundation/app_info.h"
#include "foundation/local_ids.h"
#include "model/pim.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::atomic<int32_t> refusedAnswerItems{0};

// The first id the item names besides its own (an element whose name ends
// in "ID") that does not fit 32 bits, as "name = value"; empty when none.
// Stored, it would wrap to another item's id.
std::string WrappingReference(std::string_view item)
{
    constexpr std::string_view kEnd = "ID>";
    // Each "ID>" is traced back to its '<' to find the element name; closing tags and the item's
    // own "ID" are skipped. Example: "<OwnerID>4294967296</OwnerID>" gives "OwnerID = 4294967296".
    for (size_t at = item.find(kEnd); at != std::string_view::npos; at = item.find(kEnd, at + kEnd.size())) {
        const size_t open = item.rfind('<', at);
        if (open == std::string_view::npos || item[open + 1] == '/')
            continue;
        const std::string_view name = item.substr(open + 1, at + 2 - (open + 1));
        if (name == "ID" || name.find_first_of(" /<>") != std::string_view::npos)
            continue;
        const size_t start = at + kEnd.size();
        const std::string value(item.substr(start, item.find('<', start) - start));
        const int64_t number = TextToNumber(value.c_str());
        if (number < 0 || number > static_cast<int64_t>(UINT32_MAX))
            return std::string(name) + " = " + value.substr(0, 40);
    }
    return {};
}

} // namespace

int32_t RecordFileSlotOf(const TNPIM* pim)
{
    return pim != nullptr ? pim->RecordFileSlot() : App.raFileAllPIM;
}

TNPIMOrganizers* OrganizersOf(TNPIM* pim)
{
    return pim != nullptr ? &pim->Organizers : CurrentPIMOrganizers;
}

TNPIMLastRequests* LastRequestsOf(TNPIM* pim)
{
    return pim != nullptr ? &pim->LastRequests : CurrentPIMLastRequests;
}

bool QueueForSave(int32_t fid, uint8_t type, uint32_t id, int32_t pos, uint32_t deleted, bool deleteAllowed)
{
    if (!raf.isValidFid(fid)) {
        return false;
    }
    return raf.Items[static_cast<size_t>(fid)]->add_toSave(type, id, pos, deleted, deleteAllowed, false);
}

bool TakeAnswerID(TNAnswerItem& in, const char* caller, uint32_t& id)
{
    const bool present = in.Has("ID", false);
    const int64_t number = present ? TextToNumber(in.value) : 0;
    std::string unusable;
    // Refused: a missing ID, zero, a negative, or anything at or above kFirstLocalID.
    if (number <= 0 || number >= static_cast<int64_t>(kFirstLocalID))
        unusable = "ID = " + (present ? std::string(in.value.View().substr(0, 40)) : std::string("none"));
    else
        unusable = WrappingReference(in.Whole());
    if (unusable.empty()) {
        id = static_cast<uint32_t>(number);
        return true;
    }
    refusedAnswerItems.fetch_add(1);
    LogWrite(caller, ("[REFUSED] answer item with an unusable " + unusable).c_str(), false);
    return false;
}

int32_t RefusedAnswerItems()
{
    return refusedAnswerItems.load();
}
