#!/usr/bin/env bash
# Installs what is missing, builds Norva and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
exec build/host/norva "$@"
