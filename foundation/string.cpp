/*
 * Implements TNString, a length-counted byte string. Every buffer built here ends with two zero
 * bytes after Length, and it is held in one of three ways: owned outright, shared through a
 * reference-counted header that sits just before the characters, or the one static empty buffer.
 * Editing calls first take a buffer of their own, through MakeOwn or by building a fresh buffer
 * and then releasing the old one. Searches go through compile-time compare tables for four case
 * and diacritic modes and a 16-byte vector filter; Find records success in Found, which the
 * extraction, tag and key readers check after each call. Load and Save move texts to and from byte
 * streams, and TNStringList keeps a heap array of owned TNListString pointers.
 */
#include "foundation/string.h"

#include "foundation/log.h"
#include "platform/core/bytes.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// The folding table: a byte of the source row compares as the byte at the
// same place of the target row; the first occurrence wins. The last four
// pairs (Ŕ Ł Ş Î) complete the upper-case forms of letters whose lower-case
// forms the rows already fold.
constexpr unsigned char kFoldSource[] = {
    0xe1, 0xe4, 0xe2, 0xb9, 0xe3, 0xe8, 0xe6, 0xe7, 0xef, 0xf0, 0xe9, 0xec, 0xeb, 0xea, 0xed, 0xee,
    0xe5, 0xbe, 0xb3, 0xf2, 0xf1, 0xf3, 0xf4, 0xf5, 0xf6, 0xf8, 0x9a, 0x9c, 0xba, 0x9d, 0xfa, 0xf9,
    0x75, 0xfc, 0xfb, 0xfd, 0xe0, 0x9e, 0x9f, 0xc1, 0xc4, 0xa5, 0xc2, 0xc3, 0xc8, 0xc6, 0xcf, 0xd0,
    0xc9, 0xcc, 0xca, 0xcb, 0xcd, 0xc5, 0xc5, 0xbc, 0xd2, 0xd1, 0xd3, 0xd4, 0xd5, 0xd6, 0xd8, 0x8a,
    0x8c, 0x8d, 0xda, 0xd9, 0x55, 0xdc, 0xdb, 0xdd, 0x52, 0x8f, 0x8e, 0xc7, 0xc0, 0xa3, 0xaa, 0xce,
};
constexpr char kFoldTarget[] = "aaaaacccddeeeeiilllnnoooorssstuuuuuyrzzAAAAACCDDEEEEILLLNNOOOORSSTUUUUUYRZZC"
                               "RLSI";
// The literal's own terminating zero makes the target one byte longer than the source; the two
// rows must stay aligned pair by pair.
static_assert(sizeof(kFoldSource) == sizeof(kFoldTarget) - 1);

// Only A-Z change, so bytes of 0x80 and above keep their case unless the fold table has already
// mapped them to ASCII.
constexpr unsigned char LowerAscii(unsigned char ch)
{
    return ch >= 'A' && ch <= 'Z' ? static_cast<unsigned char>(ch + ('a' - 'A')) : ch;
}

// How each byte compares under the four combinations of the search flags.
// Mode bit 0: ignore A-Z case; bit 1: fold diacritics.
constexpr int kIgnoreCase = 1;
constexpr int kFoldDiacritics = 2;

// fold maps a byte to its diacritic-free form; canon[mode][b] is the byte that b compares as in
// that mode, so two bytes match exactly when their canon values are equal.
struct CompareTables {
    unsigned char fold[256];
    unsigned char canon[4][256];
    // How many bytes compare equal to this one, itself included.
    unsigned short classSize[4][256];
};

// Evaluated at compile time into kCompare, so searches only index arrays and never branch on the
// mode.
constexpr CompareTables BuildCompareTables()
{
    CompareTables t{};
    bool seen[256]{};
    for (int b = 0; b < 256; ++b)
        t.fold[b] = static_cast<unsigned char>(b);
    for (size_t i = 0; i < sizeof(kFoldSource); ++i) {
        // seen stops a later repeat of a source byte from overwriting the pair that came first.
        if (!seen[kFoldSource[i]]) {
            seen[kFoldSource[i]] = true;
            t.fold[kFoldSource[i]] = static_cast<unsigned char>(kFoldTarget[i]);
        }
    }
    // Folding is applied before lowering, so under mode 3 a capital that folds to an ASCII capital
    // still ends as lower case. Example: under mode 1 both 'A' and 'a' have canon 'a', so
    // count['a'] is 2 and both get classSize 2; under mode 0 every byte has classSize 1.
    for (int mode = 0; mode < 4; ++mode) {
        unsigned short count[256]{};
        for (int b = 0; b < 256; ++b) {
            unsigned char c = static_cast<unsigned char>(b);
            if (mode & kFoldDiacritics)
                c = t.fold[c];
            if (mode & kIgnoreCase)
                c = LowerAscii(c);
            t.canon[mode][b] = c;
            ++count[c];
        }
        // A second pass is needed because the counts are complete only once every byte of the mode
        // has been mapped.
        for (int b = 0; b < 256; ++b)
            t.classSize[mode][b] = count[t.canon[mode][b]];
    }
    return t;
}

constexpr CompareTables kCompare = BuildCompareTables();

int CompareMode(bool caseSensitive, bool removeDiacritics)
{
    // Example: caseSensitive false and removeDiacritics true give 1 | 2 = 3, the mode that both
    // folds and lowers.
    return (caseSensitive ? 0 : kIgnoreCase) | (removeDiacritics ? kFoldDiacritics : 0);
}

// A needle byte the vector filter can test exactly: it compares equal to
// itself alone, or to itself and the byte that differs in bit 0x20 (an A-Z
// letter and its other case). The filter tests (byte | mask) == value.
struct FilterByte {
    bool usable = false;
    unsigned char mask = 0;
    unsigned char value = 0;
};

