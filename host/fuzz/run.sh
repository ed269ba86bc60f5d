#!/usr/bin/env bash
# Builds the host's fuzz target and runs it for a while: 30 s by default, longer by hand
# (host/fuzz/run.sh 3600). Exits non-zero on a crash, a sanitizer report or a broken promise.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-30}
build=build/fuzz
cmake -S host/fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
corpus="$build/corpus"
mkdir -p "$corpus"
cp -n host/fuzz/seeds/* "$corpus"/ 2>/dev/null || true
# Findings are written to $build/ (crash-*, leak-*, timeout-*).
"$build/bridge_fuzz" "$corpus" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/"
