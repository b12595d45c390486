// Starts a program with an exact environment and collects what it wrote and
// how it ended. One source per platform implements it.
#ifndef ENVDUMP_TEST_SPAWN_H
#define ENVDUMP_TEST_SPAWN_H

#include <cstddef>
#include <string>
#include <vector>

// Where the child's standard output goes.
enum class Output {
    Captured,
    // A pipe whose reading end is closed before the child starts. On POSIX
    // the child is started with SIGPIPE ignored, so the write fails with
    // EPIPE instead of ending the process.
    ReaderGone,
    // As ReaderGone, but with SIGPIPE at its default action. POSIX only.
    ReaderGoneSigpipeDefault,
    // /dev/full. POSIX only.
    Full,
    // No standard output at all: a closed descriptor on POSIX, an invalid
    // handle on Windows.
    Closed,
    // A socket that keeps each write apart, so that Outcome::writes has
    // their sizes. POSIX only.
    SeparateWrites,
};

// The errno that the C library's writes to `output` fail with; 0 for an
// output that takes them.
int write_error(Output output);

struct Outcome {
    std::string out;
    std::string err;
    int exit_code = -1;   // -1 when ended by a signal
    int term_signal = 0;  // the signal that ended it, or 0
    // Entries that the host appended after the given ones; see
    // separate_host_entries.
    std::string host_added;
    // With Output::SeparateWrites, the size of each write to stdout.
    std::vector<std::size_t> writes;
};

// Runs `program` with `args` after argv[0] and exactly `env` as its
// environment, each string passed as given, in order.
Outcome spawn(const std::string &program, const std::vector<std::string> &args,
              const std::vector<std::string> &env, Output output = Output::Captured);

// For a child that lists its environment: moves the entries that the host
// appended after those in `env` from `out` to `host_added`, but only if they
// are whole entries whose names `env` does not have, so that anything else
// still fails a comparison of `out`. Wine appends entries of its own;
// Windows and POSIX append none, and there this does nothing.
void separate_host_entries(const std::vector<std::string> &env, Outcome &outcome);

#endif
