#include "job.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string job;

// Whether fail() is recording a failure already: should that fail too,
// it is told on the console only.
bool failing = false;

}

void take_job(const std::string &folder)
{
    job = folder;
}

std::string job_path(const char *name)
{
    return job + "/" + name;
}

std::vector<std::string> job_strings(const char *name)
{
    const std::string file_path = job_path(name);
    int fd = open(file_path.c_str(), O_RDONLY);
    if (fd < 0) {
        fail("open " + file_path);
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            fail("read " + file_path);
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
        fail(file_path + " does not end with NUL");
    }
    return result;
}

// Not written elsewhere and renamed: fewer requests on 9p, on which the
// MIPS guest now and then waits for ever (docs/runner.md).
void record(const char *name, const std::string &text)
{
    const std::string file_path = job_path(name);
    int fd = open(file_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        fail("open " + file_path);
    }
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || close(fd) != 0) {
        fail("write " + file_path);
    }
}

void fail(const std::string &what)
{
    const std::string message = "exec: " + what + ": " + std::strerror(errno) + "\n";
    std::fputs(message.c_str(), stderr);
    if (!job.empty() && !failing) {
        failing = true;
        record("failure", message);
    }
    std::exit(125);
}
