#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# node_hangup.sh NODE PROGRAM HANG_LIMIT - under node, a hang-up ends the
# run even where it was ignored when the program started (as nohup does):
# node puts SIGHUP back to its default action, where the native program
# keeps the disposition it inherits. The program is started with SIGHUP
# ignored, on a FIFO this script holds open, so that it waits for input;
# once it has written its prompt it is sent SIGHUP and must end by it.
set -u
node=$1 program=$2 limit=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/input"
exec 3<>"$work/input"
(trap '' HUP; exec "$node" "$program") <"$work/input" >"$work/output" 2>"$work/errors" &
pid=$!
prompt='signal the end of the program input.'
for ((waited = 0; waited < limit * 10; ++waited)); do
  grep -q "$prompt" "$work/output" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q "$prompt" "$work/output"; then
  echo "the program did not write its prompt"
  kill -KILL "$pid" 2>/dev/null
  exit 1
fi
kill -HUP "$pid"
for ((waited = 0; waited < limit * 10; ++waited)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "the program was still running ${limit} s after SIGHUP"
  kill -KILL "$pid"
  exit 1
fi
wait "$pid" 2>/dev/null
status=$?
if [[ $status -ne $((128 + 1)) ]]; then
  echo "expected the run to end by SIGHUP (status 129), got status $status"
  exit 1
fi
echo "the run ended by SIGHUP under node, as expected"
