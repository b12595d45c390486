#include "wine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "job.h"
#include "spawn.h"
#include "wine_prefix.h"

namespace {

// Where the Wine root is mounted, and Debian's wine64 loader and server in
// it.
const std::string wine_root = "/wine";
const std::string wine_loader = "/usr/lib/wine/wine64";
const std::string wine_server = "/usr/lib/wine/wineserver64";

bool exists(const std::string &file_path)
{
    struct stat status {};
    return stat(file_path.c_str(), &status) == 0;
}

bool is_windows_program(const std::string &file_path)
{
    int fd = open(file_path.c_str(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    char magic[2] = {};
    const bool windows = read(fd, magic, sizeof magic) == 2 && magic[0] == 'M' && magic[1] == 'Z';
    close(fd);
    return windows;
}

// Runs `arguments` inside the root with `environment` and waits for it;
// its exit status, or -1.
int run_in_root(const std::vector<std::string> &arguments, const std::vector<std::string> &environment)
{
    const Ending ending = spawn_and_wait([&] {
        if (chroot(wine_root.c_str()) != 0 || chdir("/") != 0) {
            std::fprintf(stderr, "exec: chroot %s: %s\n", wine_root.c_str(), std::strerror(errno));
            _exit(127);
        }
        become(arguments, environment);
    });
    return ending.kind == Ending::exited ? ending.number : -1;
}

void mount_or_fail(const std::string &source, const std::string &target, const char *type, unsigned long flags)
{
    if (mount(source.c_str(), target.c_str(), type, flags, nullptr) != 0) {
        fail("mount " + source + " on " + target);
    }
}

// The root on `device` at wine_root, with the guest's own /proc, /sys and
// /dev and a /tmp of its own, where the server keeps its socket.
void mount_root(const std::string &device)
{
    mount_or_fail(device, wine_root, "ext4", MS_NOATIME);
    mount_or_fail("/proc", wine_root + "/proc", nullptr, MS_BIND);
    mount_or_fail("/sys", wine_root + "/sys", nullptr, MS_BIND);
    mount_or_fail("/dev", wine_root + "/dev", nullptr, MS_BIND | MS_REC);
    mount_or_fail("tmpfs", wine_root + "/tmp", "tmpfs", 0);
}

// What Wine's own processes start with: root's prefix.
std::vector<std::string> wine_environment()
{
    return {"HOME=/root", "WINEPREFIX=" + wine_prefix};
}

}

// In a child of its own, inside the root (where absolute links in it
// point), since a Linux program runs outside.
bool runs_under_wine(const std::string &program, const std::string &cwd, const std::vector<std::string> &environment)
{
    if (!exists(wine_root + wine_loader)) {
        return false;
    }
    const Ending ending = spawn_and_wait([&] {
        if (chroot(wine_root.c_str()) != 0 || chdir("/") != 0) {
            _exit(2);
        }
        _exit(is_windows_program(in_root(program, cwd, prefix_location(environment))) ? 0 : 1);
    });
    return ending.kind == Ending::exited && ending.number == 0;
}

void exec_under_wine(std::vector<std::string> arguments, const std::vector<std::string> &environment,
                     const std::string &cwd)
{
    if (chroot(wine_root.c_str()) != 0) {
        fail("chroot " + wine_root);
    }
    const std::string location = prefix_location(environment);
    if (!bind_prefix(location)) {
        fail("bind the Wine prefix at " + location);
    }
    if (chdir(cwd.c_str()) != 0) {
        fail("chdir " + cwd);
    }
    arguments.insert(arguments.begin(), wine_loader);
    become(arguments, environment);
}

int wine_boot(const std::string &device, const std::string &share)
{
    mount_root(device);
    if (!make_folders(wine_root + share)) {
        fail("mkdir " + wine_root + share);
    }
    mount_or_fail(share, wine_root + share, nullptr, MS_BIND);
    // Debian's 64-bit Wine has no preloader to reserve the addresses a
    // Windows process needs; with the address space randomized, one is
    // now and then taken already and the process never starts (as
    // runners/wine-run says for the host).
    int fd = open("/proc/sys/kernel/randomize_va_space", O_WRONLY);
    if (fd < 0 || write(fd, "0\n", 2) != 2 || close(fd) != 0) {
        fail("turn off address space randomization");
    }
    // A server that stays for the whole boot, rather than leaving a few
    // seconds after each last program and starting again for the next. It
    // forks, and its first process ends once it takes clients.
    if (run_in_root({wine_server, "-p"}, wine_environment()) != 0) {
        std::fputs("exec: the Wine server did not start\n", stderr);
        return 1;
    }
    // Wine's background processes, started now rather than by the first
    // test, which would wait for them and hand them its output.
    if (run_in_root({wine_loader, "wineboot"}, wine_environment()) != 0) {
        std::fputs("exec: wineboot failed\n", stderr);
        return 1;
    }
    return 0;
}

int wine_make_prefix(const std::string &device, const std::vector<std::string> &settings)
{
    mount_root(device);
    std::vector<std::string> environment = wine_environment();
    environment.insert(environment.end(), settings.begin(), settings.end());
    // The server starts only in a prefix folder that exists.
    if (!make_folders(wine_root + wine_prefix)) {
        fail("mkdir " + wine_root + wine_prefix);
    }
    int status = run_in_root({wine_server}, environment);
    if (status == 0) {
        status = run_in_root({wine_loader, "wineboot", "--init"}, environment);
    }
    // The server writes the registry into the prefix as it leaves, a few
    // seconds after the last of Wine's processes.
    if (run_in_root({wine_server, "-w"}, environment) != 0 && status == 0) {
        status = 1;
    }
    for (const char *mounted : {"/tmp", "/dev", "/sys", "/proc", ""}) {
        if (umount2((wine_root + mounted).c_str(), MNT_DETACH) != 0) {
            fail("umount " + wine_root + mounted);
        }
    }
    sync();
    return status;
}
