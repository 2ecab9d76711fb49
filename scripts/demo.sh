#!/usr/bin/env bash
# Installs, builds, imports the sample custom sales file into the embedded demo database
# (created from db/ in the user's data folder when missing; KTImportarArchivo prints the run,
# its counts and the report's path; run again, it books nothing) and opens the import wizard
# on it. Without a display it exits after the import with the tool's status.
# The application user DEMO gets the demo-only password "demo" (stored as a salted hash); the
# program is started as the suite's menu starts it, with a command line naming the database,
# the user and that password.
# Extra arguments replace that command line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Only what the demo runs: the tests and benches are built by scripts/test.sh.
bash scripts/build.sh KTImportarComprobantes KTCrearBase KTClaveUsuario KTImportarArchivo
BUILD_DIR=${BUILD_DIR:-build}
export KT_DB_DIR="$PWD/db"
DEMO_DIR=${KT_DEMO_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/KTImportarComprobantes}
mkdir -p "$DEMO_DIR"
chmod 700 "$DEMO_DIR"
BASE="$DEMO_DIR/demo.db"
if [ ! -f "$BASE" ]; then
  "$BUILD_DIR/KTCrearBase" --demo "$BASE"
fi
printf 'demo\n' | "$BUILD_DIR/KTClaveUsuario" --base "$BASE" --usuario DEMO >/dev/null
LINEA="@Server=sqlite; @DbName=$BASE; @Usuario=DEMO; @Password=demo; orbe@"
hay_pantalla() {
  case "${QT_QPA_PLATFORM:-}" in offscreen*|minimal*) return 1 ;; esac
  [ -n "${WAYLAND_DISPLAY:-}" ] && return 0
  [ -n "${DISPLAY:-}" ] || return 1
  # A DISPLAY that names no running server counts as none.
  if command -v xdpyinfo >/dev/null 2>&1; then xdpyinfo >/dev/null 2>&1; fi
}
# The sample custom sales file, booked as one import run (a second run finds every
# voucher already booked and writes nothing).
echo "Importando samples/personalizado_ventas_demo.txt en $BASE"
set +e
"$BUILD_DIR/KTImportarArchivo" "$LINEA" --tipo 0 --archivo samples/personalizado_ventas_demo.txt --alta \
  2>"$DEMO_DIR/importacion.log"
estado=$?
set -e
[ $estado -eq 0 ] || echo "La importacion no llego a su fin (estado $estado): ver $DEMO_DIR/importacion.log"
if ! hay_pantalla; then
  exit $estado
fi
if [ $# -gt 0 ]; then
  exec "$BUILD_DIR/KTImportarComprobantes" "$@"
fi
exec "$BUILD_DIR/KTImportarComprobantes" "$LINEA"
