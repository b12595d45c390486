// The real listing linked against stand-ins that fail or record.
#include <gtest/gtest.h>

#include "expect.h"
#include "spawn.h"

namespace {

struct FailureCase {
    const char *name;
    const char *code;
    const char *expected;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class Failure : public testing::TestWithParam<FailureCase> {};

TEST_P(Failure, PrintsOnlyTheMessageAndExitsOne)
{
    const FailureCase &c = GetParam();
    Outcome outcome = spawn(ENVDUMP_FAILING_PROGRAM, {}, {std::string("ENVDUMP_STANDIN_ERROR=") + c.code});
    EXPECT_EQ(outcome.out, c.expected);
    // The stand-in complains on standard error if the block is released.
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(Codes, Failure,
                         testing::Values(FailureCase{"AccessDenied", "5", "GetEnvironmentStrings failed (5)"},
                                         FailureCase{"Zero", "0", "GetEnvironmentStrings failed (0)"},
                                         FailureCase{"AboveIntMax", "0x80070005",
                                                     "GetEnvironmentStrings failed (-2147024891)"}),
                         [](const testing::TestParamInfo<FailureCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(Release, HappensOnceWithTheBlockHandedOut)
{
    Outcome outcome = spawn(ENVDUMP_RECORDING_PROGRAM, {}, {});
    EXPECT_EQ(outcome.out, as_written("B=2\nA=1\n"));
    EXPECT_EQ(outcome.err, as_written("FreeEnvironmentStringsA: 1 call(s), 1 with the block handed out\n"));
    EXPECT_EQ(outcome.exit_code, 0);
}

}
