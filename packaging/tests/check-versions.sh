#!/bin/sh
# The package changelog, the AppStream release and the manual pages must name
# the version that the build gives the programs.
#   check-versions.sh VERSION PACKAGING_DIR
set -eu
version="$1" dir="$2"
fail=0
changelog=$(sed -n '1s/^vantrel (\([^)]*\)).*/\1/p' "$dir/changelog")
[ "$changelog" = "$version" ] || { echo "changelog: $changelog, build: $version" >&2; fail=1; }
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$dir/org.vantrel.Vantrel.metainfo.xml" | head -n 1)
[ "$release" = "$version" ] || { echo "metainfo: $release, build: $version" >&2; fail=1; }
for page in "$dir"/*.1; do
    grep -q "^\.TH .* \"Vantrel $version\"" "$page" || { echo "$page: not Vantrel $version" >&2; fail=1; }
done
exit $fail
