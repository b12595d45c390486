// Builds a Windows-style narrow environment block from the live POSIX
// environment.
#include "environment.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

// The static program must be compiled against musl's headers as well as
// linked with its library: glibc's headers would still link, through
// musl's aliases for glibc's names, but into a program that neither C
// library was built for.
#if defined(ENVDUMP_ON_MUSL) && defined(__GLIBC__)
#error "the static program is being compiled against glibc's headers, not musl's"
#endif

extern char **environ;

namespace {
thread_local uint32_t last_error = 0;
}

char *GetEnvironmentStrings(void)
{
    // execve accepts empty strings in envp, but the block cannot hold one:
    // it would read as the block's end and hide every entry after it. They
    // are left out; everything else is copied as is.
    size_t size = 1;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        if (**entry != '\0') {
            size += strlen(*entry) + 1;
        }
    }

    char *block = static_cast<char *>(malloc(size));
    if (block == nullptr) {
        last_error = ENOMEM;
        return nullptr;
    }

    char *out = block;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        if (**entry != '\0') {
            size_t length = strlen(*entry) + 1;
            memcpy(out, *entry, length);
            out += length;
        }
    }
    *out = '\0';
    return block;
}

int FreeEnvironmentStringsA(char *block)
{
    free(block);
    return 1;
}

uint32_t GetLastError(void)
{
    return last_error;
}
