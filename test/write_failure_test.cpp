// A listing that could not be written must not end in success.
#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>

#include "spawn.h"

namespace {

const std::vector<std::string> small_env{"A=1"};

// Well past any stdio buffer, so writes fail during the walk and not only
// in the final flush.
const std::vector<std::string> large_env{"A=" + std::string(100000, 'a'), "B=" + std::string(100000, 'b')};

struct WriteFailureCase {
    const char *name;
    Output output;
    const std::vector<std::string> *env;
    int error;
};

void PrintTo(const WriteFailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class WriteFailure : public testing::TestWithParam<WriteFailureCase> {};

TEST_P(WriteFailure, ExitsOneWithTheErrorOnStandardError)
{
    const WriteFailureCase &c = GetParam();
    Outcome outcome = spawn(ENVDUMP_PROGRAM, {}, *c.env, c.output);
    EXPECT_EQ(outcome.err, "writing standard output failed (" + std::to_string(c.error) + ")\n");
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.term_signal, 0);
}

INSTANTIATE_TEST_SUITE_P(Outputs, WriteFailure,
                         testing::Values(WriteFailureCase{"FullSmall", Output::Full, &small_env, ENOSPC},
                                         WriteFailureCase{"FullLarge", Output::Full, &large_env, ENOSPC},
                                         WriteFailureCase{"ClosedSmall", Output::Closed, &small_env, EBADF},
                                         WriteFailureCase{"ClosedLarge", Output::Closed, &large_env, EBADF},
                                         WriteFailureCase{"ReaderGoneSmall", Output::ReaderGone, &small_env, EPIPE},
                                         WriteFailureCase{"ReaderGoneLarge", Output::ReaderGone, &large_env, EPIPE}),
                         [](const testing::TestParamInfo<WriteFailureCase> &info) {
                             return std::string(info.param.name);
                         });

// Like any filter, the program ends quietly when its reader goes away.
TEST(WriteFailure, ReaderGoneEndsByDefaultSigpipe)
{
    Outcome outcome = spawn(ENVDUMP_PROGRAM, {}, large_env, Output::ReaderGoneSigpipeDefault);
    EXPECT_EQ(outcome.term_signal, SIGPIPE);
    EXPECT_EQ(outcome.err, "");
}

}
