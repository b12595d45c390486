// The three calls the listing needs to get, release and explain the
// process's narrow environment block. On Windows they are KERNEL32's own;
// elsewhere, and in test programs that link a fake, they are declared
// here with the same meanings. Those test programs are built with the
// three names defined to fake_* names of their own (test/CMakeLists.txt),
// since KERNEL32's GetLastError has the plain symbol name on x64.
#ifndef ENVDUMP_COMPAT_ENVIRONMENT_H
#define ENVDUMP_COMPAT_ENVIRONMENT_H

#if defined(_WIN32) && !defined(ENVDUMP_ENVIRONMENT_FAKE)

#include <windows.h>

// Under UNICODE the header maps GetEnvironmentStrings to the wide variant;
// the listing always wants the narrow block, which KERNEL32 exports under
// the plain name.
#undef GetEnvironmentStrings

#else

#include <stdint.h>

extern "C" {

// A newly allocated block: each entry followed by NUL, then one more NUL.
// Null when no block can be given; GetLastError then says why.
char *GetEnvironmentStrings(void);

// Releases a block that GetEnvironmentStrings returned. Nonzero on success.
int FreeEnvironmentStringsA(char *block);

// The calling thread's last error recorded by these calls.
uint32_t GetLastError(void);
}

#endif

#endif
