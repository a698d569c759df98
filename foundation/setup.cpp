/*
 * Keeps the signed-in user's settings as a list of named, typed items in memory and reads and
 * writes them as one binary file: a header, an item count, then for each item a type byte, its
 * name and its value. The constructor registers the built-in defaults, Load merges the file's
 * items over them through SetLocked, and Save serialises under the lock and then writes the bytes
 * through plat::WriteFileAtomically. Each public method takes mutex_ and calls a *Locked helper,
 * and each helper assumes the lock is already held. When a load stops early, the path is
 * remembered so that the next Save first copies the old file aside.
 */
#include "foundation/setup.h"

#include "foundation/file_numbers.h"
#include "foundation/hooks.h"
#include "foundation/local_clock.h"
#include "foundation/log.h"
#include "foundation/time.h"
#include "foundation/users.h"
#include "platform/core/bytes.h"
#include "platform/core/clock.h"
#include "platform/core/file.h"
#include "platform/core/paths.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

namespace {

// Settings files are a few kilobytes; anything this large is not one.
constexpr uint64_t kMaxFileSize = UINT64_C(64) << 20;
// Longest text each length prefix can count.
constexpr int32_t kLimit8 = 255;
constexpr int32_t kLimit16 = 65535;

// Key may be a printf format that takes the screen width and height. Value always goes into
// Number, so every default here is a number or bool type.
struct DefaultSetting {
    const char* Key;
    int32_t Type;
    int32_t Value;
};

// "%dx%d" keys carry the screen size, so each resolution keeps its own
// window geometry.
constexpr DefaultSetting kDefaults[] = {
    {"LastSynchronisationTime", TNSetupItem::kInt32, 0},
    {"PopupAdLastID", TNSetupItem::kInt32, 0},
    {"Proxy_Pouzivat", TNSetupItem::kBool, 0},
    {"Proxy_Overovat", TNSetupItem::kBool, 0},
    {"ZobrazovatRozsirenyTitulek", TNSetupItem::kBool, 1},
    {"OknoX_%dx%d", TNSetupItem::kInt32, -1},
    {"OknoY_%dx%d", TNSetupItem::kInt32, -1},
    {"SirkaOkna_%dx%d", TNSetupItem::kInt32, 750},
    {"VyskaOkna_%dx%d", TNSetupItem::kInt32, 570},
    {"Maximalizovano_%dx%d", TNSetupItem::kBool, 0},
    {"PovolitZvuk", TNSetupItem::kBool, 1},
    {"HideOnMinimize", TNSetupItem::kBool, 0},
    {"AppDB_FilenameChanged", TNSetupItem::kBool, 0},
    {"ConDB_FilenameChanged", TNSetupItem::kBool, 0},
    {"MailDB_FilenameChanged", TNSetupItem::kBool, 0},
    {"ShowStatusBar", TNSetupItem::kBool, 1},
    {"SettingsAppExitAllowed", TNSetupItem::kBool, 0},
    {"SettingsMinimizeInsteadOfHide", TNSetupItem::kBool, 0},
    {"ShowTrayIcon", TNSetupItem::kBool, 1},
    {"DblClickOnTrayIconOpensWeb", TNSetupItem::kBool, 0},
    {"Today_DayInMonth", TNSetupItem::kInt8, 0},
    {"Today_AppRunCount", TNSetupItem::kInt8, 0},
    {"Settings_RunAppWithWindowsBoot", TNSetupItem::kBool, 1},
    {"SettingsStartupDalmoraCz", TNSetupItem::kBool, 0},
    {"Settings_TurnMonitorOn", TNSetupItem::kBool, 1},
    {"Settings_AutoHide", TNSetupItem::kBool, 0},
    {"Settings_ShowHiddenRecords", TNSetupItem::kBool, 0},
    {"Settings_UseUrgentImportanceFnc", TNSetupItem::kBool, 1},
    {"Settings_EnableNotificationBlink", TNSetupItem::kBool, 0},
    {"Settings_DefaultNotificationPostponeMinutes", TNSetupItem::kInt32, 9},
};

// Matches only on equal length and equal bytes, so the comparison is case-sensitive. A stored
// "Proxy" does not match "ProxyX" because the lengths 5 and 6 differ.
bool SameName(const TNString& stored, const char* name)
{
    size_t length = std::strlen(name);
    return static_cast<size_t>(stored.Length) == length && std::memcmp(stored.Text, name, length) == 0;
}

// Bits of the length prefix of a text type's texts.
int32_t TextBits(int32_t type)
{
    // kText32, kTexts32 and any other type fall through to 32 bits. ReadValue's default branch
    // relies on this for the texts types.
    switch (type) {
    case TNSetupItem::kText8:
    case TNSetupItem::kTexts8:
        return 8;
    case TNSetupItem::kText16:
    case TNSetupItem::kTexts16:
        return 16;
    default:
        return 32;
    }
}

int32_t TextLimit(int32_t bits)
{
    // Returns 0 for 32-bit prefixes, and CutOnSave treats 0 as "no limit", so 32-bit texts are
    // never reported as cut.
    return bits == 8 ? kLimit8 : bits == 16 ? kLimit16 : 0;
}

// Bytes per element of a numbers type.
int32_t NumberWidth(int32_t type)
{
    // kNumbers32 and any other type give 4 bytes.
    return type == TNSetupItem::kNumbers8 ? 1 : type == TNSetupItem::kNumbers16 ? 2 : 4;
}

bool ReadDate(plat::ByteReader& in, uint32_t& day, uint32_t& month, uint32_t& year)
{
    // Uses 4 bytes: day and month take one byte each, then the year takes two, in the same order
    // WriteDate uses.
    return ReadUNumber(1, in, day) && ReadUNumber(1, in, month) && ReadUNumber(2, in, year);
}

bool ReadClock(plat::ByteReader& in, uint32_t& hour, uint32_t& minute, uint32_t& second)
{
    // Uses 3 bytes in the order hour, minute, second, matching WriteClock.
    return ReadUNumber(1, in, hour) && ReadUNumber(1, in, minute) && ReadUNumber(1, in, second);
}

bool ReadNumbers(plat::ByteReader& in, int32_t type, TNSetupItem& item)
{
    uint32_t count = 0;
    int32_t width = NumberWidth(type);
    // Each element takes width bytes, so a count above remaining/width cannot be satisfied.
    // Rejecting it before resize stops a damaged count from allocating a huge vector. For example,
    // with 10 bytes left and width 2, at most 5 elements are accepted.
    if (!ReadUNumber(4, in, count) || count > in.Remaining() / static_cast<size_t>(width))
        return false;
    item.Numbers.resize(count);
    for (int32_t& value : item.Numbers) {
        // Only 32-bit elements are read signed. 8- and 16-bit elements come back unsigned, in
        // 0..255 or 0..65535.
        if (type == TNSetupItem::kNumbers32) {
            if (!ReadNumber(4, in, value))
                return false;
        } else {
            uint32_t unsignedValue = 0;
            if (!ReadUNumber(width, in, unsignedValue))
                return false;
            value = static_cast<int32_t>(unsignedValue);
        }
    }
    // Number mirrors the element count, as SetValue keeps it for the array types.
    item.Number = static_cast<int32_t>(count);
    return true;
}

bool ReadTexts(plat::ByteReader& in, int32_t type, TNSetupItem& item)
{
    uint32_t count = 0;
    int32_t bits = TextBits(type);
    // Every text takes at least its length prefix.
    if (!ReadUNumber(4, in, count) || count > in.Remaining() / static_cast<size_t>(bits / 8))
        return false;
    item.Texts.resize(count);
    for (TNString& text : item.Texts) {
        if (!text.Load(true, bits, 0, true, in))
            return false;
    }
    item.Number = static_cast<int32_t>(count);
    return true;
}

bool ReadValue(plat::ByteReader& in, TNSetupItem& item)
{
    int32_t type = item.ItemType;
    // These are declared once because the date, time and date-time cases share them.
    uint32_t day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    switch (type) {
    case TNSetupItem::kInt8:
        return ReadNumber(1, in, item.Number);
    case TNSetupItem::kInt16:
        return ReadNumber(2, in, item.Number);
    case TNSetupItem::kInt32:
        return ReadNumber(4, in, item.Number);
    case TNSetupItem::kBool: {
        uint32_t flag = 0;
        if (!ReadUNumber(1, in, flag))
            return false;
        // Any nonzero byte becomes 1, so GetBool and a later save see only 0 or 1.
        item.Number = flag != 0 ? 1 : 0;
        return true;
    }
    case TNSetupItem::kText8:
    case TNSetupItem::kText16:
    case TNSetupItem::kText32:
        return item.Text.Load(true, TextBits(type), 0, true, in);
    case TNSetupItem::kDate:
        if (!ReadDate(in, day, month, year))
            return false;
        item.Time.SetDate(day, month, year);
        return true;
    case TNSetupItem::kTime:
        if (!ReadClock(in, hour, minute, second))
            return false;
        item.Time.NastavCas(hour, minute, false, 0, second);
        return true;
    case TNSetupItem::kDateTime:
        if (!ReadDate(in, day, month, year) || !ReadClock(in, hour, minute, second))
            return false;
        item.Time.SetDateTime(day, month, second, minute, hour, year);
        return true;
    default:
        // This branch is reached only for known types not handled above, because ReadItem checks
        // IsKnownType first. Apart from the numbers types, what remains are the texts types.
        if (TNSetupItem::IsNumbersType(type))
            return ReadNumbers(in, type, item);
        return ReadTexts(in, type, item);
    }
}

// Both kDamaged and kUnknownType stop Load's loop. They are separate only so that each can be
// logged differently.
enum class ItemRead { kOk, kDamaged, kUnknownType };

// One item: type byte, name, value. An unknown type has no known value
// length, so nothing after it can be read.
ItemRead ReadItem(plat::ByteReader& in, TNSetupItem& item, uint32_t& type)
{
    // type is an out-parameter so the caller can log the value of an unknown type.
    if (!ReadUNumber(1, in, type))
        return ItemRead::kDamaged;
    if (!TNSetupItem::IsKnownType(static_cast<int32_t>(type)))
        return ItemRead::kUnknownType;
    // Must be set before ReadValue, which chooses the value layout from ItemType.
    item.ItemType = static_cast<int32_t>(type);
    // The name has an 8-bit length prefix, matching the 255-character limit that AddLocked
    // enforces.
    if (!item.Name.Load(true, 8, 0, true, in) || !ReadValue(in, item))
        return ItemRead::kDamaged;
    return ItemRead::kOk;
}

void WriteDate(const TNTime& time, plat::ByteWriter& out)
{
    WriteUNumber(time.Den, 1, out);
    WriteUNumber(time.Mesic, 1, out);
    WriteUNumber(time.Rok, 2, out);
}

void WriteClock(const TNTime& time, plat::ByteWriter& out)
{
    WriteUNumber(time.Hodina, 1, out);
    WriteUNumber(time.Minuta, 1, out);
    WriteUNumber(time.Sekunda, 1, out);
}

// Whether Save cuts the text to what its length field counts.
bool CutOnSave(const TNString& text, int32_t bits)
{
    // A 300-character text in a kText8 item hits limit 255, so this returns true. The same text in
    // kText32 gets limit 0 and returns false.
    int32_t limit = TextLimit(bits);
    return limit > 0 && text.Length > limit;
}

// Writes the item; `cut` tells whether a text of it had to be cut.
void WriteItem(const TNSetupItem& item, plat::ByteWriter& out, bool& cut)
{
    int32_t type = item.ItemType;
    // The layout here (type byte, name, value) must stay the mirror of ReadItem and ReadValue, or
    // saved files stop loading.
    WriteUNumber(static_cast<uint32_t>(type), 1, out);
    item.Name.Save(true, 8, kLimit8, true, out);
    switch (type) {
    case TNSetupItem::kInt8:
        WriteNumber(item.Number, 1, out);
        break;
    case TNSetupItem::kInt16:
        WriteNumber(item.Number, 2, out);
        break;
    case TNSetupItem::kInt32:
        WriteNumber(item.Number, 4, out);
        break;
    case TNSetupItem::kBool:
        // Any nonzero Number is written as 1.
        WriteUNumber(item.Number != 0 ? 1 : 0, 1, out);
        break;
    case TNSetupItem::kText8:
    case TNSetupItem::kText16:
    case TNSetupItem::kText32: {
        int32_t bits = TextBits(type);
        // A single text sets cut directly. The texts case below uses OR instead, so one over-long
        // element marks the whole item.
        cut = CutOnSave(item.Text, bits);
        item.Text.Save(true, bits, TextLimit(bits), true, out);
        break;
    }
    case TNSetupItem::kDate:
        WriteDate(item.Time, out);
        break;
    case TNSetupItem::kTime:
        WriteClock(item.Time, out);
        break;
    case TNSetupItem::kDateTime:
        WriteDate(item.Time, out);
        WriteClock(item.Time, out);
        break;
    case TNSetupItem::kNumbers32:
    case TNSetupItem::kNumbers8:
    case TNSetupItem::kNumbers16: {
        // Writes a 4-byte count, then each element at NumberWidth bytes, matching ReadNumbers.
        WriteUNumber(static_cast<uint32_t>(item.Numbers.size()), 4, out);
        int32_t width = NumberWidth(type);
        for (int32_t value : item.Numbers)
            WriteNumber(value, width, out);
        break;
    }
    default: {
        // Writes a 4-byte count, then each text with its own length prefix, matching ReadTexts.
        WriteUNumber(static_cast<uint32_t>(item.Texts.size()), 4, out);
        int32_t bits = TextBits(type);
        for (const TNString& text : item.Texts) {
            cut = cut || CutOnSave(text, bits);
            text.Save(true, bits, TextLimit(bits), true, out);
        }
        break;
    }
    }
}

// "YYYYMMDD-HHMMSS" of the local time.
std::string TimeSuffix(int64_t unixSeconds)
{
    std::tm fields{};
    // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1 below. A tm_mon of 0
    // prints as 01.
    createTimeInfo(&fields, unixSeconds);
    // 32 bytes leaves ample room for the 15-character result; snprintf truncates rather than
    // overflows.
    char text[32];
    std::snprintf(text, sizeof(text), "%04d%02d%02d-%02d%02d%02d", fields.tm_year + 1900, fields.tm_mon + 1,
                  fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    return text;
}

std::string FolderOf(const std::string& path)
{
    // Keeps the trailing slash: "a/b/setup" gives "a/b/". A path without any slash gives an empty
    // string.
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Releases the saving flag on every way out of Save.
class SavingGuard {
public:
    // Holds only a reference, so the flag must outlive the guard. Save constructs it only after
    // its own test_and_set has set the flag.
    explicit SavingGuard(std::atomic_flag& flag) : flag_(flag) {}
    ~SavingGuard() { flag_.clear(); }
    SavingGuard(const SavingGuard&) = delete;
    SavingGuard& operator=(const SavingGuard&) = delete;

private:
    std::atomic_flag& flag_;
};

} // namespace

// Accepts exactly the 16 enum values. IsNumbersType covers 100..102 and IsTextsType covers
// 110..112; these ranges hold only those six values.
bool TNSetupItem::IsKnownType(int32_t type)
{
    switch (type) {
    case kInt8:
    case kInt16:
    case kInt32:
    case kBool:
    case kText8:
    case kText16:
    case kText32:
    case kDate:
    case kTime:
    case kDateTime:
    case kNumbers32:
    case kNumbers8:
    case kNumbers16:
    case kTexts32:
    case kTexts8:
    case kTexts16:
        return true;
    default:
        return false;
    }
}

TNSetup::TNSetup()
{
    // The lock is taken even in the constructor because RegisterDefaultsLocked requires it to be
    // held.
    std::lock_guard<std::mutex> lock(mutex_);
    RegisterDefaultsLocked();
}

void TNSetup::RegisterDefaultsLocked()
{
    int32_t width = 0;
    int32_t height = 0;
    // Keys without %d ignore the extra arguments. With a 1920x1080 screen, "OknoX_%dx%d" becomes
    // "OknoX_1920x1080".
    GetScreenSize(&width, &height);
    for (const DefaultSetting& setting : kDefaults) {
        char key[128];
        std::snprintf(key, sizeof key, setting.Key, width, height);
        // AddLocked does not look for an existing name. This works because the constructor and
        // Reset both start from an empty list.
        int32_t index = AddLocked(key, setting.Type);
        if (index >= 0)
            items_[static_cast<size_t>(index)]->Number = setting.Value;
    }
}

int32_t TNSetup::Count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int32_t>(items_.size());
}

int32_t TNSetup::FindLocked(const char* name) const
{
    if (name == nullptr)
        return -1;
    // A linear scan that returns the first match that is not removed. Removed items stay in the
    // list, so their name can be added again as a new item at the end.
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i]->Removed && SameName(items_[i]->Name, name))
            return static_cast<int32_t>(i);
    }
    return -1;
}

