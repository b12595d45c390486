// The exec helper's Wine side. A guest with a Wine root (kernel-run's
// root=, a disk of Debian's packages) runs a Windows program, a file that
// begins with "MZ", under Wine in that root, with the job's environment:
// Wine makes the program's Windows environment of it. The root holds one
// Wine prefix, made once when the guest was prepared, which each program
// finds where its own environment tells Wine to look (wine_prefix.h).
// Linux programs, such as the runner's own tests run, still run from the
// guest's busybox.
#pragma once

#include <string>
#include <vector>

// Whether the job's program is a Windows one, looked at inside the root.
bool runs_under_wine(const std::string &program, const std::string &cwd, const std::vector<std::string> &environment);

// In the job's child: becomes the program under Wine, in the root.
[[noreturn]] void exec_under_wine(std::vector<std::string> arguments, const std::vector<std::string> &environment,
                                  const std::string &cwd);

// exec --wine-boot DEVICE SHARE: mounts the root on `device` with `share`
// in it, starts the one Wine server that every program of this boot uses,
// and Wine's own background processes; 0 where all started.
int wine_boot(const std::string &device, const std::string &share);

// exec --wine-prefix DEVICE [NAME=VALUE...]: makes the prefix in the root
// on `device` (kernel-run's prepare step), with Wine given the `settings`
// of every Wine of the tests besides its own (without Mono and Gecko,
// which the root lacks and the guest, without a network, cannot fetch);
// 0 where it was made.
int wine_make_prefix(const std::string &device, const std::vector<std::string> &settings);
