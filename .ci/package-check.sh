#!/bin/bash
# SPDX-License-Identifier: BSD-3-Clause
# Builds the Debian package, judges it with lintian, installs it with apt,
# uses the installed programs as a user would, then purges it and checks that
# nothing of it is left on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."

export DEBIAN_FRONTEND=noninteractive
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
# Other developers may be installing packages on the same machine.
apt_get() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; }

say() { printf '== %s\n' "$*"; }
fail() { printf 'package-check: %s\n' "$*" >&2; exit 1; }

# The sample file set comes from python3-pydicom, a test dependency.
sh scripts/install-deps.sh --package --test

pkg_build_dir=${PKG_BUILD_DIR:-build-pkg}
say "make package"
make package PKG_BUILD_DIR="$pkg_build_dir"
debs=("$pkg_build_dir"/vantrel_*.deb)
[ "${#debs[@]}" -eq 1 ] || fail "expected one package in $pkg_build_dir, found: ${debs[*]}"
deb=$(realpath "${debs[0]}")
version=$(dpkg-deb -f "$deb" Version)
say "$(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"

say "lintian"
lintian --display-info --pedantic --tag-display-limit 0 --fail-on error,warning "$deb"

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-package-check.XXXXXX")
installed_by_us=0
cleanup() {
    if [ "$installed_by_us" -eq 1 ]; then apt_get purge -y -q vantrel >/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

say "apt-get install $deb"
apt_get install -y -q "$deb"
installed_by_us=1
dpkg-query -W -f='${Status}\n' vantrel | grep -qx "install ok installed" || fail "vantrel is not installed"
dpkg -L vantrel | sort > "$work/files"

for program in vantrel vantrel-cli; do
    [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not /usr/bin/$program"
    if ldd "/usr/bin/$program" | grep -q "not found"; then
        ldd "/usr/bin/$program" >&2
        fail "$program lacks a library that the package does not pull in"
    fi
    [ "$(man -w "$program")" = "/usr/share/man/man1/$program.1.gz" ] || fail "no manual page for $program"
done

say "desktop entry, AppStream metadata and icons"
desktop-file-validate /usr/share/applications/vantrel.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.vantrel.Vantrel.metainfo.xml
[ -f /usr/share/icons/hicolor/48x48/apps/vantrel.png ] || fail "no 48x48 icon in the hicolor theme"

say "vantrel-cli --version"
reported=$(vantrel-cli --version)
echo "$reported"
[ "$reported" = "vantrel-cli $version" ] || fail "vantrel-cli reports '$reported', the package is $version"

# A copy of a real file set: the DICOMDIR and the folders that it references.
sample=/usr/lib/python3/dist-packages/pydicom/data/test_files/dicomdirtests
copy_sample() {
    mkdir -p "$1"
    cp -r "$sample/DICOMDIR" "$sample/77654033" "$sample/98892001" "$sample/98892003" "$1/"
}
# Runs the installed vantrel-cli, its progress into cli.log; any failure ends the check.
run_cli() {
    local status=0
    vantrel-cli "$@" 2> "$work/cli.log" || status=$?
    if [ "$status" -ne 0 ]; then
        cat "$work/cli.log" >&2
        fail "vantrel-cli $* exited with status $status"
    fi
}
checksums() { (cd "$1" && find . -type f ! -name DICOMDIR -exec md5sum {} + | cut -d' ' -f1 | sort); }

say "vantrel-cli --date: copy a file set into another folder"
copy_sample "$work/source"
mkdir "$work/renamed"
checksums "$work/source" > "$work/source.sums"
images=$(wc -l < "$work/source.sums")
run_cli --date "$work/source" "$work/renamed"
ls -1 "$work/renamed"
[ "$(find "$work/renamed" -type f -name '*.IMA' | wc -l)" -eq "$images" ] ||
    fail "expected $images renamed images"
# Some images of this set carry no series date; those that do show it.
find "$work/renamed" -name '*.[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9].IMA' | grep -q . ||
    fail "no name holds a series date"
checksums "$work/renamed" | cmp -s - "$work/source.sums" || fail "the copies differ from the source images"
checksums "$work/source" | cmp -s - "$work/source.sums" || fail "copying changed the source"

say "vantrel-cli: rename a file set in place"
copy_sample "$work/inplace"
run_cli "$work/inplace"
# Every image now stands at the top under its new name; only the DICOMDIR and
# the emptied folders remain besides.
[ "$(find "$work/inplace" -maxdepth 1 -type f -name '*.IMA' | wc -l)" -eq "$images" ] ||
    fail "expected $images renamed images in the source folder"
leftovers=$(find "$work/inplace" -type f ! -name '*.IMA' ! -name DICOMDIR)
[ -z "$leftovers" ] || fail "not moved: $leftovers"
checksums "$work/inplace" | cmp -s - "$work/source.sums" || fail "the renamed images differ from the originals"

say "vantrel on the offscreen platform"
# The dialog stays open until someone closes it, so the timeout must end it;
# a program that ends by itself within that time crashed or failed to start.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 5 vantrel \
    > "$work/gui.log" 2>&1 < /dev/null || status=$?
if [ "$status" -ne 124 ]; then
    cat "$work/gui.log" >&2
    fail "vantrel ended with status $status before it was closed"
fi

say "vantrel on a virtual X display"
# The main dialog is captioned "Vantrel"; a message box shown instead (no DICOM
# dictionary, say) carries the program's name "vantrel". xdotool matches names
# without regard to case, so the caption is compared here.
cat > "$work/show-dialog.sh" <<'SCRIPT'
shows_dialog() {
    for window in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
        [ "$(xdotool getwindowname "$window" 2>/dev/null)" = Vantrel ] && return 0
    done
    return 1
}
vantrel > "$1" 2>&1 < /dev/null &
pid=$!
tries=0
while [ $tries -lt 50 ]; do
    if shows_dialog; then kill "$pid"; exit 0; fi
    kill -0 "$pid" 2>/dev/null || exit 2
    sleep 0.2
    tries=$((tries + 1))
done
kill "$pid"
exit 1
SCRIPT
status=0
xvfb-run -a -s "-screen 0 1024x768x24" sh "$work/show-dialog.sh" "$work/x.log" || status=$?
if [ "$status" -ne 0 ]; then
    cat "$work/x.log" >&2
    fail "vantrel did not show its dialog (status $status)"
fi

say "apt-get purge vantrel"
apt_get purge -y -q vantrel
installed_by_us=0
if dpkg-query -W -f='${Status}\n' vantrel 2>/dev/null | grep -qx "install ok installed"; then
    fail "vantrel is still installed"
fi
left=""
while IFS= read -r path; do
    # Folders such as /usr/bin are shared with other packages and stay.
    if [ -e "$path" ] && [ ! -d "$path" ]; then left="$left $path"; fi
done < "$work/files"
[ ! -e /usr/share/doc/vantrel ] || left="$left /usr/share/doc/vantrel"
[ -z "$left" ] || fail "left behind after purge:$left"
say "package check passed: $(wc -l < "$work/files") paths installed and removed"
