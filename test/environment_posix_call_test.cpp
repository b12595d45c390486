// The POSIX stand-in's failure asked of it directly, not through the
// program's message: in a child whose data limit is below the block's
// size, GetEnvironmentStrings gives no block, and GetLastError then gives
// the errno that the C library's own malloc sets for the same request,
// the library's word for no memory.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "environment.h"

extern char **environ;

namespace {

struct CallReport {
    bool limited;
    bool block_given;
    std::uint32_t last_error;
    int malloc_errno;
};

#ifndef ENVDUMP_SANITIZE
// Not with the sanitizers: their allocator ends the process when an
// allocation fails, rather than returning null.
TEST(PosixEnvironmentCall, RecordsTheErrnoOfTheFailedAllocation)
{
    int report_pipe[2];
    ASSERT_EQ(pipe(report_pipe), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // 256 entries that share one 4 MiB string: a block of 1 GiB from a
        // small process, against a limit of 256 MiB.
        const std::size_t length = 4 << 20;
        const std::string entry = "A=" + std::string(length, 'x');
        std::vector<char *> entries(256, const_cast<char *>(entry.c_str()));
        entries.push_back(nullptr);
        const rlimit limit{256 << 20, 256 << 20};
        CallReport report{false, true, 0, 0};
        if (setrlimit(RLIMIT_DATA, &limit) == 0) {
            report.limited = true;
            environ = entries.data();
            char *block = GetEnvironmentStrings();
            report.block_given = block != nullptr;
            report.last_error = GetLastError();
            errno = 0;
            void *direct = std::malloc(256 * (entry.size() + 1) + 1);
            report.malloc_errno = direct == nullptr ? errno : 0;
        }
        const bool written = write(report_pipe[1], &report, sizeof report) == sizeof report;
        _exit(written ? 0 : 1);
    }
    close(report_pipe[1]);
    CallReport report{false, true, 0, 0};
    const bool read_whole = read(report_pipe[0], &report, sizeof report) == sizeof report;
    close(report_pipe[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    ASSERT_TRUE(read_whole);
    ASSERT_TRUE(report.limited) << "setrlimit failed in the child";
    EXPECT_FALSE(report.block_given);
    EXPECT_NE(report.malloc_errno, 0) << "malloc did not fail under the limit";
    EXPECT_EQ(report.last_error, static_cast<std::uint32_t>(report.malloc_errno));
}
#endif

}
