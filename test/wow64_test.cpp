// What a Windows program is given of the names that WOW64 rewrites. The
// 64-bit program lists the block as given; a 32-bit program on 64-bit
// Windows is given the 32-bit view that Microsoft's "WOW64 Implementation
// Details" documents, and lists that.
#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "cases.h"
#include "expect.h"
#include "spawn.h"

namespace {

// Replaces the value of entry `name` in `env` with that of entry `from`.
void take_value(std::vector<std::string> &env, const std::string &name, const std::string &from)
{
    auto entry = [&env](const std::string &wanted) {
        return std::find_if(env.begin(), env.end(),
                            [&](const std::string &e) { return e.compare(0, wanted.size() + 1, wanted + "=") == 0; });
    };
    *entry(name) = name + entry(from)->substr(from.size());
}

TEST(Wow64, ProgramListsTheViewWindowsGivesItsBitness)
{
    const std::vector<std::string> given{
        "FIRST=1",
        "PROCESSOR_ARCHITECTURE=AMD64",
        "ProgramFiles=C:\\Program Files (given)",
        "ProgramFiles(x86)=C:\\Program Files (x86)",
        "ProgramW6432=C:\\Program Files (W6432)",
        "CommonProgramFiles=C:\\Program Files\\Common Files (given)",
        "CommonProgramFiles(x86)=C:\\Program Files (x86)\\Common Files",
        "CommonProgramW6432=C:\\Program Files\\Common Files (W6432)",
        "LAST=2",
    };
    const bool is_64_bit = sizeof(void *) == 8;
    BOOL wow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));

    std::vector<std::string> expected = given;
    bool architew6432_added = false;
    if (!is_64_bit && wow64) {
        // The documented 32-bit view, rewritten in place, with the real
        // architecture in a name of its own.
        take_value(expected, "ProgramFiles", "ProgramFiles(x86)");
        take_value(expected, "CommonProgramFiles", "CommonProgramFiles(x86)");
        expected[1] = "PROCESSOR_ARCHITECTURE=x86";
        architew6432_added = true;
    }
    if (running_under_wine()) {
        // Beyond the documentation, Wine gives every process the folders of
        // its own bitness, also where Windows leaves the block as it is:
        // to a 64-bit process from a 64-bit one, and in a 32-bit prefix.
        take_value(expected, "ProgramFiles", is_64_bit ? "ProgramW6432" : "ProgramFiles(x86)");
        take_value(expected, "CommonProgramFiles", is_64_bit ? "CommonProgramW6432" : "CommonProgramFiles(x86)");
    }

    Outcome outcome = spawn(ENVDUMP_PROGRAM, {}, given);
    if (architew6432_added) {
        // Windows adds it where it sees fit, Wine after its own entries.
        const std::string added = as_written("PROCESSOR_ARCHITEW6432=AMD64\n");
        std::size_t at = outcome.out.find(added);
        ASSERT_NE(at, std::string::npos) << outcome.out;
        ASSERT_TRUE(at == 0 || outcome.out[at - 1] == '\n') << outcome.out;
        outcome.out.erase(at, added.size());
    }
    separate_host_entries(expected, outcome);
    EXPECT_EQ(outcome.out, as_written(lines(expected)));
    EXPECT_EQ(outcome.host_added.find("PROCESSOR_ARCHITEW6432"), std::string::npos) << outcome.host_added;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.exit_code, 0);
}

}
