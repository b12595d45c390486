// What the tests expect of the platform they run on.
#ifndef ENVDUMP_TEST_EXPECT_H
#define ENVDUMP_TEST_EXPECT_H

#include <string>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

// Names each instance of a parameterized test after its case's `name`.
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case> &info) const
    {
        return info.param.name;
    }
};

// The bytes that reach a pipe when the program writes `text`: on Windows
// every line feed becomes carriage return and line feed.
inline std::string as_written(const std::string &text)
{
#ifdef _WIN32
    std::string written;
    for (char c : text) {
        if (c == '\n') {
            written += '\r';
        }
        written += c;
    }
    return written;
#else
    return text;
#endif
}

// Skips, visibly, a case that `posix_only` (a reason, or null) says a
// Windows build cannot run.
#ifdef _WIN32
#define SKIP_IF_POSIX_ONLY(posix_only) \
    if ((posix_only) != nullptr)       \
    GTEST_SKIP() << "POSIX only: " << (posix_only)
#else
#define SKIP_IF_POSIX_ONLY(posix_only) static_cast<void>(posix_only)
#endif

// The message that a failed write of stdout leaves on stderr.
inline std::string write_failure_message(int error)
{
    return as_written("writing standard output failed (" + std::to_string(error) + ")\n");
}

#ifdef _WIN32
// Whether this is Wine rather than Windows: only Wine's ntdll exports its
// version.
inline bool running_under_wine()
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#endif

// Why the platform cannot pass arbitrary bytes through a child's
// environment, or null. Windows starts a process by converting the narrow
// block to UTF-16 through the ANSI code page and back; under a single-byte
// code page every byte survives that, under a double-byte one a byte that
// is not part of a valid character does not.
inline const char *arbitrary_bytes_not_carried()
{
#ifdef _WIN32
    CPINFO info;
    if (GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 1) {
        return "the ANSI code page is a double-byte one; Windows converts the block through it";
    }
#endif
    return nullptr;
}

#endif