const TNSetupItem* TNSetup::FindItemLocked(const char* name) const
{
    int32_t index = FindLocked(name);
    return index < 0 ? nullptr : items_[static_cast<size_t>(index)].get();
}

// No duplicate check is made here. Adding a name that already exists appends a second item, and
// Find keeps returning the first one.
int32_t TNSetup::AddLocked(const char* name, int32_t type)
{
    // The name is stored with an 8-bit length.
    if (name == nullptr || std::strlen(name) > static_cast<size_t>(kLimit8) || !TNSetupItem::IsKnownType(type))
        return -1;
    try {
        auto item = std::make_unique<TNSetupItem>();
        item->ItemType = type;
        // If Name.Set fails, nothing has been pushed yet, so the list is unchanged.
        if (!item->Name.Set(name))
            return -1;
        items_.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Marks the list changed so the next Save writes it.
    changed_.store(true);
    return static_cast<int32_t>(items_.size() - 1);
}

// An existing item keeps its value fields and only its type is replaced. If the old value was
// stored for another type, it stays as it was.
int32_t TNSetup::SetLocked(const char* name, int32_t type)
{
    int32_t index = FindLocked(name);
    if (index < 0)
        index = AddLocked(name, type);
    // This also catches an unknown type on an item that already exists, which AddLocked alone
    // would not see.
    if (index < 0 || !TNSetupItem::IsKnownType(type)) {
        LogWrite("[TNSetup::Set][ERROR] nazev = ", name, true);
        return -1;
    }
    items_[static_cast<size_t>(index)]->ItemType = type;
    changed_.store(true);
    return index;
}

int32_t TNSetup::RemoveLocked(const char* name)
{
    int32_t index = FindLocked(name);
    if (index < 0)
        return -1;
    TNSetupItem& item = *items_[static_cast<size_t>(index)];
    // The item is flagged rather than erased, so indices returned by Find stay valid until Clear
    // or Reset.
    item.Removed = true;
    // Nothing of a removed value stays readable in memory.
    item.Text.Fill('\0');
    item.Text.Set("");
    for (TNString& text : item.Texts)
        text.Fill('\0');
    item.Texts.clear();
    item.Numbers.clear();
    item.Number = 0;
    changed_.store(true);
    return index;
}

int32_t TNSetup::Find(const char* name) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return FindLocked(name);
}

