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
// was killed, "timeout N", with a line feed, to JOB/status.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string job;
volatile std::sig_atomic_t timed_out = 0;

void on_alarm(int)
{
    timed_out = 1;
}

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "exec: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(125);
}

std::string path(const char *name)
{
    return job + "/" + name;
}

// The NUL-ended strings of JOB/name.
std::vector<std::string> strings(const char *name)
{
    int fd = open(path(name).c_str(), O_RDONLY);
    if (fd < 0) {
        fail("open " + path(name));
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            fail("read " + path(name));
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
        result.push_back(bytes.substr(start, end - start));
    }
    if (start != bytes.size()) {
        errno = EINVAL;
        fail(path(name) + " does not end with NUL");
    }
    return result;
}

std::vector<char *> pointers(std::vector<std::string> &list)
{
    std::vector<char *> result;
    for (std::string &s : list) {
        result.push_back(&s[0]);
    }
    result.push_back(nullptr);
    return result;
}

// Writes `text` to JOB/name with one write, which the host reads only once
// it ends with a line feed. Not written elsewhere and renamed: on the MIPS
// guest, renames on 9p from processes side by side hung.
void record(const char *name, const std::string &text)
{
    const std::string file_path = path(name);
    int fd = open(file_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        fail("open " + file_path);
    }
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || close(fd) != 0) {
        fail("write " + file_path);
    }
}

}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: exec JOB\n", stderr);
        return 125;
    }
    job = argv[1];
    std::vector<std::string> arguments = strings("argv");
    std::vector<std::string> environment = strings("environ");
    std::vector<std::string> cwd = strings("cwd");
    std::vector<std::string> timeout = strings("timeout");
    if (arguments.empty() || cwd.size() != 1 || timeout.size() != 1) {
        errno = EINVAL;
        fail("argv holds no program, or cwd or timeout not one string");
    }
    const unsigned seconds = static_cast<unsigned>(std::strtoul(timeout[0].c_str(), nullptr, 10));
    const std::string out = path("out");
    const std::string err = path("err");

    pid_t child = fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        int in_fd = open("/dev/null", O_RDONLY);
        int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 ||
            dup2(err_fd, 2) < 0) {
            fail("redirect to " + job);
        }
        if (chdir(cwd[0].c_str()) != 0) {
            fail("chdir " + cwd[0]);
        }
        std::vector<char *> argument_pointers = pointers(arguments);
        std::vector<char *> environment_pointers = pointers(environment);
        execve(argument_pointers[0], argument_pointers.data(), environment_pointers.data());
        std::fprintf(stderr, "exec: execve %s: %s\n", argument_pointers[0], std::strerror(errno));
        _exit(127);
    }
    // Without SA_RESTART, so that the alarm ends the wait.
    struct sigaction action {};
    action.sa_handler = on_alarm;
    sigaction(SIGALRM, &action, nullptr);
    alarm(seconds);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            fail("waitpid");
        }
        if (timed_out) {
            kill(child, SIGKILL);
        }
    }
    if (timed_out) {
        record("status", "timeout " + std::to_string(seconds) + "\n");
    } else if (WIFSIGNALED(status)) {
        record("status", "signal " + std::to_string(WTERMSIG(status)) + "\n");
    } else {
        record("status", "exit " + std::to_string(WEXITSTATUS(status)) + "\n");
    }
    return 0;
}
