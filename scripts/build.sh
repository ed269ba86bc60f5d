#!/usr/bin/env bash
# Builds the page into dist/ and the host (with dist/ embedded) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
npx vite build --logLevel warn
cmake -S . -B build -DCMAKE_BUILD_TYPE="${NORVA_BUILD_TYPE:-Release}" ${NORVA_CMAKE_ARGS:-} >/dev/null
cmake --build build -j"$(nproc)"
