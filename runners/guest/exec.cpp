// exec JOB: runs the job that kernel-run left in the folder JOB, inside the
// guest, and records how it ended. JOB holds the program and its arguments
// (argv), its whole environment (environ) and its working directory (cwd),
// each string ended by NUL, exactly as the host gave them, and the seconds
// it may run (timeout). The program
// starts with exactly that environment, in that order, with duplicate
// names, entries without '=' and names beginning with '=' as they are:
// no shell or env(1) stands between, since both apply the entries one by
// one and would merge or drop some. Its output and errors go to JOB/out
// and JOB/err, and then "exit N", "signal N" or, when it ran too long and
// was killed, "timeout N", with a line feed, to JOB/status. Should this
// helper itself fail for the job, it says why, with a line feed, in
// JOB/failure (and on the console) and exits 125.
//
// In a guest with a Wine root a Windows program runs under Wine there
// (wine.h), and two more commands, for runners/guest/init, start that
// Wine or make its prefix:
//
//   exec --wine-boot DEVICE SHARE
//   exec --wine-prefix DEVICE
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "job.h"
#include "spawn.h"
#include "wine.h"

namespace {

// What JOB/status says of how the program ended.
std::string status_line(const Ending &ending)
{
    const char *kinds[] = {"exit ", "signal ", "timeout "};
    return kinds[ending.kind] + std::to_string(ending.number) + "\n";
}

int run_job(const std::string &folder)
{
    std::vector<std::string> arguments = job_strings("argv");
    std::vector<std::string> environment = job_strings("environ");
    std::vector<std::string> cwd = job_strings("cwd");
    std::vector<std::string> timeout = job_strings("timeout");
    if (arguments.empty() || cwd.size() != 1 || timeout.size() != 1) {
        errno = EINVAL;
        fail("argv holds no program, or cwd or timeout not one string");
    }
    const unsigned seconds = static_cast<unsigned>(std::strtoul(timeout[0].c_str(), nullptr, 10));
    const bool wine = runs_under_wine(arguments[0], cwd[0], environment);
    const Ending ending = spawn_and_wait(
        [&] {
            const std::string out = job_path("out");
            const std::string err = job_path("err");
            int in_fd = open("/dev/null", O_RDONLY);
            int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 ||
                dup2(err_fd, 2) < 0) {
                fail("redirect to " + folder);
            }
            if (wine) {
                exec_under_wine(arguments, environment, cwd[0]);
            }
            if (chdir(cwd[0].c_str()) != 0) {
                fail("chdir " + cwd[0]);
            }
            become(arguments, environment);
        },
        seconds);
    record("status", status_line(ending));
    return 0;
}

}

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--wine-boot") == 0) {
        return wine_boot(argv[2], argv[3]);
    }
    if (argc >= 3 && std::strcmp(argv[1], "--wine-prefix") == 0) {
        return wine_make_prefix(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    }
    if (argc != 2) {
        std::fputs("usage: exec JOB | --wine-boot DEVICE SHARE | --wine-prefix DEVICE [NAME=VALUE...]\n", stderr);
        return 125;
    }
    take_job(argv[1]);
    return run_job(argv[1]);
}
