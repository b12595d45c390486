// The Linux program is one static file: it names no program interpreter
// and has nothing for a dynamic loader to do, so it runs where no C library
// or loader is installed.
#include <elf.h>

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

template <typename Header>
Header read_at(const std::string &bytes, std::size_t offset)
{
    Header header{};
    if (offset + sizeof header > bytes.size()) {
        ADD_FAILURE() << "header at " << offset << " runs past the file's end";
        return header;
    }
    bytes.copy(reinterpret_cast<char *>(&header), sizeof header, offset);
    return header;
}

// Checks every program and section header of an ELF file of one class.
template <typename Ehdr, typename Phdr, typename Shdr>
void expect_static(const std::string &bytes)
{
    const Ehdr file = read_at<Ehdr>(bytes, 0);
    for (std::size_t i = 0; i < file.e_phnum; ++i) {
        const Phdr segment = read_at<Phdr>(bytes, file.e_phoff + i * sizeof(Phdr));
        EXPECT_NE(segment.p_type, static_cast<decltype(segment.p_type)>(PT_INTERP)) << "program header " << i;
        EXPECT_NE(segment.p_type, static_cast<decltype(segment.p_type)>(PT_DYNAMIC)) << "program header " << i;
    }
    for (std::size_t i = 0; i < file.e_shnum; ++i) {
        const Shdr section = read_at<Shdr>(bytes, file.e_shoff + i * sizeof(Shdr));
        EXPECT_NE(section.sh_type, static_cast<decltype(section.sh_type)>(SHT_DYNAMIC)) << "section header " << i;
    }
}

TEST(ElfImage, IsStaticWithNoInterpreterAndNoDynamicSection)
{
    std::ifstream in(ENVDUMP_PROGRAM, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), static_cast<std::size_t>(EI_NIDENT));
    ASSERT_EQ(bytes.compare(0, SELFMAG, ELFMAG), 0);
    if (bytes[EI_CLASS] == ELFCLASS64) {
        expect_static<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(bytes);
    } else {
        ASSERT_EQ(bytes[EI_CLASS], ELFCLASS32);
        expect_static<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(bytes);
    }
}

}