// Example under mode 1 with 'a': its class is {a, A}, size 2, and 'a' ^ 0x20 is 'A' with the same
// canon, so the mask is 0x20 and the value is 'a'. Only 0x41 and 0x61 give 0x61 when ORed with
// 0x20, so the test is exact. A pair that does not differ in bit 0x20, or any class of three or
// more, leaves the byte unusable.
FilterByte MakeFilterByte(unsigned char ch, int mode)
{
    FilterByte f;
    unsigned short size = kCompare.classSize[mode][ch];
    if (size == 1) {
        f.usable = true;
        f.value = ch;
    } else if (size == 2) {
        unsigned char other = ch ^ 0x20;
        if (kCompare.canon[mode][other] == kCompare.canon[mode][ch]) {
            f.usable = true;
            f.mask = 0x20;
            f.value = ch | 0x20;
        }
    }
    return f;
}

using Bytes16 = unsigned char __attribute__((vector_size(16)));
// Candidate k of a block is byte k of its words, lowest first.
static_assert(std::endian::native == std::endian::little);

Bytes16 Splat(unsigned char value)
{
    Bytes16 v;
    for (int i = 0; i < 16; ++i)
        v[i] = value;
    return v;
}

// memcpy makes the 16-byte load legal at any alignment.
Bytes16 Load16(const unsigned char* p)
{
    Bytes16 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// Compares n bytes through the canon row; the caller guarantees that text has n readable bytes.
bool MatchesAt(const unsigned char* text, const unsigned char* needle, size_t n, const unsigned char* canon)
{
    for (size_t k = 0; k < n; ++k) {
        if (canon[text[k]] != canon[needle[k]])
            return false;
    }
    return true;
}

// The candidates among 8 * words starting positions from p, as bytes of
// 0xFF in the words; returns the first that matches in full, or -1.
int64_t CheckCandidates(const uint64_t* words, int count, int64_t p, const unsigned char* text,
                        const unsigned char* needle, size_t n, const unsigned char* canon)
{
    // Each true vector lane is a 0xFF byte, and the words are read little-endian. Example: a 0xFF
    // in byte 2 of words[1] leaves bit 23 after the 0x80 mask, ctz gives 23, 23 / 8 = 2, so the
    // candidate is p + 8 + 2. Candidates come out in rising order, so the first full match is the
    // leftmost one.
    for (int w = 0; w < count; ++w) {
        // One bit of each 0xFF byte is enough to name the candidate.
        for (uint64_t bits = words[w] & uint64_t{0x8080808080808080}; bits != 0; bits &= bits - 1) {
            const int64_t candidate = p + 8 * w + __builtin_ctzll(bits) / 8;
            if (MatchesAt(text + candidate, needle, n, canon))
                return candidate;
        }
    }
    return -1;
}

// First position p in [start, end - n] where the needle matches under the
// compare mode, or -1. The caller guarantees 0 <= start, end <= the text's
// length and n >= 1.
//
// Candidates are filtered sixteen at a time on two needle bytes, the first
// and the last that the filter can test exactly (for a tag, its "<" and
// ">"), and only the survivors are compared in full.
int64_t SearchRange(const char* textChars, int64_t start, int64_t end, const char* needleChars, size_t n, int mode)
{
    // A range shorter than the needle cannot hold it; this also covers end < start.
    if (end - start < static_cast<int64_t>(n))
        return -1;
    const auto* text = reinterpret_cast<const unsigned char*>(textChars);
    const auto* needle = reinterpret_cast<const unsigned char*>(needleChars);
    const unsigned char* canon = kCompare.canon[mode];
    // A one-byte needle that equals only itself in this mode can go straight to memchr;
    // subtracting text turns its pointer into an absolute position.
    if (n == 1 && kCompare.classSize[mode][needle[0]] == 1) {
        const void* hit = std::memchr(text + start, needle[0], static_cast<size_t>(end - start));
        return hit != nullptr ? static_cast<const unsigned char*>(hit) - text : -1;
    }

    size_t firstAt = n;
    size_t lastAt = n;
    FilterByte first;
    FilterByte last;
    // Records the first and last filterable needle bytes; when none is usable, firstAt stays n.
    for (size_t k = 0; k < n; ++k) {
        FilterByte f = MakeFilterByte(needle[k], mode);
        if (!f.usable)
            continue;
        if (firstAt == n) {
            firstAt = k;
            first = f;
        }
        lastAt = k;
        last = f;
    }
    if (firstAt == lastAt) {
        // One testable byte or none: the other test lets every byte through.
        last.mask = 0xFF;
        last.value = 0xFF;
    }

    // lastStart is the last position where a whole needle still fits before end.
    const int64_t lastStart = end - static_cast<int64_t>(n);
    int64_t p = start;
    // With no filterable byte the vector loops are skipped and the scalar loop below checks every
    // position.
    if (firstAt < n) {
        const Bytes16 mask0 = Splat(first.mask), value0 = Splat(first.value);
        const Bytes16 mask1 = Splat(last.mask), value1 = Splat(last.value);
        // Loads reach p + 15 + lastAt <= lastStart + n - 1 < end.
        auto candidates = [&](int64_t at) {
            // Lane k is true when text[at + k + firstAt] and text[at + k + lastAt] both pass their
            // (byte | mask) == value test; vector == gives 0xFF lanes and & joins the two tests.
            return ((Load16(text + at + firstAt) | mask0) == value0) & ((Load16(text + at + lastAt) | mask1) == value1);
        };
        uint64_t words[4];
        // Thirty-two positions per round; the words are scanned only when some lane survived.
        // Example: end - start = 40 and n = 5 give lastStart = start + 35, so this loop runs once,
        // the 16-byte loop does not run, and the scalar loop covers start + 32 to start + 35.
        for (; p + 31 <= lastStart; p += 32) {
            auto low = candidates(p);
            auto high = candidates(p + 16);
            std::memcpy(words, &low, 16);
            std::memcpy(words + 2, &high, 16);
            if ((words[0] | words[1] | words[2] | words[3]) == 0)
                continue;
            int64_t hit = CheckCandidates(words, 4, p, text, needle, n, canon);
            if (hit >= 0)
                return hit;
        }
        for (; p + 15 <= lastStart; p += 16) {
            auto block = candidates(p);
            std::memcpy(words, &block, 16);
            int64_t hit = CheckCandidates(words, 2, p, text, needle, n, canon);
            if (hit >= 0)
                return hit;
        }
    }
    // The canon of the first needle byte rejects most positions before the full compare.
    const unsigned char head = canon[needle[0]];
    for (; p <= lastStart; ++p) {
        if (canon[text[p]] == head && MatchesAt(text + p, needle, n, canon))
            return p;
    }
    return -1;
}

// Writes `count` bytes, each as 255 minus the byte when inverted.
void WriteChars(plat::ByteWriter& out, const char* text, size_t count, bool inverted)
{
    if (!inverted) {
        out.WriteBytes(text, count);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        out.WriteByte(static_cast<uint8_t>(255 - static_cast<unsigned char>(text[i])));
}

bool ValidPrefixBits(int32_t bits)
{
    // Prefix widths are whole bytes, one to four, because Load and Save pass bits / 8 to the
    // reader and writer.
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool IsParentSeparator(char ch)
{
    // Separators between the names in a GetParentRange parents list.
    return ch == ' ' || ch == ',' || ch == ';' || ch == '\r' || ch == '\n';
}

// Bounds the stack buffers for names and for the "<tag>" and "</tag>" forms built in FindTag and
// GetParentRange.
constexpr int32_t kMaxTagLength = 511;
// The longest text Resize accepts: the buffer holds two more bytes.
constexpr int64_t kMaxLength = INT32_MAX - 2;

// Indexed by month - 1 in AppendMonthLocative.
const char* const kMonthLocatives[12] = {
    "v lednu",    "v únoru", "v březnu", "v dubnu", "v květnu",    "v červnu",
    "v červenci", "v srpnu", "v září",   "v říjnu", "v listopadu", "v prosinci",
};

// The buffer of every empty string that was set or loaded empty: most texts
// of a record are empty, and a buffer of their own would cost an allocation
// each. Nothing writes into it; Resize and the editing calls take a buffer
// of their own first.
char emptyText[2] = {0, 0};

// What precedes the characters of a buffer that strings share: how many
// strings hold it.
struct SharedHeader {
    // Shared holders of the buffer; the block is freed when this reaches zero.
    std::atomic<int32_t> refs;
    int32_t unused;
};
constexpr size_t kSharedHeader = sizeof(SharedHeader);
static_assert(kSharedHeader == 8);

SharedHeader* HeaderOf(char* text)
{
    return reinterpret_cast<SharedHeader*>(text - kSharedHeader);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and buffer

void TNString::ReleaseBuffer()
{
    // A shared buffer was allocated from its header, so the last holder frees from the header
    // rather than from Text. The acq_rel decrement orders every holder's earlier use before that
    // free. The static empty buffer is never freed. Text is left null, so each caller must set it
    // again.
    if (shared_ != 0) {
        SharedHeader* header = HeaderOf(Text);
        if (header->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            header->~SharedHeader();
            std::free(header);
        }
        shared_ = 0;
    } else if (Text != emptyText) {
        std::free(Text);
    }
    Text = nullptr;
}

// Copies Length + 2 bytes, so the two trailing zeros come along. On allocation failure the string
// stays shared and unchanged.
bool TNString::MakeOwn()
{
    if (shared_ == 0)
        return true;
    auto* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(Length) + 2));
    if (buffer == nullptr)
        return false;
    std::memcpy(buffer, Text, static_cast<size_t>(Length) + 2);
    ReleaseBuffer();
    Text = buffer;
    return true;
}

// Gives this string a reference to the source's buffer instead of a copy, turning the source's
// owned buffer into a counted one when needed. An empty source, or a failed allocation, falls back
// to an ordinary copy through Set.
void TNString::ShareFrom(TNString& source)
{
    // Already holding the same shared buffer means nothing would change.
    if (&source == this || (shared_ != 0 && Text == source.Text))
        return;
    if (source.Length <= 0 || source.Text == nullptr) {
        Set(std::string_view());
        return;
    }
    if (source.shared_ == 0) {
        // The source's own buffer becomes a counted one, once.
        auto* block = static_cast<char*>(std::malloc(kSharedHeader + static_cast<size_t>(source.Length) + 2));
        if (block == nullptr) {
            Set(source.View());
            return;
        }
        // The count starts at 1 for the source itself; this string's reference is added below.
        new (block) SharedHeader{{1}, 0};
        std::memcpy(block + kSharedHeader, source.Text, static_cast<size_t>(source.Length) + 2);
        source.ReleaseBuffer();
        source.Text = block + kSharedHeader;
        source.shared_ = 1;
    }
    // The count is raised before this string releases its old buffer, which the check above
    // guarantees is a different one.
    HeaderOf(source.Text)->refs.fetch_add(1, std::memory_order_relaxed);
    ReleaseBuffer();
    Text = source.Text;
    Length = source.Length;
    shared_ = 1;
}

TNString::TNString()
{
    Set(std::string_view());
}

TNString::TNString(const char* text)
{
    Set(text);
}

TNString::TNString(std::string_view text)
{
    Set(text);
}

// Copies the characters into a buffer of its own through Set; only ShareFrom shares.
TNString::TNString(const TNString& other)
{
    Set(other.View());
}

TNString::TNString(TNString&& other) noexcept
{
    std::swap(Text, other.Text);
    std::swap(Length, other.Length);
    std::swap(shared_, other.shared_);
}

TNString& TNString::operator=(const TNString& other)
{
    if (this != &other)
        Set(other.View());
    return *this;
}

// The old buffer goes to other and is released when other is destroyed or assigned again.
TNString& TNString::operator=(TNString&& other) noexcept
{
    std::swap(Text, other.Text);
    std::swap(Length, other.Length);
    std::swap(shared_, other.shared_);
    return *this;
}

TNString::~TNString()
{
    Destroy();
}

void TNString::Destroy()
{
    ReleaseBuffer();
    Length = 0;
}

// Owned characters are zeroed before release; a shared buffer is left alone because other holders
// still read it. Found is reset as well, and the string ends on the static empty buffer.
bool TNString::Clear()
{
    if (Text != nullptr && shared_ == 0)
        std::memset(Text, 0, static_cast<size_t>(Length));
    Destroy();
    Found = 0;
    return Set(std::string_view());
}

// MakeOwn runs first so that realloc never gets a pointer into a shared block, whose allocation
// starts at its header. The static empty buffer is passed as null, so realloc allocates afresh. On
// failure the string is unchanged.
bool TNString::Resize(int32_t n)
{
    if (n < 0 || n > kMaxLength || !MakeOwn())
        return false;
    char* own = Text != emptyText ? Text : nullptr;
    auto* grown = static_cast<char*>(std::realloc(own, static_cast<size_t>(n) + 2));
    if (grown == nullptr)
        return false;
    // Growth zeroes the new characters. Example: Length 3 and n 5 zero bytes 3 and 4, and bytes 5
    // and 6 become the two terminators.
    if (n > Length)
        std::memset(grown + Length, 0, static_cast<size_t>(n - Length));
    grown[n] = 0;
    grown[n + 1] = 0;
    Text = grown;
    Length = n;
    return true;
}

// Does nothing when n is not below Length. A shared string whose Resize fails stays as it was.
void TNString::Shorten(int32_t n)
{
    if (n >= Length)
        return;
    // Giving memory back cannot be refused in a way that matters: when the
    // smaller buffer is not had, the larger one keeps serving.
    if (!Resize(n) && shared_ == 0) {
        Text[n] = 0;
        Text[n + 1] = 0;
        Length = n;
    }
}

bool TNString::Set(const char* text)
{
    return Set(text != nullptr ? std::string_view(text) : std::string_view());
}

bool TNString::Set(std::string_view text)
{
    // Longer input is refused before anything is released, so the string keeps its old text.
    if (static_cast<int64_t>(text.size()) > kMaxLength)
        return false;
    // Every empty text points at the static empty buffer, which costs no allocation.
    if (text.empty()) {
        ReleaseBuffer();
        Text = emptyText;
        Length = 0;
        return true;
    }
    // A fresh buffer, so the text may come from this string itself.
    auto* buffer = static_cast<char*>(std::malloc(text.size() + 2));
    if (buffer == nullptr)
        return false;
    if (!text.empty())
        std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = 0;
    buffer[text.size() + 1] = 0;
    ReleaseBuffer();
    Text = buffer;
    Length = static_cast<int32_t>(text.size());
    return true;
}

// Sixteen bytes hold the longest int32_t, "-2147483648", with its zero.
bool TNString::SetInt(int32_t n)
{
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", n);
    return Set(digits);
}

// On the static empty buffer MakeOwn succeeds and Length is 0, so nothing is written.
bool TNString::Fill(char ch)
{
    if (Text == nullptr || !MakeOwn())
        return false;
    std::memset(Text, static_cast<unsigned char>(ch), static_cast<size_t>(Length));
    return true;
}

bool TNString::Copy(const TNString* other)
{
    if (other == nullptr)
        return false;
    // Copying into itself succeeds with no work.
    if (other == this)
        return true;
    return Set(other->View());
}

// A position outside 0..Length appends at the end. overwrite writes over existing characters,
// giving a length of max(old, at + n); otherwise the text is inserted, giving old + n. Without
// grow the length stays put and whatever passes the end is dropped.
bool TNString::Insert(const char* text, int32_t position, bool grow, bool overwrite)
{
    if (text == nullptr || text[0] == 0)
        return true;
    // Text that lies in our own buffer would move with it: work on a copy.
    const auto address = reinterpret_cast<uintptr_t>(text);
    const auto buffer = reinterpret_cast<uintptr_t>(Text);
    // The range includes the two trailing zeros.
    if (Text != nullptr && address >= buffer && address < buffer + static_cast<uintptr_t>(Length) + 2) {
        TNString copy(text);
        if (copy.Text == nullptr)
            return false;
        return Insert(copy.Text, position, grow, overwrite);
    }
    const int64_t n = static_cast<int64_t>(std::strlen(text));
    const int64_t oldLength = Length;
    const int64_t at = position < 0 || position > Length ? oldLength : position;
    const int64_t wanted = overwrite ? std::max(oldLength, at + n) : oldLength + n;
    if (grow && wanted != Length) {
        if (wanted > kMaxLength || !Resize(static_cast<int32_t>(wanted)))
            return false;
    }
    if (Text == nullptr)
        return true;
    // Needed when no Resize ran (grow off, or the length is unchanged); after a Resize the buffer
    // is already owned.
    if (!MakeOwn())
        return false;
    const int64_t length = Length;
    // Example: "abcdef", Insert("XY", 2, false, false) keeps length 6, so moved = min(6, 4) - 2 =
    // 2 and the result is "abXYcd". With grow, the length is 8, moved is 4, and the result is
    // "abXYcdef".
    if (!overwrite && at < oldLength && at + n < length) {
        // Characters from the position move right; what passes the end drops.
        int64_t moved = std::min(oldLength, length - n) - at;
        std::memmove(Text + at + n, Text + at, static_cast<size_t>(moved));
    }
    // Appending without grow gives at == length, so nothing is written.
    if (at < length)
        std::memcpy(Text + at, text, static_cast<size_t>(std::min(n, length - at)));
    return true;
}

bool TNString::Append(const char* text, bool urlEncode)
{
    // Length as the position makes Insert append, and grow lets the length rise.
    if (!urlEncode)
        return Insert(text, Length, true, false);
    // Only the added text is encoded, in a copy; the existing characters are left as they are.
    TNString encoded(text);
    if (encoded.Text == nullptr || !encoded.UrlEncode())
        return false;
    return Insert(encoded.Text, Length, true, false);
}

bool TNString::AppendInt(int32_t n)
{
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", n);
    return Append(digits);
}

bool TNString::AppendUInt(uint32_t n)
{
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%u", n);
    return Append(digits);
}

bool TNString::AppendChar(char ch)
{
    // Resize adds one zeroed character, which is then overwritten.
    if (!Resize(Length + 1))
        return false;
    Text[Length - 1] = ch;
    return true;
}

void TNString::ToLower()
{
    // Only A-Z are lowered; an empty string skips MakeOwn.
    if (Length > 0 && !MakeOwn())
        return;
    for (int32_t i = 0; i < Length; ++i)
        Text[i] = ToLowerChar(Text[i]);
}

// A count below 1 means up to the end. A negative position is clipped to 0 while the end still
// counts from it: position -2 with count 5 gives bytes 0 to 2. A start at or past the end gives an
// empty result.
bool TNString::SubString(int32_t position, int32_t count, TNString* out) const
{
    if (out == nullptr)
        return false;
    const int64_t length = Length;
    const int64_t from = std::max<int64_t>(position, 0);
    const int64_t to = std::min<int64_t>(count < 1 ? length : int64_t{position} + count, length);
    if (Text == nullptr || from >= to)
        return out->Set(std::string_view());
    return out->Set(std::string_view(Text + from, static_cast<size_t>(to - from)));
}

// Found is set only when the lengths match and are non-zero; on a length mismatch or an empty pair
// it keeps its previous value.
bool TNString::Equals(const char* text, bool caseSensitive, bool removeDiacritics)
{
    const size_t n = text != nullptr ? std::strlen(text) : 0;
    if (n != static_cast<size_t>(std::max(Length, 0)))
        return false;
    if (n == 0)
        return true;
    // Equal lengths leave one place to compare: no search is needed, and the
    // views compare a name with each of a parent's children.
    const unsigned char* canon = kCompare.canon[CompareMode(caseSensitive, removeDiacritics)];
    Found =
        MatchesAt(reinterpret_cast<const unsigned char*>(Text), reinterpret_cast<const unsigned char*>(text), n, canon)
            ? 1
            : 0;
    return Found == 1;
}

// ---------------------------------------------------------------------------
// Trimming, replacing, entities, extraction, url-encoding

bool TNString::IsWhiteChar(char ch)
{
    // Zero, LF, CR and space count as white; tab does not.
    return ch == 0 || ch == 10 || ch == 13 || ch == 32;
}

void TNString::TrimLeft()
{
    int32_t count = 0;
    while (count < Length && IsWhiteChar(Text[count]))
        ++count;
    if (count == 0 || !MakeOwn())
        return;
    // The remaining characters move to the front, then Shorten cuts off the leftover tail.
    std::memmove(Text, Text + count, static_cast<size_t>(Length - count));
    Shorten(Length - count);
}

void TNString::TrimRight()
{
    int32_t length = Length;
    while (length > 0 && IsWhiteChar(Text[length - 1]))
        --length;
    if (length != Length)
        Shorten(length);
}

void TNString::Trim()
{
    TrimRight();
    TrimLeft();
}

// Replaces up to maxCount occurrences of what, or all of them when maxCount is 0 or less; a null
// with deletes them. Only case can be ignored; diacritics are never folded here. The result is
// always a new owned buffer.
void TNString::Replace(const char* what, const char* with, int32_t maxCount, bool caseSensitive)
{
    if (what == nullptr || what[0] == 0 || Text == nullptr)
        return;
    if (with == nullptr)
        with = "";
    const size_t whatLength = std::strlen(what);
    const size_t withLength = std::strlen(with);
    const int mode = CompareMode(caseSensitive, false);

    // The search goes on after each replaced occurrence in the old text, so
    // a replacement is never searched again: one pass to count, one to build.
    int64_t count = 0;
    // Occurrences do not overlap: in "aaaa", "aa" is counted twice. Replaced by "b", that gives
    // newLength = 4 + 2 * (1 - 2) = 2 and the text "bb".
    for (int64_t at = 0;;) {
        int64_t hit = SearchRange(Text, at, Length, what, whatLength, mode);
        if (hit < 0)
            break;
        ++count;
        at = hit + static_cast<int64_t>(whatLength);
        if (maxCount > 0 && count >= maxCount)
            break;
    }
    if (count == 0)
        return;
    const int64_t newLength = Length + count * (static_cast<int64_t>(withLength) - static_cast<int64_t>(whatLength));
    if (newLength > kMaxLength)
        return;
    auto* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(newLength) + 2));
    if (buffer == nullptr)
        return;
    char* write = buffer;
    int64_t at = 0;
    // Repeats the counting pass's searches on the unchanged text, so each search finds the same
    // hit as before.
    for (int64_t done = 0; done < count; ++done) {
        int64_t hit = SearchRange(Text, at, Length, what, whatLength, mode);
        std::memcpy(write, Text + at, static_cast<size_t>(hit - at));
        write += hit - at;
        std::memcpy(write, with, withLength);
        write += withLength;
        at = hit + static_cast<int64_t>(whatLength);
    }
    std::memcpy(write, Text + at, static_cast<size_t>(Length - at));
    buffer[newLength] = 0;
    buffer[newLength + 1] = 0;
    ReleaseBuffer();
    Text = buffer;
    Length = static_cast<int32_t>(newLength);
}

