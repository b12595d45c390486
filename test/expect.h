// How a build's text-mode standard output writes a listing.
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

#endif
