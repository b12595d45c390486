// The wrapped side of the stdio calls named in test/CMakeLists.txt. Each
// wrap logs its call and then makes the real one; printf and fprintf go on
// to the C library's own vprintf and vfprintf (on Windows on ARM64 to its
// fputs, see real_vfprintf), not to a header's inline replacement that
// would itself call the wrapped calls.
#include "stdio_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
std::string calls;
std::size_t put = 0;
std::size_t stdout_buffer = 0;

#if defined(_WIN32) && defined(__aarch64__)
// Debian 12's Wine for arm64 has msvcrt as an ELF library built by Linux's
// GCC, which takes a va_list as AAPCS64's structure, not as Windows on
// ARM64's pointer: any msvcrt call handed one reads garbage, and crashes
// or hangs. Here the text is formatted by mingw-w64's own
// __mingw_vsnprintf, compiled into the program, and written with fputs.
int format_into(char *text, std::size_t size, const char *format, std::va_list args)
{
    return __mingw_vsnprintf(text, size, format, args);
}
#else
int format_into(char *text, std::size_t size, const char *format, std::va_list args)
{
    return std::vsnprintf(text, size, format, args);
}
#endif

// What printing `format` with `args` gives, as far as a listing's formats
// go; `args` is left as it was.
std::size_t formatted_length(const char *format, std::va_list args)
{
    std::va_list copy;
    va_copy(copy, args);
    char text[512];
    int length = format_into(text, sizeof text, format, copy);
    va_end(copy);
    return length > 0 ? static_cast<std::size_t>(length) : 0;
}
}

void log_call(const char *name)
{
    calls += ' ';
    calls += name;
}

const std::string &logged_calls()
{
    return calls;
}

std::size_t characters_put()
{
    return put;
}

std::size_t stdout_buffer_size()
{
    return stdout_buffer;
}

extern "C" {
int __real_setvbuf(FILE *stream, char *buffer, int mode, std::size_t size);
int __real_putchar(int c);
int __real_putc(int c, FILE *stream);
int __real_fputc(int c, FILE *stream);
int __real_puts(const char *text);
int __real_fputs(const char *text, FILE *stream);
std::size_t __real_fwrite(const void *data, std::size_t size, std::size_t count, FILE *stream);
int __real_vprintf(const char *format, std::va_list args);
int __real_vfprintf(FILE *stream, const char *format, std::va_list args);
int __real_fflush(FILE *stream);
int __real_ferror(FILE *stream);
}

namespace {
// The C library's vprintf and vfprintf, past the wraps.
#if defined(_WIN32) && defined(__aarch64__)
// Through __mingw_vsnprintf, as format_into, since Wine's msvcrt reads no
// va_list of this program's.
int real_vfprintf(FILE *stream, const char *format, std::va_list args)
{
    std::va_list copy;
    va_copy(copy, args);
    const int length = format_into(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        return length;
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    format_into(&text[0], text.size() + 1, format, args);
    return __real_fputs(text.c_str(), stream) < 0 ? -1 : length;
}

int real_vprintf(const char *format, std::va_list args)
{
    return real_vfprintf(stdout, format, args);
}
#else
int real_vfprintf(FILE *stream, const char *format, std::va_list args)
{
    return __real_vfprintf(stream, format, args);
}

int real_vprintf(const char *format, std::va_list args)
{
    return __real_vprintf(format, args);
}
#endif
}

extern "C" {

// Logged with what it asks for; with ENVDUMP_FAKE_SETVBUF=fails in the
// environment it fails and changes nothing, as setvbuf may.
int __wrap_setvbuf(FILE *stream, char *buffer, int mode, std::size_t size)
{
    const char *mode_name = mode == _IOFBF ? "_IOFBF" : mode == _IOLBF ? "_IOLBF" : mode == _IONBF ? "_IONBF" : "?";
    const std::string call = std::string("setvbuf(") + (stream == stdout ? "stdout" : "another stream") + ", " +
                             mode_name + ", " + std::to_string(size) + ")";
    log_call(call.c_str());
    const char *fails = std::getenv("ENVDUMP_FAKE_SETVBUF");
    if (fails != nullptr && std::strcmp(fails, "fails") == 0) {
        return -1;
    }
    const int result = __real_setvbuf(stream, buffer, mode, size);
    if (result == 0 && stream == stdout) {
        stdout_buffer = mode == _IONBF ? 0 : size;
    }
    return result;
}

int __wrap_putchar(int c)
{
    log_call("putchar");
    ++put;
    return __real_putchar(c);
}

int __wrap_putc(int c, FILE *stream)
{
    log_call("putc");
    put += stream == stdout;
    return __real_putc(c, stream);
}

int __wrap_fputc(int c, FILE *stream)
{
    log_call("fputc");
    put += stream == stdout;
    return __real_fputc(c, stream);
}

int __wrap_puts(const char *text)
{
    log_call("puts");
    put += std::strlen(text) + 1;
    return __real_puts(text);
}

int __wrap_fputs(const char *text, FILE *stream)
{
    log_call("fputs");
    put += stream == stdout ? std::strlen(text) : 0;
    return __real_fputs(text, stream);
}

// GCC turns an fputs of a text it knows into fwrite.
std::size_t __wrap_fwrite(const void *data, std::size_t size, std::size_t count, FILE *stream)
{
    log_call("fwrite");
    put += stream == stdout ? size * count : 0;
    return __real_fwrite(data, size, count, stream);
}

int __wrap_printf(const char *format, ...)
{
    log_call("printf");
    std::va_list args;
    va_start(args, format);
    put += formatted_length(format, args);
    int result = real_vprintf(format, args);
    va_end(args);
    return result;
}

int __wrap_fprintf(FILE *stream, const char *format, ...)
{
    log_call("fprintf");
    std::va_list args;
    va_start(args, format);
    int result = real_vfprintf(stream, format, args);
    va_end(args);
    return result;
}

int __wrap_vprintf(const char *format, std::va_list args)
{
    log_call("vprintf");
    put += formatted_length(format, args);
    return real_vprintf(format, args);
}

int __wrap_vfprintf(FILE *stream, const char *format, std::va_list args)
{
    log_call("vfprintf");
    return real_vfprintf(stream, format, args);
}

int __wrap_fflush(FILE *stream)
{
    log_call("fflush");
    return __real_fflush(stream);
}

int __wrap_ferror(FILE *stream)
{
    log_call("ferror");
    return __real_ferror(stream);
}
}

void report(const std::string &text)
{
    __real_fputs(text.c_str(), stderr);
}

void mark_stdout(const char *text)
{
    __real_fputs(text, stdout);
}
