/*
 * Randomised checks of TNString's tag reader, key reader, loader and search. Each test draws
 * inputs from a seeded 64-bit engine, calls the method, and checks the result against properties
 * the test computes itself from the same text. Inputs are either random mixes of markup pieces or
 * a fixed well-formed answer with a few edits, so that both misses and hits are reached. Every
 * test ends by requiring hits in more than a tenth of its iterations. The iteration count and the
 * seed come from environment variables, and the seed is recorded as a test property.
 */
#include "foundation/string.h"
#include "platform/core/bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

// Randomised inputs for the readers. The iteration count comes from
// DALMORA_FUZZ_ITERATIONS (small by default so CI stays quick) and the seed
// from DALMORA_FUZZ_SEED, so a failing run can be repeated.

namespace {

uint64_t EnvNumber(const char* name, uint64_t fallback)
{
    // An unset or empty variable gives the fallback; otherwise strtoull reads base-10 digits, so
    // text with no leading digit gives 0.
    const char* value = std::getenv(name);
    if (value == nullptr || *value == 0)
        return fallback;
    return std::strtoull(value, nullptr, 10);
}

uint64_t Iterations()
{
    // This is called in every loop condition, with 20000 iterations when the variable is unset.
    return EnvNumber("DALMORA_FUZZ_ITERATIONS", 20000);
}

class Random {
public:
    explicit Random(uint64_t seed) : engine_(seed) {}
    // Reduces the engine's output modulo n, so n must be positive because a modulo by zero is
    // undefined.
    int Below(int n) { return static_cast<int>(engine_() % static_cast<uint64_t>(n)); }
    // Both ends are included: Between(1, 3) is 1 plus Below(3), so it gives 1, 2 or 3.
    int Between(int low, int high) { return low + Below(high - low + 1); }
    // Below(100) gives 0 to 99, so Chance(30) is true for 30 of the 100 values.
    bool Chance(int percent) { return Below(100) < percent; }
    // Takes the array by reference so that N is its length; returns a reference to the chosen
    // element.
    template <typename T, size_t N> const T& Pick(const T (&items)[N]) { return items[Below(static_cast<int>(N))]; }

private:
    std::mt19937_64 engine_;
};

class TNStringFuzz : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before each test, so all tests start from the same seed; each test then adds
        // its own offset to draw a separate stream.
        seed_ = EnvNumber("DALMORA_FUZZ_SEED", 20240611);
        // Stored with the test result so that a failing run's seed can be set again through the
        // environment.
        RecordProperty("seed", std::to_string(seed_));
    }
    uint64_t seed_ = 0;
};

// Pieces that make answers look like the service's, broken in every way.
const char* const kPieces[] = {
    "<a>",  "</a>", "<A>",    "</A>",     "<ab>", "</ab>",  "<a ",    "<a x=\"1\">", ">",        "<",
    "</",   "<p>",  "</p>",   "<q>",      "</q>", "<P>",    "</Q>",   "<b>",         "</b>",     "&amp;",
    "&lt;", "&gt;", "&nbsp;", "&amp;lt;", "&br;", "&quot;", "&",      ";",           "\"",       ":",
    ",",    "{",    "}",      "%3A",      "%3a",  "\"k\":", "\"a\":", "\"a\": ",     "\"b\":\"", "č",
    "Č",    " ",    "\r\n",   "x",        "12",   "text",   "\",\"",  "\"}",         "},",       "%",
};

std::string RandomAnswer(Random& random)
{
    std::string answer;
    // Most answers have 0 to 30 pieces, and one in ten has 40 to 120 to reach longer inputs.
    const int pieces = random.Chance(10) ? random.Between(40, 120) : random.Between(0, 30);
    for (int i = 0; i < pieces; ++i) {
        // About 8% of pieces are a single random byte, which can be 0 or above 127.
        if (random.Chance(8))
            answer.push_back(static_cast<char>(random.Below(256)));
        else
            answer += random.Pick(kPieces);
    }
    return answer;
}

// A well-formed answer with a few bytes changed, inserted or removed.
std::string MutatedAnswer(Random& random)
{
    // The base answer holds every tag that the reads list asks for, nested under answer, p and q,
    // so parent paths can find them.
    std::string answer = "<answer><handshake>1</handshake><p><q a=\"1\"><a>x&amp;lt;y</a><ab>2</ab></q>"
                         "<a></a><b>{\"k\":\"v%3A1\",\"a\":12,\"b\":\"c\"}</b></p></answer>";
    // One to six edits; the loop stops if erasures empty the text, because Below needs a positive
    // size.
    const int edits = random.Between(1, 6);
    for (int i = 0; i < edits && !answer.empty(); ++i) {
        const size_t at = static_cast<size_t>(random.Below(static_cast<int>(answer.size())));
        switch (random.Below(3)) {
        case 0:
            answer[at] = static_cast<char>(random.Below(256));
            break;
        case 1:
            answer.insert(at, random.Pick(kPieces));
            break;
        default:
            // at is always below the size, so erase only clamps the count at the end and never
            // throws.
            answer.erase(at, static_cast<size_t>(random.Between(1, 8)));
            break;
        }
    }
    return answer;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // Compares through TNString::ToLowerChar, which the string tests show folds only A to Z.
        if (TNString::ToLowerChar(text[i]) != TNString::ToLowerChar(prefix[i]))
            return false;
    }
    return true;
}

