#!/usr/bin/env bash
# `norva status` as a bar runs it every few seconds: its wall time against `true`, on a session
# bus of its own with no instance running (the command connects, asks whether Norva runs and
# prints its line; with an instance one more bus call reads the state).
#   bench/status.sh [build folder, default build/host] [runs, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/host}
runs=${2:-30}
exec dbus-run-session -- farm-bench -n "$runs" --warmup 3 --vs true -- "$dir/norva" status
