# shellcheck shell=bash
# How every build in sources/ is kept in the guest cache, sourced by each:
# a build is made in a temporary folder beside the others and takes its
# place with one rename, after a marker, `.complete`, is written in it
# that lists each of its files with its SHA-256 (sha256sum's own lines).
# A build that fails or is stopped leaves no folder that looks done, and
# a folder whose files differ from its marker is built again. The script
# that sources this defines `fail`.

# Whether FOLDER holds a whole build: its marker, and its files as the
# marker hashes them.
build_folder_whole() {
    [[ -f $1/.complete ]] && (cd "$1" && sha256sum --quiet --strict -c .complete) >/dev/null 2>&1
}

# Whether FOLDER must be built: not when it is whole. A folder there that
# is not whole is named on standard error, with NAME, the script's.
build_folder_needed() {
    local folder=$1 name=$2
    ! build_folder_whole "$folder" || return 1
    [[ ! -e $folder ]] || echo "$name: $folder is not a whole build: building it again" >&2
}

# A new temporary folder in CACHE into the caller's `work`, removed however
# the script ends; a signal ends it through that removal too.
build_folder_start() {
    mkdir -p "$1"
    work="$(mktemp -d "$1/.tmp-XXXXXXXX")"
    # shellcheck disable=SC2064 # the folder's name now, not at exit
    trap "rm -rf '$work'" EXIT
    trap 'exit 1' HUP INT TERM
}

# Marks the folder MADE, in the temporary folder, as whole and renames it
# to FOLDER. A whole FOLDER already there came from a run beside this one,
# as good as this one's.
build_folder_finish() {
    local made=$1 folder=$2
    (cd "$made" && find . -type f ! -name .complete | LC_ALL=C sort | sed 's|^\./||' |
        xargs -r -d '\n' sha256sum --) >"$work/.complete" || fail "could not list the files of $made"
    mv "$work/.complete" "$made/.complete"
    if [[ -e $folder ]] && ! build_folder_whole "$folder"; then
        rm -rf "$folder"
    fi
    mv -T "$made" "$folder" 2>/dev/null || build_folder_whole "$folder" ||
        fail "could not move the build into $folder"
}
