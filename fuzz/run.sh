#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs each for the given seconds (default 60) from a corpus seeded with
# samples/ and tests/fixtures/. Prints the executions of each target; a crash leaves its
# input in build-fuzz/hallazgos/<target>/ and a non-zero exit status.
#   fuzz/run.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
RAIZ=$PWD
SEG=${1:-60}
shift || true
command -v clang++ >/dev/null || { echo "clang++ no esta instalado (apt-get install clang)" >&2; exit 2; }
# Compiler and cache settings come from the environment (CC, CXX, CCACHE_DIR...), never from
# a file of one machine.
LANZADOR=()
command -v ccache >/dev/null && LANZADOR=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
      -DCMAKE_CXX_COMPILER=clang++ -DKT_FUZZ=ON "${LANZADOR[@]}" >/dev/null
OBJETIVOS=("$@")
if [ ${#OBJETIVOS[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do OBJETIVOS+=("$(basename "$f" .cpp)"); done
fi
cmake --build build-fuzz -j"${KT_FUZZ_JOBS:-4}" --target "${OBJETIVOS[@]}"

# Seeds: the files each target reads.
semillas() {
  local t=$1 d=$2
  mkdir -p "$d"
  case $t in
    fuzz_sqlite|fuzz_oracle) cp "$RAIZ"/fuzz/semillas/sql/* "$d"/ ;;
    fuzz_json) cp "$RAIZ"/fuzz/semillas/json/* "$d"/ ;;
    fuzz_textoamoneda) cp "$RAIZ"/fuzz/semillas/importes/* "$d"/ ;;
    fuzz_csv|fuzz_windows1252|fuzz_lineas)
      find "$RAIZ/samples" "$RAIZ/tests/fixtures" -type f \( -name '*.csv' -o -name '*.txt' \) -size -64k \
        -exec cp {} "$d"/ \; ;;
    fuzz_lectores)
      local n=0
      while IFS= read -r f; do
        for k in 0 1 2 3 4; do printf "\\x0$k" | cat - "$f" > "$d/s_${n}_$k"; done
        n=$((n + 1))
      done < <(find "$RAIZ/samples" "$RAIZ/tests/fixtures/voucher_import" -type f \( -name '*.csv' -o -name '*.txt' \) -size -64k) ;;
    fuzz_filas)
      # The kind byte (custom sales and purchases, tax-site received and issued, hotel sales
      # and cash) before each fixture's lines past its header, a few at a time.
      local n=0 k
      while IFS= read -r f; do
        case $(basename "$f") in
          personalizado_compras*) k=1 ;; personalizado*) k=0 ;; arca_recibidos*) k=2 ;;
          arca_emitidos*) k=3 ;; pxsol_ventas*) k=4 ;; pxsol_caja*) k=5 ;; *) continue ;;
        esac
        # The tax-site lists reach the reader as the work file: tab separated, unquoted.
        if [ $k = 2 ] || [ $k = 3 ]; then tail -n +2 "$f" | sed 's/;/\t/g; s/"//g'; else tail -n +2 "$f"; fi |
          split -l 4 - "$d/.trozo_"
        for t in "$d"/.trozo_*; do
          { printf "\\x0$k"; cat "$t"; } > "$d/s_${n}"; n=$((n + 1)); rm -f "$t"
        done
      done < <(find "$RAIZ/samples" "$RAIZ/tests/fixtures/voucher_import" -type f \( -name '*.csv' -o -name '*.txt' \) -size -64k) ;;
  esac
}

fallas=0
for t in "${OBJETIVOS[@]}"; do
  corpus=build-fuzz/corpus/$t
  hallazgos=build-fuzz/hallazgos/$t
  mkdir -p "$hallazgos"
  [ -d "$corpus" ] || semillas "$t" "$corpus"
  dic=()
  [ -f "fuzz/$t.dict" ] && dic=(-dict="fuzz/$t.dict")
  log=build-fuzz/$t.log
  set +e
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
    "build-fuzz/fuzz/$t" -max_total_time="$SEG" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
    -artifact_prefix="$hallazgos/" "${dic[@]}" "$corpus" >"$log" 2>&1
  rc=$?
  set -e
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  [ -n "$execs" ] || execs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  if [ $rc -eq 0 ]; then
    echo "$t: ${execs:-?} ejecuciones en ${SEG} s, sin hallazgos"
  else
    echo "$t: ${execs:-?} ejecuciones, HALLAZGO (codigo $rc): ver $log y $hallazgos/"
    fallas=1
  fi
done
exit $fallas