void TNString::DecodeHtmlEntities()
{
    // A text with no ampersand cannot hold an entity, so all six passes are skipped. Entity names
    // are matched without regard to case.
    if (Text == nullptr || std::memchr(Text, '&', static_cast<size_t>(Length)) == nullptr)
        return;
    // The ampersand goes before the angle brackets, so "&amp;lt;" ends as "<".
    Replace("&nbsp;", " ", 0, false);
    Replace("&br;", "\n", 0, false);
    Replace("&quot;", "\"", 0, false);
    Replace("&amp;", "&", 0, false);
    Replace("&lt;", "<", 0, false);
    Replace("&gt;", ">", 0, false);
}

bool TNString::ExtractBetween(const char* startMarker, const char* endMarker, bool caseSensitive, TNString* out)
{
    return ExtractBetween(startMarker, endMarker, caseSensitive, out, false, false, false);
}

// Find with returnEnd gives the position just after the start marker, and the end marker is
// searched from there. Example: "x<a>hi</a>" with markers "<a>" and "</a>" gives start 4, end 6
// and the text "hi". The copy is made before any deletion, and each deletion removes the first
// occurrence anywhere in the text.
bool TNString::ExtractBetween(const char* startMarker, const char* endMarker, bool caseSensitive, TNString* out,
                              bool deleteStart, bool deleteEnd, bool deleteText)
{
    if (out == nullptr)
        return false;
    const int32_t start = Find(startMarker, 0, 0, caseSensitive, true, false);
    if (Found == 0)
        return false;
    const int32_t end = Find(endMarker, start, 0, caseSensitive, false, false);
    if (Found == 0)
        return false;
    TNString between(std::string_view(Text + start, static_cast<size_t>(end - start)));
    if (between.Text == nullptr || !out->Copy(&between))
        return false;
    if (deleteStart)
        Replace(startMarker, "", 1, caseSensitive);
    if (deleteEnd)
        Replace(endMarker, "", 1, caseSensitive);
    if (deleteText)
        Replace(between.Text, "", 1, caseSensitive);
    return true;
}

