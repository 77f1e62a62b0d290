# shellcheck shell=bash
# Shared by the scripts: installs what is missing, through apt-get, and nothing else.

# Debian packages named in the given lists (one package a line, # starts a comment).
packages_in() {
    sed -e 's/#.*//' "$@" | tr -s ' \t' '\n' | sed '/^$/d'
}

# Installs what is missing of the packages named in the given lists.
ensure_packages_in() {
    local packages
    mapfile -t packages < <(packages_in "$@")
    ensure_packages "${packages[@]}"
}

ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    # A package of another architecture, as wine32:i386, needs that architecture known to dpkg.
    local architecture
    for architecture in $(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*:\(.*\)$/\1/p' | sort -u); do
        [ "$architecture" = "$(dpkg --print-architecture)" ] ||
            dpkg --print-foreign-architectures | grep -qx "$architecture" ||
            "${sudo[@]}" dpkg --add-architecture "$architecture"
    done
    echo "Installing ${missing[*]}" >&2
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
    # Another install may hold dpkg's lock for a while; wait for it rather than fail.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}" >&2
}
