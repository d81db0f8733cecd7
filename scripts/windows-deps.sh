#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Installs and builds what the Windows cross build needs, on Debian 12 as root:
# - Debian packages: MinGW-w64 (posix threads), Wine, GoogleTest's sources,
#   MinGW's zlib, pydicom's test data and DCMTK's tools (dcmmkdir makes the
#   end-to-end test's DICOMDIRs) and genisoimage (the archive tests' disc
#   images); NSIS for the installer; Xvfb, xdotool
#   and the X and ImageMagick tools for the window tests under Wine, and
#   Wine's own fonts (the title bar's and menus' symbols);
# - DCMTK 3.6.9, from Debian's source package (trixie: its character-set
#   converter oficonv needs no iconv, which MinGW lacks), cross-built as static
#   libraries with the data dictionary and the conversion tables built in;
# - libarchive, the version Debian 12 builds the Linux program with, from its
#   source package, cross-built as a static library that reads through zlib
#   only (no crypto, XML, iconv or other compressors);
# - GoogleTest, cross-built from /usr/src/googletest;
# - a Wine prefix, to run the Windows programs and tests.
#
# The built parts are cached outside the clone, in
# ${VANTREL_CACHE:-/var/cache/vantrel}, under names that carry a hash of their
# source version, build flags, toolchain file and compiler version: only the
# first build on a machine, or after one of these changed, pays.
#
#   scripts/windows-deps.sh             install and build whatever is missing
#   scripts/windows-deps.sh --prefixes  print the CMAKE_PREFIX_PATH of the cached parts
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
cache=${VANTREL_CACHE:-/var/cache/vantrel}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=${JOBS:-2}
dcmtk_series=3.6.9
libarchive_series=3.6.2

packages="cmake make g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
          mingw-w64-x86-64-dev libz-mingw-w64-dev wine wine64 googletest dpkg-dev python3-pydicom dcmtk
          genisoimage nsis fonts-wine xvfb xauth xdotool x11-utils imagemagick"

# Only the source package comes from trixie: no binary package of trixie
# ever reaches this machine, and the Linux build keeps Debian 12's DCMTK.
source_list=/etc/apt/sources.list.d/vantrel-dcmtk-source.sources
source_entry="# Source packages only: DCMTK $dcmtk_series for the Windows cross build (scripts/windows-deps.sh).
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"

# libarchive's source package comes from bookworm, with its security updates.
libarchive_source_list=/etc/apt/sources.list.d/vantrel-libarchive-source.sources
libarchive_source_entry="# Source packages only: libarchive for the Windows cross build (scripts/windows-deps.sh).
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"

dcmtk_flags="-DCMAKE_BUILD_TYPE=Release
-DBUILD_SHARED_LIBS=OFF
-DBUILD_APPS=OFF
-DDCMTK_MODULES=ofstd;oficonv;oflog;dcmdata
-DDCMTK_LINK_STATIC=ON
-DDCMTK_DEFAULT_DICT=builtin
-DDCMTK_ENABLE_BUILTIN_OFICONV_DATA=ON
-DDCMTK_WIDE_CHAR_FILE_IO_FUNCTIONS=ON
-DDCMTK_WITH_ZLIB=ON
-DDCMTK_WITH_ICONV=OFF
-DDCMTK_WITH_OPENSSL=OFF
-DDCMTK_WITH_PNG=OFF
-DDCMTK_WITH_TIFF=OFF
-DDCMTK_WITH_XML=OFF
-DDCMTK_WITH_SNDFILE=OFF
-DDCMTK_WITH_OPENJPEG=OFF
-DDCMTK_WITH_WRAP=OFF
-DDCMTK_WITH_DOXYGEN=OFF
-DDCMTK_ENABLE_MANPAGES=OFF"

