#!/bin/bash
# SPDX-License-Identifier: BSD-3-Clause
# The README's two commands on a fresh, minimal Debian 12, as a newcomer
# types them (as root, nothing installed beyond the base system):
#   sh scripts/bootstrap.sh run    builds and starts the dialog (on the
#                                  offscreen platform); it must still be
#                                  running 20 s after it started
#   sh scripts/bootstrap.sh test   then every test passes (left out with --run-only)
# They run in a copy of this clone (without its build folders), in a chroot
# made by `debootstrap --variant=minbase bookworm`. That base system is made
# once a day and kept outside the clone, in
# ${VANTREL_CACHE:-/var/cache/vantrel}/fresh-bookworm-YYYYMMDD.tar; every
# check unpacks a pristine copy of it.
# The chroot has mount and process namespaces of its own: its /proc, /sys,
# /dev, /dev/pts and /dev/shm are never seen outside it, they go with it,
# and so does every process started in it, whatever way the check ends.
# The logs are kept in ${FRESH_LOG_DIR:-build-fresh} of the clone.
#   .ci/fresh-machine.sh [--run-only]
set -euo pipefail
cd "$(dirname "$0")/.."
clone=$(pwd)

suite=bookworm
mirror=http://deb.debian.org/debian
cache=${VANTREL_CACHE:-/var/cache/vantrel}
logs=$clone/${FRESH_LOG_DIR:-build-fresh}
run_budget=${FRESH_RUN_BUDGET:-1800}   # seconds for install, build and start
test_budget=${FRESH_TEST_BUDGET:-2700} # seconds for the test command
dialog_seconds=20
path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

say() { printf '== %s\n' "$*"; }
fail() { printf 'fresh-machine: %s\n' "$*" >&2; exit 1; }
now() { date +%s; }
took() { echo "$(($(now) - $1)) s"; }

# Inside the namespaces (the script runs itself there): mounts, then the
# steps in the chroot. $1 is the chroot.
inside() {
    local root=$1
    # The chroot's / a mount point, as on a machine: tests that make mount
    # namespaces of their own need it.
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    # A root login's environment, no more: no display, no locale.
    in_chroot() {
        chroot "$root" env -i HOME=/root PATH="$path" TERM=dumb SHELL=/bin/sh USER=root LOGNAME=root "$@"
    }
    # The process ids of the running programs named $1 in the chroot (its
    # /proc shows only this namespace's processes).
    pids_of() {
        local comm pid
        for comm in "$root"/proc/[0-9]*/comm; do
            pid=${comm#"$root"/proc/}
            pid=${pid%/comm}
            [ "$(cat "$comm" 2>/dev/null)" = "$1" ] && echo "$pid"
        done
        return 0
    }

    local start
    start=$(now)
    say "sh scripts/bootstrap.sh run (the dialog on the offscreen platform)"
    in_chroot QT_QPA_PLATFORM=offscreen sh -c 'cd /root/vantrel && exec sh scripts/bootstrap.sh run' \
        >"$logs/run.log" 2>&1 </dev/null &
    local bootstrap=$! dialog="" deadline=$(($(now) + run_budget))
    while [ -z "$dialog" ]; do
        dialog=$(pids_of vantrel | head -n 1)
        [ -n "$dialog" ] && break
        if ! kill -0 "$bootstrap" 2>/dev/null; then
            local status=0
            wait "$bootstrap" || status=$?
            tail -n 80 "$logs/run.log" >&2
            fail "bootstrap.sh run ended with status $status before the dialog started ($(took "$start"))"
        fi
        if [ "$(now)" -ge "$deadline" ]; then
            tail -n 80 "$logs/run.log" >&2
            fail "the dialog did not start within $run_budget s"
        fi
        sleep 1
    done
    say "the dialog started after $(took "$start") (install and build); watching it for $dialog_seconds s"
    sleep "$dialog_seconds"
    if ! kill -0 "$dialog" 2>/dev/null; then
        wait "$bootstrap" || true
        tail -n 40 "$logs/run.log" >&2
        fail "the dialog ended within $dialog_seconds s of its start"
    fi
    kill "$dialog"
    wait "$bootstrap" || true
    say "bootstrap.sh run: the dialog still ran after $dialog_seconds s; $(took "$start") in all"
    [ "${run_only:-}" = yes ] && return 0

    start=$(now)
    say "sh scripts/bootstrap.sh test"
    local status=0
    in_chroot timeout -k 30 "$test_budget" sh -c 'cd /root/vantrel && exec sh scripts/bootstrap.sh test' \
        >"$logs/test.log" 2>&1 </dev/null || status=$?
    if [ "$status" -ne 0 ]; then
        # The tests' own reports, without the installation and build before them.
        sed -n '/^Test project/,$p' "$logs/test.log" | tail -n 400 >&2
        [ "$status" -eq 124 ] && fail "bootstrap.sh test did not end within $test_budget s (log: $logs/test.log)"
        tail -n 40 "$logs/test.log" >&2
        fail "bootstrap.sh test failed with status $status after $(took "$start") (log: $logs/test.log)"
    fi
    grep -E 'tests passed|tests failed|Total Test time' "$logs/test.log" || true
    say "bootstrap.sh test passed in $(took "$start")"
}

if [ "${1:-}" = --inside ]; then
    run_only=$3
    logs=$4
    inside "$2"
    exit 0
fi

run_only=""
case "${1:-}" in
--run-only) run_only=yes ;;
"") ;;
*) fail "unknown option $1" ;;
esac
[ "$(id -u)" -eq 0 ] || fail "must run as root (debootstrap, chroot and mounts)"
for tool in unshare chroot flock; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (util-linux, coreutils)"
done
if ! command -v debootstrap >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -q
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends debootstrap
fi
mkdir -p "$cache" "$logs"
total=$(now)

