#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks what a desktop
# expects: the binary, its shipped files, a valid .desktop file, the icon and
# a valid AppStream file; then starts the installed binary, which must find
# its shipped files in the installed data folder.
set -euo pipefail
BUILD=$1
PREFIX=$(mktemp -d)
trap 'rm -rf "$PREFIX"' EXIT
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null

for f in bin/orvel share/orvel/assets/albumCategory.json share/orvel/assets/bible_verse.json \
         share/applications/orvel.desktop share/icons/hicolor/scalable/apps/orvel.svg \
         share/metainfo/net.orvelmedia.orvel.metainfo.xml; do
  [ -e "$PREFIX/$f" ] || { echo "missing after install: $f"; exit 1; }
done
desktop-file-validate "$PREFIX/share/applications/orvel.desktop"
appstreamcli validate --no-net "$PREFIX/share/metainfo/net.orvelmedia.orvel.metainfo.xml"

# The installed binary, away from the source tree: it starts and reads the
# shipped album categories from share/orvel/assets (the splash's start-up
# work and the home page need them); no hosts answer, which is fine here.
cd "$PREFIX"
export QT_QPA_PLATFORM=offscreen ORVEL_PREFS_DIR="$PREFIX/prefs" ORVEL_DATA_DIR="$PREFIX/data" XDG_CACHE_HOME="$PREFIX/cache" ORVEL_HOSTS=127.0.0.1:9
unset ORVEL_ASSETS_DIR
strace_log="$PREFIX/open.log"
if command -v strace >/dev/null; then
  timeout 8 strace -f -e trace=openat -o "$strace_log" "$PREFIX/bin/orvel" >"$PREFIX/app.log" 2>&1 || true
  grep -q "$PREFIX/share/orvel/assets/" "$strace_log" || { echo "installed assets not read"; tail -20 "$PREFIX/app.log"; exit 1; }
else
  timeout 8 "$PREFIX/bin/orvel" >"$PREFIX/app.log" 2>&1 || true
fi
if grep -qi "segmentation\|aborted\|cannot open asset" "$PREFIX/app.log"; then
  cat "$PREFIX/app.log"; exit 1
fi
echo "install: passed"