# Only the readers the program uses need anything: ISO 9660 and zip, with
# zlib for deflate. Every other optional library is off, so that nothing of
# the build machine's finds its way in.
libarchive_flags="-DCMAKE_BUILD_TYPE=Release
-DENABLE_ZLIB=ON
-DZLIB_USE_STATIC_LIBS=ON
-DENABLE_OPENSSL=OFF
-DENABLE_MBEDTLS=OFF
-DENABLE_NETTLE=OFF
-DENABLE_CNG=OFF
-DENABLE_LIBB2=OFF
-DENABLE_LZ4=OFF
-DENABLE_LZO=OFF
-DENABLE_LZMA=OFF
-DENABLE_ZSTD=OFF
-DENABLE_BZip2=OFF
-DENABLE_LIBXML2=OFF
-DENABLE_EXPAT=OFF
-DENABLE_PCREPOSIX=OFF
-DENABLE_LIBGCC=OFF
-DPOSIX_REGEX_LIB=NONE
-DENABLE_ICONV=OFF
-DENABLE_XATTR=OFF
-DENABLE_ACL=OFF
-DENABLE_TAR=OFF
-DENABLE_CPIO=OFF
-DENABLE_CAT=OFF
-DENABLE_TEST=OFF
-DENABLE_WERROR=OFF"

gtest_flags="-DCMAKE_BUILD_TYPE=Release
-DBUILD_GMOCK=ON
-DINSTALL_GTEST=ON"

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
apt_get() {
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get "$@"
}

install_packages() {
    missing=""
    for p in $packages; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $p"
        fi
    done
    need_update=""
    [ -n "$missing" ] && need_update=yes
    if [ "$(cat "$source_list" 2>/dev/null)" != "$source_entry" ]; then
        printf '%s\n' "$source_entry" | $sudo tee "$source_list" >/dev/null
        need_update=yes
    fi
    if [ "$(cat "$libarchive_source_list" 2>/dev/null)" != "$libarchive_source_entry" ]; then
        printf '%s\n' "$libarchive_source_entry" | $sudo tee "$libarchive_source_list" >/dev/null
        need_update=yes
    fi
    [ -z "$(dcmtk_source_version)" ] && need_update=yes
    [ -z "$(libarchive_source_version)" ] && need_update=yes
    if [ -n "$need_update" ]; then
        apt_get update -q
    fi
    if [ -n "$missing" ]; then
        echo "Installing:$missing"
        # shellcheck disable=SC2086
        apt_get install -y -q --no-install-recommends $missing
    fi
}

# The newest DCMTK $dcmtk_series source package apt knows.
dcmtk_source_version() {
    apt-cache showsrc dcmtk 2>/dev/null | sed -n 's/^Version: //p' | grep "^$dcmtk_series" | sort -V | tail -n 1
}

# The newest libarchive $libarchive_series source package apt knows.
libarchive_source_version() {
    apt-cache showsrc libarchive 2>/dev/null | sed -n 's/^Version: //p' | grep "^$libarchive_series" | sort -V | tail -n 1
}

package_version() {
    dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true
}

# A short hash of everything a cached build depends on.
build_hash() {
    {
        printf '%s\n' "$@"
        cat "$toolchain"
        for p in g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 libz-mingw-w64-dev cmake; do
            echo "$p $(package_version "$p")"
        done
    } | sha256sum | cut -c1-16
}

dcmtk_prefix() {
    version=$(dcmtk_source_version)
    [ -n "$version" ] || { echo "windows-deps.sh: no DCMTK $dcmtk_series source package known to apt" >&2; exit 1; }
    echo "$cache/dcmtk-$dcmtk_series-$(build_hash "dcmtk $version" "$dcmtk_flags")"
}

libarchive_prefix() {
    version=$(libarchive_source_version)
    [ -n "$version" ] || { echo "windows-deps.sh: no libarchive $libarchive_series source package known to apt" >&2; exit 1; }
    echo "$cache/libarchive-$libarchive_series-$(build_hash "libarchive $version" "$libarchive_flags")"
}

gtest_prefix() {
    echo "$cache/googletest-$(package_version googletest)-$(build_hash "googletest $(package_version googletest)" "$gtest_flags")"
}

# Runs cmake with one flag per line of $1 (values may hold ';').
configure() {
    flags=$1
    shift
    set -- "$@"
    old_ifs=$IFS
    IFS='
'
    # shellcheck disable=SC2086
    set -- "$@" $flags
    IFS=$old_ifs
    cmake "$@"
}

