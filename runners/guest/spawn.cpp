/*
 * Forks a child to run a callback, then waits in the parent and turns the wait status into an
 * Ending. The time limit rests on SIGALRM: the handler sets a flag, the interrupted waitpid
 * returns with EINTR, and the loop kills the child and waits again to reap it. The flag and the
 * alarm belong to the whole process, so timed waits must not overlap.
 */
#include "spawn.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

#include "job.h"

namespace {

volatile std::sig_atomic_t timed_out = 0;

void on_alarm(int)
{
    timed_out = 1;
}

// The pointers reach into the strings of `list`, which must stay alive and unchanged until execve
// has read them.
std::vector<char *> pointers(std::vector<std::string> &list)
{
    std::vector<char *> result;
    for (std::string &s : list) {
        result.push_back(&s[0]);
    }
    result.push_back(nullptr);
    return result;
}

}

Ending spawn_and_wait(const std::function<void()> &in_child, unsigned seconds)
{
    pid_t child = fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        in_child();
        _exit(127);
    }
    // Without SA_RESTART, so that the alarm ends the wait.
    timed_out = 0;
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
    alarm(0);
    if (timed_out) {
        return {Ending::timed_out, static_cast<int>(seconds)};
    }
    if (WIFSIGNALED(status)) {
        return {Ending::signalled, WTERMSIG(status)};
    }
    return {Ending::exited, WEXITSTATUS(status)};
}

void become(std::vector<std::string> arguments, std::vector<std::string> environment)
{
    std::vector<char *> argument_pointers = pointers(arguments);
    std::vector<char *> environment_pointers = pointers(environment);
    execve(argument_pointers[0], argument_pointers.data(), environment_pointers.data());
    std::fprintf(stderr, "exec: execve %s: %s\n", argument_pointers[0], std::strerror(errno));
    _exit(127);
}
