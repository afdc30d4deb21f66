#!/usr/bin/env bash
# The Windows bundle's quorbel_lv2.dll under Wine against the Linux bundle's
# quorbel_lv2.so: the same descriptor-level render, built for each, must
# print the same hashes of every output bit.
#
#   tests/lv2/compare-windows.sh LINUX_BUILD WINDOWS_BUILD
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)

expected=$("$linux/tests/lv2/quorbel_lv2_descriptor_render" "$linux/Quorbel.lv2/quorbel_lv2.so")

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
actual=$("$root/scripts/wine-run" "$windows/tests/lv2/quorbel_lv2_descriptor_render.exe" \
  "$windows/Quorbel.lv2/quorbel_lv2.dll")

if [ "$expected" != "$actual" ]; then
  echo "compare-windows: the DLL under Wine renders other bits than the Linux bundle" >&2
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  exit 1
fi
echo "$actual" | sed 's/^/same under Wine: /'