// Letters and digits are kept, a space becomes '+', and every other byte becomes % with two
// upper-case hex digits. Example: "a b/" becomes "a+b%2F", length 1 + 1 + 1 + 3 = 6.
bool TNString::UrlEncode()
{
    if (Text == nullptr)
        return false;
    auto keeps = [](unsigned char ch) {
        return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == ' ';
    };
    int64_t newLength = 0;
    for (int32_t i = 0; i < Length; ++i)
        newLength += keeps(static_cast<unsigned char>(Text[i])) ? 1 : 3;
    if (newLength > kMaxLength)
        return false;
    auto* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(newLength) + 2));
    if (buffer == nullptr)
        return false;
    static const char kHex[] = "0123456789ABCDEF";
    char* write = buffer;
    for (int32_t i = 0; i < Length; ++i) {
        auto ch = static_cast<unsigned char>(Text[i]);
        if (ch == ' ') {
            *write++ = '+';
        } else if (keeps(ch)) {
            *write++ = static_cast<char>(ch);
        } else {
            *write++ = '%';
            *write++ = kHex[ch >> 4];
            *write++ = kHex[ch & 0x0F];
        }
    }
    buffer[newLength] = 0;
    buffer[newLength + 1] = 0;
    ReleaseBuffer();
    Text = buffer;
    Length = static_cast<int32_t>(newLength);
    return true;
}

