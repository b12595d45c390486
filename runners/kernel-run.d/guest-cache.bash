# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154 # the variables that kernel-run and its parts share
# The guest cache, sourced by kernel-run: a folder for each prepared guest,
# checked before it serves and prepared again when it is damaged.

cxx_name="${setting[cxx]##*/}"
kernel_name="${setting[kernel]:-${setting[kernel_source]:-}}"
cache_name="${kernel_name//[:=]/_}-${cxx_name%-g++}"
# A guest with a root is another guest than one of the same kernel without.
if [[ -n ${setting[root]:-} ]]; then
    root_name="${setting[root]%% *}"
    cache_name+="-${root_name//[:=]/_}"
fi

# The guest's folder into `cache`, named for what a prepared guest is made
# from: the runner's files, the guest's files, the kernel configurations,
# the scripts that fetch and build Debian's sources, the fields that say
# which kernel, busybox and Wine root it has and the Wine settings its
# prefix is made with, and the C++ command, with its
# version and the warnings it is given. Each such set has a folder of its own, so that a change to any
# of them makes a new guest. Not the versions the archive has now of the
# packages named: apt takes seconds to tell them here, at every boot.
cache_folder() {
    local key name
    key="$({
        cat "$0" "$here"/kernel-run.d/* "$here"/guest/* "$here"/kernels/* "$sources"/*
        for name in kernel kernel_source kernel_arch kernel_image modules busybox busybox_source root wine_settings cxx warnings; do
            echo "$name=${setting[$name]:-}"
        done
        "${setting[cxx]}" --version
    } | sha256sum | cut -c1-16)"
    cache="${setting[cache]}/$cache_name-$key"
}

# The files of a prepared guest, each with its size and SHA-256 in the
# folder's `manifest`, which is written last: a folder without one was
# never finished.
guest_file_names() {
    echo kernel initrd
    [[ -z ${setting[root]:-} ]] || echo root.img
}

# What is wrong with the prepared guest in FOLDER, on standard output, or
# nothing. The kernel and initramfs, at most tens of MB, are hashed at
# every check. The Wine root's disk, about 900 MiB, takes seconds to hash,
# more than the guest takes to boot: it is hashed when it is made and then
# only when its size, inode or change time differ from those recorded at
# its last hash, in `checked`. No boot writes it (QEMU opens it with
# snapshot=on), and every write to it or rename of it sets its change
# time, which, unlike its modification time, no call sets back.
damage() {
    local folder=$1 name size hash actual stamp
    if [[ ! -d $folder ]]; then
        echo "it is not there"
        return
    fi
    if [[ ! -f $folder/manifest ]]; then
        echo "it has no manifest: its preparing never finished"
        return
    fi
    for name in $(guest_file_names); do
        size="" hash=""
        read -r size hash < <(awk -v name="$name" '$3 == name { print $1, $2 }' "$folder/manifest") || true
        if [[ -z $hash ]]; then
            echo "its manifest has no $name"
            return
        fi
        if [[ ! -f $folder/$name ]]; then
            echo "it has no $name"
            return
        fi
        actual="$(stat -c %s "$folder/$name")"
        if ((actual != size)); then
            echo "its $name is $actual bytes, not $size"
            return
        fi
        stamp="$(stat -c '%s %i %Z' "$folder/$name") $name"
        [[ $name == root.img && -f $folder/checked && $(cat "$folder/checked") == "$stamp" ]] && continue
        actual="$(sha256sum <"$folder/$name" | cut -d' ' -f1)"
        if [[ $actual != "$hash" ]]; then
            echo "its $name has the SHA-256 $actual, not $hash"
            return
        fi
        # Only for the next check's time: in a guest cache that cannot be
        # written, it is hashed every time.
        if [[ $name == root.img ]]; then
            { echo "$stamp" >"$folder/.new-checked.$$" && mv -f "$folder/.new-checked.$$" "$folder/checked"; } 2>/dev/null ||
                rm -f "$folder/.new-checked.$$"
        fi
    done
}

# Makes the files of guest_file_names in the guest's folder. Each is moved
# into the folder under a temporary name and renamed into place there, and
# the manifest after them: a move from another file system is a copy, and one
# cut short, as by a full disk, or a prepare that is stopped, leaves a
# folder that is not taken for a guest.
prepare() {
    local work old name size hash why
    work="$(mktemp -d)"
    cleanup+=("$work")
    make_guest "$work"
    [[ -z ${setting[root]:-} ]] || wine_root "$work"
    for name in $(guest_file_names); do
        size="$(stat -c %s "$work/$name")"
        hash="$(sha256sum <"$work/$name" | cut -d' ' -f1)"
        echo "$size $hash $name"
    done >"$work/manifest"
    mkdir -p "$cache" 2>/dev/null || fail "could not make the guest cache folder $cache"
    rm -f "$cache/manifest" "$cache/checked" "$cache"/.new-*
    for name in $(guest_file_names) manifest; do
        if ! { mv "$work/$name" "$cache/.new-$name" && mv -f "$cache/.new-$name" "$cache/$name"; }; then
            rm -f "$cache/.new-$name"
            fail "could not write $name into the guest cache folder $cache (is its disk full?)"
        fi
    done
    why="$(damage "$cache")"
    [[ -z $why ]] || fail "the guest cache folder $cache was prepared, but $why"
    # Guests that an earlier runner or guest made for the same kernel and
    # C++ command are of no more use.
    for old in "${setting[cache]}/$cache_name"-*; do
        [[ $old == "$cache" ]] || rm -rf "$old"
    done
}

# A prepared guest in its folder of the guest cache, checked: one that is
# missing or damaged is prepared again, under a lock, so that runners
# beside this one wait for it. A guest cache that cannot be written serves
# a guest that is whole; only one that is not stops the runner.
ensure_prepared() {
    local why
    cache_folder
    # A folder that reads as whole serves without the lock, which only a
    # prepare needs: files come into it only by a rename within it, the
    # manifest last. Guests booted side by side, as the runner's tests
    # boot theirs, would otherwise wait in line for each other's checks.
    why="$(damage "$cache")"
    [[ -n $why ]] || return 0
    if { mkdir -p "${setting[cache]}" && [[ -w ${setting[cache]} ]] && exec 8>>"${setting[cache]}/$cache_name.lock"; } 2>/dev/null; then
        flock 8
        why="$(damage "$cache")"
        if [[ -n $why ]]; then
            [[ ! -e $cache ]] || echo "kernel-run: the guest cache folder $cache is damaged: $why; preparing it again" >&2
            prepare
        fi
        exec 8>&-
    else
        why="$(damage "$cache")"
        [[ -z $why ]] ||
            fail "the guest cache folder $cache cannot serve a guest: $why; nor can it be prepared: ${setting[cache]} cannot be written"
    fi
}

check() {
    local why
    cache_folder
    why="$(damage "$cache")"
    [[ -z $why ]] || fail "the guest cache folder $cache cannot serve a guest: $why"
}
