# The one reader of targets.txt, the table of targets. Included by CMake
# code, which calls the functions below; run as a script for every other
# language:
#
#   cmake -P cmake/targets.cmake [FIELD=VALUE... FIELD!=VALUE...] [FIELD...]
#
# prints, for each target whose FIELDs have (or have not) those VALUEs, in
# the table's order, the FIELDs asked for (by default the name), separated
# by tabs, one target a line. A target that lacks a field asked for stops
# it, so that no printed line has an empty field and a reader's
# `IFS=$'\t' read -r` never shifts. Every use checks the whole table first
# and stops on a section that breaks its rules, naming it.
# -DENVDUMP_TARGETS_FILE=FILE reads another table, as the reader's own tests
# do (test/check_targets.cmake).

if(CMAKE_SCRIPT_MODE_FILE)
    cmake_policy(VERSION 3.25)
endif()
if(NOT ENVDUMP_TARGETS_FILE)
    set(ENVDUMP_TARGETS_FILE ${CMAKE_CURRENT_LIST_DIR}/../targets.txt)
endif()
get_filename_component(envdump_targets_file_name "${ENVDUMP_TARGETS_FILE}" NAME)

# The fields, a row each, in this order: the FIELD, the TARGETS that have
# it (all, or FIELD=VALUE conditions that all hold, joined by commas), its
# FORM and its NEED, which is `required`, `optional`, or `=DEFAULT`, the
# value of a target that leaves it out (its words joined by commas). A field is allowed only where it
# applies. A FORM is `name`, `word`, `number`, `PACKAGE:ARCH` (Debian's
# binary package), `SOURCE=VERSION` (Debian's source package, pinned to the
# version it was tried with), or the allowed words joined by |; FORM...
# is words of that form, one space apart and none twice. A condition names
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
set(envdump_target_fields)
foreach(rule IN LISTS envdump_target_rules)
    string(REGEX MATCH "^[^ ]+" field "${rule}")
    list(APPEND envdump_target_fields ${field})
endforeach()

# Splits a row into the variables that the further arguments name, a
# column each.
macro(envdump_targets_columns row)
    string(REGEX REPLACE " +" ";" columns "${row}")
    foreach(column IN ITEMS ${ARGN})
        list(POP_FRONT columns ${column})
    endforeach()
endmacro()

# Sets `applies` to whether the caller's section meets `targets`, a row's
# TARGETS, and `with` to the words that say so in a message.
macro(envdump_targets_applies targets)
    set(applies TRUE)
    set(with "")
    if(NOT "${targets}" STREQUAL "all")
        string(REPLACE "," ";" conditions "${targets}")
        foreach(condition IN LISTS conditions)
            string(REPLACE "=" ";" condition "${condition}")
            list(GET condition 0 condition_field)
            list(GET condition 1 condition_value)
            if(NOT "${t_${condition_field}}" STREQUAL "${condition_value}")
                set(applies FALSE)
            endif()
            string(APPEND with " ${condition_field} ${condition_value} and")
        endforeach()
        string(REGEX REPLACE "^(.*) and$" " with\\1" with "${with}")
    endif()
endmacro()

# Sets `pattern` to the regular expression of one word of the form `form`
# and `wanted` to how a message names it.
function(envdump_targets_form form)
    if(form STREQUAL "name")
        set(pattern "[a-z0-9][a-z0-9_-]*")
        set(wanted "a name of a-z, 0-9, - and _")
    elseif(form STREQUAL "word")
        set(pattern "[^ \t]+")
        set(wanted "a word")
    elseif(form STREQUAL "number")
        set(pattern "[1-9][0-9]*")
        set(wanted "a number")
    elseif(form STREQUAL "PACKAGE:ARCH")
        set(pattern "[a-z0-9][a-z0-9.+-]*:[a-z0-9]+")
        set(wanted "${form}")
    elseif(form STREQUAL "SOURCE=VERSION")
        set(pattern "[a-z0-9][a-z0-9.+-]*=([0-9]+:)?[0-9][A-Za-z0-9.+~-]*")
        set(wanted "${form}")
    else()
        set(pattern "(${form})")
        string(REPLACE "|" ", " wanted "one of ${form}")
    endif()
    set(pattern "${pattern}" PARENT_SCOPE)
    set(wanted "${wanted}" PARENT_SCOPE)
endfunction()

# Stops with `text`, naming the section that begins at `line`.
function(envdump_targets_fail line name text)
    message(FATAL_ERROR "${envdump_targets_file_name}:${line}: [${name}]: ${text}")
endfunction()