// Every "%3A" in any letter case becomes ":", left to right.
std::string DecodeColons(std::string_view text)
{
    // Example: "a%3ab%3A" gives "a:b:". A "%3" at the very end stays as it is, because the prefix
    // check needs three characters.
    std::string result;
    for (size_t i = 0; i < text.size();) {
        if (StartsWithIgnoringCase(text.substr(i), "%3A")) {
            result.push_back(':');
            i += 3;
        } else {
            result.push_back(text[i++]);
        }
    }
    return result;
}

void AssertTerminated(const TNString& s)
{
    // Reads Text[Length + 1], so every string must keep two zero bytes after its characters, not
    // one.
    ASSERT_NE(s.Text, nullptr);
    ASSERT_EQ(s.Text[s.Length], 0);
    ASSERT_EQ(s.Text[s.Length + 1], 0);
}

TEST_F(TNStringFuzz, TagReaderSurvivesRandomAnswers)
{
    Random random(seed_);
    // The empty tag is included; the string tests show it always fails.
    const char* const tags[] = {"a", "A", "ab", "p", "q", "b", "answer", "handshake", ""};
    // Parent lists use spaces, commas, semicolons and line breaks as separators; null and empty
    // parents mean no parent at all.
    const char* const parents[] = {nullptr, "", "p", "p q", "q,p", "a", "answer;p", "answer\r\np q"};
    // Reads that find something in the unbroken answer.
    const struct {
        const char* tag;
        const char* parents;
    } reads[] = {{"a", "p q"}, {"ab", "p"}, {"b", "answer p"}, {"handshake", "answer"}, {"a", nullptr}, {"a", "p"}};
    uint64_t found = 0;
    for (uint64_t i = 0; i < Iterations(); ++i) {
        const bool mutated = random.Chance(50);
        const std::string text = mutated ? MutatedAnswer(random) : RandomAnswer(random);
        TNString answer(text);
        TNString out("old");
        const char* tag = random.Pick(tags);
        const char* parent = random.Pick(parents);
        if (mutated && random.Chance(70)) {
            const auto& read = random.Pick(reads);
            tag = read.tag;
            parent = read.parents;
        }
        // Index 0 is used 60% of the time, because the base answer mostly has one element of each
        // name; 1 to 3 exercises counting past it.
        const int32_t index = random.Chance(60) ? 0 : random.Between(1, 3);
        const bool decode = random.Chance(50);
        int32_t contentStart = 0;
        int32_t contentEnd = 0;
        const bool ok = answer.GetXmlValue(tag, parent, index, &out, decode, contentStart, contentEnd);

        // out is a separate string here, so the reader must leave the answer's text unchanged.
        ASSERT_EQ(answer.View(), text) << "iteration " << i;
        AssertTerminated(out);
        if (!ok) {
            // A failed read empties out rather than keeping "old".
            ASSERT_EQ(out.Length, 0) << "iteration " << i;
            continue;
        }
        ++found;
        // The content sits between an opening form's ">" and the closing form.
        ASSERT_GE(contentStart, 1) << "iteration " << i;
        ASSERT_LE(contentStart, contentEnd + 1) << "iteration " << i;
        ASSERT_LT(contentEnd, answer.Length) << "iteration " << i;
        ASSERT_EQ(text[static_cast<size_t>(contentStart) - 1], '>') << "iteration " << i;
        const std::string close = std::string("</") + tag + ">";
        // The closing form must follow the content at once, matched ignoring case.
        ASSERT_TRUE(StartsWithIgnoringCase(std::string_view(text).substr(static_cast<size_t>(contentEnd) + 1), close))
            << "iteration " << i;
        const std::string content =
            text.substr(static_cast<size_t>(contentStart), static_cast<size_t>(contentEnd - contentStart + 1));
        // Only the raw form is compared exactly; with decoding, the test requires only that the
        // value is never longer than the raw content.
        if (decode)
            ASSERT_LE(static_cast<size_t>(out.Length), content.size()) << "iteration " << i;
        else
            ASSERT_EQ(out.View(), content) << "iteration " << i;
    }
    // The inputs must reach the reading paths, not only the misses.
    EXPECT_GT(found, Iterations() / 10);
}

