// exec JOB: runs the job that kernel-run left in the folder JOB, inside the
// guest, and records how it ended. JOB holds the program and its arguments
// (argv), its whole environment (environ) and its working directory (cwd),
// each string ended by NUL, exactly as the host gave them, and the seconds
// it may run (timeout). The program
// starts with exactly that environment, in that order, with duplicate
// names, entries without '=' and names beginning with '=' as they are:
// no shell or env(1) stands between, since both apply the entries one by
// one and would merge or drop some. Its output and errors go to JOB/out
// and JOB/err, and then "exit N", "signal N" or, when it ran too long and
// was killed, "timeout N", with a line feed, to JOB/status. Should this
// helper itself fail for the job, it says why, with a line feed, in
// JOB/failure (and on the console) and exits 125.
//
// A guest with a Wine root (kernel-run's root=, a disk of Debian's
// packages) runs a Windows program, a file that begins with "MZ", under
// Wine in that root, with the same environment: Wine makes the program's
// Windows environment of it. The root holds one Wine prefix, made once
// when the guest was prepared; each program finds it where its own
// environment tells Wine to look. Linux programs, such as the runner's
// own tests run, still run from the guest's busybox. Two more commands,
// for runners/guest/init:
//
//   exec --wine-boot DEVICE SHARE  mounts the root on DEVICE with SHARE in
//                                  it, starts the one Wine server that every
//                                  program of this boot uses, and Wine's
//                                  own background processes
//   exec --wine-prefix DEVICE      makes the prefix in the root on DEVICE
//                                  (kernel-run's prepare step)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string job;
volatile std::sig_atomic_t timed_out = 0;

// Where the Wine root is mounted, and what is in it: Debian's wine64
// loader and server, and the prefix, at the place Wine takes for root's
// when nothing else is said.
const std::string wine_root = "/wine";
const std::string wine_prefix = "/root/.wine";
const std::string wine_loader = "/usr/lib/wine/wine64";
const std::string wine_server = "/usr/lib/wine/wineserver64";

void on_alarm(int)
{
    timed_out = 1;
}

std::string path(const char *name)
{
    return job + "/" + name;
}

void record(const char *name, const std::string &text);

// Whether fail() is recording a failure already: should that fail too,
// it is told on the console only.
bool failing = false;

[[noreturn]] void fail(const std::string &what)
{
    const std::string message = "exec: " + what + ": " + std::strerror(errno) + "\n";
    std::fputs(message.c_str(), stderr);
    if (!job.empty() && !failing) {
        failing = true;
        record("failure", message);
    }
    std::exit(125);
}

// The NUL-ended strings of JOB/name.
std::vector<std::string> strings(const char *name)
{
    int fd = open(path(name).c_str(), O_RDONLY);
    if (fd < 0) {
        fail("open " + path(name));
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            fail("read " + path(name));
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
        result.push_back(bytes.substr(start, end - start));
    }
    if (start != bytes.size()) {
        errno = EINVAL;
        fail(path(name) + " does not end with NUL");
    }
    return result;
}

std::vector<char *> pointers(std::vector<std::string> &list)
{
    std::vector<char *> result;
    for (std::string &s : list) {
        result.push_back(&s[0]);
    }
    result.push_back(nullptr);
    return result;
}

// Writes `text` to JOB/name with one write, which the host reads only once
// it ends with a line feed. Not written elsewhere and renamed: on the MIPS
// guest, renames on 9p from processes side by side hung.
void record(const char *name, const std::string &text)
{
    const std::string file_path = path(name);
    int fd = open(file_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        fail("open " + file_path);
    }
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || close(fd) != 0) {
        fail("write " + file_path);
    }
}

bool exists(const std::string &file_path)
{
    struct stat status {};
    return stat(file_path.c_str(), &status) == 0;
}

