#include "thread_starts.h"

#include <stdexcept>
#include <string>

#include <tlhelp32.h>

namespace {

// The threads that have begun and not yet ended, by id. Never destroyed:
// a thread may end after the static destructors have run.
std::set<DWORD> &running()
{
    static std::set<DWORD> *ids = new std::set<DWORD>;
    return *ids;
}
SRWLOCK running_lock = SRWLOCK_INIT;

// Windows calls an image's TLS callbacks in each new thread before the
// thread's own code, and again as it ends; mingw-w64's start-up lists
// every callback in the .CRT$XL sections.
void NTAPI on_thread(PVOID, DWORD reason, PVOID)
{
    if (reason != DLL_THREAD_ATTACH && reason != DLL_THREAD_DETACH) {
        return;
    }
    AcquireSRWLockExclusive(&running_lock);
    if (reason == DLL_THREAD_ATTACH) {
        running().insert(GetCurrentThreadId());
    } else {
        running().erase(GetCurrentThreadId());
    }
    ReleaseSRWLockExclusive(&running_lock);
}

extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK envdump_on_thread = on_thread;

std::set<DWORD> threads_of_this_process()
{
    std::set<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("CreateToolhelp32Snapshot failed (" + std::to_string(GetLastError()) + ")");
    }
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL found = Thread32First(snapshot, &entry); found; found = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) {
            ids.insert(entry.th32ThreadID);
        }
    }
    CloseHandle(snapshot);
    return ids;
}

}

ThreadStarts::ThreadStarts() : before_(threads_of_this_process()) {}

std::vector<DWORD> ThreadStarts::not_running() const
{
    std::vector<DWORD> ids;
    const std::set<DWORD> now = threads_of_this_process();
    AcquireSRWLockShared(&running_lock);
    for (DWORD id : now) {
        if (before_.count(id) == 0 && running().count(id) == 0) {
            ids.push_back(id);
        }
    }
    ReleaseSRWLockShared(&running_lock);
    return ids;
}

bool ThreadStarts::wait(DWORD milliseconds) const
{
    const ULONGLONG start = GetTickCount64();
    while (!not_running().empty()) {
        if (GetTickCount64() - start >= milliseconds) {
            return false;
        }
        Sleep(1);
    }
    return true;
}
