#!/usr/bin/env bash
# Installs, builds and starts the program on the embedded demo database, created from db/
# in the user's data folder when missing, after importing the sample custom sales file
# into it (KTImportarArchivo prints the run and its counts). Its application user DEMO
# gets the demo-only password "demo" (stored as a salted hash); the program is started as
# the suite's menu starts it, with a command line naming the database, the user and that
# password.
# Extra arguments replace that command line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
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
# The sample custom sales file, booked as one import run (a second start finds every
# voucher already booked and writes nothing).
echo "Importando samples/personalizado_ventas_demo.txt en $BASE"
"$BUILD_DIR/KTImportarArchivo" "$LINEA" --tipo 0 --archivo samples/personalizado_ventas_demo.txt --alta \
  2>"$DEMO_DIR/importacion.log" || echo "La importacion no llego a su fin: ver $DEMO_DIR/importacion.log"
if [ $# -gt 0 ]; then
  exec "$BUILD_DIR/KTImportarComprobantes" "$@"
fi
exec "$BUILD_DIR/KTImportarComprobantes" "$LINEA"
