// A fake whose GetEnvironmentStrings always fails, with the error code
// taken from ENVDUMP_FAKE_ERROR, so tests can drive the failure path of
// the real listing. At exit it reports on standard error the calls the
// listing made, its stdio calls included; its GetLastError marks stdout
// (failing_fake.h).
#include "environment.h"

#include <cstdlib>

#include "failing_fake.h"
#include "stdio_log.h"

namespace {
void report_at_exit()
{
    report("calls:" + logged_calls() + "\n");
}
}

char *GetEnvironmentStrings(void)
{
    std::atexit(report_at_exit);
    log_call("GetEnvironmentStrings");
    return nullptr;
}

int FreeEnvironmentStringsA(char *)
{
    log_call("FreeEnvironmentStringsA");
    return 0;
}

uint32_t GetLastError(void)
{
    log_call("GetLastError");
    mark_stdout(last_error_mark);
    const char *code = std::getenv("ENVDUMP_FAKE_ERROR");
    return code == nullptr ? 0 : static_cast<uint32_t>(std::strtoul(code, nullptr, 0));
}
