// The real listing linked against fakes that fail or record.
#include <cerrno>

#include <gtest/gtest.h>

#include "cases.h"
#include "expect.h"
#include "failing_fake.h"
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

// The call that makes stdout fully buffered, with the listing's buffer.
const std::string buffering_call = "setvbuf(stdout, _IOFBF, " + std::to_string(output_buffer_size) + ")";

// GetLastError must be the very next call after the null block, before
// anything can change the thread's last error: nothing reaches stdout
// before it, by any routine. The message is the only output, and nothing
// is released.
TEST_P(Failure, PrintsOnlyTheMessageAndExitsOne)
{
    const FailureCase &c = GetParam();
    Outcome outcome = spawn(ENVDUMP_FAILING_PROGRAM, {}, {std::string("ENVDUMP_FAKE_ERROR=") + c.code});
    EXPECT_EQ(outcome.out, last_error_mark + std::string(c.expected));
    EXPECT_EQ(outcome.err, as_written("calls: " + buffering_call + " GetEnvironmentStrings GetLastError printf\n"));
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
    // What the fakes are told through the program's real environment;
    // the block listed is always the recording one.
    std::vector<std::string> fake_env;
    const char *posix_only;
};

void PrintTo(const ReleaseCase &c, std::ostream *os)
{
    *os << c.name;
}

class Release : public testing::TestWithParam<ReleaseCase> {};

// However stdout fares, the walk reads the whole block, and only then is
// the block released, once, with the pointer handed out. The fake
// overwrites a released block, so reading it afterwards changes the output.
// A write that failed is reported with its own errno, not with whatever the
// release left there, even when the final flush then succeeds.
TEST_P(Release, HappensOnceWithTheBlockHandedOutAfterTheWholeWalk)
{
    const ReleaseCase &c = GetParam();
    SKIP_IF_POSIX_ONLY(c.posix_only);
    Outcome outcome = spawn(ENVDUMP_RECORDING_PROGRAM, {}, c.fake_env, c.output);
    const std::string report = as_written("FreeEnvironmentStringsA: 1 call(s), 1 with the block handed out, after " +
                                          std::to_string(recording_characters()) + " characters put, leaving errno " +
                                          std::to_string(EDOM) + "\n");
    ASSERT_GE(outcome.err.size(), report.size()) << outcome.err;
    EXPECT_EQ(outcome.err.substr(outcome.err.size() - report.size()), report);
    const std::string message = outcome.err.substr(0, outcome.err.size() - report.size());
    const int error = write_error(c.output);
    if (error == 0) {
        EXPECT_EQ(outcome.out, as_written(lines(recording_entries())));
        EXPECT_EQ(message, "");
        EXPECT_EQ(outcome.exit_code, 0);
    } else {
        EXPECT_EQ(message, write_failure_message(error));
        EXPECT_EQ(outcome.exit_code, 1);
    }
}

const std::string works_after_release = "ENVDUMP_FAKE_STDOUT=works-after-release";

INSTANTIATE_TEST_SUITE_P(
    Outputs, Release,
    testing::Values(ReleaseCase{"Captured", Output::Captured, {}, nullptr},
                    // A stdout that keeps its own buffering lists the same.
                    ReleaseCase{"CapturedWhenSetvbufFails", Output::Captured, {"ENVDUMP_FAKE_SETVBUF=fails"}, nullptr},
                    ReleaseCase{"ReaderGone", Output::ReaderGone, {}, nullptr},
                    ReleaseCase{"ReaderGoneUntilRelease", Output::ReaderGone, {works_after_release}, nullptr},
                    ReleaseCase{"Closed", Output::Closed, {}, nullptr},
                    ReleaseCase{"Full", Output::Full, {}, "there is no /dev/full"},
                    ReleaseCase{"FullUntilRelease", Output::Full, {works_after_release}, "there is no /dev/full"}),
    CaseName());
}
