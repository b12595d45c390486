// The Linux program is a file for its build's architecture, as the
// compiler's own macros tell it (architecture.h); the static one is one
// file on its own: it names no program interpreter and has nothing for a
// dynamic loader to do, so it runs where no C library or loader is
// installed.
#include <asm/param.h>

#include <cstdint>

#include <gtest/gtest.h>

#include "architecture.h"
#include "elf_file.h"

namespace {

TEST(ElfFile, IsForItsArchitecture)
{
    const ElfFile program(ENVDUMP_PROGRAM);
    const architecture::Elf &expected = architecture::build.elf;
    ASSERT_EQ(program.byte_order(), expected.byte_order);
    EXPECT_EQ(program.elf_class(), expected.elf_class);
    EXPECT_EQ(program.machine(), expected.machine);
    EXPECT_EQ(program.flags() & expected.float_abi_mask, expected.float_abi);
}

#ifdef ENVDUMP_STATIC_PROGRAM
TEST(ElfFile, IsStaticWithNoInterpreterAndNoDynamicSection)
{
    const ElfFile program(ENVDUMP_PROGRAM);
    for (const ElfFile::Segment &segment : program.segments()) {
        EXPECT_NE(segment.type, static_cast<std::uint32_t>(PT_INTERP));
        EXPECT_NE(segment.type, static_cast<std::uint32_t>(PT_DYNAMIC));
        if (segment.type == PT_LOAD) {
            EXPECT_GE(segment.align, architecture::build.elf.alignment);
            // A second bound, from the kernel's own headers: EXEC_PAGESIZE,
            // which they set to the largest page on arm64 and mips, 64 KiB.
            // powerpc's keep the generic 4 KiB, below its kernels' 64 KiB
            // pages, where the bound above alone holds.
            EXPECT_GE(segment.align, static_cast<std::uint64_t>(EXEC_PAGESIZE));
        }
    }
    for (std::uint32_t type : program.section_types()) {
        EXPECT_NE(type, static_cast<std::uint32_t>(SHT_DYNAMIC));
    }
}
#endif

}
