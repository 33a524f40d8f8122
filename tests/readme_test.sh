#!/usr/bin/env bash
# Runs every command of the README's ```sh blocks against a build, as a newcomer would type
# them from the top of the checkout: `readme_test.sh SOURCE_DIR BUILD_DIR`. They run in a
# scratch folder that holds the build, a copy of samples/ and an empty docs/, so nothing in the
# checkout changes; the samples must come out of the sample tool exactly as shipped. The
# `./run` lines are checked by run_script_test.sh (running `./run test` here would run this
# test again); here their mode must be one ./run knows.
# ```console blocks show commands with placeholders (your own folders, a cluster) and are not run.
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/work/docs"
# The program allows one instance per runtime folder: one of its own, so a copy someone runs
# on this machine does not stop the screenshot command at its "already running" box.
mkdir -m 700 "$T/runtime"
export XDG_RUNTIME_DIR="$T/runtime"
ln -s "$build" "$T/work/build"
cp -r "$src/samples" "$T/work/samples"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

blocks=0
in=0
script=
while IFS= read -r line; do
    if [ $in -eq 0 ]; then
        [ "$line" = '```sh' ] && in=1 && script=
        continue
    fi
    if [ "$line" = '```' ]; then
        in=0
        blocks=$((blocks + 1))
        printf '%s' "$script" >"$T/block$blocks.sh"
        # A block that waits on a display nobody answers fails here instead of holding ctest.
        if ! (cd "$T/work" && timeout 300 bash -euo pipefail "$T/block$blocks.sh") >"$T/out" 2>&1; then
            fail "README block $blocks failed:"
            sed 's/^/    /' "$T/block$blocks.sh" "$T/out" >&2
        fi
        continue
    fi
    if [[ $line =~ ^\./run([[:space:]]+([a-z]+))? ]]; then
        mode=${BASH_REMATCH[2]:-start}
        grep -qE "^    $mode\)" "$src/run" || fail "README: ./run has no mode '$mode'"
        continue
    fi
    script+="$line"$'\n'
done <"$src/README.md"

[ "$blocks" -ge 3 ] || fail "only $blocks sh blocks found in the README"
[ -s "$T/work/docs/screenshot.png" ] || fail "the screenshot command wrote no docs/screenshot.png"
diff -r "$src/samples" "$T/work/samples" >&2 || fail "the sample tool does not remake samples/"

if [ "$failures" -gt 0 ]; then
    echo "$failures README checks failed" >&2
    exit 1
fi
echo "README commands ran: $blocks blocks"
