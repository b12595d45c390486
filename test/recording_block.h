// The block the recording fake hands out: larger than the listing's
// output buffer, so that a failing stdout fails during the walk and not
// only in the final flush.
#ifndef ENVDUMP_TEST_RECORDING_BLOCK_H
#define ENVDUMP_TEST_RECORDING_BLOCK_H

#include <string>
#include <vector>

inline std::vector<std::string> recording_entries()
{
    return {"B=2", "A=1", "C=" + std::string(100000, 'c'), "LAST=1"};
}

// Each entry and its line end.
inline std::size_t recording_characters()
{
    std::size_t count = 0;
    for (const std::string &entry : recording_entries()) {
        count += entry.size() + 1;
    }
    return count;
}

#endif