// A month outside 1..12 appends nothing and still reports success.
bool TNString::AppendMonthLocative(int32_t month, bool urlEncode)
{
    if (month < 1 || month > 12)
        return true;
    return Append(kMonthLocatives[month - 1], urlEncode);
}

// ---------------------------------------------------------------------------
// Disk forms

bool TNString::Load(bool withPrefix, int32_t bits, int32_t fixedLength, bool inverted, plat::ByteReader& in)
{
    // The length comes from a prefix of bits / 8 bytes, or else from fixedLength. Every failure
    // leaves the string unchanged.
    uint32_t stored = 0;
    if (withPrefix) {
        if (!ValidPrefixBits(bits)) {
            LogTextInt("[TNString::Load][ERROR] bad length prefix width: ", bits);
            return false;
        }
        if (!in.ReadUnsigned(bits / 8, stored)) {
            LogText("[TNString::Load][ERROR] file ends inside the length prefix");
            return false;
        }
    } else {
        if (fixedLength < 0) {
            LogTextInt("[TNString::Load][ERROR] bad fixed length: ", fixedLength);
            return false;
        }
        stored = static_cast<uint32_t>(fixedLength);
    }
    // Checked before anything is allocated: a damaged length must not make
    // us ask for gigabytes.
    if (static_cast<uint64_t>(stored) > static_cast<uint64_t>(kMaxLength) || !in.Has(stored)) {
        LogTextUInt("[TNString::Load][ERROR] stored length exceeds the bytes that remain: ", stored);
        return false;
    }
    // Many stored texts are empty: they share one buffer.
    if (stored == 0) {
        ReleaseBuffer();
        Text = emptyText;
        Length = 0;
        return true;
    }
    // One buffer of the final size: loading runs once for every stored text.
    auto* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(stored) + 2));
    std::string_view bytes;
    if (buffer == nullptr || !in.ReadView(stored, bytes)) {
        std::free(buffer);
        return false;
    }
    // Example: stored = 11 complements bytes 0 to 7 as one word, and the byte loop handles 8 to
    // 10.
    if (inverted) {
        // 255 minus a byte is its complement: eight bytes at a time.
        size_t i = 0;
        for (; i + 8 <= stored; i += 8) {
            uint64_t word = 0;
            std::memcpy(&word, bytes.data() + i, 8);
            word = ~word;
            std::memcpy(buffer + i, &word, 8);
        }
        for (; i < stored; ++i)
            buffer[i] = static_cast<char>(255 - static_cast<unsigned char>(bytes[i]));
    } else if (stored > 0) {
        std::memcpy(buffer, bytes.data(), stored);
    }
    buffer[stored] = 0;
    buffer[stored + 1] = 0;
    ReleaseBuffer();
    Text = buffer;
    Length = static_cast<int32_t>(stored);
    return true;
}

