# shellcheck shell=bash
# How every build in sources/ is kept in the guest cache, sourced by each:
# a build is made in a temporary folder beside the others and takes its
# place with one rename, after a marker, `.complete`, is written in it
# that lists each of its files with its SHA-256 (sha256sum's own lines).
# A build that fails or is stopped leaves no folder that looks done, and
# a folder whose files differ from its marker is built again.

# A script's failure: its name and TEXT on standard error.
fail() {
    echo "${0##*/}: $*" >&2
    exit 1
}

# Sourced before the script reads its arguments: a first --folder is taken
# off them, and the script then prints its folder and builds nothing.
only_folder=""
if [[ ${1:-} == --folder ]]; then
    only_folder=yes
    shift
fi

# The name of a build's folder ends in a hash of what made it: the script,
# this file, the scripts that fetch Debian's sources, and what standard
# input gives (the script's arguments and its tools' versions), so that a
# change to any of them builds anew. Its first 16 hex digits.
build_folder_key() {
    local folder
    folder="$(dirname "${BASH_SOURCE[0]}")"
    { cat "$0" "$folder/build-folder.bash" "$folder/debian-source" "$folder/apt-sources" -; } | sha256sum | cut -c1-16
}

# The folder in CACHE of a build of Debian's source package SOURCE=VERSION
# with the KEY into `folder`: CACHE/SOURCE_VERSION[_WORD...]-KEY, with the
# WORDs after, and an epoch's ':' written %3a, as apt names its downloads.
# Then as build_folder_or_end, and then build_folder_start.
build_folder_begin() {
    local cache=$1 package=$2 key=$3 word name version
    shift 3
    version="${package#*=}"
    name="${package%%=*}_${version//:/%3a}"
    for word in "$@"; do
        name+="_$word"
    done
    folder="$cache/$name-$key"
    build_folder_or_end "$folder"
    build_folder_start "$cache"
}

# Whether FOLDER holds a whole build: its marker, and its files as the
# marker hashes them.
build_folder_whole() {
    [[ -f $1/.complete ]] && (cd "$1" && sha256sum --quiet --strict -c .complete) >/dev/null 2>&1
}

# Prints FOLDER and ends the script where there is nothing to build: with
# --folder, or where FOLDER is whole. A folder there that is not whole is
# named on standard error.
build_folder_or_end() {
    local folder=$1
    if [[ -n $only_folder ]] || build_folder_whole "$folder"; then
        echo "$folder"
        exit 0
    fi
    [[ ! -e $folder ]] || echo "${0##*/}: $folder is not a whole build: building it again" >&2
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

# Unpacks Debian's source package SOURCE=VERSION into the temporary folder
# and prints its tree (debian-source).
build_folder_source() {
    "$(dirname "${BASH_SOURCE[0]}")/debian-source" "$1" "$work/source" || fail "the source $1 could not be fetched"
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
