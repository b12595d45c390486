// The job's folder, which kernel-run left for the exec helper, and how the
// helper says it failed.
#pragma once

#include <string>
#include <vector>

// From now on, failures are recorded in the job's folder at `folder`.
void take_job(const std::string &folder);

// The file `name` in the job's folder.
std::string job_path(const char *name);

// The NUL-ended strings of the job's file `name`.
std::vector<std::string> job_strings(const char *name);

// Writes `text` to the job's file `name` with one write, which the host
// reads only once it ends with a line feed.
void record(const char *name, const std::string &text);

// Says what failed, and why (errno), on the console and, for a job, in
// its file failure; ends the process with 125.
[[noreturn]] void fail(const std::string &what);
