// The real program, started with exact environments.
#include <cstdint>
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
    Outcome outcome = spawn(ENVDUMP_PROGRAM, c.args, c.env);
    separate_host_entries(c.env, outcome);
    EXPECT_EQ(outcome.out, as_written(c.expected));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.exit_code, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, Listing, testing::ValuesIn(listing_cases()),
                         [](const testing::TestParamInfo<ListingCase> &info) {
                             return std::string(info.param.name);
                         });

// Random environments of random sizes; the seed is printed on failure.
TEST(RandomListing, RoundTripsHundredsOfEnvironments)
{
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

    for (int round = 0; round < 300; ++round) {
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

}
