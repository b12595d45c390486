// The Windows test programs' main: GoogleTest's run, and then a wait until
// every thread that the run started has begun (thread_starts.h). A thread
// that has not begun in a minute fails the run, rather than hanging it.
#include <cstdio>

#include <gtest/gtest.h>

#include "thread_starts.h"

int main(int argc, char **argv)
{
    const ThreadStarts starts;
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    if (!starts.wait(60000)) {
        std::fprintf(stderr, "a thread of the test program had not begun a minute after the tests\n");
        return 1;
    }
    return status;
}
