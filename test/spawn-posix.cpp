/*
 * Starts a program with exactly the given arguments and environment, connects its stdout to the
 * destination the case asks for, and collects what it writes and how it ends. spawn sets up the
 * descriptors, launches the child, closes its own copies of the write ends, lets drain read to end
 * of file, and only then waits for the process. Waiting first could deadlock on a full pipe, and a
 * write end left open here would keep drain from finishing.
 */
#include "spawn.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads errno, so nothing that may change it can run between the failed call and this one.
void check(bool ok, const char *what)
{
    if (!ok) {
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
    }
}

// The result borrows each string's storage, so the strings must outlive it and stay unmodified.
// The null at the end marks where argv or envp stops.
std::vector<char *> pointers(std::vector<std::string> &strings)
{
    std::vector<char *> result;
    for (std::string &s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

// Reads both outputs until the child closes them, so neither can fill up
// and stall the child. With `separate_writes`, stdout is a socket that hands
// over one of the child's writes per read, whole.
void drain(int out_fd, int err_fd, bool separate_writes, Outcome &outcome)
{
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string *sinks[2] = {&outcome.out, &outcome.err};
    int open_fds = 0;
    for (pollfd &fd : fds) {
        // A descriptor of -1 is not counted, and poll ignores it: with Output::Full only stderr is
        // open, so the count starts at 1.
        open_fds += fd.fd >= 0;
    }
    // Larger than any one write the socket can carry, so that a read of it
    // gets a write whole.
    std::vector<char> buffer(1 << 20);
    while (open_fds > 0) {
        check(poll(fds, 2, -1) >= 0 || errno == EINTR, "poll");
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            // A hang-up without data also gets here; the read then returns 0 and the descriptor is
            // retired. An interrupted read returns -1 and is tried again on the next round.
            ssize_t n = read(fds[i].fd, buffer.data(), buffer.size());
            check(n >= 0 || errno == EINTR, "read");
            if (n > 0 && i == 0 && separate_writes) {
                outcome.writes.push_back(static_cast<std::size_t>(n));
            }
            if (n > 0) {
                sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
            } else if (n == 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
}

}

Outcome spawn(const std::string &program, const std::vector<std::string> &args,
              const std::vector<std::string> &env, Output output)
{
    std::vector<std::string> argv_strings{program};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<std::string> env_strings = env;
    std::vector<char *> argv = pointers(argv_strings);
    std::vector<char *> envp = pointers(env_strings);

    int out_pipe[2] = {-1, -1};
    int err_pipe[2];
    check(pipe2(err_pipe, O_CLOEXEC) == 0, "pipe2");
    int child_stdout = -1;
    switch (output) {
    case Output::Captured:
    case Output::ReaderGone:
    case Output::ReaderGoneSigpipeDefault:
        check(pipe2(out_pipe, O_CLOEXEC) == 0, "pipe2");
        child_stdout = out_pipe[1];
        if (output != Output::Captured) {
            // With the only read end closed before the child starts, even its first write finds no
            // reader.
            close(out_pipe[0]);
            out_pipe[0] = -1;
        }
        break;
    case Output::SeparateWrites:
        // SOCK_SEQPACKET keeps message boundaries: writes of 65536 and 10 bytes arrive as two
        // reads, where a pipe could merge them.
        check(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, out_pipe) == 0, "socketpair");
        child_stdout = out_pipe[1];
        break;
    case Output::Full:
        child_stdout = open("/dev/full", O_WRONLY | O_CLOEXEC);
        check(child_stdout >= 0, "open /dev/full");
        break;
    case Output::Closed:
        break;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (child_stdout >= 0) {
        // The copy made by dup2 lacks close-on-exec, so it survives into the program while the
        // original descriptor does not.
        posix_spawn_file_actions_adddup2(&actions, child_stdout, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);

    // The runner must survive writing to a child that has gone. An ignored
    // signal stays ignored across exec, so the child gets SIGPIPE back at its
    // default unless the case wants it ignored.
    std::signal(SIGPIPE, SIG_IGN);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t reset;
    sigemptyset(&reset);
    // Left ignored, the signal lets the child's write fail with EPIPE; at its default, it ends the
    // child and shows up in term_signal.
    if (output != Output::ReaderGone) {
        sigaddset(&reset, SIGPIPE);
    }
    posix_spawnattr_setsigdefault(&attributes, &reset);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    pid_t pid;
    int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (child_stdout >= 0) {
        close(child_stdout);
    }
    close(err_pipe[1]);
    if (spawned != 0) {
        // posix_spawn returns its error number, and check takes its text from errno.
        errno = spawned;
        check(false, "posix_spawn");
    }

    Outcome outcome;
    drain(out_pipe[0], err_pipe[0], output == Output::SeparateWrites, outcome);

    int status;
    while (waitpid(pid, &status, 0) < 0) {
        check(errno == EINTR, "waitpid");
    }
    if (WIFEXITED(status)) {
        outcome.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.term_signal = WTERMSIG(status);
    }
    return outcome;
}

int write_error(Output output)
{
    switch (output) {
    case Output::ReaderGone:
    case Output::ReaderGoneSigpipeDefault:
        return EPIPE;
    case Output::Full:
        return ENOSPC;
    case Output::Closed:
        return EBADF;
    case Output::Captured:
    case Output::SeparateWrites:
        break;
    }
    return 0;
}

// Nothing to separate here: the child's envp holds the given entries and no others.
void separate_host_entries(const std::vector<std::string> &, Outcome &)
{
}
