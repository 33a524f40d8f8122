#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a temporary root with
# dpkg -x, and checks that it holds what a desktop install needs and that its programs run
# from there. `package_test.sh BUILD_DIR [PACKAGE.deb]` (without a package, cpack makes one).
set -euo pipefail
build=$(cd "$1" && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
deb=${2:-}
if [ -z "$deb" ]; then
    (cd "$T" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$T/out" >/dev/null)
    deb=$(ls "$T"/out/orvel_*_amd64.deb)
fi
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$(basename "$deb")" = "orvel_${version}_amd64.deb" ] || fail "package named $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libtiff6 libpng16-16 libjpeg62-turbo libc6 qt6-qpa-plugins; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

root=$T/root
dpkg -x "$deb" "$root"
for f in usr/bin/orvel usr/bin/orvel-cli usr/share/applications/orvel.desktop \
    usr/share/mime/packages/orvel.xml usr/share/metainfo/orvel.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/orvel.svg usr/share/doc/orvel/copyright \
    usr/share/doc/orvel/changelog.gz; do
    [ -e "$root/$f" ] || fail "no $f"
done
for n in 16 22 24 32 48 64 128 256; do
    [ -s "$root/usr/share/icons/hicolor/${n}x$n/apps/orvel.png" ] || fail "no ${n}x$n icon"
done
[ -d "$root/usr/lib/orvel/drivers" ] || fail "no drivers folder"
ls "$root"/usr/share/orvel/help/*.html >/dev/null 2>&1 || fail "no help pages"

out=$("$root/usr/bin/orvel-cli" --version) || fail "orvel-cli --version failed"
[ "$out" = "orvel-cli $version" ] || fail "orvel-cli --version says '$out'"
# The unpacked program reads an image too: the libraries it was linked with are there.
"$root/usr/bin/orvel-cli" info "$(dirname "$0")/../samples/cells.tif" >/dev/null ||
    fail "the unpacked orvel-cli cannot read the sample"

if [ "$failures" -gt 0 ]; then
    echo "$failures package checks failed" >&2
    exit 1
fi
echo "package checks passed: $(basename "$deb")"
