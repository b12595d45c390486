// Starting a child process and waiting for it: the one place where the
// guest's exec helper forks and waits, for the job's program and for each
// step it takes in the Wine root alike.
#pragma once

#include <functional>
#include <string>
#include <vector>

// How a child ended: its exit status, the signal that ended it, or, when
// it ran longer than it was given and was killed, those seconds.
struct Ending {
    enum Kind { exited, signalled, timed_out };
    Kind kind;
    int number;
};

// Runs `in_child` in a child process, where it ends the process (by
// become() or _exit), and waits for the child to end: after `seconds`
// it is killed, without a limit where that is 0.
Ending spawn_and_wait(const std::function<void()> &in_child, unsigned seconds = 0);

// Becomes the program arguments[0] with exactly these arguments and
// environment; where execve fails, says why on standard error and ends
// the process with 127, as a shell would.
[[noreturn]] void become(std::vector<std::string> arguments, std::vector<std::string> environment);
