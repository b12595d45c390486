// A listing that could not be written must not end in success.
#include <csignal>

#include <gtest/gtest.h>

#include "cases.h"
#include "expect.h"
#include "spawn.h"

namespace {

const std::vector<std::string> small_env{"A=1"};

// Past stdout's buffer, so writes fail during the walk and not only in the
// final flush.
const std::vector<std::string> large_env{"A=" + std::string(100000, 'a'), "B=" + std::string(100000, 'b')};

const char no_dev_full[] = "there is no /dev/full";

struct WriteFailureCase {
    const char *name;
    Output output;
    const std::vector<std::string> *env;
    // Why Windows has no such output, or null.
    const char *posix_only;
};

void PrintTo(const WriteFailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class WriteFailure : public testing::TestWithParam<WriteFailureCase> {};

// The message carries the errno of the write that failed.
TEST_P(WriteFailure, ExitsOneWithTheErrorOnStandardError)
{
    const WriteFailureCase &c = GetParam();
    SKIP_IF_POSIX_ONLY(c.posix_only);
    if (c.env == &large_env) {
        ASSERT_GT(lines(large_env).size(), output_buffer_size) << "the large listing must not fit stdout's buffer";
    }
    Outcome outcome = spawn(ENVDUMP_PROGRAM, {}, *c.env, c.output);
    EXPECT_EQ(outcome.err, write_failure_message(write_error(c.output)));
    EXPECT_EQ(outcome.exit_code, 1);
#ifndef _WIN32
    // SIGPIPE is ignored in these children; only on POSIX can a signal end
    // the program instead.
    EXPECT_EQ(outcome.term_signal, 0);
#endif
}

INSTANTIATE_TEST_SUITE_P(Outputs, WriteFailure,
                         testing::Values(WriteFailureCase{"FullSmall", Output::Full, &small_env, no_dev_full},
                                         WriteFailureCase{"FullLarge", Output::Full, &large_env, no_dev_full},
                                         WriteFailureCase{"ClosedSmall", Output::Closed, &small_env, nullptr},
                                         WriteFailureCase{"ClosedLarge", Output::Closed, &large_env, nullptr},
                                         WriteFailureCase{"ReaderGoneSmall", Output::ReaderGone, &small_env, nullptr},
                                         WriteFailureCase{"ReaderGoneLarge", Output::ReaderGone, &large_env, nullptr}),
                         CaseName());

#ifndef _WIN32
// Like any filter, the program ends quietly when its reader goes away.
TEST(WriteFailure, ReaderGoneEndsByDefaultSigpipe)
{
    Outcome outcome = spawn(ENVDUMP_PROGRAM, {}, large_env, Output::ReaderGoneSigpipeDefault);
    EXPECT_EQ(outcome.term_signal, SIGPIPE);
    EXPECT_EQ(outcome.err, "");
}
#endif

}