int32_t TNSetup::Add(const char* name, int32_t type)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return AddLocked(name, type);
}

int32_t TNSetup::Set(const char* name, int32_t type)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return SetLocked(name, type);
}

int32_t TNSetup::SetValue(const char* name, int32_t value, int32_t type)
{
    std::lock_guard<std::mutex> lock(mutex_);
    int32_t index = SetLocked(name, type);
    if (index < 0)
        return -1;
    TNSetupItem& item = *items_[static_cast<size_t>(index)];
    // Scalar, text and time types keep value in Number. Only the array types treat it as a size.
    if (!TNSetupItem::IsNumbersType(type) && !TNSetupItem::IsTextsType(type)) {
        item.Number = value;
        return index;
    }
    // Negative sizes are clamped to 0, so a value of -3 empties the array.
    size_t count = value > 0 ? static_cast<size_t>(value) : 0;
    try {
        if (TNSetupItem::IsNumbersType(type))
            item.Numbers.resize(count);
        else
            item.Texts.resize(count);
    } catch (const std::bad_alloc&) {
        // On allocation failure, both arrays and Number are reset together, so Number never claims
        // more elements than exist.
        item.Numbers.clear();
        item.Texts.clear();
        item.Number = 0;
        return -1;
    }
    item.Number = static_cast<int32_t>(count);
    return index;
}

