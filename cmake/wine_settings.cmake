# What every Wine that runs a test is given, the one place it is written:
# no debug messages, which would mix with the program's errors, and no
# Mono or Gecko, which no test needs and which wineboot would otherwise
# look for when it makes a new prefix. Read by cmake/write_presets.cmake
# (the presets' "wine" environment), runners/check_runner.cmake, and
# cmake/runners.cmake, which gives them to kernel-run, whose guest makes
# its Wine prefix with them.
set(envdump_wine_settings WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=")
