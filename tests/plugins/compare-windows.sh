#!/usr/bin/env bash
# The Windows Quorbel.clap and Quorbel.vst3 under Wine against the Linux
# modules: the same render program, built for each system, must print the
# same hash of every output bit, format by format.
#
#   tests/plugins/compare-windows.sh LINUX_BUILD WINDOWS_BUILD
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)

render=$linux/tests/plugins/quorbel_plugin_render
expected=$("$render" clap "$linux/plugins/Quorbel.clap"
           "$render" vst3 "$linux/plugins/Quorbel.vst3/Contents/x86_64-linux/Quorbel.so")

prefix=$(mktemp -d "$windows/wine-prefix.XXXXXX")
export WINEPREFIX=$prefix
cleanup() {
  for server in wineserver64 /usr/lib/wine/wineserver64 wineserver; do
    if command -v "$server" >/dev/null 2>&1; then "$server" -k 2>/dev/null || true; break; fi
  done
  rm -rf "$prefix"
}
trap cleanup EXIT
"$root/scripts/wine-run" wineboot >/dev/null 2>&1 || true
render=$windows/tests/plugins/quorbel_plugin_render.exe
actual=$("$root/scripts/wine-run" "$render" clap "$windows/plugins/Quorbel.clap"
         "$root/scripts/wine-run" "$render" vst3 "$windows/plugins/Quorbel.vst3/Contents/x86_64-win/Quorbel.vst3")

if [ "$expected" != "$actual" ]; then
  echo "compare-windows: the Windows modules under Wine render other bits than the Linux ones" >&2
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  exit 1
fi
echo "$actual" | sed 's/^/same under Wine: /'
