// with-environment COUNT ENTRY... PROGRAM [ARG...]: runs PROGRAM with
// exactly the COUNT ENTRYs as its environment, in order and as given, for
// the runners' own tests. A shell or env(1) would apply the entries one by
// one, merging duplicate names and taking an entry without '=' as the
// program, which are the cases a runner must pass through unchanged.
// Built for the machine that runs the runners, not for the target.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

int main(int argc, char **argv)
{
    char *end = nullptr;
    const long count = argc > 1 ? std::strtol(argv[1], &end, 10) : -1;
    if (argc < 2 || *end != '\0' || count < 0 || count > argc - 3) {
        std::fputs("usage: with-environment COUNT ENTRY... PROGRAM [ARG...]\n", stderr);
        return 125;
    }
    std::vector<char *> environment(argv + 2, argv + 2 + count);
    environment.push_back(nullptr);
    char **program = argv + 2 + count;
    execve(program[0], program, environment.data());
    std::fprintf(stderr, "with-environment: execve %s: %s\n", program[0], std::strerror(errno));
    return 127;
}
