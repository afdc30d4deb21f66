#!/usr/bin/env bash
# jalv, a real-time LV2 host, runs the bundle in JACK's process thread on the
# dummy driver (256-frame periods, so jalv declares its block lengths): the
# audio ports join the graph, a control typed at jalv's console reaches the
# plug-in, and host and plug-in end cleanly.
#
#   jalv-on-jack.sh SEARCH_DIR SYSTEM_LV2_DIR [SANITIZER_RUNTIME]
#
# With a sanitizer build's bundle, its runtime is preloaded into jalv alone
# (the bundle needs it first in the program that opens it).
set -euo pipefail
search_dir=$1
system_dir=$2
preload=()
if [ -n "${3:-}" ]; then preload=(env "LD_PRELOAD=$3" ASAN_OPTIONS=detect_leaks=0); fi
uri=urn:quorbel:mid-side-eq
server=quorbel-test-$$
scratch=$(mktemp -d)
jackd_pid=
cleanup() {
  if [ -n "$jackd_pid" ]; then kill "$jackd_pid" 2>/dev/null || true; wait "$jackd_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$scratch/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait -s "$server" -w -t 10 >/dev/null 2>&1 || { cat "$scratch/jackd.log" >&2; echo "jalv-on-jack: jackd did not start" >&2; exit 1; }

export JACK_DEFAULT_SERVER=$server LV2_PATH=$search_dir:$system_dir
# The console: wait for the client, wire the dummy's capture through the
# plug-in to its playback, move a control, list the ports, and close stdin,
# which ends jalv.
{
  for _ in $(seq 150); do jack_lsp -s "$server" 2>/dev/null | grep -q '^Quorbel:inLeft$' && break; sleep 0.1; done
  jack_connect -s "$server" system:capture_1 Quorbel:inLeft
  jack_connect -s "$server" system:capture_2 Quorbel:inRight
  jack_connect -s "$server" Quorbel:outLeft system:playback_1
  jack_connect -s "$server" Quorbel:outRight system:playback_2
  echo "band2GainDb = 12"
  sleep 1
  jack_lsp -s "$server" -c >"$scratch/ports"
  echo "controls"
  sleep 0.5
} | "${preload[@]}" jalv -c band4Type=2 "$uri" >"$scratch/jalv.out" 2>"$scratch/jalv.err"

fail() { echo "jalv-on-jack: $*" >&2; cat "$scratch/jalv.out" "$scratch/jalv.err" >&2; exit 1; }
grep -q '^Block length: 256 frames' "$scratch/jalv.out" || fail "jalv did not run at 256 frames"
grep -q 'band2GainDb = 12.000000' "$scratch/jalv.out" || fail "the typed control did not arrive"
grep -q 'band4Type = 2.000000' "$scratch/jalv.out" || fail "the control given on the command line did not arrive"
grep -A1 '^Quorbel:outLeft$' "$scratch/ports" | grep -q 'system:playback_1' || fail "the output was not in the graph"
if grep -qi 'error\|warning' "$scratch/jalv.err"; then fail "jalv reported a problem"; fi
kill -0 "$jackd_pid" || fail "jackd ended while the plug-in ran"
echo "jalv ran $uri on JACK's dummy driver"