int32_t TNSetup::SetString(const char* name, const char* text, int32_t type)
{
    std::lock_guard<std::mutex> lock(mutex_);
    int32_t index = SetLocked(name, type);
    if (index < 0)
        return -1;
    // A null text stores an empty one. The type is not checked, so a non-text item can be given a
    // Text as well.
    if (!items_[static_cast<size_t>(index)]->Text.Set(text != nullptr ? text : ""))
        return -1;
    return index;
}

int32_t TNSetup::SetAnsiString(const char* name, const TNString* text, int32_t type)
{
    std::lock_guard<std::mutex> lock(mutex_);
    int32_t index = SetLocked(name, type);
    if (index < 0)
        return -1;
    TNString& stored = items_[static_cast<size_t>(index)]->Text;
    // A null pointer empties the stored text; otherwise the stored text is replaced with a copy of
    // it.
    if (!(text != nullptr ? stored.Copy(text) : stored.Set("")))
        return -1;
    return index;
}

int32_t TNSetup::Remove(const char* name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return RemoveLocked(name);
}

bool TNSetup::GetBool(const char* name) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const TNSetupItem* item = FindItemLocked(name);
    return item != nullptr && item->Number != 0;
}

int32_t TNSetup::GetInt(const char* name) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const TNSetupItem* item = FindItemLocked(name);
    return item != nullptr ? item->Number : 0;
}