# Today's base system, made once; older ones are removed.
image=$cache/fresh-$suite-$(date -u +%Y%m%d).tar
exec 8>"$cache/fresh-$suite.lock"
flock 8
if [ ! -f "$image" ]; then
    start=$(now)
    say "debootstrap --variant=minbase $suite (once a day): $image"
    base=$(mktemp -d "$cache/fresh-$suite-build.XXXXXX")
    debootstrap --variant=minbase "$suite" "$base" "$mirror" >"$logs/debootstrap.log" 2>&1 ||
        { tail -n 40 "$logs/debootstrap.log" >&2; rm -rf --one-file-system "$base"; fail "debootstrap failed"; }
    # The updates a Debian 12 machine gets, as the installer sets it up.
    cat >"$base/etc/apt/sources.list" <<SOURCES
deb $mirror $suite main
deb $mirror $suite-updates main
deb http://deb.debian.org/debian-security $suite-security main
SOURCES
    # Packages installed in the chroot start no services on this machine.
    printf '#!/bin/sh\nexit 101\n' >"$base/usr/sbin/policy-rc.d"
    chmod 755 "$base/usr/sbin/policy-rc.d"
    chmod 755 "$base"
    tar --numeric-owner -C "$base" -cf "$image.part" .
    mv "$image.part" "$image"
    rm -rf --one-file-system "$base"
    find "$cache" -maxdepth 1 -name "fresh-$suite-*.tar" ! -path "$image" -delete
    say "base system made in $(took "$start")"
fi
flock -u 8

root=$(mktemp -d "${TMPDIR:-/var/tmp}/vantrel-fresh.XXXXXX")
inner=""
cleanup() {
    if [ -n "$inner" ] && kill -0 "$inner" 2>/dev/null; then
        # unshare ignores SIGTERM; once it is killed, the namespace's first
        # process is killed too (--kill-child), and with it every process of
        # the namespace; its mounts go with it.
        kill -KILL "$inner" 2>/dev/null
        wait "$inner" 2>/dev/null
    fi
    # Never delete through a mount: the chroot's mounts live only in its
    # namespace, so none may show here.
    if grep -q " ${root}[/ ]" /proc/self/mountinfo; then
        echo "fresh-machine: $root still has mounts; left in place" >&2
        return
    fi
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start=$(now)
tar --numeric-owner -C "$root" -xf "$image"
# The chroot's / open to every user, as on a machine (mktemp made it 0700).
chmod 755 "$root"
# The clone as a newcomer has it; build folders and git's data stay here.
mkdir "$root/root/vantrel"
tar -C "$clone" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$root/root/vantrel" -xf -
say "fresh system ready in $(took "$start")"

unshare --mount --pid --fork --kill-child -- \
    bash "$clone/.ci/fresh-machine.sh" --inside "$root" "$run_only" "$logs" &
inner=$!
status=0
wait "$inner" || status=$?
inner=""
[ "$status" -eq 0 ] || exit "$status"
say "fresh-machine check passed in $(took "$total")"
