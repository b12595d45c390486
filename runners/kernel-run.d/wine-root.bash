# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154 # the variables that kernel-run and its parts share
# A Windows target's Wine root, sourced by kernel-run.

# The Wine root's disk, WORK/root.img: the packages root= names, with what
# they depend on, unpacked from this machine's apt sources. Only unpacked:
# their maintainer scripts are for another architecture, and Wine needs
# none of what they do but root's entries in /etc/passwd and /etc/group.
# The Wine prefix is then made in it by the guest itself, booted once
# with the kernel and initramfs in WORK, since wineboot is slow and the
# prefix is the same every time.
wine_root() {
    local work=$1 tree="$1/wine-root" channel="$1/prefix-channel"
    local packages architectures source_files
    read -ra packages <<<"${setting[root]}"
    architectures="$(printf '%s\n' "${packages[@]##*:}" | sort -u)"
    [[ $architectures != *$'\n'* ]] || fail "root= names packages of more than one architecture: ${setting[root]}"
    source_files="$("$sources/apt-sources")" || fail "this machine's apt sources could not be read"
    mapfile -t source_files <<<"$source_files"
    [[ -n ${source_files[0]} ]] || fail "this machine has no apt sources for mmdebstrap"
    # Unpacked and made into a disk under one fakeroot, so that the disk's
    # files have the packages' owners whoever prepares it: no step needs
    # root, and the user's folders stay the user's. chrootless, since an
    # unpacked root runs nothing. No suite: the sources name theirs.
    # Without this script's locks: with them open, the descriptor
    # mmdebstrap hands apt was not there for it.
    # shellcheck disable=SC2016 # expanded by the inner shell
    fakeroot -- bash -euo pipefail -c '
        tree=$1 image=$2 architecture=$3 packages=$4
        shift 4
        mmdebstrap --mode=chrootless --variant=extract --arch="$architecture" --include="$packages" \
            "" "$tree" "$@" || { echo "kernel-run: mmdebstrap could not unpack $packages" >&2; exit 1; }
        # mmdebstrap copies this machine'"'"'s name and resolver in: the guest
        # has neither.
        rm -f "$tree/etc/hostname" "$tree/etc/resolv.conf"
        echo "root:x:0:0:root:/root:/bin/sh" >"$tree/etc/passwd"
        echo "root:x:0:" >"$tree/etc/group"
        mkdir -p "$tree"/{proc,sys,root}
        # Room for the prefix and what the tests write, which a boot'"'"'s
        # snapshot keeps out of the image.
        size=$(($(du -sm "$tree" | cut -f1) + 512))
        mkfs.ext4 -q -F -L wine -d "$tree" "$image" "${size}M" ||
            { echo "kernel-run: mkfs.ext4 could not make the root'"'"'s disk" >&2; exit 1; }
    ' wine-root "$tree" "$work/root.img" "$architectures" "$(IFS=,; echo "${packages[*]}")" "${source_files[@]}" \
        >&2 8>&- 9>&- || fail "the Wine root's disk could not be made from ${setting[root]}"
    rm -rf "$tree"
    mkdir -p "$channel"
    : >"$channel/make-prefix"
    echo "${setting[wine_settings]}" >"$channel/wine-settings"
    local qemu status=0 made
    guest_command "$work" "$channel" "$work/prefix-console"
    timeout 30m "${qemu[@]}" -drive "file=$work/root.img,format=raw,if=virtio,cache=unsafe" \
        </dev/null >"$work/prefix-qemu.log" 2>&1 || status=$?
    made="$(cat "$channel/make-prefix")"
    [[ $made != "exit 0" ]] || return 0
    echo "kernel-run: QEMU's messages while the guest made the Wine prefix:" >&2
    cat "$work/prefix-qemu.log" >&2
    echo "kernel-run: the guest's console log while it made the Wine prefix:" >&2
    cat "$work/prefix-console" >&2 2>/dev/null || true
    if ((status == 124)); then
        fail "the guest did not make the Wine prefix within 30 minutes"
    elif [[ -z $made ]]; then
        fail "the guest that makes the Wine prefix ended (QEMU's status $status) before it began to: see its console log"
    else
        fail "the guest's exec --wine-prefix, which makes the Wine prefix, said '$made': see its console log"
    fi
}
