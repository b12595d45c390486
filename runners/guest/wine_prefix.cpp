/*
 * Works out from a job's environment where Wine will look for its prefix, and makes the one real
 * prefix appear there. prefix_location gives the folder, in_root uses it to translate a program's
 * path before anything is bound, and bind_prefix does the mount. The first may read /etc/passwd
 * and the last mounts by absolute path, so both are called after chroot.
 */
#include "wine_prefix.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

const std::string wine_prefix = "/root/.wine";

namespace {

// The value of the first entry named `name`, which is the one getenv(3)
// finds; whether there is one in `found`.
std::string first_value(const std::vector<std::string> &environment, const std::string &name, bool &found)
{
    for (const std::string &entry : environment) {
        // The '=' is part of the comparison, so HOMER=/x does not match HOME.
        if (entry.compare(0, name.size() + 1, name + "=") == 0) {
            found = true;
            return entry.substr(name.size() + 1);
        }
    }
    found = false;
    return "";
}

// Root's home folder, from the root's /etc/passwd.
std::string root_home()
{
    FILE *file = std::fopen("/etc/passwd", "r");
    if (file == nullptr) {
        return "";
    }
    char line[4096];
    std::string home;
    while (home.empty() && std::fgets(line, sizeof line, file) != nullptr) {
        std::vector<std::string> fields;
        std::string text(line);
        text = text.substr(0, text.find('\n'));
        for (std::size_t start = 0;;) {
            const std::size_t colon = text.find(':', start);
            fields.push_back(text.substr(start, colon - start));
            if (colon == std::string::npos) {
                break;
            }
            start = colon + 1;
        }
        // In root:x:0:0:root:/root:/bin/sh, fields[2] is the user id 0 and fields[5] the home
        // /root.
        if (fields.size() >= 6 && fields[2] == "0") {
            home = fields[5];
        }
    }
    std::fclose(file);
    return home;
}

}

std::string prefix_location(const std::vector<std::string> &environment)
{
    bool found = false;
    std::string location = first_value(environment, "WINEPREFIX", found);
    // A WINEPREFIX that is present but empty still counts as found: HOME is not tried and the
    // result is empty.
    if (!found) {
        std::string home = first_value(environment, "HOME", found);
        if (!found) {
            home = root_home();
        }
        location = home + "/.wine";
        // Without this, an empty home would give /.wine, which passes the check for an absolute
        // path below.
        if (home.empty()) {
            location.clear();
        }
    }
    if (location.empty() || location[0] != '/') {
        return "";
    }
    while (location.size() > 1 && location.back() == '/') {
        location.pop_back();
    }
    return location;
}

std::string in_root(const std::string &program, const std::string &cwd, const std::string &location)
{
    std::string full = program[0] == '/' ? program : cwd + "/" + program;
    // With `location` /home/u/.wine, /home/u/.wine/a.exe becomes /root/.wine/a.exe, while
    // /home/u/.wine2/a.exe stays as it is, because no slash follows the match.
    if (!location.empty() && full.compare(0, location.size(), location) == 0 &&
        (full.size() == location.size() || full[location.size()] == '/')) {
        full = wine_prefix + full.substr(location.size());
    }
    return full;
}

// Bound in the guest's one mount namespace, so that the server, which
// opens files by the names the programs give it, sees it there too. A
// lock keeps programs that start at once from binding it twice.
bool bind_prefix(const std::string &location)
{
    if (location.empty() || location == wine_prefix) {
        return true;
    }
    int lock = open("/tmp/.envdump-prefixes", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        return false;
    }
    struct stat prefix {};
    struct stat there {};
    // A bind mount shows the same device and inode at both paths, so equality means that the
    // prefix is already there.
    bool bound = stat(wine_prefix.c_str(), &prefix) == 0 && stat(location.c_str(), &there) == 0 &&
                 prefix.st_dev == there.st_dev && prefix.st_ino == there.st_ino;
    if (!bound) {
        bound = make_folders(location) && mount(wine_prefix.c_str(), location.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    close(lock);
    return bound;
}

bool make_folders(const std::string &folder_path)
{
    // The search starts at 1 to skip the leading slash: /a/b makes /a here and /a/b below.
    for (std::size_t slash = folder_path.find('/', 1); slash != std::string::npos;
         slash = folder_path.find('/', slash + 1)) {
        if (mkdir(folder_path.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return mkdir(folder_path.c_str(), 0755) == 0 || errno == EEXIST;
}
