// The environments that every build's listing is checked against.
#ifndef ENVDUMP_TEST_CASES_H
#define ENVDUMP_TEST_CASES_H

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

struct ListingCase {
    const char *name;
    std::vector<std::string> env;
    std::vector<std::string> args;
    // The listing with a line feed after each entry; Windows builds expect
    // carriage return and line feed in place of every line feed.
    std::string expected;
    // Why a Windows environment block cannot carry this case, or null.
    const char *posix_only;
    // Whether the entries hold bytes that need not be text in any code page.
    bool arbitrary_bytes;
};

std::vector<ListingCase> listing_cases();

// The size of the buffer that the listing gives stdout. The fakes' call
// log shows the size it asks for.
constexpr std::size_t output_buffer_size = 64 * 1024;

// Names a case in test output, in place of a dump of its bytes.
void PrintTo(const ListingCase &c, std::ostream *os);

// Joins the entries with a line feed after each, as the listing writes them.
std::string lines(const std::vector<std::string> &entries);

#endif