// Without a prefix the whole text is written and limit is not used. With one, a positive limit no
// larger than the length caps the count unless ignoreLimit is set.
bool TNString::Save(bool withPrefix, int32_t bits, int32_t limit, bool inverted, plat::ByteWriter& out,
                    bool ignoreLimit) const
{
    const char* text = Text != nullptr ? Text : "";
    uint32_t count = static_cast<uint32_t>(std::max(Length, 0));
    if (!withPrefix) {
        WriteChars(out, text, count, inverted);
        return true;
    }
    if (!ValidPrefixBits(bits)) {
        LogTextInt("[TNString::Save][ERROR] bad length prefix width: ", bits);
        return false;
    }
    if (!ignoreLimit && limit > 0 && static_cast<uint32_t>(limit) <= count)
        count = static_cast<uint32_t>(limit);
    // Example: bits 8 gives 255, so a 300-byte text writes the prefix 255 followed by its first
    // 255 bytes.
    const uint32_t widest = bits == 32 ? UINT32_MAX : (uint32_t{1} << bits) - 1;
    if (count > widest) {
        // The prefix must agree with the bytes that follow it.
        LogTextUInt("[TNString::Save][ERROR] text longer than its length prefix counts, stored characters: ", widest);
        count = widest;
    }
    out.WriteUnsigned(count, bits / 8);
    WriteChars(out, text, count, inverted);
    return true;
}

// ---------------------------------------------------------------------------
// Search

