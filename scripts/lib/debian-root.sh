# Sourced by the scripts that work in a fresh Debian root (check-fresh-machine, check-reproducible
# --across-releases). They run as root, with mmdebstrap installed.
#
# debian_sources RELEASE: prints the apt sources of RELEASE's own archive (main, updates and
# security), one a line, from the Debian mirrors this machine's apt sources name (deb.debian.org
# where they name none). Nothing else of the machine's sources goes in: no other archive.
# make_root RELEASE ROOT INCLUDE LOG: builds a minimal root of RELEASE in ROOT with the packages
# INCLUDE (comma-separated) and a copy of this machine's resolv.conf; mmdebstrap's output in LOG.
# in_root ROOT USERSPEC HOME DIR COMMAND...: runs COMMAND in ROOT, in DIR, as USERSPEC (uid:gid),
# with nothing of the caller's environment, in mount and PID namespaces of its own, so that every
# mount and process vanishes with it. Started in the background by the caller, which waits.

debian_mirror() {
    local archive=$1 fallback=$2 found
    found=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
        grep -oE '^(URIs:[[:space:]]*|deb[[:space:]]+(\[[^]]*\][[:space:]]+)?)[a-z]+://[^[:space:]]+' |
        grep -oE '[a-z]+://[^[:space:]]+' | grep -E "/$archive/?\$" | head -n 1 || true)
    echo "${found:-$fallback}"
}

debian_sources() {
    local release=$1 main security
    main=$(debian_mirror debian http://deb.debian.org/debian)
    security=$(debian_mirror debian-security http://deb.debian.org/debian-security)
    echo "deb $main $release main"
    echo "deb $main $release-updates main"
    echo "deb $security $release-security main"
}

make_root() {
    local release=$1 root=$2 include=$3 log=$4 sources=()
    while IFS= read -r line; do sources+=("$line"); done < <(debian_sources "$release")
    if ! mmdebstrap --variant=minbase --include="$include" "$release" "$root" "${sources[@]}" >"$log" 2>&1; then
        tail -n 20 "$log" >&2
        echo "mmdebstrap failed for $release" >&2
        return 1
    fi
    cp -L /etc/resolv.conf "$root/etc/resolv.conf"
}

in_root() {
    unshare --mount --propagation private --pid --fork --kill-child -- bash -c '
        set -e
        root=$1 run_as=$2 home=$3 dir=$4
        shift 4
        mount --rbind /dev "$root/dev"
        mount -t proc proc "$root/proc"
        mount -t sysfs sysfs "$root/sys"
        mount -t tmpfs tmpfs "$root/dev/shm"
        exec chroot --userspec="$run_as" "$root" /usr/bin/env -i HOME="$home" \
            PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            bash -c "cd \"\$1\" && shift && exec \"\$@\" </dev/null" bash "$dir" "$@"
    ' bash "$@"
}
