#!/usr/bin/env bash
# Runs a command on a virtual display of its own, 1280x800. The X server picks a
# free display number itself (-displayfd), so runs started at the same moment
# never share one, which `xvfb-run -a` cannot promise. -noreset: the server
# must not reset when its last client leaves (the accessibility bus launcher
# connects and leaves just before the application starts; a start during the
# reset cannot connect).
set -uo pipefail
dir=$(mktemp -d)
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
display=""
read -r display <"$dir/display"
if [ -z "$display" ]; then
  echo "the virtual display did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"
"$@"