TNString TNSetup::GetString(const char* name) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const TNSetupItem* item = FindItemLocked(name);
    // Returns a copy; a missing item gives an empty TNString.
    return item != nullptr ? item->Text : TNString();
}

bool TNSetup::GetTime(const char* name, TNTime* out) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const TNSetupItem* item = FindItemLocked(name);
    if (item == nullptr || out == nullptr)
        return false;
    *out = item->Time;
    return true;
}

bool TNSetup::GetNumbers(const char* name, std::vector<int32_t>* out) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const TNSetupItem* item = FindItemLocked(name);
    if (item == nullptr || out == nullptr)
        return false;
    *out = item->Numbers;
    return true;
}

bool TNSetup::GetTexts(const char* name, std::vector<TNString>* out) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const TNSetupItem* item = FindItemLocked(name);
    if (item == nullptr || out == nullptr)
        return false;
    *out = item->Texts;
    return true;
}

bool TNSetup::GetItem(int32_t index, TNSetupItem* out) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Indexes the raw list, so removed items are returned too, with their Removed flag set.
    if (out == nullptr || index < 0 || static_cast<size_t>(index) >= items_.size())
        return false;
    *out = *items_[static_cast<size_t>(index)];
    return true;
}

void TNSetup::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Unlike Reset, this leaves the list empty with no defaults. It also leaves changed_ and
    // damagedPath_ as they were.
    items_.clear();
    // What the failed write held went with the user's log-out.
    writeFailing_.store(false);
}

