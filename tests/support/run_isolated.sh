#!/usr/bin/env bash
# Runs one test process with a fresh, empty home folder, removed afterwards.
#
# With FERVOR_PRIVATE_DISPLAY=1 (set by the test scripts) and an X display present, the process
# also gets a virtual X server of its own: test processes that run side by side on one display
# take the keyboard focus from each other, and JUCE closes a popup menu as soon as its process
# loses the focus.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/fervor-test-home.XXXXXX")
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$home/Desktop"

if [ "${FERVOR_PRIVATE_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    # The server picks a free display number itself and writes it once it accepts clients.
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$home/display" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$home/display" ] && break; sleep 0.05; done
    [ -s "$home/display" ] && export DISPLAY=":$(head -n1 "$home/display")"
fi

"$@"
