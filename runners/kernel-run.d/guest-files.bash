# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154 # the variables that kernel-run and its parts share
# The guest's files, sourced by kernel-run: its kernel, its busybox and the
# initramfs, made in a temporary folder WORK that prepare (guest-cache.bash)
# moves into the guest cache.

# Downloads PACKAGE:ARCH and unpacks it into DIR.
unpack() {
    local download
    download="$(mktemp -d)"
    # As root, apt would hand the download to its own user, who cannot
    # write here.
    if ! (cd "$download" && apt-get download -q -o APT::Sandbox::User="$(id -un)" "$1" >&2); then
        rm -rf "$download"
        fail "apt-get download $1 failed"
    fi
    dpkg-deb -x "$download"/*.deb "$2"
    rm -rf "$download"
}

# The package that holds the kernel: the one named, or the linux-image
# package it depends on.
kernel_file_package() {
    local package=$1
    local depends
    depends="$(apt-cache depends "$package")" || fail "apt-cache knows no $package"
    depends="$(awk '$1 == "Depends:" && $2 ~ /^linux-image-/ { print $2; exit }' <<<"$depends")"
    if [[ -n $depends ]]; then
        kernel_file_package "${depends%%:*}:${package##*:}"
    else
        echo "$package"
    fi
}

# The modules named by the field `modules`, each after those it depends
# on, from the unpacked kernel package in PACKAGE into ROOT/modules, their
# order in ROOT/modules/order. One built into the kernel is in
# modules.builtin, not in modules.dep, and is not loaded.
kernel_modules() {
    local package=$1 root=$2
    local version modules wanted line chain i module name
    version="$(ls "$package/lib/modules")"
    modules="$package/lib/modules/$version"
    # The package leaves modules.dep to its installation.
    depmod -b "$package" "$version"
    : >"$root/modules/order"
    for wanted in ${setting[modules]}; do
        if ! line="$(grep -E "(^|/)$wanted\.ko(\.xz)?:" "$modules/modules.dep")"; then
            grep -qE "(^|/)$wanted\.ko$" "$modules/modules.builtin" ||
                fail "${setting[kernel]}'s kernel $version has no module $wanted, neither loadable nor built in"
            continue
        fi
        # modules.dep lists a module's dependencies after it, each after
        # those that depend on it: load from the end.
        read -ra chain <<<"${line#*:}"
        chain=("${line%%:*}" "${chain[@]}")
        for ((i = ${#chain[@]} - 1; i >= 0; i--)); do
            module="${chain[i]}"
            name="${module##*/}"
            name="${name%.xz}"
            grep -qx "$name" "$root/modules/order" && continue
            if [[ $module == *.xz ]]; then
                xz -dc "$modules/$module" >"$root/modules/$name"
            else
                cp "$modules/$module" "$root/modules/$name"
            fi
            echo "$name" >>"$root/modules/order"
        done
    done
}

# The file in FOLDER that the field `kernel_image` names, a pattern that
# must match exactly one, into WORK/kernel.
take_kernel_image() {
    local folder=$1 work=$2 found
    # shellcheck disable=SC2206 # the field is a pattern, expanded here
    found=("$folder"/${setting[kernel_image]})
    if ((${#found[@]} != 1)) || [[ ! -f ${found[0]} ]]; then
        fail "kernel_image=${setting[kernel_image]} matches not one file in $folder: ${found[*]}"
    fi
    cp "${found[0]}" "$work/kernel"
}

# The kernel into WORK/kernel, and the modules it loads into ROOT/modules:
# Debian's package, or one built from Debian's source with everything
# built in (sources/debian-kernel), which loads none.
guest_kernel() {
    local work=$1 root=$2 package built
    if [[ -n ${setting[kernel]:-} ]]; then
        package="$(kernel_file_package "${setting[kernel]}")"
        unpack "$package" "$work/package"
        kernel_modules "$work/package" "$root"
        take_kernel_image "$work/package" "$work"
    else
        built="$("$sources/debian-kernel" "${setting[kernel_source]}" "${setting[kernel_arch]}" "${setting[cxx]%g++}" \
            "$here/kernels/${setting[kernel_arch]}.config" "${setting[kernel_image]}" "${setting[builds]}")" ||
            fail "the kernel could not be built from ${setting[kernel_source]}"
        : >"$root/modules/order"
        cp "$built/kernel" "$work/kernel"
    fi
}

# Debian's static busybox into WORK/busybox: its package, or one built
# from its source (sources/debian-busybox).
guest_busybox() {
    local work=$1 built
    if [[ -n ${setting[busybox]:-} ]]; then
        unpack "${setting[busybox]}" "$work/busybox-package"
        mv "$work/busybox-package/bin/busybox" "$work/busybox"
    else
        built="$("$sources/debian-busybox" "${setting[busybox_source]}" "${setting[cxx]%g++}" "${setting[builds]}")" ||
            fail "busybox could not be built from ${setting[busybox_source]}"
        cp "$built/busybox" "$work/busybox"
    fi
}

# The guest's kernel and initramfs into WORK/kernel and WORK/initrd: the
# initramfs holds busybox, the modules, runners/guest's init and serve and
# the exec helper, built with the C++ command.
make_guest() {
    local work=$1 root="$1/root"
    mkdir -p "$root"/{bin,dev,proc,sys,tmp,channel,modules}
    [[ -z ${setting[root]:-} ]] || mkdir "$root/wine"
    guest_kernel "$work" "$root"
    guest_busybox "$work"
    cp "$work/busybox" "$root/bin/busybox"
    ln -s busybox "$root/bin/sh"
    cp "$here/guest/init" "$here/guest/serve" "$root/"
    # Linked statically against the C++ command's C library: the guest has
    # none.
    # shellcheck disable=SC2086 # the warnings are words of their own
    "${setting[cxx]}" -std=c++17 -O2 ${setting[warnings]} -Werror -static -s \
        -o "$root/exec" "$here"/guest/*.cpp || fail "the guest's exec helper did not build"
    (cd "$root" && find . | LC_ALL=C sort | cpio -o -H newc --quiet) >"$work/initrd"
}
