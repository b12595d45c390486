// Where a program run under Wine finds the one prefix that the Wine root
// holds: where its own environment tells Wine to look. Read and done
// inside the root.
#pragma once

#include <string>
#include <vector>

// The prefix, made once when the guest was prepared, at the place Wine
// takes for root's when nothing else is said.
extern const std::string wine_prefix;

// Where Wine, started with `environment`, takes its prefix to be, as Wine
// 8.0 works it out: WINEPREFIX, or else .wine in HOME, or else in the
// user's home folder; empty where Wine refuses what it is given (a
// relative folder).
std::string prefix_location(const std::vector<std::string> &environment);

// What `program` (relative to `cwd`) names inside the root, with the
// prefix at `location`, where the program's environment would have it.
std::string in_root(const std::string &program, const std::string &cwd, const std::string &location);

// Puts the prefix at `location`, where Wine will look for it, unless it is
// there already; whether it is there.
bool bind_prefix(const std::string &location);

// Makes the folder at folder_path and those it is in, as mkdir -p.
bool make_folders(const std::string &folder_path);
