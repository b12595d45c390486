// The built envdump.exe is a console program for its Windows build that
// needs nothing beyond what every Windows has.
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "architecture.h"
#include "pe_file.h"

namespace {

// PE32+ for a 64-bit build, with IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA:
// 64-bit address space layout randomization, for 64-bit programs only.
constexpr bool wide = sizeof(void *) == 8;
constexpr std::uint16_t expected_magic = wide ? 0x20B : 0x10B;
constexpr std::uint16_t high_entropy_va = wide ? 0x0020 : 0;

TEST(PeFile, IsAConsoleProgramForItsBuildImportingOnlyKernel32AndMsvcrt)
{
    PeFile program(ENVDUMP_PROGRAM);
    ASSERT_TRUE(program.has_signature());
    EXPECT_EQ(program.machine(), architecture::build.pe_machine);
    EXPECT_EQ(program.optional_magic(), expected_magic);
    EXPECT_EQ(program.subsystem(), 3);  // IMAGE_SUBSYSTEM_WINDOWS_CUI
    EXPECT_EQ(program.imported_dlls(), (std::set<std::string>{"kernel32.dll", "msvcrt.dll"}));
    // No link time, so that identical sources give identical files.
    EXPECT_EQ(program.time_date_stamp(), 0u);
}

TEST(PeFile, HasTheSecurityAndTerminalServerCharacteristics)
{
    PeFile program(ENVDUMP_PROGRAM);
    ASSERT_TRUE(program.has_signature());
    const std::uint16_t dynamic_base = 0x0040;
    const std::uint16_t nx_compat = 0x0100;
    const std::uint16_t terminal_server_aware = 0x8000;
    EXPECT_EQ(program.dll_characteristics(), dynamic_base | nx_compat | terminal_server_aware | high_entropy_va);
}

TEST(PeFile, CarriesTheProjectVersion)
{
    PeFile program(ENVDUMP_PROGRAM);
    ASSERT_TRUE(program.has_signature());
    ASSERT_TRUE(program.has_version_resource());

    // "1.0.0" as file and product version 1.0.0.0.
    std::vector<std::uint32_t> numbers;
    std::istringstream version(ENVDUMP_VERSION);
    for (std::string part; std::getline(version, part, '.');) {
        numbers.push_back(static_cast<std::uint32_t>(std::stoul(part)));
    }
    ASSERT_EQ(numbers.size(), 3u) << ENVDUMP_VERSION;
    numbers.push_back(0);
    std::vector<std::uint32_t> both = numbers;
    both.insert(both.end(), numbers.begin(), numbers.end());
    EXPECT_EQ(program.fixed_versions(), both);

    EXPECT_EQ(program.version_string("FileVersion"), ENVDUMP_VERSION);
    EXPECT_EQ(program.version_string("ProductVersion"), ENVDUMP_VERSION);
    EXPECT_EQ(program.version_string("ProductName"), "envdump");
    EXPECT_EQ(program.version_string("OriginalFilename"), "envdump.exe");
    // The strings are in the block that the translation names.
    EXPECT_EQ(program.translation(), program.string_table_key());
    EXPECT_EQ(program.string_table_key(), "040904B0");
}

}
