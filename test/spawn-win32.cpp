/*
 * Runs a child process through the Win32 API with a caller-supplied environment block and gathers
 * its two output streams and its exit code. The spawn function builds the command line and the
 * block, connects pipes, starts the child, drains both pipes and only then waits for the exit. A
 * listing child's result can afterwards go to separate_host_entries, which splits host additions
 * off the captured text.
 */
#include "spawn.h"

#include "cases.h"
#include "expect.h"

#include <cerrno>
#include <set>
#include <stdexcept>
#include <thread>

#include <windows.h>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        throw std::runtime_error(std::string(what) + " failed (" + std::to_string(GetLastError()) + ")");
    }
}

// Quotes one argument so that the C runtime's parser gives it back as is.
std::string quoted(const std::string &arg)
{
    // Backslashes are held back until the next character shows whether they precede a quote. For
    // a\"b the count is 1 at the quote, so 2 * 1 + 1 = 3 backslashes go before it.
    std::string q = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        q.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        q += c;
    }
    // A trailing run is doubled, or its last backslash would escape the closing quote.
    q.append(2 * backslashes, '\\');
    return q + "\"";
}

std::string read_all(HANDLE pipe)
{
    std::string data;
    char buffer[65536];
    DWORD n;
    // ReadFile fails once the pipe is empty and its last write handle is closed, which ends the
    // loop.
    while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        data.append(buffer, n);
    }
    return data;
}

// For that example the search from index 1 stops at 3 and gives "=C:"; an entry with no further
// '=' is returned whole.
std::string name_of(const std::string &entry)
{
    // A name may itself begin with '=', as in "=C:=C:\".
    return entry.substr(0, entry.find('=', 1));
}

}

void separate_host_entries(const std::vector<std::string> &env, Outcome &outcome)
{
    if (!running_under_wine()) {
        return;
    }
    const std::size_t given = as_written(lines(env)).size();
    std::set<std::string> names;
    for (const std::string &entry : env) {
        names.insert(name_of(entry));
    }
    if (outcome.out.size() <= given) {
        return;
    }
    std::string rest = outcome.out.substr(given);
    // The surplus moves all or nothing: a blank line, an unterminated line or a name already in
    // env leaves the outcome untouched. The first part is cut by length alone, so its content is
    // left for the caller to compare.
    for (std::size_t start = 0; start < rest.size();) {
        std::size_t end = rest.find("\r\n", start);
        if (end == std::string::npos || end == start || names.count(name_of(rest.substr(start, end - start)))) {
            return;
        }
        start = end + 2;
    }
    outcome.host_added = rest;
    outcome.out.resize(given);
}

// What msvcrt sets, as measured under Wine 8.0: EBADF for the invalid
// handle, and EINVAL for a pipe whose reader has gone, where Windows reports
// ERROR_NO_DATA, an error that msvcrt has no errno of its own for.
int write_error(Output output)
{
    switch (output) {
    case Output::ReaderGone:
        return EINVAL;
    case Output::Closed:
        return EBADF;
    case Output::Captured:
    case Output::ReaderGoneSigpipeDefault:
    case Output::Full:
    case Output::SeparateWrites:
        break;
    }
    return 0;
}

Outcome spawn(const std::string &program, const std::vector<std::string> &args,
              const std::vector<std::string> &env, Output output)
{
    if (output == Output::ReaderGoneSigpipeDefault || output == Output::Full || output == Output::SeparateWrites) {
        throw std::invalid_argument("this output exists only on POSIX");
    }

    std::string command_line = quoted(program);
    for (const std::string &arg : args) {
        command_line += " " + quoted(arg);
    }

    // Each entry ends with NUL and the block with one more; an empty block
    // still needs both.
    std::string block;
    for (const std::string &entry : env) {
        block += entry;
        block += '\0';
    }
    block += '\0';
    if (env.empty()) {
        block += '\0';
    }

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out_read, out_write, err_read, err_write;
    check(CreatePipe(&out_read, &out_write, &inheritable, 0), "CreatePipe");
    check(CreatePipe(&err_read, &err_write, &inheritable, 0), "CreatePipe");
    // The child inherits only the write ends.
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    if (output != Output::Captured) {
        CloseHandle(out_read);
        out_read = nullptr;
    }
    if (output == Output::Closed) {
        CloseHandle(out_write);
        out_write = INVALID_HANDLE_VALUE;
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                                  block.data(), nullptr, &startup, &process);
    // The parent must drop its own write ends, or read_all would never see the end of the stream.
    if (out_write != INVALID_HANDLE_VALUE) {
        CloseHandle(out_write);
    }
    CloseHandle(err_write);
    check(started, "CreateProcessA");

    Outcome outcome;
    // Both pipes are drained at once, since a child blocked on a full stderr pipe would never
    // finish its stdout.
    std::thread err_reader([&] { outcome.err = read_all(err_read); });
    if (out_read != nullptr) {
        outcome.out = read_all(out_read);
        CloseHandle(out_read);
    }
    err_reader.join();
    CloseHandle(err_read);

    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code;
    GetExitCodeProcess(process.hProcess, &code);
    outcome.exit_code = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return outcome;
}
