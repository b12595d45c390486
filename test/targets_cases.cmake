# The cases of the table's reader (test/check_targets.cmake), a line each
# in targets_cases (text, not a list, since messages hold semicolons):
#
#   NAME|SECTIONS|EDITS|ARGUMENTS|EXPECTED
#
# SECTIONS are the sections below, in that order, that make the table;
# EDITS, joined by " & ", change it: +LINE appends a line, ^LINE puts one
# first, -FIELD drops the first line of FIELD, ~FIELD VALUE gives that
# line another value. ARGUMENTS go to `cmake -P cmake/targets.cmake`, or,
# as @NAME, to envdump_target(NAME). EXPECTED is what it prints: the
# message that stops it (the table's line numbers counted by hand), or, as
# >TEXT, its output, with \t and \n for tabs and line ends.

# A target of each kind, each field on the line its comment gives.
set(section_native
    "[native]"                                  # 1
    "os            linux"                       # 2
    "triplet       x86_64-linux-gnu"
    "compiler      g++"                         # 4
    "processor     x86_64"
    "runner        native"                      # 6
    "debian        amd64"
    "rpm           x86_64"                      # 8
    "platform      linux/amd64"
    "multiarch     x86_64-linux-gnu"            # 10
    "musl          x86_64-linux-musl"
    "page          4096")                       # 12
set(section_kernel
    "[kernel]"                                  # 1
    "os            linux"
    "triplet       aarch64-linux-gnu"
    "compiler      g++-aarch64-linux-gnu"
    "processor     aarch64"
    "runner        kernel"                      # 6
    "debian        arm64"
    "rpm           aarch64"
    "platform      linux/arm64"
    "multiarch     aarch64-linux-gnu"
    "musl          aarch64-linux-musl"
    "page          65536"                       # 12
    "kernel        linux-image-arm64:arm64"
    "busybox       busybox-static:arm64"        # 14
    "qemu          qemu-system-aarch64"
    "qemu_package  qemu-system-arm"             # 16
    "cpu           max"
    "console       ttyAMA0")                    # 18
set(section_wine
    "[wine]"                                    # 1
    "os            windows"
    "triplet       i686-w64-mingw32"
    "compiler      g++-mingw-w64-i686"
    "processor     x86"
    "runner        wine"                        # 6
    "wine_prefixes win64 win32"
    "audience      on a Windows, as its program")  # 8
set(section_guest
    "[guest]"                                   # 1
    "os            windows"
    "triplet       aarch64-w64-mingw32"
    "compiler      clang-14 lld-14"
    "processor     ARM64"
    "runner        kernel"                      # 6
    "sysroot_source mingw-w64=10.0.0-3 llvm-toolchain-14=1:14.0.6-12"
    "sysroot_crt   libarm64"                    # 8
    "sysroot_arch  aarch64"
    "kernel        linux-image-arm64:arm64"     # 10
    "busybox       busybox-static:arm64"
    "root          wine64:arm64 libc-bin:arm64" # 12
    "guest_triplet aarch64-linux-gnu"
    "guest_compiler g++-aarch64-linux-gnu"      # 14
    "qemu          qemu-system-aarch64"
    "qemu_package  qemu-system-arm"             # 16
    "cpu           max"
    "console       ttyAMA0"                     # 18
    "audience      on another Windows")

