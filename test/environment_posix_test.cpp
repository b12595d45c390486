// The POSIX stand-in's own failure: no memory for the block.
#include <cerrno>

#include <gtest/gtest.h>

#include "spawn.h"

namespace {

TEST(PosixEnvironment, ReportsOutOfMemoryWhenTheBlockCannotBeAllocated)
{
#ifdef ENVDUMP_SANITIZE
    GTEST_SKIP() << "the sanitizers' own mappings do not fit under the data limit";
#endif
    // Enough data for the C library to start and to print, but not for a
    // copy of this environment, which lives on the stack until copied.
    std::vector<std::string> env;
    for (char name = 'A'; name <= 'H'; ++name) {
        env.push_back(std::string(1, name) + "=" + std::string(120000, 'x'));
    }
    Outcome outcome = spawn(ENVDUMP_DATA_LIMIT, {"524288", ENVDUMP_PROGRAM}, env);
    EXPECT_EQ(outcome.out, "GetEnvironmentStrings failed (" + std::to_string(ENOMEM) + ")");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.exit_code, 1);
}

}