# Checks the section that has just ended against the rules, fills in the
# defaults, and keeps its fields: `line` and `name` say where it began, the
# caller's t_<field> variables hold its fields, and each goes into the
# global property envdump_target:NAME:FIELD.
macro(envdump_targets_keep line name)
    foreach(rule IN LISTS envdump_target_rules)
        envdump_targets_columns("${rule}" field targets form need)
        envdump_targets_applies("${targets}")
        if(NOT applies)
            if(DEFINED t_${field})
                envdump_targets_fail(${line} ${name} "${field}, which only targets${with} have")
            endif()
            continue()
        endif()
        if(NOT DEFINED t_${field})
            if(need STREQUAL "required")
                envdump_targets_fail(${line} ${name} "no ${field}, which every target${with} has")
            elseif(need MATCHES "^=(.*)")
                string(REPLACE "," " " t_${field} "${CMAKE_MATCH_1}")
            else()
                continue()
            endif()
        endif()
        string(REGEX REPLACE "\\.\\.\\.$" "" one "${form}")
        envdump_targets_form("${one}")
        set(words "${t_${field}}")
        set(good TRUE)
        if(NOT one STREQUAL form)
            string(PREPEND wanted "words, one space apart and none twice, each ")
            # Two spaces in a row leave an empty word, which no form matches.
            string(REPLACE " " ";" words "${words}")
            set(distinct "${words}")
            list(REMOVE_DUPLICATES distinct)
            if(NOT distinct STREQUAL words)
                set(good FALSE)
            endif()
        endif()
        foreach(word IN LISTS words)
            if(NOT word MATCHES "^${pattern}$")
                set(good FALSE)
            endif()
        endforeach()
        if(NOT good)
            envdump_targets_fail(${line} ${name} "${field} is '${t_${field}}', not ${wanted}")
        endif()
    endforeach()
    foreach(rule IN LISTS envdump_target_field_rules)
        envdump_targets_columns("${rule}" targets kind first second)
        envdump_targets_applies("${targets}")
        set(given "")
        foreach(field IN ITEMS ${first} ${second})
            if(DEFINED t_${field})
                string(APPEND given "${field} ")
            endif()
        endforeach()
        if(NOT applies)
            continue()
        elseif(kind STREQUAL "either" AND NOT given MATCHES "^[^ ]+ $")
            envdump_targets_fail(${line} ${name} "give either ${first} or ${second}, not both or neither")
        elseif(kind STREQUAL "with" AND given MATCHES "^[^ ]+ $")
            envdump_targets_fail(${line} ${name} "${second} goes with ${first}: give both or neither")
        elseif(kind STREQUAL "among" AND DEFINED t_${first})
            string(REPLACE " " ";" among "${t_${second}}")
            if(NOT t_${first} IN_LIST among)
                envdump_targets_fail(${line} ${name} "${first} is '${t_${first}}', not one of its ${second}")
            endif()
        endif()
    endforeach()
    foreach(field IN LISTS envdump_target_fields)
        set_property(GLOBAL PROPERTY envdump_target:${name}:${field} "${t_${field}}")
        unset(t_${field})
    endforeach()
endmacro()