TEST_F(TNStringFuzz, KeyReaderSurvivesRandomAnswers)
{
    // The seed offset of 1 gives this test a different stream from the tag test.
    Random random(seed_ + 1);
    const char* const keys[] = {"a", "k", "b", "", "x"};
    uint64_t found = 0;
    for (uint64_t i = 0; i < Iterations(); ++i) {
        const std::string text = random.Chance(50) ? RandomAnswer(random) : MutatedAnswer(random);
        TNString answer(text);
        TNString out("keep");
        const char* key = random.Pick(keys);
        // GetJsonValue is static and may rewrite the answer it reads, so the answer is checked as
        // well.
        const bool ok = TNString::GetJsonValue(&answer, key, &out);

        AssertTerminated(out);
        AssertTerminated(answer);
        // Success is decided by a raw, case-sensitive search for '"key":' in the unchanged text,
        // so a key followed by a space or "%3A" instead of ':' is a miss.
        const std::string needle = std::string("\"") + key + "\":";
        const size_t at = text.find(needle);
        ASSERT_EQ(ok, at != std::string::npos) << "iteration " << i;
        if (!ok) {
            // On a miss, neither the answer nor out changes, so out keeps "keep".
            ASSERT_EQ(answer.View(), text) << "iteration " << i;
            ASSERT_EQ(out.View(), "keep") << "iteration " << i;
            continue;
        }
        ++found;
        // The value is taken from the text as it stood, right after the key.
        size_t start = at + needle.size();
        // One opening quote after the colon is skipped. The value is then a prefix of the raw text
        // as it stood before %3A was decoded; for '"t":"12%3A30"' it starts at 12%3A30.
        if (start < text.size() && text[start] == '"')
            ++start;
        ASSERT_EQ(out.View(), std::string_view(text).substr(start, static_cast<size_t>(out.Length)))
            << "iteration " << i;
        // On a hit, every %3A in any case across the whole answer becomes ':'.
        ASSERT_EQ(answer.View(), DecodeColons(text)) << "iteration " << i;
    }
    EXPECT_GT(found, Iterations() / 10);
}

TEST_F(TNStringFuzz, LoadSurvivesRandomBytes)
{
    Random random(seed_ + 2);
    // Widths 0 and 12 are not valid prefix widths; the string tests show Load refuses them when a
    // prefix is asked for.
    const int32_t widths[] = {8, 16, 24, 32, 0, 12};
    uint64_t loaded = 0;
    for (uint64_t i = 0; i < Iterations(); ++i) {
        // The data is 0 to 40 bytes long, and about 30% of the bytes are 0xFF, the value that
        // inverts to 0.
        std::string bytes(static_cast<size_t>(random.Between(0, 40)), '\0');
        for (char& ch : bytes)
            ch = static_cast<char>(random.Chance(30) ? 0xFF : random.Below(256));
        // Often a plausible length, so that loads succeed too.
        if (!bytes.empty() && random.Chance(40))
            bytes[0] = static_cast<char>(random.Below(static_cast<int>(bytes.size())));
        // Without a prefix, the length comes from fixedLength alone.
        const bool withPrefix = random.Chance(80);
        const int32_t bits = random.Pick(widths);
        // The range -2 to 45 covers negative lengths and lengths beyond the at most 40 bytes of
        // data, and both must fail.
        const int32_t fixedLength = random.Between(-2, 45);
        const bool inverted = random.Chance(50);

        TNString s("before");
        // The pointer is kept so that a failed load can be checked to have left the same buffer in
        // place, with nothing allocated.
        const char* buffer = s.Text;
        plat::ByteReader reader(bytes);
        const bool ok = s.Load(withPrefix, bits, fixedLength, inverted, reader);
        AssertTerminated(s);
        if (!ok) {
            ASSERT_EQ(s.Text, buffer) << "iteration " << i;
            ASSERT_EQ(s.View(), "before") << "iteration " << i;
            continue;
        }
        ++loaded;
        size_t width = 0;
        // Without a prefix the length is fixedLength. With one it is read little-endian from bits
        // / 8 bytes: bytes 05 00 at 16 bits give 5.
        uint64_t stored = static_cast<uint64_t>(fixedLength);
        if (withPrefix) {
            width = static_cast<size_t>(bits / 8);
            stored = 0;
            for (size_t b = 0; b < width; ++b)
                stored |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[b])) << (8 * b);
        }
        ASSERT_EQ(static_cast<uint64_t>(s.Length), stored) << "iteration " << i;
        // The reader must stand just after the prefix and the characters, with nothing more read.
        ASSERT_EQ(reader.Position(), width + stored) << "iteration " << i;
        for (size_t b = 0; b < stored; ++b) {
            const auto raw = static_cast<unsigned char>(bytes[width + b]);
            // Inverted storage holds 255 minus each byte, so raw 0x01 loads as 0xFE.
            ASSERT_EQ(static_cast<unsigned char>(s.Text[b]), inverted ? 255 - raw : raw) << "iteration " << i;
        }
    }
    EXPECT_GT(loaded, Iterations() / 10);
}

