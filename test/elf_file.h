// Reads the headers of an ELF file, of either class, that the tests check.
#ifndef ENVDUMP_TEST_ELF_FILE_H
#define ENVDUMP_TEST_ELF_FILE_H

#include <elf.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

// Loads the whole file into memory, takes class and byte order from its identification bytes, and
// then walks the program and section header tables once. All the work happens in the constructor:
// it either throws std::runtime_error or leaves an object whose accessors return stored values.
// The byte order has to be settled before the walk, because every multi-byte header field is
// converted according to it.
class ElfFile {
public:
    struct Segment {
        std::uint32_t type;
        std::uint64_t align;
    };

    explicit ElfFile(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A file that cannot be opened yields no bytes and is rejected here too. Past this check,
        // indexing the identification bytes stays in range.
        if (bytes.size() <= EI_NIDENT || bytes.compare(0, SELFMAG, ELFMAG) != 0) {
            throw std::runtime_error(path + " is not an ELF file");
        }
        elf_class_ = static_cast<unsigned char>(bytes[EI_CLASS]);
        byte_order_ = static_cast<unsigned char>(bytes[EI_DATA]);
        const unsigned char own_order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
        if (byte_order_ != ELFDATA2LSB && byte_order_ != ELFDATA2MSB) {
            throw std::runtime_error(path + " has no byte order of ELF's");
        }
        swapped_ = byte_order_ != own_order;
        if (elf_class_ == ELFCLASS64) {
            read<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(bytes);
        } else {
            read<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(bytes);
        }
    }

    // The fields in the file's own byte order, whichever this machine's is.
    unsigned char elf_class() const { return elf_class_; }
    unsigned char byte_order() const { return byte_order_; }
    std::uint16_t machine() const { return machine_; }
    std::uint32_t flags() const { return flags_; }
    const std::vector<Segment> &segments() const { return segments_; }
    const std::vector<std::uint32_t> &section_types() const { return section_types_; }

private:
    // `value` as the file means it.
    template <typename Field>
    Field field(Field value) const
    {
        if (!swapped_) {
            return value;
        }
        // Takes bytes from the low end and pushes them in from the right: a 16-bit 0x3E00 gives
        // 0x00 first, then 0x3E, so 0x003E.
        Field reversed = 0;
        for (std::size_t i = 0; i < sizeof value; ++i) {
            reversed = static_cast<Field>((reversed << 8) | ((value >> (8 * i)) & 0xFF));
        }
        return reversed;
    }

    template <typename Header>
    static Header at(const std::string &bytes, std::size_t offset)
    {
        Header header{};
        if (offset + sizeof header > bytes.size()) {
            throw std::runtime_error("header at " + std::to_string(offset) + " runs past the file's end");
        }
        // Copied out rather than pointed into, since a header's offset in the string need not suit
        // its alignment.
        bytes.copy(reinterpret_cast<char *>(&header), sizeof header, offset);
        return header;
    }

    template <typename Ehdr, typename Phdr, typename Shdr>
    void read(const std::string &bytes)
    {
        const Ehdr file = at<Ehdr>(bytes, 0);
        machine_ = field(file.e_machine);
        flags_ = field(file.e_flags);
        for (std::size_t i = 0; i < field(file.e_phnum); ++i) {
            // With a table at 64 and 56-byte entries, entry 2 is read at 64 + 2 * 56 = 176.
            const Phdr segment = at<Phdr>(bytes, field(file.e_phoff) + i * sizeof(Phdr));
            // Each field is swapped at its own width and only then widened, so a 32-bit p_align
            // keeps its value in the 64-bit member.
            segments_.push_back({field(segment.p_type), field(segment.p_align)});
        }
        for (std::size_t i = 0; i < field(file.e_shnum); ++i) {
            section_types_.push_back(field(at<Shdr>(bytes, field(file.e_shoff) + i * sizeof(Shdr)).sh_type));
        }
    }

    unsigned char elf_class_ = 0;
    unsigned char byte_order_ = 0;
    bool swapped_ = false;
    std::uint16_t machine_ = 0;
    std::uint32_t flags_ = 0;
    std::vector<Segment> segments_;
    std::vector<std::uint32_t> section_types_;
};

#endif
