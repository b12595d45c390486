/*
 * Pairs environments with the exact listing each must produce, covering order, duplicates, empty
 * strings, unusual bytes and sheer size. Helpers generate the long inputs, and listing_cases
 * gathers everything into one table. Expected text is spelled out beside the entries, except that
 * the case over a megabyte joins its own through lines.
 */
#include "cases.h"

namespace {

// The longest string execve takes: 128 KiB including its NUL.
constexpr std::size_t per_string_limit = 128 * 1024;

// Byte b sits at index b - 1, since NUL, which would end an entry, is left out. PrintableAscii
// relies on this: substr(0x1F, 0x7F - 0x20) starts at the space, 0x20, and takes 95 bytes, up to
// 0x7E.
std::string every_byte()
{
    std::string bytes;
    for (int b = 0x01; b <= 0xFF; ++b) {
        bytes += static_cast<char>(b);
    }
    return bytes;
}

// Steps through 26 consecutive character values from first, then starts over: filled(28, 'A')
// gives A to Z, then AB.
std::string filled(std::size_t length, char first)
{
    std::string s;
    for (std::size_t i = 0; i < length; ++i) {
        s += static_cast<char>(first + static_cast<char>(i % 26));
    }
    return s;
}

std::vector<std::string> over_a_megabyte()
{
    std::vector<std::string> env;
    // Each entry is 7 + 120000 bytes, below per_string_limit. Nine make 1080063, past 1048576;
    // eight would fall short.
    for (char n = 0; n < 9; ++n) {
        env.push_back(std::string("LARGE") + static_cast<char>('A' + n) + "=" +
                      filled(120000, static_cast<char>('a' + n)));
    }
    return env;
}

}

// Outside the unnamed namespace because googletest finds it by argument-dependent lookup, in the
// namespace of ListingCase.
void PrintTo(const ListingCase &c, std::ostream *os)
{
    *os << c.name;
}

std::string lines(const std::vector<std::string> &entries)
{
    std::string joined;
    for (const std::string &entry : entries) {
        joined += entry + "\n";
    }
    return joined;
}

std::vector<ListingCase> listing_cases()
{
    // Leaves room for the 4 characters of BIG= and the NUL: 131067 + 4 + 1 = 131072.
    const std::string big = "BIG=" + filled(per_string_limit - 1 - 4, 'A');
    return {
        {"NoEntries", {}, {}, "", nullptr, false},
        {"BlockOrderNotSorted", {"ZED=1", "ALPHA=2", "MID=3", "alpha=4"}, {},
         "ZED=1\nALPHA=2\nMID=3\nalpha=4\n", nullptr, false},
        {"DuplicatesKept", {"A=1", "A=2", "B=3", "A=1"}, {}, "A=1\nA=2\nB=3\nA=1\n", nullptr, false},
        {"NamesBeginningWithEquals", {"=C:=C:\\work", "=ExitCode=00000000", "PATH=/bin"}, {},
         "=C:=C:\\work\n=ExitCode=00000000\nPATH=/bin\n", nullptr, false},
        {"LineFeedsInValues", {"A=one\ntwo", "B=\n", "C=3"}, {}, "A=one\ntwo\nB=\n\nC=3\n",
         nullptr, false},
        {"PrintableAscii", {"P=" + every_byte().substr(0x1F, 0x7F - 0x20)}, {},
         "P=" + every_byte().substr(0x1F, 0x7F - 0x20) + "\n", nullptr, false},
        {"EveryByte", {"BYTES=" + every_byte(), every_byte()}, {},
         "BYTES=" + every_byte() + "\n" + every_byte() + "\n", nullptr, true},
        // An entry's first byte is tested against NUL alone: where char is
        // signed, a byte above 0x7F is negative, and the entry is no less
        // an entry for that. First in the block and after another one.
        {"FirstBytesAboveAscii", {"\x80=1", "\xe9T\xc9=2", "\xff=3"}, {},
         "\x80=1\n\xe9T\xc9=2\n\xff=3\n", nullptr, true},
        {"FirstBytesAboveAsciiAfterAnEntry", {"A=1", "\x80=2", "B=3", "\xe9T\xc9=4", "\xff"}, {},
         "A=1\n\x80=2\nB=3\n\xe9T\xc9=4\n\xff\n", nullptr, true},
        {"NameOfHighBytesOnly", {"\xe9\xff\x80\xc0=\xff\xfe", "Z=1"}, {}, "\xe9\xff\x80\xc0=\xff\xfe\nZ=1\n",
         nullptr, true},
        // An entry is data, never a format.
        {"PercentSigns", {"%s=%d", "A=%n%s%%", "%%=%x%", "B=100%"}, {}, "%s=%d\nA=%n%s%%\n%%=%x%\nB=100%\n",
         nullptr, false},
        {"EntriesWithoutEquals", {"JUSTANAME", "A=1", "=", "=="}, {}, "JUSTANAME\nA=1\n=\n==\n",
         nullptr, false},
        {"EmptyStringsSkipped", {"", "A=1", "", "", "B=2", ""}, {}, "A=1\nB=2\n",
         "an empty string inside the block would end it", false},
        {"EntryAtPerStringLimit", {"BEFORE=1", big, "AFTER=2"}, {}, "BEFORE=1\n" + big + "\nAFTER=2\n",
         nullptr, false},
        {"OverAMegabyte", over_a_megabyte(), {}, lines(over_a_megabyte()), nullptr, false},
        {"ArgumentsChangeNothing", {"A=1", "B=2"}, {"--help", "-0", "two words", ""}, "A=1\nB=2\n",
         nullptr, false},
    };
}
