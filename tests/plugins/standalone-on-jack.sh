#!/usr/bin/env bash
# The standalone on JACK's dummy driver: it joins the graph with stereo in
# and out, takes connections, runs the plug-in in JACK's process thread for
# a second and is still there, then ends on SIGTERM.
#
#   standalone-on-jack.sh STANDALONE
set -euo pipefail
standalone=$1
server=quorbel-standalone-$$
scratch=$(mktemp -d)
jackd_pid=
standalone_pid=
cleanup() {
  if [ -n "$standalone_pid" ]; then kill "$standalone_pid" 2>/dev/null || true; wait "$standalone_pid" 2>/dev/null || true; fi
  if [ -n "$jackd_pid" ]; then kill "$jackd_pid" 2>/dev/null || true; wait "$jackd_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "standalone-on-jack: $*" >&2; cat "$scratch/standalone.log" >&2 2>/dev/null || true; exit 1; }

jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$scratch/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait -s "$server" -w -t 10 >/dev/null 2>&1 || { cat "$scratch/jackd.log" >&2; fail "jackd did not start"; }
export JACK_DEFAULT_SERVER=$server

"$standalone" >"$scratch/standalone.log" 2>&1 &
standalone_pid=$!
for _ in $(seq 50); do
  if jack_lsp 2>/dev/null | grep -q '^Quorbel:audio_out_2$'; then break; fi
  sleep 0.1
done
ports=$(jack_lsp 2>/dev/null | grep '^Quorbel:audio_' || true)
[ "$(echo "$ports" | grep -c .)" -eq 4 ] || fail "not four audio ports: $ports"
jack_connect system:capture_1 Quorbel:audio_in_1 || fail "cannot connect its input"
jack_connect Quorbel:audio_out_1 system:playback_1 || fail "cannot connect its output"
sleep 1
kill -0 "$standalone_pid" 2>/dev/null || fail "it ended while running"
kill -TERM "$standalone_pid"
for _ in $(seq 50); do
  kill -0 "$standalone_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$standalone_pid" 2>/dev/null; then fail "it did not end on SIGTERM"; fi
standalone_pid=
echo "standalone-on-jack: four ports, connected, ran, ended"
