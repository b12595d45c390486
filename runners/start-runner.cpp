// start-runner SCRIPT [ARG...]: starts the bash script SCRIPT (runners/
// kernel-run) with its own small, fixed environment, and hands it the
// environment that this program got, as data: a file on descriptor 3.
// That environment is the one under test, and bash would act on it before
// the script's first line: run BASH_ENV, trace with SHELLOPTS, take
// BASH_FUNC_NAME%% entries as functions in place of commands, look for
// itself and every command in PATH; the dynamic loader of every command
// would load LD_PRELOAD. This program is static, so that no loader reads
// it, and starts bash by its path. Built for the machine that runs the
// runner (runners/CMakeLists.txt), and first in the runner's command
// (cmake/runners.cmake).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

extern char **environ;

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "start-runner: %s: %s\n", what, std::strerror(errno));
    _exit(125);
}

bool write_all(int fd, const char *bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("usage: start-runner SCRIPT [ARG...]\n", stderr);
        return 125;
    }
    // Each entry ended by NUL, in order, as /proc/self/environ holds them;
    // in memory, so that nothing is left to remove.
    const int saved = memfd_create("environment", 0);
    if (saved < 0) {
        fail("memfd_create");
    }
    for (char **entry = environ; *entry != nullptr; ++entry) {
        if (!write_all(saved, *entry, std::strlen(*entry) + 1)) {
            fail("save the environment");
        }
    }
    if (lseek(saved, 0, SEEK_SET) != 0) {
        fail("lseek");
    }
    if (saved != 3 && (dup2(saved, 3) != 3 || close(saved) != 0)) {
        fail("dup2");
    }
    std::vector<char *> arguments;
    std::string bash = "bash";
    arguments.push_back(&bash[0]);
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    arguments.push_back(nullptr);
    std::string path = "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
    std::string locale = "LC_ALL=C";
    char *environment[] = {&path[0], &locale[0], nullptr};
    execve("/bin/bash", arguments.data(), environment);
    fail("execve /bin/bash");
}
