#!/usr/bin/env bash
# Installs, builds and starts the program on the embedded demo database (created from db/
# in the user's data folder when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
export KT_DB_DIR="$PWD/db"
exec "$BUILD_DIR/KTImportarComprobantes" "$@"