void TNSetup::Reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
    RegisterDefaultsLocked();
}

bool TNSetup::Load(const TNUsers& users, const std::string& path)
{
    // 1. and 2. Only the known active user's own file.
    int32_t active = users.AktivniUzivatel.load();
    TNUser user;
    if (!users.GetUser(active, &user)) {
        LogTextInt("[TNSetup::Load][ERROR] Uzivatele.AktivniUzivatel error! Uzivatele.AktivniUzivatel = ", active);
        LogTextInt("[TNSetup::Load][ERROR] Uzivatele.Count = ", users.Count());
        return false;
    }
    // A UserID of 0 means no known user. Very short paths are refused here, as they are in Save.
    if (user.UserID == 0 || path.size() <= 5) {
        LogTextUInt("[TNSetup::Load][ERROR] Uzivatele.Items[Uzivatele.AktivniUzivatel]->UserID = ", user.UserID);
        LogTextInt("[TNSetup::Load][ERROR] Dirs.UsersSetupFile.Length = ", static_cast<int32_t>(path.size()));
        return false;
    }

    // 3. and 4. The file must exist and be readable.
    if (!plat::FileExists(path)) {
        LogWrite("[TNSetup::Load][WARNING] Setup file does not exist! ", path.c_str(), false);
        return false;
    }
    std::string bytes;
    if (!plat::ReadWholeFile(path, bytes, kMaxFileSize)) {
        LogWrite("[TNSetup::Load][ERROR] Setup file exists but can't be open! ", path.c_str(), false);
        return false;
    }

    // 5. and 6. Items are read one by one, so a damaged file keeps every
    // item before the damage.
    plat::ByteReader in(bytes);
    // The file is parsed into this separate list before mutex_ is taken, so the lock is held only
    // for the merge.
    std::vector<std::unique_ptr<TNSetupItem>> read;
    int32_t version = 0;
    bool headerRead = ReadHeader(kFileId, in, version);
    uint32_t count = 0;
    bool clean = false;
    // With a wrong version, clean stays false and no items are read. Current values are kept, and
    // the path is still remembered as damaged.
    if (headerRead && version != kFileVersion)
        LogWrite("[TNSetup::Load][ERROR] Setup file is open, but has bad version! ", path.c_str(), false);
    else if (!headerRead || !ReadUNumber(4, in, count))
        LogWrite("[TNSetup::Load][ERROR] Setup file is damaged! ", path.c_str(), false);
    else
        clean = true;
    // The loop stops at the first item that is not kOk. Items read before it stay in read and are
    // still merged.
    for (uint32_t i = 0; clean && i < count; ++i) {
        auto item = std::make_unique<TNSetupItem>();
        uint32_t type = 0;
        ItemRead result = ReadItem(in, *item, type);
        if (result == ItemRead::kUnknownType)
            LogTextUInt("[TNSetup::Load][ERROR] Unknown item type = ", type);
        else if (result == ItemRead::kDamaged)
            LogWrite("[TNSetup::Load][ERROR] Setup file is damaged! ", path.c_str(), false);
        else
            read.push_back(std::move(item));
        clean = result == ItemRead::kOk;
    }

    // Stored items merge over the current ones: a stored key takes its
    // type and value, a key missing from the file keeps its default.
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& loaded : read) {
        // A name from the file that matches no item is added. The file's type replaces the current
        // one, and items with no counterpart in the file keep their defaults.
        int32_t index = SetLocked(loaded->Name.Text, loaded->ItemType);
        if (index < 0)
            continue;
        TNSetupItem& item = *items_[static_cast<size_t>(index)];
        // Every value field is copied whatever the type, so fields the type does not use are
        // cleared to the file's empty values.
        item.Number = loaded->Number;
        item.Text = std::move(loaded->Text);
        item.Time = loaded->Time;
        item.Numbers = std::move(loaded->Numbers);
        item.Texts = std::move(loaded->Texts);
    }
    // What could not be read is kept aside before the next save.
    damagedPath_ = clean ? std::string() : path;
    // 7. Nothing has changed since the file.
    changed_.store(false);
    return clean;
}