// Makes the folder at folder_path and those it is in, as mkdir -p.
bool make_folders(const std::string &folder_path)
{
    for (std::size_t slash = folder_path.find('/', 1); slash != std::string::npos;
         slash = folder_path.find('/', slash + 1)) {
        if (mkdir(folder_path.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return mkdir(folder_path.c_str(), 0755) == 0 || errno == EEXIST;
}

// The value of the first entry named `name`, which is the one getenv(3)
// finds; whether there is one in `found`.
std::string first_value(const std::vector<std::string> &environment, const std::string &name, bool &found)
{
    for (const std::string &entry : environment) {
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
        if (fields.size() >= 6 && fields[2] == "0") {
            home = fields[5];
        }
    }
    std::fclose(file);
    return home;
}

// Where Wine, started with `environment`, takes its prefix to be, as Wine
// 8.0 works it out: WINEPREFIX, or else .wine in HOME, or else in the
// user's home folder; empty where Wine refuses what it is given (a
// relative folder). Read inside the root.
std::string prefix_location(const std::vector<std::string> &environment)
{
    bool found = false;
    std::string location = first_value(environment, "WINEPREFIX", found);
    if (!found) {
        std::string home = first_value(environment, "HOME", found);
        if (!found) {
            home = root_home();
        }
        location = home + "/.wine";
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

// What `program` (relative to `cwd`) names inside the root, with the
// prefix where the program's environment would have it.
std::string in_root(const std::string &program, const std::string &cwd, const std::string &location)
{
    std::string full = program[0] == '/' ? program : cwd + "/" + program;
    if (!location.empty() && full.compare(0, location.size(), location) == 0 &&
        (full.size() == location.size() || full[location.size()] == '/')) {
        full = wine_prefix + full.substr(location.size());
    }
    return full;
}

// Waits for `child` to end; how it ended, as waitpid tells it.
int wait_for(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            fail("waitpid");
        }
    }
    return status;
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

// Whether the job's program is a Windows one, looked at inside the root
// (where absolute links in it point), in a child of its own, since a
// Linux program runs outside.
bool runs_under_wine(const std::string &program, const std::string &cwd, const std::vector<std::string> &environment)
{
    if (!exists(wine_root + wine_loader)) {
        return false;
    }
    pid_t child = fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        if (chroot(wine_root.c_str()) != 0 || chdir("/") != 0) {
            _exit(2);
        }
        _exit(is_windows_program(in_root(program, cwd, prefix_location(environment))) ? 0 : 1);
    }
    const int status = wait_for(child);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Inside the root: puts the prefix at `location`, where Wine will look for
// it, unless it is there already. Bound in the guest's one mount
// namespace, so that the server, which opens files by the names the
// programs give it, sees it there too. A lock keeps programs that start
// at once from binding it twice.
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
    bool bound = stat(wine_prefix.c_str(), &prefix) == 0 && stat(location.c_str(), &there) == 0 &&
                 prefix.st_dev == there.st_dev && prefix.st_ino == there.st_ino;
    if (!bound) {
        bound = make_folders(location) && mount(wine_prefix.c_str(), location.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    close(lock);
    return bound;
}

// Runs `arguments` inside the root with `environment` and waits for it;
// its exit status, or -1.
int run_in_root(std::vector<std::string> arguments, std::vector<std::string> environment)
{
    pid_t child = fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        if (chroot(wine_root.c_str()) != 0 || chdir("/") != 0) {
            std::fprintf(stderr, "exec: chroot %s: %s\n", wine_root.c_str(), std::strerror(errno));
            _exit(127);
        }
        std::vector<char *> argument_pointers = pointers(arguments);
        std::vector<char *> environment_pointers = pointers(environment);
        execve(argument_pointers[0], argument_pointers.data(), environment_pointers.data());
        std::fprintf(stderr, "exec: execve %s: %s\n", argument_pointers[0], std::strerror(errno));
        _exit(127);
    }
    const int status = wait_for(child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

int wine_make_prefix(const std::string &device)
{
    mount_root(device);
    std::vector<std::string> environment = wine_environment();
    // Neither Mono nor Gecko is in the root, and the guest has no network
    // to fetch them: wineboot is told not to look for them.
    environment.push_back("WINEDLLOVERRIDES=mscoree,mshtml=");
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

// The job's program under Wine, in the root; in the child that becomes it.
[[noreturn]] void exec_under_wine(std::vector<std::string> &arguments, std::vector<std::string> &environment,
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
    std::vector<char *> argument_pointers = pointers(arguments);
    std::vector<char *> environment_pointers = pointers(environment);
    execve(argument_pointers[0], argument_pointers.data(), environment_pointers.data());
    std::fprintf(stderr, "exec: execve %s: %s\n", argument_pointers[0], std::strerror(errno));
    _exit(127);
}

}

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--wine-boot") == 0) {
        return wine_boot(argv[2], argv[3]);
    }
    if (argc == 3 && std::strcmp(argv[1], "--wine-prefix") == 0) {
        return wine_make_prefix(argv[2]);
    }
    if (argc != 2) {
        std::fputs("usage: exec JOB | --wine-boot DEVICE SHARE | --wine-prefix DEVICE\n", stderr);
        return 125;
    }
    job = argv[1];
    std::vector<std::string> arguments = strings("argv");
    std::vector<std::string> environment = strings("environ");
    std::vector<std::string> cwd = strings("cwd");
    std::vector<std::string> timeout = strings("timeout");
    if (arguments.empty() || cwd.size() != 1 || timeout.size() != 1) {
        errno = EINVAL;
        fail("argv holds no program, or cwd or timeout not one string");
    }
    const unsigned seconds = static_cast<unsigned>(std::strtoul(timeout[0].c_str(), nullptr, 10));
    const std::string out = path("out");
    const std::string err = path("err");
    const bool wine = runs_under_wine(arguments[0], cwd[0], environment);

    pid_t child = fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        int in_fd = open("/dev/null", O_RDONLY);
        int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 ||
            dup2(err_fd, 2) < 0) {
            fail("redirect to " + job);
        }
        if (wine) {
            exec_under_wine(arguments, environment, cwd[0]);
        }
        if (chdir(cwd[0].c_str()) != 0) {
            fail("chdir " + cwd[0]);
        }
        std::vector<char *> argument_pointers = pointers(arguments);
        std::vector<char *> environment_pointers = pointers(environment);
        execve(argument_pointers[0], argument_pointers.data(), environment_pointers.data());
        std::fprintf(stderr, "exec: execve %s: %s\n", argument_pointers[0], std::strerror(errno));
        _exit(127);
    }
    // Without SA_RESTART, so that the alarm ends the wait.
    struct sigaction action {};
    action.sa_handler = on_alarm;
    sigaction(SIGALRM, &action, nullptr);
    alarm(seconds);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            fail("waitpid");
        }
        if (timed_out) {
            kill(child, SIGKILL);
        }
    }
    if (timed_out) {
        record("status", "timeout " + std::to_string(seconds) + "\n");
    } else if (WIFSIGNALED(status)) {
        record("status", "signal " + std::to_string(WTERMSIG(status)) + "\n");
    } else {
        record("status", "exit " + std::to_string(WEXITSTATUS(status)) + "\n");
    }
    return 0;
}
