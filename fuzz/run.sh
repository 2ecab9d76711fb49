#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs each for the given seconds (default 60) from a corpus seeded with
# samples/ and tests/fixtures/. Prints the executions of each target; a crash leaves its
# input in build-fuzz/hallazgos/<target>/ and a non-zero exit status. A workbook that makes
# the converter child die or hang is kept in build-fuzz/caidas/<target>/ (the converter runs
# apart so that such a file ends it only: counted, no finding).
#   fuzz/run.sh [seconds] [target...]
# Environment: KT_FUZZ_DIR (build folder, build-fuzz), KT_FUZZ_JOBS (4), KT_FUZZ_PYTHON (the
# python3 with xlwt that writes the workbook seeds: /usr/bin/python3, else python3 on PATH),
# KT_FUZZ_TIMEOUT (seconds one input may take, 20), CC/CXX-style settings of ccache.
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
DIR=${KT_FUZZ_DIR:-build-fuzz}
cmake -S . -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
      -DCMAKE_CXX_COMPILER=clang++ -DKT_FUZZ=ON "${LANZADOR[@]}" >/dev/null
OBJETIVOS=("$@")
if [ ${#OBJETIVOS[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do OBJETIVOS+=("$(basename "$f" .cpp)"); done
fi
cmake --build "$DIR" -j"${KT_FUZZ_JOBS:-4}" --target "${OBJETIVOS[@]}"
DIR=$(cd "$DIR" && pwd)
PY=${KT_FUZZ_PYTHON:-}
[ -n "$PY" ] || { [ -x /usr/bin/python3 ] && PY=/usr/bin/python3; } || PY=$(command -v python3 || true)
# The workbooks the tests generate (fixture JSON files) and the master-data model workbooks,
# written once into the build folder and shared by the workbook targets' seeds.
LIBROS=$DIR/libros
libros() {
  [ -d "$LIBROS" ] && return 0
  mkdir -p "$LIBROS"
  [ -n "$PY" ] || return 0
  local j
  for j in tests/fixtures/masterdata/libros.json tests/fixtures/masterdata_import/libros_maestros.json \
           tests/fixtures/voucher_import/pedidos.json tests/fixtures/voucher_import/libros_arca.json; do
    "$PY" tests/fixtures/masterdata/generar_libros.py "$LIBROS/$(basename "$j" .json)" "$j" >/dev/null 2>&1 || true
  done
  mkdir -p "$LIBROS/modelos"
  "$PY" samples/generar_modelos_maestros.py "$LIBROS/modelos" >/dev/null 2>&1 || true
}
# The kind byte of a voucher file by its name (fuzz_filas, fuzz_ruta); empty for no kind.
tipo_de() {
  case $(basename "$1") in
    personalizado_compras*) echo 1 ;; personalizado*) echo 0 ;; arca_recibidos*) echo 2 ;;
    arca_emitidos*) echo 3 ;; pxsol_ventas*) echo 4 ;; pxsol_caja*) echo 5 ;; *) echo ;;
  esac
}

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
    fuzz_ruta)
      # Whole files (their first lines when large) behind their kind's byte.
      local n=0 k
      while IFS= read -r f; do
        k=$(tipo_de "$f")
        [ -n "$k" ] || continue
        { printf "\\x0$k"; head -n 40 "$f"; } > "$d/s_${n}"; n=$((n + 1))
      done < <(find "$RAIZ/samples" "$RAIZ/tests/fixtures/voucher_import" -type f \( -name '*.csv' -o -name '*.txt' \)) ;;
    fuzz_libro)
      libros
      find "$RAIZ/samples" "$RAIZ/tests/fixtures" -type f -name '*.xls' -size -256k -exec cp {} "$d"/ \;
      # The generated ones share names across folders: numbered.
      local n=0
      while IFS= read -r f; do cp "$f" "$d/l_$n.xls"; n=$((n + 1)); done < <(find "$LIBROS" -name '*.xls' -size -256k) ;;
    fuzz_maestros)
      # Low bits the kind (salespeople, articles, customers, suppliers); bit 2 a workbook.
      libros
      local n=0 k f
      for f in "$RAIZ"/samples/*_demo.txt "$RAIZ"/tests/fixtures/masterdata_import/*.txt \
               "$LIBROS"/modelos/*.xls "$LIBROS"/libros_maestros/*.xls; do
        [ -f "$f" ] || continue
        case $(basename "$f") in
          vendedores*|*VENDEDORES*) k=0 ;; articulos*|*ARTICULOS*) k=1 ;; clientes*|cliprov*|*CLIPROV*) k="2 3" ;;
          *) continue ;;
        esac
        for t in $k; do
          case $f in *.xls) t=$((t + 4)) ;; esac
          { printf "\\x0$t"; cat "$f"; } > "$d/s_${n}"; n=$((n + 1))
        done
      done ;;
    fuzz_pedidos)
      libros
      local n=0
      while IFS= read -r f; do cp "$f" "$d/p_$n.xls"; n=$((n + 1)); done < <(find "$LIBROS/pedidos" -name '*.xls' 2>/dev/null) ;;
  esac
}

fallas=0
for t in "${OBJETIVOS[@]}"; do
  corpus=$DIR/corpus/$t
  hallazgos=$DIR/hallazgos/$t
  caidas=$DIR/caidas/$t
  mkdir -p "$hallazgos"
  [ -d "$corpus" ] || semillas "$t" "$corpus"
  dic=()
  [ -f "fuzz/$t.dict" ] && dic=(-dict="fuzz/$t.dict")
  log=$DIR/$t.log
  set +e
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
    KT_FUZZ_LEER_LIBRO="$DIR/KTLeerLibro" KT_FUZZ_CAIDAS="$caidas" \
    "$DIR/fuzz/$t" -max_total_time="$SEG" -max_len=65536 -timeout="${KT_FUZZ_TIMEOUT:-20}" -rss_limit_mb=4096 \
    -artifact_prefix="$hallazgos/" "${dic[@]}" "$corpus" >"$log" 2>&1
  rc=$?
  set -e
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  [ -n "$execs" ] || execs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  nc=$(find "$caidas" -type f 2>/dev/null | wc -l || true)
  [ "$nc" -eq 0 ] || echo "$t: $nc libros hicieron caer al lector (en $caidas)"
  if [ $rc -eq 0 ]; then
    echo "$t: ${execs:-?} ejecuciones en ${SEG} s, sin hallazgos"
  else
    echo "$t: ${execs:-?} ejecuciones, HALLAZGO (codigo $rc): ver $log y $hallazgos/"
    fallas=1
  fi
done
exit $fallas
