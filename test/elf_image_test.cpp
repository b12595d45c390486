// The Linux program is one static file for its build's architecture: it
// names no program interpreter and has nothing for a dynamic loader to do,
// so it runs where no C library or loader is installed.
#include <gtest/gtest.h>

#include "elf_image.h"

namespace {

#if defined(__aarch64__)
constexpr std::uint16_t expected_machine = EM_AARCH64;
// arm64 kernels run with 4, 16 or 64 KiB pages; segments aligned to 64 KiB
// load on all of them.
constexpr std::uint64_t page_alignment = 64 * 1024;
#elif defined(__x86_64__)
constexpr std::uint16_t expected_machine = EM_X86_64;
constexpr std::uint64_t page_alignment = 4096;
#else
#error "no expected ELF machine for this architecture"
#endif

TEST(ElfImage, IsStaticForItsArchitectureWithNoInterpreterAndNoDynamicSection)
{
    const ElfImage image(ENVDUMP_PROGRAM);
    EXPECT_EQ(image.machine(), expected_machine);
    for (const ElfImage::Segment &segment : image.segments()) {
        EXPECT_NE(segment.type, static_cast<std::uint32_t>(PT_INTERP));
        EXPECT_NE(segment.type, static_cast<std::uint32_t>(PT_DYNAMIC));
        if (segment.type == PT_LOAD) {
            EXPECT_GE(segment.align, page_alignment);
        }
    }
    for (std::uint32_t type : image.section_types()) {
        EXPECT_NE(type, static_cast<std::uint32_t>(SHT_DYNAMIC));
    }
}

}
