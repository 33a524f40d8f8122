#!/usr/bin/env bash
# Checks what ./run does on machines we cannot keep around: as root, as a user with sudo, as a
# user without it, with a display that does not answer, and with a build folder another
# generator made. id, dpkg-query, apt-get, sudo, cmake, xdpyinfo and the built programs are
# replaced by shims on PATH that write what they were asked into a log; nothing is installed
# or built.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd -P)
T=$(cd "$(mktemp -d)" && pwd -P)
trap 'rm -rf "$T"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

mkdir -p "$T/bin" "$T/tools"
# The few real tools ./run needs; sudo is not among them, so that "no sudo" can be tested.
for t in bash env dirname basename grep sed rm mkdir mktemp head cat touch nproc; do
    ln -s "$(command -v "$t")" "$T/tools/$t"
done
shim() {  # shim NAME BODY
    printf '#!/usr/bin/env bash\n%s\n' "$2" >"$T/bin/$1"
    chmod +x "$T/bin/$1"
}
shim id '[ "${1:-}" = -u ] && echo "$SHIM_UID"'
# Every package is installed except those named in SHIM_MISSING.
shim dpkg-query 'for p in $SHIM_MISSING; do [ "$p" = "${@: -1}" ] && exit 1; done
echo "install ok installed"'
shim apt-get 'echo "apt-get $*" >>"$SHIM_LOG"'
shim sudo 'echo "sudo $*" >>"$SHIM_LOG"'
shim cmake 'if [ "${1:-}" = --version ]; then echo "cmake version ${SHIM_CMAKE:-3.25.1}"; exit 0; fi
echo "cmake $*" >>"$SHIM_LOG"'
shim xdpyinfo 'exit "${SHIM_XDPY:-1}"'

# run_in USER_KIND MODE [VAR=VALUE...]: runs ./run MODE in a clean environment; its output
# goes to $T/out, its status to $status, the shims' log to $T/log.
run_in() {
    local kind=$1 mode=$2
    shift 2
    local uid=0 path="$T/bin:$T/tools"
    [ "$kind" = root ] || uid=1000
    if [ "$kind" = nosudo ]; then
        mkdir -p "$T/nosudo"
        for f in "$T"/bin/*; do [ "$(basename "$f")" = sudo ] || ln -sf "$f" "$T/nosudo/"; done
        path="$T/nosudo:$T/tools"
    fi
    : >"$T/log"
    status=0
    "$(command -v env)" -i PATH="$path" HOME="$T" SHIM_UID=$uid SHIM_LOG="$T/log" \
        ORVEL_BUILD_DIR="$T/build" ORVEL_JOBS=1 "$@" bash "$top/run" "$mode" >"$T/out" 2>&1 ||
        status=$?
}

expect_log() {  # expect_log WHAT EXPECTED
    if [ "$(cat "$T/log")" != "$2" ]; then
        fail "$1: the commands were"
        sed 's/^/    /' "$T/log" >&2
        echo "  instead of" >&2
        printf '%s\n' "$2" | sed 's/^/    /' >&2
    fi
}

lock="-o DPkg::Lock::Timeout=600"
missing="libtiff-dev libpng-dev"

run_in root install SHIM_MISSING="libpng-dev libtiff-dev"
[ "$status" -eq 0 ] || fail "root install: exit $status"
expect_log "as root" "apt-get $lock update -qq
apt-get $lock install -y -qq --no-install-recommends $missing"

run_in user install SHIM_MISSING="libpng-dev libtiff-dev"
[ "$status" -eq 0 ] || fail "sudo install: exit $status"
expect_log "with sudo" "sudo -E apt-get $lock update -qq
sudo -E apt-get $lock install -y -qq --no-install-recommends $missing"

run_in nosudo install SHIM_MISSING="libpng-dev libtiff-dev"
[ "$status" -eq 1 ] || fail "without sudo: exit $status, not 1"
grep -qxF "  apt-get install -y --no-install-recommends $missing" "$T/out" ||
    fail "without sudo: no exact apt-get line in: $(cat "$T/out")"
expect_log "without sudo" ""

for kind in root user nosudo; do
    run_in "$kind" install SHIM_MISSING=
    [ "$status" -eq 0 ] || fail "$kind with everything present: exit $status"
    expect_log "$kind with everything present" ""
done

# Build folders: one another generator made, one from an older CMake, one moved from
# elsewhere, one that is fine.
cache() {  # cache GENERATOR MAJOR MINOR MADE_IN
    mkdir -p "$T/build"
    printf 'CMAKE_GENERATOR:INTERNAL=%s\nCMAKE_HOME_DIRECTORY:INTERNAL=%s\n' "$1" "$top" \
        >"$T/build/CMakeCache.txt"
    printf 'CMAKE_CACHEFILE_DIR:INTERNAL=%s\n' "$4" >>"$T/build/CMakeCache.txt"
    printf 'CMAKE_CACHE_MAJOR_VERSION:INTERNAL=%s\nCMAKE_CACHE_MINOR_VERSION:INTERNAL=%s\n' \
        "$2" "$3" >>"$T/build/CMakeCache.txt"
    touch "$T/build/marker"
}
configure="cmake -S $top -B $T/build -G Ninja
cmake --build $T/build -j 1"
for c in "Unix Makefiles:3:25:here:gone" "Ninja:3:18:here:gone" "Ninja:3:25:/old/build:gone" \
    "Ninja:3:25:here:kept"; do
    IFS=: read -r generator major minor made want <<<"$c"
    [ "$made" = here ] && made=$T/build
    rm -rf "$T/build"
    cache "$generator" "$major" "$minor" "$made"
    run_in root build SHIM_MISSING=
    [ "$status" -eq 0 ] || fail "build over $c: exit $status: $(cat "$T/out")"
    expect_log "build over $c" "$configure"
    got=kept
    [ -e "$T/build/marker" ] || got=gone
    [ "$got" = "$want" ] || fail "build over $c: the old folder was $got"
done

# The display: the program when it answers, the batch demo when it does not.
rm -rf "$T/build"
mkdir -p "$T/build"
printf '#!/usr/bin/env bash\necho "orvel $*" >>"$SHIM_LOG"\n' >"$T/build/orvel"
cat >"$T/build/orvel-cli" <<'EOF'
#!/usr/bin/env bash
echo "orvel-cli $1" >>"$SHIM_LOG"
while [ $# -gt 0 ]; do
    [ "$1" = --csv ] && echo "object-id" >"$2"
    shift
done
EOF
chmod +x "$T/build/orvel" "$T/build/orvel-cli"
run_in root start SHIM_MISSING= DISPLAY=:119 SHIM_XDPY=0
[ "$status" -eq 0 ] || fail "start with a display: exit $status"
grep -qxF "orvel $top/samples/cells.tif" "$T/log" || fail "start with a display: no program"
run_in root start SHIM_MISSING= DISPLAY=:119 SHIM_XDPY=1
[ "$status" -eq 0 ] || fail "start with a dead display: exit $status: $(cat "$T/out")"
grep -q '^orvel ' "$T/log" && fail "start with a dead display started the program"
grep -qx 'orvel-cli measure' "$T/log" || fail "start with a dead display: no batch demo"
run_in root start SHIM_MISSING=
grep -qx 'orvel-cli measure' "$T/log" || fail "start without a display: no batch demo"

if [ "$failures" -gt 0 ]; then
    echo "$failures run-script checks failed" >&2
    exit 1
fi
echo "run-script checks passed"
