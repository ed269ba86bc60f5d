#!/usr/bin/env bash
# Builds Norva and runs every check and test suite; ends with "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
export NORVA_TEST_DEPS=1
export NORVA_WERROR=ON
./scripts/setup.sh || { echo "0 passed, 1 failed"; exit 1; }

RESULTS=build/test-results
rm -rf "$RESULTS"
mkdir -p "$RESULTS"

# Each suite leaves "<passed> <failed>" in $RESULTS/<name>.count.
record() { echo "$2 $3" >"$RESULTS/$1.count"; }

check() { # a single pass/fail check
  local name=$1
  shift
  echo "== $name"
  if "$@"; then record "$name" 1 0; else record "$name" 0 1; fi
}

vitest_suite() { # name, config
  local name=$1 config=$2
  echo "== $name"
  npx vitest run -c "$config" --reporter=default --reporter=json \
    --outputFile.json="$PWD/$RESULTS/$name.json"
  local rc=$?
  node scripts/count-results.mjs vitest "$RESULTS/$name.json" $rc >"$RESULTS/$name.count"
}

check typecheck npx tsc -p tsconfig.json
check lint npm run --silent lint
check clang-format bash -c 'find host bench -name "*.cpp" -o -name "*.h" 2>/dev/null | grep -v "^build/" | xargs -r clang-format --dry-run --Werror'
check packaging-metadata bash -c 'appstreamcli validate --no-net host/packaging/*.metainfo.xml && desktop-file-validate host/packaging/*.desktop'
vitest_suite unit vitest.config.ts

echo "== build"
if ./scripts/build.sh; then
  record build 1 0
  echo "== host"
  (cd build/host && ctest --output-on-failure --output-junit "$PWD/../../$RESULTS/host.xml")
  rc=$?
  node scripts/count-results.mjs junit "$RESULTS/host.xml" $rc >"$RESULTS/host.count"
  echo "== host-sanitized"
  # The host's unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, built
  # alone (only the test program) in a folder of their own.
  sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  rc=1
  if cmake -S . -B build/sanitized -DCMAKE_BUILD_TYPE=Debug -DNORVA_WERROR=ON \
    -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null &&
    cmake --build build/sanitized -j"$(nproc)" --target norva_tests; then
    (cd build/sanitized/host &&
      ctest --output-on-failure --output-junit "$PWD/../../../$RESULTS/host-sanitized.xml")
    rc=$?
  fi
  node scripts/count-results.mjs junit "$RESULTS/host-sanitized.xml" $rc \
    >"$RESULTS/host-sanitized.count"
  check fuzz host/fuzz/run.sh 30
  for config in vitest.browser.config.ts vitest.app.config.ts; do
    [[ -f $config ]] || continue
    name=${config#vitest.}
    vitest_suite "${name%.config.ts}" "$config"
  done
else
  record build 0 1
fi

node scripts/count-results.mjs total "$RESULTS"
