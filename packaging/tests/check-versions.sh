#!/bin/sh
# SPDX-License-Identifier: BSD-3-Clause
# Every place that names the version must name the project's: the generated
# header, vantrel-cli --version, the Debian package, the package changelog,
# the AppStream release and the manual pages. The Windows resource and
# installer inputs take it from the build and must not spell it out.
#   check-versions.sh VERSION PACKAGING_DIR VERSION_HEADER VANTREL_CLI CPACK_CONFIG RES_DIR
set -eu
version="$1" dir="$2" header="$3" cli="$4" cpack="$5" res="$6"
fail=0
differs() { echo "$1: $2, project: $version" >&2; fail=1; }

generated=$(sed -n 's/^#define VANTREL_VERSION "\([^"]*\)"$/\1/p' "$header")
[ "$generated" = "$version" ] || differs "$header" "$generated"
printed=$("$cli" --version)
[ "$printed" = "vantrel-cli $version" ] || differs "vantrel-cli --version" "$printed"
package=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\([^"]*\)")$/\1/p' "$cpack")
[ "$package" = "$version" ] || differs "Debian package" "$package"
changelog=$(sed -n '1s/^vantrel (\([^)]*\)).*/\1/p' "$dir/changelog")
[ "$changelog" = "$version" ] || differs changelog "$changelog"
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$dir/org.vantrel.Vantrel.metainfo.xml" | head -n 1)
[ "$release" = "$version" ] || differs metainfo "$release"
for page in "$dir"/*.1; do
    grep -q "^\.TH .* \"Vantrel $version\"" "$page" || differs "$page" "$(sed -n '/^\.TH /p' "$page")"
done
for input in "$res"/windows/* "$dir"/windows/*; do
    if grep -qF "$version" "$input"; then
        echo "$input: spells out $version instead of taking it from the build" >&2
        fail=1
    fi
done
exit $fail
