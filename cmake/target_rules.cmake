# The schema of targets.txt, the table of targets: a row a field, and the
# rules between fields. Read by cmake/targets.cmake, which checks every
# section against them; adding a field is adding its row here.
# The fields, a row each, in this order: the FIELD, the TARGETS that have
# it (all, or FIELD=VALUE conditions that all hold, joined by commas), its
# FORM and its NEED, which is `required`, `optional`, or `=DEFAULT`, the
# value of a target that leaves it out (its words joined by commas). A
# field is allowed only where it applies. A FORM is `name`, `word`, `text`
# (the rest of the line), `number`, `PACKAGE:ARCH` (Debian's binary
# package), `SOURCE=VERSION` (Debian's source package, pinned to the
# version it was tried with), or the allowed words joined by |; FORM... is
# words of that form, one space apart and none twice. A condition names
# only fields of the rows above it, which are checked first.
set(envdump_target_rules
    # The target: its preset, its build folder, and the name in its
    # .tar.gz's or .zip's file name; given as the section's [NAME].
    "name               all                         name                required"
    "os                 all                         linux|windows       required"
    # The GNU triplet of its compiler (TRIPLET-g++).
    "triplet            all                         word                required"
    # The Debian packages that hold that compiler.
    "compiler           all                         word...             required"
    # CMAKE_SYSTEM_PROCESSOR.
    "processor          all                         word                required"
    # Who takes a Windows build, and what it shows there: a line of the
    # zip's README.txt (cmake/windows_builds.cmake) and a row of README.md's
    # table of zips.
    "audience           os=windows                  text                required"
    # How its test programs run: on this machine's kernel, under this
    # machine's Wine, or under a Debian kernel of its architecture in QEMU
    # (runners/kernel-run).
    "runner             all                         native|wine|kernel  required"
    # Debian's architecture: the .deb's Architecture, and the apt suffix of
    # musl-dev.
    "debian             os=linux                    word                required"
    # rpm's name for the architecture: the .rpm's arch.
    "rpm                os=linux                    word                required"
    # The OCI platform (OS/ARCH[/VARIANT]) of its container image.
    "platform           os=linux                    word                required"
    # Debian's multiarch folder of its C library.
    "multiarch          os=linux                    word                required"
    # The folder that musl-dev:DEBIAN fills, with musl-gcc.specs.
    "musl               os=linux                    word                required"
    # Where Debian's archive has no musl-dev:DEBIAN: its source package,
    # which .ci/run's install step builds into .debs and installs
    # (sources/debian-binaries).
    "musl_source        os=linux                    SOURCE=VERSION      optional"
    # The largest page size of its kernels: load segments are aligned to it.
    "page               os=linux                    number              required"
    # Where Debian has no mingw-w64 runtime for the triplet: the source
    # packages that sources/mingw-w64-sysroot builds it from, for clang.
    "sysroot_source     os=windows                  SOURCE=VERSION...   optional"
    # For that build: mingw-w64-crt's name for the triplet's libraries
    # (--enable-CRT), and compiler-rt's name for the processor.
    "sysroot_crt        os=windows                  word                optional"
    "sysroot_arch       os=windows                  word                optional"
    # Debian's kernel, the image's package or one that depends on it.
    "kernel             runner=kernel               PACKAGE:ARCH        optional"
    # Or, where Debian builds no kernel for the architecture, its source
    # package, which kernel-run builds from tinyconfig and
    # runners/kernels/ARCH.config, with the ARCH= kernel_arch.
    "kernel_source      runner=kernel               SOURCE=VERSION      optional"
    "kernel_arch        runner=kernel               word                optional"
    # The kernel's file, in the kernel's package or in the build folder of
    # kernel_source (whose make target is its name): a pattern that matches
    # one file.
    "kernel_image       runner=kernel               word                =boot/vmlinu*"
    # The modules that the guest loads from the kernel's package, in order,
    # each with those it depends on; one built into the kernel is not
    # loaded, and a kernel built from kernel_source has them all built in.
    "modules            runner=kernel               word...             =9p,9pnet_virtio,virtio_pci"
    # Debian's static busybox for the guest, or its source package, built
    # static.
    "busybox            runner=kernel               PACKAGE:ARCH        optional"
    "busybox_source     runner=kernel               SOURCE=VERSION      optional"
    # The Debian packages of the guest's root file system, which runs its
    # programs under Wine.
    "root               os=windows,runner=kernel    PACKAGE:ARCH...     required"
    # The GNU triplet of the guest's own Linux compiler (TRIPLET-g++),
    # which builds its exec helper, and the Debian packages that hold it.
    "guest_triplet      os=windows,runner=kernel    word                required"
    "guest_compiler     os=windows,runner=kernel    word...             required"
    # The QEMU program that boots it, and the Debian package that holds it.
    "qemu               runner=kernel               word                required"
    "qemu_package       runner=kernel               word                required"
    # QEMU's machine (-M), processor (-cpu) and number of processors (-smp).
    "machine            runner=kernel               word                =virt"
    "cpu                runner=kernel               word                required"
    "cpus               runner=kernel               number              =4"
    # How many jobs the guest runs at once.
    "jobs               runner=kernel               number              =8"
    # The kernel's console device.
    "console            runner=kernel               word                required"
    # The virtio device that shares a folder with the guest.
    "9p                 runner=kernel               word                =virtio-9p-pci"
    # Seconds between the key presses that kernel-run gives the guest
    # through QEMU's monitor while a job of its has not ended: QEMU 7.2
    # loses an interrupt of the MIPS guest now and then, and a key press
    # makes the interrupt controller raise it again (docs/runner.md).
    "nudge              runner=kernel               number              optional"
    # The kinds of Wine prefix (WINEARCH) its suite runs in, each a new one,
    # in this order: a 32-bit program runs in both, a 64-bit one only in
    # win64.
    "wine_prefixes      runner=wine                 win32|win64...      required"
    # Of those, the one in which the suite runs a second time under
    # ja_JP.UTF-8, whose ANSI code page (932) Wine makes double-byte.
    "wine_double_byte   runner=wine                 win32|win64         optional"
)
# The rules between fields, a row each: the TARGETS they bind, and `either
# A B` (exactly one of A and B given), `with A B` (B given where A is, and
# only there), or `among A B` (A, where given, is one of B's words).
set(envdump_target_field_rules
    "runner=kernel      either      kernel          kernel_source"
    "runner=kernel      either      busybox         busybox_source"
    "all                with        kernel_source   kernel_arch"
    "all                with        sysroot_source  sysroot_crt"
    "all                with        sysroot_source  sysroot_arch"
    "all                among       wine_double_byte wine_prefixes"
)
