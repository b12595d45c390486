// What the listing asked of stdio, and when. The fake programs are
// linked with the linker's --wrap for each of these calls, so that every
// call the listing makes goes through stdio_log.cpp first; the fakes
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

// The size of the buffer that the listing gave stdout through setvbuf, or
// 0 if none took, in which case stdout keeps its own.
std::size_t stdout_buffer_size();

// Writes `text` to standard error past the wraps, so that it is not logged.
void report(const std::string &text);

// Writes `text` to stdout past the wraps, into the same stream: whatever the
// listing wrote before, by whichever routine, comes out before it.
void mark_stdout(const char *text);

#endif
