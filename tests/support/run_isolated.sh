#!/usr/bin/env bash
# Runs one test process with a fresh, empty home folder, removed afterwards.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/fervor-test-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$home/Desktop"
"$@"