int32_t TNString::Find(const char* needle, int32_t start, int32_t limit, bool caseSensitive, bool returnEnd,
                       bool removeDiacritics, bool log)
{
    // Returns 0 both for a miss and for a hit at position 0, so callers read Found. A limit of 0
    // or less, or one past Length, means the whole text.
    Found = 0;
    if (needle == nullptr || needle[0] == 0 || Text == nullptr)
        return 0;
    const size_t n = std::strlen(needle);
    if (start < 0)
        start = 0;
    if (start >= Length || static_cast<int64_t>(Length) - start < static_cast<int64_t>(n))
        return 0;
    // A match must lie wholly before the limit.
    const int32_t end = limit > 0 && limit < Length ? limit : Length;
    const int mode = CompareMode(caseSensitive, removeDiacritics);

    int64_t hit = -1;
    // The logging path checks position by position and logs the text from each position it tries.
    if (log && !caseSensitive) {
        const unsigned char* canon = kCompare.canon[mode];
        for (int64_t p = start; p + static_cast<int64_t>(n) <= end; ++p) {
            LogWrite("[TNString::Find] Text = ", Text + p, false);
            if (MatchesAt(reinterpret_cast<const unsigned char*>(Text + p),
                          reinterpret_cast<const unsigned char*>(needle), n, canon)) {
                hit = p;
                break;
            }
        }
    } else {
        hit = SearchRange(Text, start, end, needle, n, mode);
    }
    if (hit < 0)
        return 0;
    Found = 1;
    return static_cast<int32_t>(returnEnd ? hit + static_cast<int64_t>(n) : hit);
}

// Folds diacritics before lowering, the same order the compare tables use.
bool TNString::FindOneChar(char haystackChar, char needleChar, bool log, bool removeDiacritics, bool caseSensitive)
{
    auto logPair = [&](const char* marker) {
        char line[128];
        std::snprintf(line, sizeof(line),
                      "chr_needle = %c; chr_haystack = %c; case_sensitive = %d; remove_diacritics = %d", needleChar,
                      haystackChar, caseSensitive, removeDiacritics);
        LogWrite(marker, line, false);
    };
    if (log)
        logPair("[TNString::FindOneChar][A] ");
    if (removeDiacritics) {
        haystackChar = RemoveDiacriticsChar(haystackChar);
        needleChar = RemoveDiacriticsChar(needleChar);
    }
    if (!caseSensitive) {
        haystackChar = ToLowerChar(haystackChar);
        needleChar = ToLowerChar(needleChar);
    }
    if (log)
        logPair("[TNString::FindOneChar][B] ");
    return haystackChar == needleChar;
}

char TNString::RemoveDiacriticsChar(char ch)
{
    return static_cast<char>(kCompare.fold[static_cast<unsigned char>(ch)]);
}

char TNString::ToLowerChar(char ch)
{
    return static_cast<char>(LowerAscii(static_cast<unsigned char>(ch)));
}

// ---------------------------------------------------------------------------
// Tag reader

bool TNString::FindTag(const char* tag, int32_t from, int32_t limit, int32_t& contentStart, int32_t& contentEnd)
{
    // Returns the content of the first matching element at or after from, before limit, as an
    // inclusive range. Example: "<b>xy</b>" gives start 3 and end 5, so contentStart is 3 and
    // contentEnd is 4. For "<b></b>", contentEnd is contentStart - 1, an empty content.
    const size_t n = tag != nullptr ? std::strlen(tag) : 0;
    if (n < 1 || n > static_cast<size_t>(kMaxTagLength))
        return false;
    char open[kMaxTagLength + 3];
    char close[kMaxTagLength + 4];
    std::snprintf(open, sizeof(open), "<%s>", tag);
    std::snprintf(close, sizeof(close), "</%s>", tag);

    // a. The plain opening form and the first closing form after it.
    int32_t start = Find(open, from, limit, false, true, false);
    if (Found == 1) {
        int32_t end = Find(close, start, limit, false, false, false);
        if (Found == 1) {
            contentStart = start;
            contentEnd = end - 1;
            return true;
        }
    }

    // b. An opening form with attributes. Only the first "<tag" counts, so a
    // longer element name ends the search.
    open[n + 1] = 0;
    int32_t afterName = Find(open, from, limit, false, true, false);
    // afterName is at most Length, and Text[Length] is a zero byte, so the read stays inside the
    // buffer.
    if (Found == 0 || (Text[afterName] != '>' && Text[afterName] != ' '))
        return false;
    int32_t bracket = Find(">", afterName, limit, false, true, false);
    if (Found == 0)
        return false;
    int32_t end = Find(close, bracket, limit, false, false, false);
    if (Found == 0)
        return false;
    contentStart = bracket;
    contentEnd = end - 1;
    return true;
}

// Each name in the list narrows the range to the content of the first such element inside the
// current range, so "a b" selects the content of <b> inside <a>. The limit is rangeEnd + 1 because
// Find stops before its limit.
bool TNString::GetParentRange(const char* parents, int32_t& rangeStart, int32_t& rangeEnd)
{
    rangeStart = 0;
    rangeEnd = Length - 1;
    if (parents == nullptr)
        return true;
    const char* p = parents;
    while (*p != 0) {
        while (*p != 0 && IsParentSeparator(*p))
            ++p;
        const char* nameStart = p;
        while (*p != 0 && !IsParentSeparator(*p))
            ++p;
        const size_t nameLength = static_cast<size_t>(p - nameStart);
        if (nameLength == 0)
            continue;
        if (nameLength > static_cast<size_t>(kMaxTagLength))
            return false;
        char name[kMaxTagLength + 1];
        std::memcpy(name, nameStart, nameLength);
        name[nameLength] = 0;
        int32_t contentStart = 0;
        int32_t contentEnd = 0;
        if (!FindTag(name, rangeStart, rangeEnd + 1, contentStart, contentEnd))
            return false;
        rangeStart = contentStart;
        rangeEnd = contentEnd;
    }
    return true;
}

bool TNString::GetXmlValue(const char* tag, const char* parents, int32_t index, TNString* out, bool decode)
{
    int32_t contentStart = 0;
    int32_t contentEnd = 0;
    return GetXmlValue(tag, parents, index, out, decode, contentStart, contentEnd);
}