setup_wine() {
    prefix=$cache/wineprefix
    if [ ! -f "$prefix/system.reg" ]; then
        echo "Setting up the Wine prefix $prefix"
        mkdir -p "$cache"
        WINEPREFIX=$prefix WINEDEBUG=-all wineboot --init >/dev/null 2>&1 || true
        WINEPREFIX=$prefix wineserver --wait
        [ -f "$prefix/system.reg" ] || { echo "windows-deps.sh: could not set up $prefix" >&2; exit 1; }
    fi
    sh "$root/tests/windows/no-crash-dialog.sh" wine "$prefix"
}

build_dcmtk() {
    prefix=$(dcmtk_prefix)
    [ -f "$prefix/.complete" ] && return 0
    version=$(dcmtk_source_version)
    echo "Building DCMTK $version for Windows into $prefix (once per machine; takes several minutes)"
    rm -rf "$prefix"
    work=$(mktemp -d "$cache/dcmtk-build.XXXXXX")
    (cd "$work" && apt-get source -q "dcmtk=$version" >/dev/null 2>"$work/source.log") ||
        { cat "$work/source.log" >&2; exit 1; }
    mingw_lib=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
    # The toolkit's configure checks run their test programs under Wine.
    configure "$dcmtk_flags" -S "$work/dcmtk-$dcmtk_series" -B "$work/build" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DWINE_WINE_PROGRAM="$(command -v wine)" -DWINE_WINEPATH_PROGRAM="$(command -v winepath)" \
        -DCPP_RUNTIME="$mingw_lib/libstdc++-6.dll" -DDCMTK_WINEPREFIX="$cache/wineprefix" \
        >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
    cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; exit 1; }
    cmake --install "$work/build" >/dev/null
    touch "$prefix/.complete"
    rm -rf "$work"
}

build_libarchive() {
    prefix=$(libarchive_prefix)
    [ -f "$prefix/.complete" ] && return 0
    version=$(libarchive_source_version)
    echo "Building libarchive $version for Windows into $prefix (once per machine)"
    rm -rf "$prefix"
    work=$(mktemp -d "$cache/libarchive-build.XXXXXX")
    (cd "$work" && apt-get source -q "libarchive=$version" >/dev/null 2>"$work/source.log") ||
        { cat "$work/source.log" >&2; exit 1; }
    # Only the static library is built and installed; its configure checks
    # run their test programs under Wine (the toolchain file's emulator).
    configure "$libarchive_flags" -S "$work/libarchive-$libarchive_series" -B "$work/build" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DENABLE_INSTALL=OFF \
        >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
    cmake --build "$work/build" --target archive_static -j "$jobs" >"$work/build.log" 2>&1 ||
        { tail -n 40 "$work/build.log" >&2; exit 1; }
    mkdir -p "$prefix/include" "$prefix/lib" "$prefix/share/doc/libarchive"
    cp "$work/libarchive-$libarchive_series/libarchive/archive.h" \
        "$work/libarchive-$libarchive_series/libarchive/archive_entry.h" "$prefix/include/"
    # Named as CMake's FindLibArchive looks for it.
    cp "$work/build/libarchive/libarchive_static.a" "$prefix/lib/libarchive.a"
    # The notice that goes with the Windows programs.
    cp "$work/libarchive-$libarchive_series/COPYING" "$prefix/share/doc/libarchive/COPYING"
    touch "$prefix/.complete"
    rm -rf "$work"
}

build_gtest() {
    prefix=$(gtest_prefix)
    [ -f "$prefix/.complete" ] && return 0
    echo "Building GoogleTest for Windows into $prefix"
    rm -rf "$prefix"
    work=$(mktemp -d "$cache/googletest-build.XXXXXX")
    configure "$gtest_flags" -S /usr/src/googletest -B "$work" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
        >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
    cmake --build "$work" -j "$jobs" >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; exit 1; }
    cmake --install "$work" >/dev/null
    touch "$prefix/.complete"
    rm -rf "$work"
}

case "${1:-}" in
--prefixes)
    echo "$(dcmtk_prefix);$(libarchive_prefix);$(gtest_prefix)"
    exit 0
    ;;
"") ;;
*)
    echo "windows-deps.sh: unknown option $1" >&2
    exit 2
    ;;
esac

install_packages
mkdir -p "$cache"
# One build of each part at a time, also across clones sharing the cache.
exec 9>"$cache/.lock"
flock 9
setup_wine
build_gtest
build_dcmtk
build_libarchive
