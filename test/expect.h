// What the tests expect of the platform they run on.
#ifndef ENVDUMP_TEST_EXPECT_H
#define ENVDUMP_TEST_EXPECT_H

#include <string>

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

#endif