// The output is cleared first unless it is this string itself, whose text is still being read.
// index 0 asks for the first occurrence, so the loop runs index + 1 times.
bool TNString::GetXmlValue(const char* tag, const char* parents, int32_t index, TNString* out, bool decode,
                           int32_t& contentStart, int32_t& contentEnd)
{
    if (out != nullptr && out != this)
        out->Clear();
    int32_t rangeStart = 0;
    int32_t rangeEnd = 0;
    contentStart = 0;
    contentEnd = 0;
    const size_t n = tag != nullptr ? std::strlen(tag) : 0;
    bool found = n >= 1 && n <= static_cast<size_t>(kMaxTagLength) && index >= 0 && Text != nullptr &&
                 GetParentRange(parents, rangeStart, rangeEnd);
    // Occurrence k + 1 is searched from the last content byte of occurrence k.
    for (int32_t k = 0, from = rangeStart; found && k <= index; ++k) {
        found = FindTag(tag, from, rangeEnd + 1, contentStart, contentEnd);
        from = contentEnd;
    }
    if (!found) {
        if (out == this)
            Clear();
        return false;
    }
    if (out == nullptr)
        return true;
    // Set copies into a fresh buffer before releasing, so out may be this string.
    if (!out->Set(std::string_view(Text + contentStart, static_cast<size_t>(contentEnd - contentStart + 1))))
        return false;
    if (decode)
        out->DecodeHtmlEntities();
    return true;
}

// ---------------------------------------------------------------------------
// Key reader

bool TNString::GetJsonValue(TNString* answer, const char* key, TNString* out)
{
    // Looks up "key": case-sensitively and takes the value after the colon, skipping an opening
    // quote. Example: in {"id":"7","n":3}, id ends at the quote followed by a comma and gives 7; n
    // ends at the final } and gives 3. After copying, %3A is rewritten to ':' in answer itself,
    // not in the copied value.
    if (answer == nullptr || key == nullptr || answer->Text == nullptr)
        return false;
    TNString needle("\"");
    if (!needle.Append(key) || !needle.Append("\":"))
        return false;
    int32_t start = answer->Find(needle.Text, 0, 0, true, true, false);
    if (answer->Found == 0)
        return false;
    const char* text = answer->Text;
    const int32_t length = answer->Length;
    if (text[start] == '"')
        ++start;

    // text[length] is one of the two zero bytes, so text[i + 1] is readable.
    int32_t end = -1;
    for (int32_t i = start; i < length && end < 0; ++i) {
        const char ch = text[i];
        const char next = text[i + 1];
        if ((ch == ',' && next == '"') || (ch == '"' && (next == '}' || next == ',')) || (ch == '}' && i == length - 1))
            end = i;
    }
    if (end < 0) {
        LogWrite("[GetJsonValue][ERROR] end value not found! ", text, false);
        // With no end found, the value runs to the end of the text.
        end = length;
    }
    if (out != nullptr && !out->Set(std::string_view(text + start, static_cast<size_t>(end - start))))
        return false;
    answer->Replace("%3A", ":", 0, false);
    return true;
}

// Returns -1 when the key is absent, 1 when its value matches text exactly, and 0 otherwise.
int32_t TNString::JsonValueEquals(TNString* answer, const char* key, const char* text)
{
    TNString value;
    if (!GetJsonValue(answer, key, &value))
        return -1;
    return value.Equals(text, true, false) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// TNStringList

TNStringList::TNStringList()
{
    Init();
}

TNStringList::~TNStringList()
{
    Free();
}

void TNStringList::Init()
{
    Count = 0;
    Items = nullptr;
}

// Each item is deleted, then the pointer array is freed; the list owns both.
void TNStringList::Free()
{
    for (int32_t i = 0; i < Count; ++i)
        delete Items[i];
    std::free(Items);
    Items = nullptr;
    Count = 0;
}

void TNStringList::Clear()
{
    Free();
    Init();
}

bool TNStringList::Resize(int32_t n)
{
    if (n <= 0) {
        Free();
        return true;
    }
    // The dropped items are deleted before the array shrinks.
    if (n < Count) {
        for (int32_t i = n; i < Count; ++i)
            delete Items[i];
        // A failed shrink keeps the larger array, which is still ours.
        if (auto* shrunk =
                static_cast<TNListString**>(std::realloc(Items, sizeof(TNListString*) * static_cast<size_t>(n))))
            Items = shrunk;
        Count = n;
        return true;
    }
    if (n == Count)
        return true;
    // Everything new is made before the list changes, so a failure leaves it
    // as it was.
    auto* grown = static_cast<TNListString**>(std::malloc(sizeof(TNListString*) * static_cast<size_t>(n)));
    if (grown == nullptr)
        return false;
    // A new string whose constructor left no buffer counts as a failure. The rollback deletes
    // every item made so far, the failed one included (deleting null does nothing).
    for (int32_t i = Count; i < n; ++i) {
        grown[i] = new (std::nothrow) TNListString();
        if (grown[i] == nullptr || grown[i]->Text == nullptr) {
            for (int32_t j = Count; j <= i; ++j)
                delete grown[j];
            std::free(grown);
            return false;
        }
    }
    if (Count > 0)
        std::memcpy(grown, Items, sizeof(TNListString*) * static_cast<size_t>(Count));
    std::free(Items);
    Items = grown;
    Count = n;
    return true;
}

int32_t TNStringList::Add(const char* text)
{
    // The check against INT32_MAX stops Count + 1 from overflowing. If Set fails, the new item is
    // removed again, so a failed Add leaves Count unchanged.
    if (Count == INT32_MAX || !Resize(Count + 1))
        return -1;
    if (!Items[Count - 1]->Set(text)) {
        Resize(Count - 1);
        return -1;
    }
    return Count - 1;
}

bool TNStringList::AddWithTags(const char* text, int32_t tag1, int32_t tag2)
{
    // The tags are set only after Add has succeeded, on the item at the index it returned.
    int32_t index = Add(text);
    if (index < 0)
        return false;
    Items[index]->Tag1 = tag1;
    Items[index]->Tag2 = tag2;
    return true;
}
