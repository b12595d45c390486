// The real program, started with exact environments.
#include <cstdint>
#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

#include "cases.h"
#include "expect.h"
#include "spawn.h"

namespace {

class Listing : public testing::TestWithParam<ListingCase> {};

TEST_P(Listing, WritesTheBlockByteForByte)
{
    const ListingCase &c = GetParam();
    SKIP_IF_POSIX_ONLY(c.posix_only);
    if (c.arbitrary_bytes && arbitrary_bytes_not_carried() != nullptr) {
        GTEST_SKIP() << arbitrary_bytes_not_carried();
    }
    Outcome outcome = spawn(ENVDUMP_PROGRAM, c.args, c.env);
    separate_host_entries(c.env, outcome);
    EXPECT_EQ(outcome.out, as_written(c.expected));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Listing, testing::ValuesIn(listing_cases()),
                         CaseName());

// Random environments of random sizes, 300 in all, in shards that ctest
// runs side by side: under Wine each environment is one more start of
// Wine, and in a loaded guest all 300 in one test came near its runner's
// time-out or past it. Each shard prints its own seed on failure.
constexpr int random_environments = 300;
constexpr int random_shards = 50;
static_assert(random_environments % random_shards == 0, "the shards share the environments evenly");

class RandomListing : public testing::TestWithParam<int> {};

TEST_P(RandomListing, RoundTripsItsShareOfTheEnvironments)
{
    if (arbitrary_bytes_not_carried() != nullptr) {
        GTEST_SKIP() << arbitrary_bytes_not_carried();
    }
    const std::uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> count(0, 40);
    std::uniform_int_distribution<int> length(1, 300);
    std::uniform_int_distribution<int> byte(0x01, 0xFF);
#ifdef _WIN32
    // A Windows block cannot carry an empty string.
    std::bernoulli_distribution empty(0.0);
#else
    std::bernoulli_distribution empty(0.05);
#endif

    for (int round = 0; round < random_environments / random_shards; ++round) {
        std::vector<std::string> env;
        std::vector<std::string> kept;
        for (int n = count(random); n > 0; --n) {
            std::string entry;
            for (int i = empty(random) ? 0 : length(random); i > 0; --i) {
                entry += static_cast<char>(byte(random));
            }
            env.push_back(entry);
            if (!entry.empty()) {
                kept.push_back(entry);
            }
        }
        Outcome outcome = spawn(ENVDUMP_PROGRAM, {}, env);
        separate_host_entries(env, outcome);
        ASSERT_EQ(outcome.out, as_written(lines(kept))) << "round " << round;
        ASSERT_EQ(outcome.exit_code, 0) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomListing, testing::Range(0, random_shards));

#ifdef _WIN32
// Text in the ANSI code page, as a string of its bytes; empty when the code
// page cannot carry all of it.
std::string in_ansi_code_page(const std::wstring &text)
{
    int size = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    BOOL lossy = FALSE;
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, &lossy);
    return lossy ? std::string() : bytes;
}

// Under a double-byte code page the block still comes through byte for
// byte when it holds text of that code page.
TEST(DoubleByteCodePage, ListsTextOfTheCodePage)
{
    if (arbitrary_bytes_not_carried() == nullptr) {
        // CI sets this where it has made the code page double-byte, so that
        // a locale that did not take shows as a failure.
        const char *required = std::getenv("ENVDUMP_TEST_DOUBLE_BYTE");
        if (required != nullptr && std::string(required) == "required") {
            FAIL() << "ENVDUMP_TEST_DOUBLE_BYTE=required, but the ANSI code page is single-byte";
        }
        GTEST_SKIP() << "the ANSI code page is single-byte; EveryByte covers it";
    }
    std::vector<std::string> env;
    // Japanese, simplified and traditional Chinese, Korean: whichever the
    // code page carries.
    for (const std::wstring &text : {std::wstring(L"\u540d\u524d=\u5024\n\u6f22\u5b57"),
                                     std::wstring(L"\u4e2d\u6587=\u6c49\u5b57\n\u7f16\u7801"),
                                     std::wstring(L"\u4e2d\u6587=\u6f22\u5b57\n\u7de8\u78bc"),
                                     std::wstring(L"\ud55c\uae00=\ud55c\uad6d\uc5b4\n\uae00\uc790")}) {
        std::string bytes = in_ansi_code_page(text);
        if (!bytes.empty()) {
            env = {"BEFORE=1", bytes, "AFTER=2"};
            break;
        }
    }
    ASSERT_FALSE(env.empty()) << "no sample text fits ANSI code page " << GetACP();
    // Each character is two bytes with the high bit set in the lead byte.
    ASSERT_TRUE(IsDBCSLeadByte(static_cast<BYTE>(env[1][0])));

    Outcome outcome = spawn(ENVDUMP_PROGRAM, {}, env);
    separate_host_entries(env, outcome);
    EXPECT_EQ(outcome.out, as_written(lines(env)));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.exit_code, 0);
}
#endif

#ifndef _WIN32
struct BufferingCase {
    const char *name;
    std::vector<std::string> env;
};

void PrintTo(const BufferingCase &c, std::ostream *os)
{
    *os << c.name;
}

class Buffering : public testing::TestWithParam<BufferingCase> {};

// stdout is fully buffered in the listing's buffer: a listing that fits in
// it reaches the output in one write, a larger one in writes of the
// buffer's size and then one of the rest. The C library may keep a few of
// the buffer's bytes for itself (musl keeps 8 for ungetc), and may send the
// character that found the buffer full in the same write.
TEST_P(Buffering, WritesOnlyWholeBuffersBeforeTheLast)
{
    const BufferingCase &c = GetParam();
    Outcome outcome = spawn(ENVDUMP_PROGRAM, {}, c.env, Output::SeparateWrites);
    ASSERT_EQ(outcome.out, lines(c.env));
    ASSERT_EQ(outcome.exit_code, 0);
    const std::size_t smallest_full = output_buffer_size - 8;
    const std::size_t largest_full = output_buffer_size + 1;
    ASSERT_FALSE(outcome.writes.empty());
    if (outcome.out.size() <= smallest_full) {
        EXPECT_EQ(outcome.writes.size(), 1u);
    }
    for (std::size_t i = 0; i < outcome.writes.size(); ++i) {
        EXPECT_LE(outcome.writes[i], largest_full) << "write " << i;
        if (i + 1 < outcome.writes.size()) {
            EXPECT_GE(outcome.writes[i], smallest_full) << "write " << i;
        }
    }
}

// An entry can be at most 128 KiB long for execve; the largest case is
// made of several.
INSTANTIATE_TEST_SUITE_P(
    Listings, Buffering,
    testing::Values(BufferingCase{"Typical", {"HOME=/home/user", "PATH=/usr/local/bin:/usr/bin:/bin", "TERM=xterm"}},
                    BufferingCase{"ThirtyTwoKiB", {"A=1", "B=" + std::string(32 * 1024, 'b'), "C=3"}},
                    BufferingCase{"OverThreeBuffers",
                                  {"A=" + std::string(70000, 'a'), "B=" + std::string(70000, 'b'),
                                   "C=" + std::string(70000, 'c'), "D=4"}}),
    CaseName());
#endif

}
