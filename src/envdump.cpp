// envdump: writes its process's environment block to standard output, one
// entry per line, in block order and byte for byte.
//
// The C headers, not <cstdio>: the static Linux program is compiled
// against musl's headers alone, with no C++ library beside them.
#include <errno.h>
#include <stdio.h>

#include "environment.h"

namespace {
// stdout's own buffer. msvcrt leaves stdout unbuffered on a console, where
// one putchar per character would be one console write per character. A
// static buffer keeps the failure path free of allocations.
char output_buffer[64 * 1024];
}

int main()
{
    // If this fails the stream keeps its own buffering, which is slower but
    // writes the same bytes.
    static_cast<void>(setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer));

    char *block = GetEnvironmentStrings();
    if (block == nullptr) {
        printf("GetEnvironmentStrings failed (%d)", static_cast<int>(GetLastError()));
        return 1;
    }

    // Entries are NUL-terminated; an empty string ends the block.
    char *cursor = block;
    while (*cursor != '\0') {
        while (*cursor != '\0') {
            putchar(*cursor);
            ++cursor;
        }
        printf("\n");
        ++cursor;
    }

    // errno tells why a write of the walk failed only until the next call
    // that sets it, and releasing the block may.
    int write_error = ferror(stdout) ? errno : 0;
    FreeEnvironmentStringsA(block);

    // A listing cut short by a full disk or a closed pipe must not look
    // like a complete one to the script that captured it, even when the
    // output works again by the final flush. A failed flush sets the
    // stream's error flag as well.
    if (fflush(stdout) != 0 && write_error == 0) {
        write_error = errno;
    }
    if (ferror(stdout)) {
        fprintf(stderr, "writing standard output failed (%d)\n", write_error);
        return 1;
    }
    return 0;
}
