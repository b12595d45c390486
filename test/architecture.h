// Every architecture that envdump is built for, a row each, and the row of
// this build, picked by the compiler's own macros: a second source beside
// the table of targets, so that a wrong section there shows as a failure
// rather than as the expectation. Adding an architecture is adding its row
// and, where no branch of the selector below names it yet, that branch.
#ifndef ENVDUMP_TEST_ARCHITECTURE_H
#define ENVDUMP_TEST_ARCHITECTURE_H

#include <cstdint>

// Each build reads the headers of its own platform's files alone, with its
// own platform's names for them: Windows has no elf.h, Linux no winnt.h.
#ifdef _WIN32
#include <windows.h>
#define ENVDUMP_ELF(...) {}
#define ENVDUMP_PE(machine) machine
#else
#include <elf.h>
#define ENVDUMP_ELF(...) {__VA_ARGS__}
#define ENVDUMP_PE(machine) 0
#endif

namespace architecture {

// All zero in a Windows build.
struct Elf {
    std::uint16_t machine;
    unsigned char elf_class;
    unsigned char byte_order;
    // The bits of the ELF flags that tell the float ABI, and their value:
    // ARM and RISC-V share a machine between ABIs that pass floats in
    // different registers.
    std::uint32_t float_abi_mask;
    std::uint32_t float_abi;
    // The largest page size of its kernels: a load segment aligned to less
    // does not load under larger pages.
    std::uint64_t alignment;
};

struct Row {
    const char *debian;
    const char *rpm;
    // OS/ARCH[/VARIANT], as the OCI image index and Go's GOARCH name it.
    const char *oci;
    const char *linux_target;
    // nullptr where envdump has no Windows build.
    const char *windows_target;
    // 0 where envdump has no Windows build, and in a Linux build.
    std::uint16_t pe_machine;
    Elf elf;
};

// rpm's names are those of its rpmrc: armv7hl is ARMv7 passing floats in
// VFP registers, armv5tel ARMv5 with soft floats; for EM_386, whose header
// tells no 80x86 generation apart, the i686 that Debian's i386 compiler
// builds for. MIPS and arm64 kernels use 4, 16 or 64 KiB pages, Debian's
// ppc64el kernels 64 KiB; RISC-V Linux has no base page above 4 KiB.
inline constexpr Row rows[] = {
    {"amd64", "x86_64", "linux/amd64", "linux-amd64", "windows-x64", ENVDUMP_PE(IMAGE_FILE_MACHINE_AMD64),
     ENVDUMP_ELF(EM_X86_64, ELFCLASS64, ELFDATA2LSB, 0, 0, 4096)},
    {"i386", "i686", "linux/386", "linux-i386", "windows-x86", ENVDUMP_PE(IMAGE_FILE_MACHINE_I386),
     ENVDUMP_ELF(EM_386, ELFCLASS32, ELFDATA2LSB, 0, 0, 4096)},
    {"arm64", "aarch64", "linux/arm64", "linux-arm64", "windows-arm64", ENVDUMP_PE(IMAGE_FILE_MACHINE_ARM64),
     ENVDUMP_ELF(EM_AARCH64, ELFCLASS64, ELFDATA2LSB, 0, 0, 64 * 1024)},
    {"armhf", "armv7hl", "linux/arm/v7", "linux-armhf", nullptr, 0,
     ENVDUMP_ELF(EM_ARM, ELFCLASS32, ELFDATA2LSB, EF_ARM_ABI_FLOAT_HARD | EF_ARM_ABI_FLOAT_SOFT,
                 EF_ARM_ABI_FLOAT_HARD, 4096)},
    {"armel", "armv5tel", "linux/arm/v5", "linux-armel", nullptr, 0,
     ENVDUMP_ELF(EM_ARM, ELFCLASS32, ELFDATA2LSB, EF_ARM_ABI_FLOAT_HARD | EF_ARM_ABI_FLOAT_SOFT,
                 EF_ARM_ABI_FLOAT_SOFT, 4096)},
    {"ppc64el", "ppc64le", "linux/ppc64le", "linux-ppc64el", nullptr, 0,
     ENVDUMP_ELF(EM_PPC64, ELFCLASS64, ELFDATA2LSB, 0, 0, 64 * 1024)},
    {"s390x", "s390x", "linux/s390x", "linux-s390x", nullptr, 0,
     ENVDUMP_ELF(EM_S390, ELFCLASS64, ELFDATA2MSB, 0, 0, 4096)},
    {"mips64el", "mips64el", "linux/mips64le", "linux-mips64el", nullptr, 0,
     ENVDUMP_ELF(EM_MIPS, ELFCLASS64, ELFDATA2LSB, 0, 0, 64 * 1024)},
    {"mipsel", "mipsel", "linux/mipsle", "linux-mipsel", nullptr, 0,
     ENVDUMP_ELF(EM_MIPS, ELFCLASS32, ELFDATA2LSB, 0, 0, 64 * 1024)},
    {"riscv64", "riscv64", "linux/riscv64", "linux-riscv64", nullptr, 0,
     ENVDUMP_ELF(EM_RISCV, ELFCLASS64, ELFDATA2LSB, EF_RISCV_FLOAT_ABI, EF_RISCV_FLOAT_ABI_DOUBLE, 4096)},
};

#undef ENVDUMP_ELF
#undef ENVDUMP_PE

constexpr bool same(const char *a, const char *b)
{
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// The row with Debian's name `debian`; none stops the compilation.
constexpr const Row &named(const char *debian)
{
    for (const Row &row : rows) {
        if (same(row.debian, debian)) {
            return row;
        }
    }
    throw "no row of architecture.h has this Debian name";
}

// The row of the ELF file with this header, or nullptr.
constexpr const Row *of_elf(std::uint16_t machine, unsigned char elf_class, unsigned char byte_order,
                            std::uint32_t flags)
{
    for (const Row &row : rows) {
        if (row.elf.machine == machine && row.elf.elf_class == elf_class && row.elf.byte_order == byte_order &&
            (flags & row.elf.float_abi_mask) == row.elf.float_abi) {
            return &row;
        }
    }
    return nullptr;
}

// The row of the PE machine `machine`, or nullptr.
constexpr const Row *of_pe(std::uint16_t machine)
{
    for (const Row &row : rows) {
        if (row.pe_machine != 0 && row.pe_machine == machine) {
            return &row;
        }
    }
    return nullptr;
}

// Lookups find the first row that matches: each row must be the only one
// its own header, PE machine and names lead to.
constexpr bool rows_are_distinct()
{
    for (const Row &row : rows) {
        if (row.elf.machine != 0 &&
            of_elf(row.elf.machine, row.elf.elf_class, row.elf.byte_order, row.elf.float_abi) != &row) {
            return false;
        }
        if (row.pe_machine != 0 && of_pe(row.pe_machine) != &row) {
            return false;
        }
        for (const Row &other : rows) {
            if (&other != &row && (same(other.debian, row.debian) || same(other.rpm, row.rpm) ||
                                   same(other.oci, row.oci) || same(other.linux_target, row.linux_target))) {
                return false;
            }
        }
    }
    return true;
}
static_assert(rows_are_distinct(), "two rows of architecture.h share a header, a PE machine or a name");

// This build's row.
#if defined(__x86_64__) || defined(_M_X64)
#define ENVDUMP_BUILD_ARCHITECTURE "amd64"
#elif defined(__i386__) || defined(_M_IX86)
#define ENVDUMP_BUILD_ARCHITECTURE "i386"
#elif defined(__aarch64__) || defined(_M_ARM64)
#define ENVDUMP_BUILD_ARCHITECTURE "arm64"
#elif defined(__arm__) && defined(__ARM_PCS_VFP)
#define ENVDUMP_BUILD_ARCHITECTURE "armhf"
#elif defined(__arm__)
#define ENVDUMP_BUILD_ARCHITECTURE "armel"
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define ENVDUMP_BUILD_ARCHITECTURE "ppc64el"
#elif defined(__s390x__)
#define ENVDUMP_BUILD_ARCHITECTURE "s390x"
#elif defined(__mips64) && defined(__MIPSEL__)
#define ENVDUMP_BUILD_ARCHITECTURE "mips64el"
#elif defined(__mips__) && defined(__MIPSEL__)
#define ENVDUMP_BUILD_ARCHITECTURE "mipsel"
#elif defined(__riscv) && __riscv_xlen == 64 && defined(__riscv_float_abi_double)
#define ENVDUMP_BUILD_ARCHITECTURE "riscv64"
#else
#error "no row of architecture.h is for this compiler's target: add one"
#endif
inline constexpr const Row &build = named(ENVDUMP_BUILD_ARCHITECTURE);
#undef ENVDUMP_BUILD_ARCHITECTURE

}

#endif
