// Prints the OCI platform of each ELF program named on its command line, a
// line each, as architecture.h's row for the machine, class, byte order and
// float ABI of its own header gives it; fails, naming the header, where no
// row does.
#include <exception>
#include <iostream>

#include "architecture.h"
#include "elf_file.h"

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::cerr << "usage: elf-platform PROGRAM...\n";
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        try {
            const ElfFile program(argv[i]);
            const architecture::Row *row =
                architecture::of_elf(program.machine(), program.elf_class(), program.byte_order(), program.flags());
            if (row == nullptr) {
                std::cerr << argv[i] << ": no row of architecture.h for ELF machine " << program.machine()
                          << ", class " << int{program.elf_class()} << ", byte order " << int{program.byte_order()}
                          << ", flags " << program.flags() << "\n";
                return 1;
            }
            std::cout << row->oci << "\n";
        } catch (const std::exception &error) {
            std::cerr << argv[i] << ": " << error.what() << "\n";
            return 1;
        }
    }
    return 0;
}
