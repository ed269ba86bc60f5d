#!/usr/bin/env bash
# Builds the page into dist/ and the host (with dist/ embedded) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
npx vite build --logLevel warn
# NORVA_WERROR=ON (scripts/test.sh, CI) makes compiler warnings stop the build.
cmake -S . -B build -DCMAKE_BUILD_TYPE="${NORVA_BUILD_TYPE:-Release}" \
  -DNORVA_WERROR="${NORVA_WERROR:-OFF}" ${NORVA_CMAKE_ARGS:-} >/dev/null
cmake --build build -j"$(nproc)"
