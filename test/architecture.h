// What a program for this build's architecture must be, told by the
// compiler's own macros, so that a wrong row in the table of targets shows
// as a failure rather than as the expectation.
#ifndef ENVDUMP_TEST_ARCHITECTURE_H
#define ENVDUMP_TEST_ARCHITECTURE_H

#include <elf.h>

#include <cstdint>

namespace architecture {

// Alignment: the largest page size this architecture's kernels use, since
// a segment aligned to less does not load under larger pages.
#if defined(__x86_64__)
constexpr const char *debian = "amd64";
constexpr const char *rpm = "x86_64";
constexpr std::uint16_t machine = EM_X86_64;
constexpr std::uint64_t alignment = 4096;
#elif defined(__i386__)
constexpr const char *debian = "i386";
constexpr const char *rpm = "i686";
constexpr std::uint16_t machine = EM_386;
constexpr std::uint64_t alignment = 4096;
#elif defined(__aarch64__)
// 4, 16 or 64 KiB pages.
constexpr const char *debian = "arm64";
constexpr const char *rpm = "aarch64";
constexpr std::uint16_t machine = EM_AARCH64;
constexpr std::uint64_t alignment = 64 * 1024;
#elif defined(__arm__) && defined(__ARM_PCS_VFP)
// armhf and armel share the machine; the ELF flags tell their float ABIs
// apart, and a program of the other one would pass floats in the wrong
// registers.
constexpr const char *debian = "armhf";
constexpr const char *rpm = "armv7hl";
constexpr std::uint16_t machine = EM_ARM;
constexpr std::uint64_t alignment = 4096;
#define ENVDUMP_FLOAT_ABI_FLAGS (EF_ARM_ABI_FLOAT_HARD | EF_ARM_ABI_FLOAT_SOFT)
#define ENVDUMP_FLOAT_ABI EF_ARM_ABI_FLOAT_HARD
#elif defined(__arm__)
constexpr const char *debian = "armel";
constexpr const char *rpm = "armv5tel";
constexpr std::uint16_t machine = EM_ARM;
constexpr std::uint64_t alignment = 4096;
#define ENVDUMP_FLOAT_ABI_FLAGS (EF_ARM_ABI_FLOAT_HARD | EF_ARM_ABI_FLOAT_SOFT)
#define ENVDUMP_FLOAT_ABI EF_ARM_ABI_FLOAT_SOFT
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Debian's kernels use 64 KiB pages.
constexpr const char *debian = "ppc64el";
constexpr const char *rpm = "ppc64le";
constexpr std::uint16_t machine = EM_PPC64;
constexpr std::uint64_t alignment = 64 * 1024;
#elif defined(__s390x__)
constexpr const char *debian = "s390x";
constexpr const char *rpm = "s390x";
constexpr std::uint16_t machine = EM_S390;
constexpr std::uint64_t alignment = 4096;
#elif defined(__mips64) && defined(__MIPSEL__)
// 4, 16 or 64 KiB pages.
constexpr const char *debian = "mips64el";
constexpr const char *rpm = "mips64el";
constexpr std::uint16_t machine = EM_MIPS;
constexpr std::uint64_t alignment = 64 * 1024;
#elif defined(__riscv) && __riscv_xlen == 64 && defined(__riscv_float_abi_double)
// RISC-V Linux has no base page larger than 4 KiB. The ELF flags say which
// registers floats are passed in, as on ARM.
constexpr const char *debian = "riscv64";
constexpr const char *rpm = "riscv64";
constexpr std::uint16_t machine = EM_RISCV;
constexpr std::uint64_t alignment = 4096;
#define ENVDUMP_FLOAT_ABI_FLAGS EF_RISCV_FLOAT_ABI
#define ENVDUMP_FLOAT_ABI EF_RISCV_FLOAT_ABI_DOUBLE
#else
#error "no expectations for this architecture: add them here"
#endif

// The class and byte order of this build's own code.
constexpr unsigned char elf_class = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char byte_order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

}

#endif
