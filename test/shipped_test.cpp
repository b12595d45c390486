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

#ifdef _WIN32
#include "pe_file.h"
#else
#include "architecture.h"
#include "elf_file.h"
#endif

namespace {

// ENVDUMP_SHIPPED: the programs' paths, separated by ':'.
std::vector<std::string> shipped_programs()
{
    std::vector<std::string> paths;
    const std::string all = ENVDUMP_SHIPPED;
    for (std::size_t start = 0; start <= all.size();) {
        std::size_t end = std::min(all.find(':', start), all.size());
        paths.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

// Names an instance after where its program came from: test/shipped/NAME/...
struct WhereFrom {
    std::string operator()(const testing::TestParamInfo<std::string> &info) const
    {
        const std::string prefix = "test/shipped/";
        return info.param.substr(prefix.size(), info.param.find('/', prefix.size()) - prefix.size());
    }
};

class Shipped : public testing::TestWithParam<std::string> {};

TEST_P(Shipped, ListsAnExactEnvironment)
{
    const std::vector<std::string> env{"ZED=1", "ALPHA=2", "=C:=C:\\work", "VALUE=one\ntwo", "PERCENT=%s%d"};
    Outcome outcome = spawn(GetParam(), {"--help"}, env);
    separate_host_entries(env, outcome);
    EXPECT_EQ(outcome.out, as_written(lines(env)));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.exit_code, 0);
}

#ifdef _WIN32
TEST_P(Shipped, IsStrippedWithNoLinkTimeAndAValidChecksum)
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
const std::string debian_architecture = architecture::debian;

// The .deb, the .rpm and the .tar.gz are named for the machine that the
// program, compiled like these tests, runs on.
TEST(ShippedPackages, AreForTheArchitectureOfTheirProgram)
{
    for (const auto &[path, expected] : {std::pair<std::string, std::string>{"test/shipped/deb.architecture", debian_architecture},
                                         {"test/shipped/rpm.architecture", architecture::rpm}}) {
        std::ifstream field(path);
        std::string architecture;
        ASSERT_TRUE(std::getline(field, architecture)) << path;
        EXPECT_EQ(architecture, expected) << path;
    }
    const std::vector<std::string> programs = shipped_programs();
    EXPECT_EQ(std::count_if(programs.begin(), programs.end(),
                            [](const std::string &path) {
                                return path.find("/envdump-" ENVDUMP_VERSION "-linux-" + debian_architecture + "/") !=
                                       std::string::npos;
                            }),
              1)
        << ENVDUMP_SHIPPED;
}

// rpm's name for the machine that an ELF program's own header describes,
// or "" for one not named here. The names are those of rpm's rpmrc:
// armv7hl is ARMv7 passing floats in VFP registers, armv5tel ARMv5 with
// soft floats; for EM_386, whose header tells no 80x86 generation apart,
// the i686 that Debian's i386 compiler builds for.
std::string rpm_architecture_of(const ElfFile &program)
{
    const bool wide = program.elf_class() == ELFCLASS64;
    const bool little = program.byte_order() == ELFDATA2LSB;
    const std::uint32_t float_abi = program.flags() & (EF_ARM_ABI_FLOAT_HARD | EF_ARM_ABI_FLOAT_SOFT);
    switch (program.machine()) {
    case EM_X86_64:
        return wide && little ? "x86_64" : "";
    case EM_386:
        return !wide && little ? "i686" : "";
    case EM_AARCH64:
        return wide && little ? "aarch64" : "";
    case EM_ARM:
        if (wide || !little) {
            return "";
        }
        return float_abi == EF_ARM_ABI_FLOAT_HARD ? "armv7hl" : float_abi == EF_ARM_ABI_FLOAT_SOFT ? "armv5tel" : "";
    case EM_PPC64:
        return wide && little ? "ppc64le" : "";
    case EM_S390:
        return wide && !little ? "s390x" : "";
    case EM_MIPS:
        return wide && little ? "mips64el" : "";
    case EM_RISCV:
        return wide && little ? "riscv64" : "";
    default:
        return "";
    }
}

// The .rpm's architecture a second time, from what it holds rather than
// from the compiler's macros: rpm installs it only on that machine, so
// it must name the machine of the program inside.
TEST(ShippedPackages, RpmIsForTheMachineOfTheProgramInside)
{
    std::ifstream field("test/shipped/rpm.architecture");
    std::string architecture;
    ASSERT_TRUE(std::getline(field, architecture));
    const ElfFile program("test/shipped/rpm/usr/bin/envdump");
    EXPECT_EQ(architecture, rpm_architecture_of(program))
        << "machine " << program.machine() << ", class " << int{program.elf_class()} << ", byte order "
        << int{program.byte_order()} << ", flags " << program.flags();
}

TEST_P(Shipped, IsStrippedStaticAndAtMost64KiB)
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
TEST(ShippedZip, IsNamedForTheMachineOfItsProgram)
{
    const PeFile program("test/shipped/zip/envdump.exe");
    ASSERT_TRUE(program.has_signature());
    std::string build;
    if (program.machine() == 0x8664) { // IMAGE_FILE_MACHINE_AMD64
        build = "x64";
    } else if (program.machine() == 0x14C) { // IMAGE_FILE_MACHINE_I386
        build = "x86";
    } else if (program.machine() == 0xAA64) { // IMAGE_FILE_MACHINE_ARM64
        build = "arm64";
    }
    ASSERT_NE(build, "") << "machine " << program.machine();
    const std::string zip = "test/shipped/packages/envdump-" ENVDUMP_VERSION "-windows-" + build + ".zip";
    EXPECT_TRUE(std::ifstream(zip).good()) << "no " << zip;
    std::ifstream readme("test/shipped/zip/README.txt");
    std::string title;
    ASSERT_TRUE(std::getline(readme, title));
    EXPECT_EQ(title, "envdump " ENVDUMP_VERSION " for Windows, " + build + " build");
}

// The zip's texts are for Windows users: CR LF at every line end.
TEST(ShippedTexts, EndEveryLineWithCarriageReturnAndLineFeed)
{
    for (const char *path : {"test/shipped/zip/README.txt", "test/shipped/zip/LICENSE.txt"}) {
        std::ifstream file(path, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        ASSERT_NE(text.find('\n'), std::string::npos) << path;
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
            ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << path << ": a bare line feed at byte " << at;
        }
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(Programs, Shipped, testing::ValuesIn(shipped_programs()), WhereFrom());

}
