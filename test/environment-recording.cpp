// A fake that hands out the block of recording_block.h and reports at
// exit, on standard error, how often it was released, whether with the
// pointer handed out, and how many characters the listing had put by the
// first release. A released block is not freed but overwritten, so that a
// listing that reads it afterwards writes the poison instead of the
// entries; it is freed at exit. Releasing also sets errno, as a real free
// may. With ENVDUMP_FAKE_STDOUT=works-after-release in the environment,
// the release puts the null device under stdout: a listing whose writes
// failed during the walk then finds its final flush succeeding.
#include "environment.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#define NULL_DEVICE "NUL"
#else
#include <unistd.h>
#define NULL_DEVICE "/dev/null"
#endif

#include "recording_block.h"
#include "stdio_log.h"

namespace {
char *handed_out = nullptr;
std::size_t handed_out_size = 0;
int releases = 0;
int releases_of_handed_out = 0;
std::size_t put_at_release = 0;
// errno as the release left it, reported so that the tests see the release
// really changes it: otherwise a listing that reports errno in place of
// the code it kept would pass.
int errno_after_release = 0;

void report_at_exit()
{
    report("FreeEnvironmentStringsA: " + std::to_string(releases) + " call(s), " +
           std::to_string(releases_of_handed_out) + " with the block handed out, after " +
           std::to_string(put_at_release) + " characters put, leaving errno " +
           std::to_string(errno_after_release) + "\n");
    std::free(handed_out);
}

void put_null_device_under_stdout()
{
    const int null_device = open(NULL_DEVICE, O_WRONLY);
    if (null_device < 0 || dup2(null_device, fileno(stdout)) < 0) {
        report("the null device could not be put under stdout\n");
        std::abort();
    }
    close(null_device);
}
}

char *GetEnvironmentStrings(void)
{
    std::atexit(report_at_exit);
    std::string block;
    for (const std::string &entry : recording_entries()) {
        block += entry;
        block += '\0';
    }
    // Only a listing larger than stdout's buffer has writes that fail
    // during the walk.
    if (recording_characters() <= stdout_buffer_size()) {
        report("the recording block fits stdout's buffer of " + std::to_string(stdout_buffer_size()) + " bytes\n");
        std::abort();
    }
    handed_out_size = block.size() + 1;
    handed_out = static_cast<char *>(std::malloc(handed_out_size));
    std::memcpy(handed_out, block.c_str(), handed_out_size);
    return handed_out;
}

int FreeEnvironmentStringsA(char *block)
{
    if (releases++ == 0) {
        put_at_release = characters_put();
    }
    if (block == handed_out) {
        ++releases_of_handed_out;
        // All but the last entry's end and the block's end, so that reading
        // on from anywhere still finds the end.
        std::memset(block, '#', handed_out_size - 2);
    }
    const char *output = std::getenv("ENVDUMP_FAKE_STDOUT");
    if (output != nullptr && std::strcmp(output, "works-after-release") == 0) {
        put_null_device_under_stdout();
    }
    errno = EDOM;
    errno_after_release = errno;
    return 1;
}

uint32_t GetLastError(void)
{
    return 0;
}
