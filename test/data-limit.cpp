// data-limit BYTES PROGRAM [ARG...]: runs PROGRAM with its data limit
// (RLIMIT_DATA) set to BYTES, with the environment this was given,
// untouched. A shell's ulimit would first take the environment into its own
// data, which the limit is too small for.
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("usage: data-limit BYTES PROGRAM [ARG...]\n", stderr);
        return 125;
    }
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = std::strtoull(argv[1], nullptr, 10);
    if (setrlimit(RLIMIT_DATA, &limit) != 0) {
        std::perror("data-limit: setrlimit");
        return 125;
    }
    execve(argv[2], argv + 2, environ);
    std::perror("data-limit: execve");
    return 127;
}
