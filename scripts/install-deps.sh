#!/usr/bin/env bash
# Installs what the build, the tests and the demo need, from Debian's packages. Idempotent.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config ccache lld
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-odbc qt6-translations-l10n
  libsqlite3-dev sqlite3 libfreexl-dev libxlsxwriter-dev libssl-dev libcurl4-openssl-dev
  unixodbc-dev tdsodbc python3 python3-xlwt python3-xlrd xvfb xauth ca-certificates strace
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
