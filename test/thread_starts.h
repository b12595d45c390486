// Which of the program's threads have begun to run their own code. Under
// Wine 8.0's 32-bit side a process that ends while one of its threads is
// still starting is now and then killed whole, as measured: the new
// thread takes the signal that ends it before it has its thread block
// (%gs 0), and the process dies of SIGSEGV. GoogleTest starts a thread at
// a test's first result (a skip, a failure, a trace), and the program
// returns right after; the Windows test programs' main (main-win32.cpp)
// waits with this until each thread has begun.
#ifndef ENVDUMP_TEST_THREAD_STARTS_H
#define ENVDUMP_TEST_THREAD_STARTS_H

#include <set>
#include <vector>

#include <windows.h>

class ThreadStarts {
public:
    // The threads that exist now are not the program's but the system's:
    // they are never waited for.
    ThreadStarts();

    // The threads created since that are not running their own code: not
    // yet begun, or already ended but not yet gone.
    std::vector<DWORD> not_running() const;

    // Waits until not_running() is empty, for at most `milliseconds`, and
    // tells whether it is.
    bool wait(DWORD milliseconds) const;

private:
    std::set<DWORD> before_;
};

#endif