set(targets_cases [[
# What a good table gives: every target, in order, comments and blank
# lines skipped; the defaults of a field left out, and a value given
# in their place; the targets that conditions select.
names|native kernel wine guest|^# a comment & ^ & +||>native\nkernel\nwine\nguest\n
defaults|kernel||name machine cpus jobs 9p|>kernel\tvirt\t4\t8\tvirtio-9p-pci\n
defaults_given|kernel|+cpus 1 & +machine malta|cpus machine|>1\tmalta\n
conditions|native kernel wine guest||runner=kernel os!=linux name|>guest\n
empty_condition|native kernel wine||kernel= name|>native\nwine\n
given_condition|native wine|+wine_double_byte win32|wine_double_byte!= name|>wine\n

# A line the reader cannot read.
no_value|native|+os||targets.txt:13: 'os' is neither [NAME] nor FIELD VALUE
semicolon_in_name|native|+[a;b]||targets.txt:13: '[a;b]' is neither [NAME] nor FIELD VALUE
before_first_section|native|^os linux||targets.txt:1: 'os linux' before the first [NAME]
no_target||+# only a comment||targets.txt holds no target
second_section|native native|||targets.txt:13: [native]: a second section of that name
unknown_field|native|+colour blue||targets.txt:1: [native]: line 13 has the field 'colour', which no rule of cmake/targets.cmake names
name_as_field|native|+name other||targets.txt:1: [native]: line 13 has the field 'name', which no rule of cmake/targets.cmake names
second_field|native|+page 4096||targets.txt:1: [native]: line 13 gives page a second time

# A field missing, or given where it does not apply.
missing_for_every_target|native|-triplet||targets.txt:1: [native]: no triplet, which every target has
missing_for_linux|native|-page||targets.txt:1: [native]: no page, which every target with os linux has
missing_for_windows_under_kernel|guest|-root||targets.txt:1: [guest]: no root, which every target with os windows and runner kernel has
missing_for_wine|wine|-wine_prefixes||targets.txt:1: [wine]: no wine_prefixes, which every target with runner wine has
missing_for_windows|wine|-audience||targets.txt:1: [wine]: no audience, which every target with os windows has
kernel_field_on_native|native|+cpu max||targets.txt:1: [native]: cpu, which only targets with runner kernel have
linux_field_on_windows|wine|+page 4096||targets.txt:1: [wine]: page, which only targets with os linux have
windows_field_on_linux|kernel|+root wine64:arm64||targets.txt:1: [kernel]: root, which only targets with os windows and runner kernel have
wine_field_on_kernel|guest|+wine_prefixes win64||targets.txt:1: [guest]: wine_prefixes, which only targets with runner wine have

# A value not of its field's form.
bad_name|native|+[Native!]||targets.txt:13: [Native!]: name is 'Native!', not a name of a-z, 0-9, - and _
unknown_os|native|~os beos||targets.txt:1: [native]: os is 'beos', not one of linux, windows
unknown_runner|native|~runner qemu||targets.txt:1: [native]: runner is 'qemu', not one of native, wine, kernel
two_words|native|~triplet x86_64 linux||targets.txt:1: [native]: triplet is 'x86_64 linux', not a word
words_two_spaces|native|~compiler g++  gcc||targets.txt:1: [native]: compiler is 'g++  gcc', not words, one space apart and none twice, each a word
words_twice|native|~compiler g++ g++||targets.txt:1: [native]: compiler is 'g++ g++', not words, one space apart and none twice, each a word
not_a_number|native|~page 4k||targets.txt:1: [native]: page is '4k', not a number
zero|kernel|+cpus 0||targets.txt:1: [kernel]: cpus is '0', not a number
not_a_binary_package|kernel|~kernel linux-image-arm64||targets.txt:1: [kernel]: kernel is 'linux-image-arm64', not PACKAGE:ARCH
not_a_source_package|native|+musl_source musl||targets.txt:1: [native]: musl_source is 'musl', not SOURCE=VERSION
not_binary_packages|guest|~root wine64 libc-bin:arm64||targets.txt:1: [guest]: root is 'wine64 libc-bin:arm64', not words, one space apart and none twice, each PACKAGE:ARCH
not_source_packages|guest|~sysroot_source mingw-w64=10.0.0-3 llvm||targets.txt:1: [guest]: sysroot_source is 'mingw-w64=10.0.0-3 llvm', not words, one space apart and none twice, each SOURCE=VERSION
unknown_prefix|wine|~wine_prefixes win64 win16||targets.txt:1: [wine]: wine_prefixes is 'win64 win16', not words, one space apart and none twice, each one of win32, win64
prefix_twice|wine|~wine_prefixes win64 win64||targets.txt:1: [wine]: wine_prefixes is 'win64 win64', not words, one space apart and none twice, each one of win32, win64

# The rules between fields.
neither_kernel|kernel|-kernel||targets.txt:1: [kernel]: give either kernel or kernel_source, not both or neither
both_kernels|kernel|+kernel_source linux=6.1.176-1 & +kernel_arch arm64||targets.txt:1: [kernel]: give either kernel or kernel_source, not both or neither
neither_busybox|kernel|-busybox||targets.txt:1: [kernel]: give either busybox or busybox_source, not both or neither
kernel_source_alone|kernel|-kernel & +kernel_source linux=6.1.176-1||targets.txt:1: [kernel]: kernel_arch goes with kernel_source: give both or neither
kernel_arch_alone|kernel|+kernel_arch arm64||targets.txt:1: [kernel]: kernel_arch goes with kernel_source: give both or neither
sysroot_crt_missing|guest|-sysroot_crt||targets.txt:1: [guest]: sysroot_crt goes with sysroot_source: give both or neither
sysroot_arch_alone|guest|-sysroot_source & -sysroot_crt||targets.txt:1: [guest]: sysroot_arch goes with sysroot_source: give both or neither
double_byte_not_a_prefix|wine|~wine_prefixes win64 & +wine_double_byte win32||targets.txt:1: [wine]: wine_double_byte is 'win32', not one of its wine_prefixes

# What the callers ask for.
unknown_condition|native||colour=red|targets: 'colour=red' is not FIELD=VALUE or FIELD!=VALUE with a field of the table
unknown_field_asked|native||colour|targets: 'colour' is no field of the table (the rules of cmake/target_rules.cmake name them)
field_not_given|native kernel||name cpu|targets: native has no cpu; select the targets that have one (such as os=linux or runner=kernel)
unknown_target|native wine||@guest|targets.txt has no target 'guest'; it has native, wine. Add a section for it (CONTRIBUTING.md, Add a Linux target or Add a Windows target) or build one of those.
]])
