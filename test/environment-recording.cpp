// Stand-in that hands out a fixed block and reports at exit, on standard
// error, how often it was released and whether with the pointer handed out.
#include "environment.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
const char fixed_block[] = "B=2\0A=1\0";
char *handed_out = nullptr;
int releases = 0;
int releases_of_handed_out = 0;

void report()
{
    std::fprintf(stderr, "FreeEnvironmentStringsA: %d call(s), %d with the block handed out\n",
                 releases, releases_of_handed_out);
}
}

char *GetEnvironmentStrings(void)
{
    std::atexit(report);
    handed_out = static_cast<char *>(std::malloc(sizeof fixed_block));
    std::memcpy(handed_out, fixed_block, sizeof fixed_block);
    return handed_out;
}

int FreeEnvironmentStringsA(char *block)
{
    ++releases;
    if (block == handed_out) {
        ++releases_of_handed_out;
        std::free(block);
    }
    return 1;
}

std::uint32_t GetLastError(void)
{
    return 0;
}
