// Stand-in whose GetEnvironmentStrings always fails, with the error code
// taken from ENVDUMP_STANDIN_ERROR, so tests can drive the failure path of
// the real listing.
#include "environment.h"

#include <cstdio>
#include <cstdlib>

char *GetEnvironmentStrings(void)
{
    return nullptr;
}

int FreeEnvironmentStringsA(char *)
{
    std::fputs("FreeEnvironmentStringsA called after a failure\n", stderr);
    return 0;
}

std::uint32_t GetLastError(void)
{
    const char *code = std::getenv("ENVDUMP_STANDIN_ERROR");
    return code == nullptr ? 0 : static_cast<std::uint32_t>(std::strtoul(code, nullptr, 0));
}
