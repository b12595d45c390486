// What the failing fake writes to stdout when the listing calls its
// GetLastError, into the listing's own stream: anything the listing wrote
// before the call, by whichever output routine, comes out before it.
#ifndef ENVDUMP_TEST_FAILING_FAKE_H
#define ENVDUMP_TEST_FAILING_FAKE_H

inline constexpr char last_error_mark[] = "[GetLastError called]";

#endif
