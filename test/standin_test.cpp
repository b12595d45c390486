// The real listing linked against stand-ins that fail or record.
#include <cerrno>

#include <gtest/gtest.h>

#include "cases.h"
#include "expect.h"
#include "recording_block.h"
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

// GetLastError must be the very next call after the null block, before
// anything can change the thread's last error; the message is the only
// output, and nothing is released.
TEST_P(Failure, PrintsOnlyTheMessageAndExitsOne)
{
    const FailureCase &c = GetParam();
    Outcome outcome = spawn(ENVDUMP_FAILING_PROGRAM, {}, {std::string("ENVDUMP_STANDIN_ERROR=") + c.code});
    EXPECT_EQ(outcome.out, c.expected);
    EXPECT_EQ(outcome.err, as_written("calls: setvbuf GetEnvironmentStrings GetLastError printf\n"));
    EXPECT_EQ(outcome.exit_code, 1);
}

INSTANTIATE_TEST_SUITE_P(Codes, Failure,
                         testing::Values(FailureCase{"AccessDenied", "5", "GetEnvironmentStrings failed (5)"},
                                         FailureCase{"Zero", "0", "GetEnvironmentStrings failed (0)"},
                                         FailureCase{"AboveIntMax", "0x80070005",
                                                     "GetEnvironmentStrings failed (-2147024891)"}),
                         CaseName());

struct ReleaseCase {
    const char *name;
    Output output;
    // The errno of the failed write, or 0 when stdout works.
    int error;
    const char *posix_only;
};

void PrintTo(const ReleaseCase &c, std::ostream *os)
{
    *os << c.name;
}

class Release : public testing::TestWithParam<ReleaseCase> {};

// However stdout fares, the walk reads the whole block, and only then is
// the block released, once, with the pointer handed out. The stand-in
// overwrites a released block, so reading it afterwards changes the output.
TEST_P(Release, HappensOnceWithTheBlockHandedOutAfterTheWholeWalk)
{
    const ReleaseCase &c = GetParam();
    SKIP_IF_POSIX_ONLY(c.posix_only);
    Outcome outcome = spawn(ENVDUMP_RECORDING_PROGRAM, {}, {}, c.output);
    const std::string report = as_written("FreeEnvironmentStringsA: 1 call(s), 1 with the block handed out, after " +
                                          std::to_string(recording_characters()) + " characters put\n");
    ASSERT_GE(outcome.err.size(), report.size()) << outcome.err;
    EXPECT_EQ(outcome.err.substr(outcome.err.size() - report.size()), report);
    const std::string message = outcome.err.substr(0, outcome.err.size() - report.size());
    if (c.error == 0) {
        EXPECT_EQ(outcome.out, as_written(lines(recording_entries())));
        EXPECT_EQ(message, "");
        EXPECT_EQ(outcome.exit_code, 0);
    } else {
        expect_write_failure_message(message, c.error);
        EXPECT_EQ(outcome.exit_code, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, Release,
                         testing::Values(ReleaseCase{"Captured", Output::Captured, 0, nullptr},
                                         ReleaseCase{"ReaderGone", Output::ReaderGone, EPIPE, nullptr},
                                         ReleaseCase{"Closed", Output::Closed, EBADF, nullptr},
                                         ReleaseCase{"Full", Output::Full, ENOSPC, "there is no /dev/full"}),
                         CaseName());

}
