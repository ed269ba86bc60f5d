#!/usr/bin/env bash
# Measures Norva against the floor program and the peers (Hamster, KTimeTracker, installed from
# Debian when absent) and prints one table (also kept in build/bench/table.md).
#   bench/run.sh [--runs N] [--cpu-runs N] [--cpu-seconds S] [--soak-minutes M]
#                [--only desktop|peers|page|files|sync] [--profile] [--no-build]
# --profile measures the page on an unminified build and records where the tick's script time
# goes (build/bench/results/page-scale.json, "hot").
# With the defaults (7 start runs, 3 CPU runs of 3 x 60 s each, a 10-minute soak) the desktop
# part takes about half an hour, and the peers about as long again.
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
only=""
profile=0
while (($#)); do
  case $1 in
    --runs) export NORVA_BENCH_RUNS=$2; shift ;;
    --cpu-runs) export NORVA_BENCH_CPU_RUNS=$2; shift ;;
    --cpu-seconds) export NORVA_BENCH_CPU_SECONDS=$2; shift ;;
    --soak-minutes) export NORVA_BENCH_SOAK_MINUTES=$2; shift ;;
    --only) only=$2; shift ;;
    --no-build) build=0 ;;
    --profile) profile=1 ;;
    -h | --help) sed -n '2,8p' "$0"; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
case $only in
  "") ;;
  desktop) export NORVA_BENCH_ONLY="bench/{desktop,peers}.measure.ts" NORVA_BENCH_KEEP=1 ;;
  peers) export NORVA_BENCH_ONLY=bench/peers.measure.ts NORVA_BENCH_KEEP=1 ;;
  page) export NORVA_BENCH_ONLY=bench/page-scale.measure.ts NORVA_BENCH_KEEP=1 ;;
  files) export NORVA_BENCH_ONLY=bench/files.measure.ts NORVA_BENCH_KEEP=1 ;;
  sync) export NORVA_BENCH_ONLY="bench/sync-*.measure.ts" NORVA_BENCH_KEEP=1 ;;
  *) echo "--only takes desktop, peers, page, files or sync" >&2; exit 2 ;;
esac

# The peers, each measured with a timer running under the same desktop.
missing=()
# Debian's Hamster needs python3-gi-cairo for its window but does not depend on it.
for package in hamster-time-tracker python3-gi-cairo ktimetracker; do
  dpkg-query -W -f '${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  $( ((EUID)) && echo sudo) env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

if ((build)); then
  # libxtst-dev for the benchmark's own pointer (click/click.cpp).
  NORVA_TEST_DEPS=1 NORVA_EXTRA_APT="${NORVA_EXTRA_APT:-} libxtst-dev" ./scripts/setup.sh
  ./scripts/build.sh
  cmake -S bench -B build/bench -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/bench -j"$(nproc)"
fi

if ((profile)); then
  npx vite build --minify false --outDir ../build/bench/page-plain --emptyOutDir --logLevel warn
  export NORVA_BENCH_PAGE_DIR=build/bench/page-plain NORVA_BENCH_PROFILE=1
fi

# A private session bus, as a desktop session has, for the tray and for single-instance checks.
dbus-run-session -- npx vitest run -c bench/vitest.config.ts --reporter=dot
echo
cat build/bench/table.md
