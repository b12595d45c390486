// Reads the headers of a PE file (PE32 or PE32+) that the tests check.
#ifndef ENVDUMP_TEST_PE_FILE_H
#define ENVDUMP_TEST_PE_FILE_H

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class PeFile {
public:
    explicit PeFile(const std::string &path)
    {
        std::ifstream file(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    bool has_signature() const
    {
        return bytes_.size() > 0x40 && bytes_.compare(0, 2, "MZ") == 0 &&
               bytes_.compare(pe(), 4, std::string("PE\0\0", 4)) == 0;
    }
    std::uint16_t machine() const { return u16(pe() + 4); }
    std::uint32_t time_date_stamp() const { return u32(pe() + 8); }
    std::uint32_t symbol_table() const { return u32(pe() + 12); }
    // COFF symbols, which a stripped file has none of.
    std::uint32_t symbol_count() const { return u32(pe() + 16); }
    std::uint16_t optional_magic() const { return u16(optional()); }
    std::uint32_t checksum() const { return u32(checksum_offset()); }
    std::uint16_t subsystem() const { return u16(optional() + 68); }
    std::uint16_t dll_characteristics() const { return u16(optional() + 70); }

    // Data directory `index` (1 imports, 2 resources, 6 debug) as its
    // address and size; zero for one beyond the header's
    // NumberOfRvaAndSizes. PE32+ moves the count and the directories 16
    // bytes on, for its wider fields before them.
    std::pair<std::uint32_t, std::uint32_t> data_directory(std::size_t index) const
    {
        std::size_t count = optional() + (optional_magic() == 0x20B ? 108 : 92);
        if (index >= u32(count)) {
            return {0, 0};
        }
        return {u32(count + 4 + 8 * index), u32(count + 8 + 8 * index)};
    }

    // What the CheckSum field should hold: the file's 16-bit words summed
    // with end-around carry, the field itself left out, plus the length.
    std::uint32_t computed_checksum() const
    {
        std::uint64_t sum = 0;
        for (std::size_t at = 0; at < bytes_.size(); at += 2) {
            if (at == checksum_offset() || at == checksum_offset() + 2) {
                continue;
            }
            sum += at + 1 < bytes_.size() ? u16(at) : byte(at);
            sum = (sum & 0xFFFF) + (sum >> 16);
        }
        sum = (sum & 0xFFFF) + (sum >> 16);
        return static_cast<std::uint32_t>(sum + bytes_.size());
    }

    // Names longer than eight characters, such as ".eh_frame", are "/"
    // and an offset into the string table after the COFF symbols.
    std::vector<std::string> section_names() const
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < u16(pe() + 6); ++i) {
            std::string name = std::string(bytes_.c_str() + sections() + 40 * i, 8).c_str();
            if (name[0] == '/') {
                std::size_t strings = symbol_table() + 18 * symbol_count();
                name = bytes_.c_str() + strings + std::stoul(name.substr(1));
            }
            names.push_back(name);
        }
        return names;
    }

    std::set<std::string> imported_dlls() const
    {
        std::set<std::string> dlls;
        std::uint32_t descriptor = offset_of(directory(1));
        for (; u32(descriptor + 12) != 0; descriptor += 20) {
            std::string name(bytes_.c_str() + offset_of(u32(descriptor + 12)));
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            dlls.insert(name);
        }
        return dlls;
    }

    // Whether the resource directory has a version resource (RT_VERSION).
    bool has_version_resource() const
    {
        std::uint32_t rva = directory(2);
        if (rva == 0) {
            return false;
        }
        std::size_t root = offset_of(rva);
        std::size_t named = u16(root + 12);
        std::size_t ids = u16(root + 14);
        for (std::size_t i = named; i < named + ids; ++i) {
            if (u32(root + 16 + 8 * i) == 16) {
                return true;
            }
        }
        return false;
    }

    // The file and product versions of VS_FIXEDFILEINFO, each as its four
    // numbers, found by the structure's signature.
    std::vector<std::uint32_t> fixed_versions() const
    {
        std::size_t info = bytes_.find(std::string("\xBD\x04\xEF\xFE", 4));
        if (info == std::string::npos) {
            throw std::runtime_error("no VS_FIXEDFILEINFO");
        }
        std::vector<std::uint32_t> versions;
        for (std::size_t at = info + 8; at < info + 24; at += 4) {
            versions.push_back(u32(at) >> 16);
            versions.push_back(u32(at) & 0xFFFF);
        }
        return versions;
    }

    // The value of string `key` in the version resource's StringFileInfo:
    // a String structure is its length, its value's length in characters
    // (the final NUL included), its type, the key in UTF-16 with a NUL, and
    // the value, aligned to four bytes from the structure's start.
    std::string version_string(const std::string &key) const
    {
        std::size_t start = structure(key);
        std::size_t characters = u16(start + 2);
        std::size_t value = start + (6 + 2 * (key.size() + 1) + 3) / 4 * 4;
        std::string text;
        for (std::size_t i = 0; i < characters; ++i) {
            std::uint32_t c = u16(value + 2 * i);
            if (c == 0) {
                break;
            }
            text += static_cast<char>(c);
        }
        return text;
    }

    // The language and code page of VarFileInfo's Translation, as the eight
    // hex digits that name a string table ("040904B0"): a Var structure is
    // its length, its value's length in bytes, its type, the key in UTF-16
    // with a NUL, and the value, aligned to four bytes, whose first word is
    // the language and second the code page.
    std::string translation() const
    {
        std::size_t start = structure("Translation");
        std::size_t value = start + (6 + 2 * (std::string("Translation").size() + 1) + 3) / 4 * 4;
        char digits[9];
        std::snprintf(digits, sizeof digits, "%04X%04X", u16(value), u16(value + 2));
        return digits;
    }

    // The key of StringFileInfo's first string table, the block the
    // strings are in: eight hex digits, language and code page.
    std::string string_table_key() const
    {
        std::size_t start = structure("StringFileInfo");
        std::size_t table = start + (6 + 2 * (std::string("StringFileInfo").size() + 1) + 3) / 4 * 4;
        std::string key;
        for (std::size_t i = 0; i < 8; ++i) {
            key += static_cast<char>(u16(table + 6 + 2 * i));
        }
        return key;
    }

private:
    // Where the version structure with `key` begins: six bytes before its
    // key in UTF-16.
    std::size_t structure(const std::string &key) const
    {
        std::size_t found = bytes_.find(utf16(key) + std::string(2, '\0'));
        if (found == std::string::npos || found < 6) {
            throw std::runtime_error("no version structure " + key);
        }
        return found - 6;
    }

    static std::string utf16(const std::string &text)
    {
        std::string wide;
        for (char c : text) {
            wide += c;
            wide += '\0';
        }
        return wide;
    }

    std::uint32_t u16(std::size_t at) const { return byte(at) | byte(at + 1) << 8; }
    std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }
    std::uint32_t byte(std::size_t at) const { return static_cast<unsigned char>(bytes_.at(at)); }
    std::size_t pe() const { return u32(0x3C); }
    std::size_t optional() const { return pe() + 24; }
    std::size_t checksum_offset() const { return optional() + 64; }
    std::size_t sections() const { return optional() + u16(pe() + 20); }
    std::uint32_t directory(std::size_t index) const { return data_directory(index).first; }

    // File offset of a relative virtual address, through the section table.
    std::size_t offset_of(std::uint32_t rva) const
    {
        for (std::size_t i = 0; i < u16(pe() + 6); ++i) {
            std::size_t section = sections() + 40 * i;
            std::uint32_t start = u32(section + 12);
            if (rva >= start && rva < start + u32(section + 16)) {
                return rva - start + u32(section + 20);
            }
        }
        throw std::out_of_range("address outside every section");
    }

    std::string bytes_;
};

#endif
