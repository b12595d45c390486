// The exit's wait (thread_starts.h) tells a thread that has not begun from
// one that runs, and one that has ended and gone from both; and it ends at
// its time-out while a thread has not begun.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "thread_starts.h"

namespace {

// A thread created suspended, which once resumed sets `begun` and runs
// until told to end; ended and closed when this goes.
class SuspendedThread {
public:
    SuspendedThread()
        : begun_(CreateEventA(nullptr, TRUE, FALSE, nullptr)), end_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          thread_(CreateThread(nullptr, 0, run, this, CREATE_SUSPENDED, &id_))
    {
        if (begun_ == nullptr || end_ == nullptr || thread_ == nullptr) {
            throw std::runtime_error("could not create the thread (" + std::to_string(GetLastError()) + ")");
        }
    }
    ~SuspendedThread()
    {
        end();
        CloseHandle(thread_);
        CloseHandle(end_);
        CloseHandle(begun_);
    }
    SuspendedThread(const SuspendedThread &) = delete;
    SuspendedThread &operator=(const SuspendedThread &) = delete;

    DWORD id() const { return id_; }
    bool resume_and_see_it_begin()
    {
        ResumeThread(thread_);
        return WaitForSingleObject(begun_, 60000) == WAIT_OBJECT_0;
    }
    // Ends it and waits until it has, whether it had begun or not.
    bool end()
    {
        SetEvent(end_);
        ResumeThread(thread_);
        return WaitForSingleObject(thread_, 60000) == WAIT_OBJECT_0;
    }

private:
    static DWORD WINAPI run(LPVOID param)
    {
        SuspendedThread *self = static_cast<SuspendedThread *>(param);
        SetEvent(self->begun_);
        WaitForSingleObject(self->end_, INFINITE);
        return 0;
    }

    HANDLE begun_;
    HANDLE end_;
    DWORD id_ = 0;
    HANDLE thread_;
};

TEST(ThreadStarts, ListsAThreadOnlyUntilItRunsItsCode)
{
    const ThreadStarts starts;
    ASSERT_EQ(starts.not_running(), std::vector<DWORD>{});
    SuspendedThread thread;
    EXPECT_EQ(starts.not_running(), std::vector<DWORD>{thread.id()});
    ASSERT_TRUE(thread.resume_and_see_it_begin());
    EXPECT_EQ(starts.not_running(), std::vector<DWORD>{});
    EXPECT_TRUE(starts.wait(0));
    ASSERT_TRUE(thread.end());
    EXPECT_EQ(starts.not_running(), std::vector<DWORD>{});
}

TEST(ThreadStarts, WaitEndsAtItsTimeOutWhileAThreadHasNotBegun)
{
    const ThreadStarts starts;
    SuspendedThread thread;
    const ULONGLONG before = GetTickCount64();
    EXPECT_FALSE(starts.wait(300));
    const ULONGLONG waited = GetTickCount64() - before;
    EXPECT_GE(waited, 300u);
    EXPECT_LT(waited, 30000u);
    ASSERT_TRUE(thread.resume_and_see_it_begin());
    EXPECT_TRUE(starts.wait(60000));
}

}