std::string TNSetup::SerializeLocked(std::vector<std::string>& cutKeys) const
{
    std::string bytes;
    plat::ByteWriter out(bytes);
    WriteHeader(kFileId, kFileVersion, out);
    uint32_t count = 0;
    // Removed items are skipped in the count, as they are in the loop below, so the count matches
    // the items actually written.
    for (const auto& item : items_)
        count += item->Removed ? 0 : 1;
    WriteUNumber(count, 4, out);
    for (const auto& item : items_) {
        bool cut = false;
        if (!item->Removed)
            WriteItem(*item, out, cut);
        // cut stays false for removed items, so they never show up in cutKeys.
        if (cut)
            cutKeys.emplace_back(item->Name.View());
    }
    return bytes;
}

bool TNSetup::Save(const TNUsers& users, const std::string& path)
{
    // 1. Only after a change, and one save at a time.
    if (!changed_.load() || saving_.test_and_set())
        return false;
    // Declared only after test_and_set succeeded. An early false from a save already running must
    // not clear the flag that save owns.
    SavingGuard saving(saving_);

    // 2. The password item is never stored.
    Remove(kPasswordKey);

    // 3. Only the known active user's own file.
    if (users.ActiveUserID() == 0 || path.size() < 6 || !plat::CreateFolders(FolderOf(path)))
        return false;
    // Runs before serialising, so a damaged file is copied aside before anything can replace it.
    if (!KeepDamagedFile(path))
        return false;
    std::string bytes;
    std::vector<std::string> cutKeys;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bytes = SerializeLocked(cutKeys);
        // A change made while the file is written sets the flag again.
        changed_.store(false);
    }
    for (const std::string& key : cutKeys)
        LogWrite("[TNSetup::Save][WARNING] Text cut to fit its length field: ", key.c_str(), false);
    // The 0600 mode gives read and write access to the owner only. On failure, changed_ is set
    // again so the next Save retries with the in-memory values.
    if (!plat::WriteFileAtomically(path, bytes, 0600)) {
        changed_.store(true);
        writeFailing_.store(true);
        LogWrite("[TNSetup::Save][ERROR] Setup file can't be written! ", path.c_str(), false);
        return false;
    }
    writeFailing_.store(false);
    return true;
}

bool TNSetup::KeepDamagedFile(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Applies only when the last load of this same path stopped early; any other path is
        // written over as usual.
        if (damagedPath_.empty() || damagedPath_ != path)
            return true;
    }
    // A damaged file gone since its load has nothing left to keep.
    if (plat::FileExists(path)) {
        // The copy's name is path + "." + "YYYYMMDD-HHMMSS" from TimeSuffix.
        std::string aside = path + "." + TimeSuffix(TNLocalClock::Now());
        std::string bytes;
        // If the copy cannot be made, this returns false, so Save stops and the damaged file is
        // not overwritten.
        if (!plat::ReadWholeFile(path, bytes, kMaxFileSize) || !plat::WriteFileAtomically(aside, bytes, 0600)) {
            LogWrite("[TNSetup::Save][ERROR] Damaged setup file can't be copied aside, not overwritten! ",
                     aside.c_str(), false);
            return false;
        }
        LogWrite("[TNSetup::Save][ERROR] Setup file was damaged, its copy kept as ", aside.c_str(), false);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared once the copy is made or the file is gone, so only the first save after a damaged
    // load copies the file aside.
    damagedPath_.clear();
    return true;
}