// The search compared with the plain reading of its rule: every candidate in
// turn, character by character through FindOneChar.
int64_t ReferenceFind(std::string_view text, std::string_view needle, int32_t start, int32_t limit, bool caseSensitive,
                      bool removeDiacritics)
{
    const int64_t length = static_cast<int64_t>(text.size());
    const int64_t n = static_cast<int64_t>(needle.size());
    // An empty needle never matches.
    if (n == 0)
        return -1;
    // A negative start reads from 0. A start at or past the length, or a needle longer than what
    // remains, finds nothing.
    const int64_t from = start < 0 ? 0 : start;
    if (from >= length || length - from < n)
        return -1;
    // A limit above 0 and below the length is the exclusive end that a whole match must fit
    // before. In "abcdef" with limit 3, "cd" at 2 would end at 4, so it is not found.
    const int64_t end = limit > 0 && limit < length ? limit : length;
    for (int64_t p = from; p + n <= end; ++p) {
        bool match = true;
        for (int64_t j = 0; j < n && match; ++j)
            match = TNString::FindOneChar(text[static_cast<size_t>(p + j)], needle[static_cast<size_t>(j)], false,
                                          removeDiacritics, caseSensitive);
        if (match)
            return p;
    }
    return -1;
}

TEST_F(TNStringFuzz, FindAgreesWithThePlainRule)
{
    Random random(seed_ + 3);
    // Each byte of the literal is one candidate letter, and strlen counts them. The alphabet mixes
    // cases, accented letters, markup characters and 0xFF.
    const char alphabet[] = "aAbBxXuUúŮůčČcC<>/ 1\xff";
    const int letters = static_cast<int>(std::strlen(alphabet));
    uint64_t found = 0;
    for (uint64_t i = 0; i < Iterations(); ++i) {
        std::string text(static_cast<size_t>(random.Chance(30) ? random.Between(16, 200) : random.Between(0, 20)), ' ');
        for (char& ch : text)
            ch = alphabet[random.Below(letters)];
        std::string needle;
        if (!text.empty() && random.Chance(60)) {
            const size_t at = static_cast<size_t>(random.Below(static_cast<int>(text.size())));
            // 60% of needles are 1 to 6 bytes cut from the text, shorter near its end, and each
            // byte is changed with a 30% chance, so many still match.
            needle = text.substr(at, static_cast<size_t>(random.Between(1, 6)));
            for (char& ch : needle) {
                if (random.Chance(30))
                    ch = alphabet[random.Below(letters)];
            }
        } else {
            // A needle of 0 characters is possible here; it must always miss.
            needle.resize(static_cast<size_t>(random.Between(0, 4)));
            for (char& ch : needle)
                ch = alphabet[random.Below(letters)];
        }
        const int32_t length = static_cast<int32_t>(text.size());
        // Start and limit sometimes fall below zero or past the length, which reaches the clamping
        // rules.
        const int32_t start = random.Chance(70) ? 0 : random.Between(-3, length + 2);
        const int32_t limit = random.Chance(50) ? 0 : random.Between(-2, length + 3);
        const bool caseSensitive = random.Chance(50);
        const bool removeDiacritics = random.Chance(50);
        const bool returnEnd = random.Chance(50);

        TNString s(text);
        const int32_t result = s.Find(needle.c_str(), start, limit, caseSensitive, returnEnd, removeDiacritics);
        const int64_t expected = ReferenceFind(text, needle, start, limit, caseSensitive, removeDiacritics);
        // Found is 1 on a hit and 0 on a miss, whatever the returned position.
        ASSERT_EQ(s.Found, expected >= 0 ? 1 : 0)
            << "iteration " << i << " text \"" << text << "\" needle \"" << needle << "\"";
        if (expected >= 0) {
            ++found;
            // With returnEnd the result is one past the last matched byte, so "bc" found at 1
            // gives 3.
            const int64_t position = returnEnd ? expected + static_cast<int64_t>(needle.size()) : expected;
            ASSERT_EQ(result, position) << "iteration " << i << " text \"" << text << "\" needle \"" << needle << "\"";
        }
    }
    EXPECT_GT(found, Iterations() / 10);
}

} // namespace
