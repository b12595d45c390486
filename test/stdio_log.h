// What the listing asked of stdio, and when. The stand-in programs are
// linked with the linker's --wrap for each of these calls, so that every
// call the listing makes goes through stdio-log.cpp first; the stand-ins
// add their own environment calls to the same log.
#ifndef ENVDUMP_TEST_STDIO_LOG_H
#define ENVDUMP_TEST_STDIO_LOG_H

#include <cstddef>
#include <string>

// Adds a call to the log.
void log_call(const char *name);

// The calls so far, in order, each name after a space.
const std::string &logged_calls();

// How many characters the listing has handed to stdout's output calls so
// far, whether or not they could be written.
std::size_t characters_put();

// Writes `text` to standard error past the wraps, so that it is not logged.
void report(const std::string &text);

#endif