# Reads and checks the whole table, once per CMake run: the names, in the
# table's order, into the global property envdump_targets.
function(envdump_targets_load)
    get_property(loaded GLOBAL PROPERTY envdump_targets_loaded)
    if(loaded)
        return()
    endif()
    file(STRINGS ${ENVDUMP_TARGETS_FILE} lines)
    set(names)
    set(name "")
    set(number 0)
    foreach(text IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(text MATCHES "^[ \t]*(#|$)")
            continue()
        elseif(text MATCHES "^\\[([^;]+)\\]$")
            # Its rule checks the name when the section ends; a semicolon
            # would split it before, as CMake's lists do.
            set(next "${CMAKE_MATCH_1}")
            if(NOT name STREQUAL "")
                envdump_targets_keep(${section_line} ${name})
            endif()
            set(name "${next}")
            set(section_line ${number})
            if(name IN_LIST names)
                message(FATAL_ERROR "${envdump_targets_file_name}:${number}: [${name}]: a second section of that name")
            endif()
            list(APPEND names ${name})
            set(t_name "${name}")
        elseif(text MATCHES "^([a-z0-9_]+)[ \t]+([^ \t].*[^ \t]|[^ \t])[ \t]*$")
            set(field ${CMAKE_MATCH_1})
            set(value "${CMAKE_MATCH_2}")
            if(name STREQUAL "")
                message(FATAL_ERROR "${envdump_targets_file_name}:${number}: '${text}' before the first [NAME]")
            endif()
            if(NOT field IN_LIST envdump_target_fields OR field STREQUAL "name")
                envdump_targets_fail(${section_line} ${name}
                    "line ${number} has the field '${field}', which no rule of cmake/targets.cmake names")
            endif()
            if(DEFINED t_${field})
                envdump_targets_fail(${section_line} ${name} "line ${number} gives ${field} a second time")
            endif()
            set(t_${field} "${value}")
        else()
            message(FATAL_ERROR "${envdump_targets_file_name}:${number}: '${text}' is neither [NAME] nor FIELD VALUE")
        endif()
    endforeach()
    if(name STREQUAL "")
        message(FATAL_ERROR "${envdump_targets_file_name} holds no target")
    endif()
    envdump_targets_keep(${section_line} ${name})
    set_property(GLOBAL PROPERTY envdump_targets "${names}")
    set_property(GLOBAL PROPERTY envdump_targets_loaded TRUE)
endfunction()

# The names of the targets whose fields have the values that the
# FIELD=VALUE arguments give, and not those that FIELD!=VALUE give (an
# empty VALUE for a field not given), all targets without any, in the
# table's order, into `out`.
function(envdump_targets out)
    envdump_targets_load()
    get_property(names GLOBAL PROPERTY envdump_targets)
    set(selected)
    foreach(name IN LISTS names)
        set(match TRUE)
        foreach(condition IN LISTS ARGN)
            if(NOT condition MATCHES "^([a-z0-9_]+)(!?)=(.*)$" OR NOT CMAKE_MATCH_1 IN_LIST envdump_target_fields)
                message(FATAL_ERROR "targets: '${condition}' is not FIELD=VALUE or FIELD!=VALUE with a field of the table")
            endif()
            set(negated "${CMAKE_MATCH_2}")
            set(wanted "${CMAKE_MATCH_3}")
            get_property(value GLOBAL PROPERTY envdump_target:${name}:${CMAKE_MATCH_1})
            if((negated STREQUAL "" AND NOT value STREQUAL wanted) OR (negated STREQUAL "!" AND value STREQUAL wanted))
                set(match FALSE)
            endif()
        endforeach()
        if(match)
            list(APPEND selected ${name})
        endif()
    endforeach()
    set(${out} ${selected} PARENT_SCOPE)
endfunction()

# Sets envdump_target_<field> for every field of the target `name`, empty
# for those it lacks; stops if the table has no such target.
function(envdump_target name)
    envdump_targets(names)
    if(NOT name IN_LIST names)
        string(REPLACE ";" ", " names "${names}")
        message(FATAL_ERROR "${envdump_targets_file_name} has no target '${name}'; it has ${names}. "
            "Add a section for it (CONTRIBUTING.md, Targets) or build one of those.")
    endif()
    foreach(field IN LISTS envdump_target_fields)
        get_property(value GLOBAL PROPERTY envdump_target:${name}:${field})
        set(envdump_target_${field} "${value}" PARENT_SCOPE)
    endforeach()
endfunction()

# Run as a script: print what the arguments ask for.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    set(conditions)
    set(wanted)
    # The arguments after the script's path; options such as -D come
    # before -P.
    math(EXPR last "${CMAKE_ARGC} - 1")
    set(after_script FALSE)
    set(previous "")
    foreach(i RANGE 1 ${last})
        set(argument "${CMAKE_ARGV${i}}")
        if(NOT after_script)
            if(previous STREQUAL "-P")
                set(after_script TRUE)
            endif()
            set(previous "${argument}")
            continue()
        endif()
        if(argument MATCHES "=")
            list(APPEND conditions "${argument}")
        elseif(argument IN_LIST envdump_target_fields)
            list(APPEND wanted ${argument})
        else()
            message(FATAL_ERROR "targets: '${argument}' is no field of the table (the rules of cmake/targets.cmake "
                "name them)")
        endif()
    endforeach()
    if(NOT wanted)
        set(wanted name)
    endif()
    envdump_targets(names ${conditions})
    set(text "")
    foreach(name IN LISTS names)
        envdump_target(${name})
        set(row "")
        foreach(field IN LISTS wanted)
            if("${envdump_target_${field}}" STREQUAL "")
                message(FATAL_ERROR "targets: ${name} has no ${field}; select the targets that have one "
                    "(such as os=linux or runner=kernel)")
            endif()
            if(NOT row STREQUAL "")
                string(APPEND row "\t")
            endif()
            string(APPEND row "${envdump_target_${field}}")
        endforeach()
        string(APPEND text "${row}\n")
    endforeach()
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${text}")
endif()
