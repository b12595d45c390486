// The programs as users get them: installed with --strip, and unpacked from
// each package by check_package.cmake.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cases.h"
#include "expect.h"
#include "spawn.h"

#include "architecture.h"
#ifdef _WIN32
#include "pe_file.h"
#else
#include "elf_file.h"
#endif

namespace {

// ENVDUMP_PACKAGE_PROGRAMS: the programs' paths, separated by ':'.
std::vector<std::string> package_programs()
{
    std::vector<std::string> paths;
    const std::string all = ENVDUMP_PACKAGE_PROGRAMS;
    for (std::size_t start = 0; start <= all.size();) {
        std::size_t end = std::min(all.find(':', start), all.size());
        paths.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

// The folder that check_package.cmake unpacks the packages into.
const std::string stage = ENVDUMP_PACKAGE_STAGE;

// Names an instance after where its program came from: STAGE/NAME/...
struct WhereFrom {
    std::string operator()(const testing::TestParamInfo<std::string> &info) const
    {
        const std::string prefix = stage + "/";
        return info.param.substr(prefix.size(), info.param.find('/', prefix.size()) - prefix.size());
    }
};

class PackageProgram : public testing::TestWithParam<std::string> {};

TEST_P(PackageProgram, ListsAnExactEnvironment)
{
    const std::vector<std::string> env{"ZED=1", "ALPHA=2", "=C:=C:\\work", "VALUE=one\ntwo", "PERCENT=%s%d"};
    Outcome outcome = spawn(GetParam(), {"--help"}, env);
    separate_host_entries(env, outcome);
    EXPECT_EQ(outcome.out, as_written(lines(env)));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.exit_code, 0);
}

#ifdef _WIN32
TEST_P(PackageProgram, IsStrippedWithNoLinkTimeAndAValidChecksum)
{
    PeFile program(GetParam());
    ASSERT_TRUE(program.has_signature());
    EXPECT_EQ(program.time_date_stamp(), 0u);
    if (program.checksum() != 0) {
        EXPECT_EQ(program.checksum(), program.computed_checksum());
    }
    EXPECT_EQ(program.symbol_count(), 0u);
    for (const std::string &name : program.section_names()) {
        EXPECT_NE(name.rfind(".debug", 0), 0u) << name;
    }
    // No debug directory either: a linker's build id (lld writes one
    // unless linking with -s) hashes the unstripped image, and stripping
    // leaves it in.
    EXPECT_EQ(program.data_directory(6), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
}
#else
// The .deb, the .rpm and the .tar.gz are named for the machine that the
// program, compiled like these tests, runs on.
TEST(Packages, AreForTheArchitectureOfTheirProgram)
{
    for (const auto &[path, expected] : {std::pair<std::string, std::string>{stage + "/deb.architecture", architecture::build.debian},
                                         {stage + "/rpm.architecture", architecture::build.rpm}}) {
        std::ifstream field(path);
        std::string name;
        ASSERT_TRUE(std::getline(field, name)) << path;
        EXPECT_EQ(name, expected) << path;
    }
    const std::string folder = std::string("/envdump-" ENVDUMP_VERSION "-") + architecture::build.linux_target + "/";
    const std::vector<std::string> programs = package_programs();
    EXPECT_EQ(std::count_if(programs.begin(), programs.end(),
                            [&folder](const std::string &path) { return path.find(folder) != std::string::npos; }),
              1)
        << ENVDUMP_PACKAGE_PROGRAMS;
}

// The .rpm's architecture a second time, from what it holds rather than
// from the compiler's macros: rpm installs it only on that machine, so
// it must name the machine of the program inside.
TEST(Packages, RpmIsForTheMachineOfTheProgramInside)
{
    std::ifstream field(stage + "/rpm.architecture");
    std::string name;
    ASSERT_TRUE(std::getline(field, name));
    const ElfFile program(stage + "/rpm/usr/bin/envdump");
    const architecture::Row *row =
        architecture::of_elf(program.machine(), program.elf_class(), program.byte_order(), program.flags());
    ASSERT_NE(row, nullptr) << "no row of architecture.h for machine " << program.machine() << ", class "
                            << int{program.elf_class()} << ", byte order " << int{program.byte_order()}
                            << ", flags " << program.flags();
    EXPECT_EQ(name, row->rpm);
}

TEST_P(PackageProgram, IsStrippedStaticAndAtMost64KiB)
{
    const ElfFile program(GetParam());
    for (std::uint32_t type : program.section_types()) {
        EXPECT_NE(type, static_cast<std::uint32_t>(SHT_SYMTAB));
        EXPECT_NE(type, static_cast<std::uint32_t>(SHT_DYNAMIC));
    }
    std::ifstream file(GetParam(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_LE(bytes.size(), 64u * 1024);
    // musl's, not glibc's: glibc's static start-up reads its tunables, and
    // its dynamic programs name their symbol versions.
    for (const char *glibc : {"GLIBC_TUNABLES", "GLIBC_2."}) {
        EXPECT_EQ(bytes.find(glibc), std::string::npos) << glibc;
    }
}
#endif

#ifdef _WIN32
// The zip and its README.txt are named for the build that the machine
// field of the program inside says it is, whatever the build thinks it is.
TEST(PackageZip, IsNamedForTheMachineOfItsProgram)
{
    const PeFile program(stage + "/zip/envdump.exe");
    ASSERT_TRUE(program.has_signature());
    const architecture::Row *row = architecture::of_pe(program.machine());
    ASSERT_NE(row, nullptr) << "no row of architecture.h for machine " << program.machine();
    const std::string target = row->windows_target;
    const std::string zip = stage + "/packages/envdump-" ENVDUMP_VERSION "-" + target + ".zip";
    EXPECT_TRUE(std::ifstream(zip).good()) << "no " << zip;
    // README.txt names the build by its target's name without the OS.
    const std::string os = "windows-";
    ASSERT_EQ(target.rfind(os, 0), 0u) << target;
    std::ifstream readme(stage + "/zip/README.txt");
    std::string title;
    ASSERT_TRUE(std::getline(readme, title));
    EXPECT_EQ(title, "envdump " ENVDUMP_VERSION " for Windows, " + target.substr(os.size()) + " build");
    // Its list of the builds, made from the table of targets, has this one.
    const std::string text{std::istreambuf_iterator<char>(readme), std::istreambuf_iterator<char>()};
    const std::string listed = "\n  envdump-" ENVDUMP_VERSION "-" + target + ".zip  on ";
    EXPECT_NE(text.find(listed), std::string::npos) << "README.txt does not list its own zip:\n" << text;
}

// The zip's texts are for Windows users: CR LF at every line end.
TEST(PackageTexts, EndEveryLineWithCarriageReturnAndLineFeed)
{
    for (const std::string &path : {stage + "/zip/README.txt", stage + "/zip/LICENSE.txt"}) {
        std::ifstream file(path, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        ASSERT_NE(text.find('\n'), std::string::npos) << path;
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
            ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << path << ": a bare line feed at byte " << at;
        }
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(Programs, PackageProgram, testing::ValuesIn(package_programs()), WhereFrom());

}
