#!/usr/bin/env bash
# Runs a command on a virtual X display with a real window manager, the way people meet the
# program: starts Xvfb on a free display and openbox on it, waits until both are up, runs the
# command with QT_QPA_PLATFORM=xcb, and stops both. The command's exit status is ours.
#   tests/support/with_wm.sh [-d FIRST_DISPLAY] COMMAND [ARGS...]
set -uo pipefail

first=99
if [ "${1:-}" = -d ]; then first=$2; shift 2; fi
[ $# -gt 0 ] || { echo "usage: $0 [-d FIRST_DISPLAY] COMMAND [ARGS...]" >&2; exit 2; }
for tool in Xvfb openbox xdpyinfo; do
    command -v "$tool" >/dev/null || { echo "with_wm: $tool is not installed" >&2; exit 2; }
done

xvfb_pid= wm_pid= work=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    [ -n "$work" ] && rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

work=$(mktemp -d)
# A display is free when neither its lock file nor its socket exists; Xvfb itself refuses a
# taken one, so a race with another starter only costs a retry.
display=
for ((n = first; n < first + 100; n++)); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && { display=":$n"; break; }
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$display" ] && break
    kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; xvfb_pid=
done
[ -n "$display" ] || { echo "with_wm: no free X display from :$first" >&2; cat "$work/xvfb.log" >&2; exit 2; }
export DISPLAY=$display

# openbox owns the WM_S0 selection once it manages the screen.
HOME=$work openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
ready=
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && { ready=1; break; }
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$ready" ] || { echo "with_wm: openbox did not start" >&2; cat "$work/openbox.log" >&2; exit 2; }

QT_QPA_PLATFORM=xcb "$@"
