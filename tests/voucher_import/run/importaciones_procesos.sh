#!/usr/bin/env bash
# Imports run as separate processes on one embedded database.
#   (no argument)  A 2,000-voucher import killed with SIGKILL at random points, a few
#                  times: after every kill the database holds whole vouchers only (all lines
#                  of a voucher under one entry number, balanced, with their header; no
#                  header without lines; no entry number shared by two vouchers; each voucher
#                  with its audit row and its control row under its run's number). A last
#                  run then completes and every voucher of the file stands exactly once. The
#                  seed is printed; KT_SEMILLA=<seed> repeats a run.
#   simultaneas    Two imports of different files at once: distinct run numbers, every
#                  voucher of both files written, no entry number holding two vouchers.
#   mismoarchivo   The same file imported by two processes at once: every voucher of it
#                  written once, whichever run booked it.
#   cadatipo       Every kind that books (custom sales and purchases creating their accounts,
#                  both tax-site lists, hotel sales and cash): one file by two processes, the
#                  second reading it backwards and started once the first has booked a voucher,
#                  both booking; one balanced entry per voucher of the file, one account per
#                  document.
set -euo pipefail
MODO=${1:-matar}
BUILD=${KT_BUILD_DIR:?KT_BUILD_DIR}
FUENTES=${KT_SOURCE_DIR:?KT_SOURCE_DIR}
export KT_DB_DIR="$FUENTES/db"
SEMILLA=${KT_SEMILLA:-$(( $(date +%s%N) % 1000000 ))}
echo "semilla: $SEMILLA"
RANDOM=$SEMILLA
MUERTES=${KT_MUERTES:-4}

# A kill is about processes, not disks: a memory-backed folder keeps the run short.
BASE_TMP=/dev/shm
[ -d "$BASE_TMP" ] && [ -w "$BASE_TMP" ] || BASE_TMP=${TMPDIR:-/tmp}
DIR=$(mktemp -d "$BASE_TMP/kt-kill9.XXXXXX")
trap '[ -n "${KT_CONSERVAR:-}" ] || rm -rf "$DIR"' EXIT
BASE="$DIR/demo.db"
ARCHIVO="$DIR/ventas.txt"
"$BUILD/KTCrearBase" --demo "$BASE" >/dev/null
printf 'demo\n' | "$BUILD/KTClaveUsuario" --base "$BASE" --usuario DEMO >/dev/null
LINEA="@Server=sqlite; @DbName=$BASE; @Usuario=DEMO; @Password=demo; orbe@"

# A custom sales file of invoices of the demo customer (branch $2, numbers 1 to $3), by code
# and by CUIT, some with a perception and some a cent off their parts (each booked with a
# difference line).
generar() {
/usr/bin/python3 - "$1" "$2" "$3" <<'EOF'
import sys
cab = ["Cuenta", "Nombre", "CUIT", "Domicilio", "Imputacion", "Fh Subdiario", "Nro Factura", "Letra",
       "Fh Comprobante", "Imp. Gravado", "Imp. No Gravado", "Imp. Iva 21", "Imp. Iva 10.5", "Percepcion IVA",
       "Percepcion IIBB", "Localidad", "Total", "TC", "Vencimiento"]
coma = lambda x: ("%.2f" % x).replace(".", ",")
with open(sys.argv[1], "w", encoding="cp1252", newline="") as f:
    f.write("\t".join(cab) + "\r\n")
    for i in range(1, int(sys.argv[3]) + 1):
        neto = 100 + i % 97
        iva = round(neto * 0.21, 2)
        perc = i % 5
        total = neto + iva + perc + (0.01 if i % 7 == 0 else 0)
        cuenta, cuit = ("112010002", "30711111118") if i % 2 else ("", "30-71111111-8")
        f.write("\t".join([cuenta, "CLIENTE DEMO UNO S.R.L.", cuit, "", "", "", "%s-%08d" % (sys.argv[2], i), "A",
                           "%02d/%02d/2024" % (1 + i % 28, 1 + i % 12), coma(neto), "0", coma(iva), "0", str(perc),
                           "0", "", coma(total), "FC", ""]) + "\r\n")
EOF
}

# $1: "parcial", or the file vouchers expected whole: "SUCURSAL:CANTIDAD ...".
verificar() {
  /usr/bin/python3 - "$BASE" "$1" <<'EOF'
import sqlite3, sys
base, completo = sys.argv[1], sys.argv[2] != "parcial"
db = sqlite3.connect(base)
ci = lambda s: (s or "").rstrip(" ").casefold()
db.create_collation("KT_CI", lambda a, b: (ci(a) > ci(b)) - (ci(a) < ci(b)))
db.create_collation("KT_CI_AI", lambda a, b: (ci(a) > ci(b)) - (ci(a) < ci(b)))
fallas = []
lineas = db.execute("SELECT TC, Sucursal, Numero, Letra, Periodo, MES_OPERATIVO, Tipo_Reg, [NUMERO ASIENTO], "
                    "Secuencia, [DEBE-HABER], Importe FROM MV_ASIENTOS").fetchall()
cptes, asientos = {}, {}
for tc, suc, nro, letra, per, mes, reg, num, sec, dh, imp in lineas:
    c = cptes.setdefault((tc.strip(), suc, nro, letra), {"num": set(), "sec": [], "d": 0.0, "h": 0.0})
    c["num"].add((per, mes, reg, num))
    c["sec"].append(sec)
    c["d" if dh == "D" else "h"] += imp
    asientos.setdefault((per, mes, reg, num), set()).add((tc.strip(), suc, nro, letra))
for k, c in cptes.items():
    if len(c["num"]) != 1:
        fallas.append("lineas bajo mas de un numero: %s %s" % (k, c["num"]))
    if sorted(c["sec"]) != list(range(1, len(c["sec"]) + 1)):
        fallas.append("secuencias incompletas o repetidas: %s %s" % (k, sorted(c["sec"])))
    if abs(c["d"] - c["h"]) > 0.00005:
        fallas.append("asiento sin balancear: %s D %s H %s" % (k, c["d"], c["h"]))
for k, v in asientos.items():
    if len(v) != 1:
        fallas.append("un numero de asiento con lineas de %d comprobantes: %s" % (len(v), k))
cabeceras = {}
for tc, idc in db.execute("SELECT TC, IDCOMPROBANTE FROM V_MV_CPTE"):
    k = (tc.strip(), idc[:4], idc[4:12], idc[12:])
    cabeceras[k] = cabeceras.get(k, 0) + 1
for k, n in cabeceras.items():
    if n != 1:
        fallas.append("cabecera repetida: %s" % (k,))
    if k not in cptes:
        fallas.append("cabecera sin lineas: %s" % (k,))
for k in cptes:
    if k not in cabeceras:
        fallas.append("lineas sin cabecera: %s" % (k,))
# Each voucher written commits with its audit row and its run's control row.
auditoria = {}
for tc, idc in db.execute("SELECT TC, IdComprobante FROM V_MV_CPTEACCIONES WHERE Tipo_accion = 'A'"):
    k = (tc.strip(), idc[:4], idc[4:12], idc[12:])
    auditoria[k] = auditoria.get(k, 0) + 1
# A booked voucher's control row says so from its commit, whether or not the run got to its
# reconciliation.
controles = {}
for tc, suc, nro, letra, run, mensaje in db.execute(
        "SELECT TRIM(TC), SUCURSAL, NUMERO, LETRA, TRANSMISION, MENSAJE FROM AUX_MV_CTROL_CPTE"):
    controles.setdefault((tc, suc, nro, letra, run), set()).add(mensaje)
runs = {}
for tc, suc, nro, letra, run in db.execute("SELECT DISTINCT TC, Sucursal, Numero, Letra, Transmision FROM MV_ASIENTOS"):
    runs.setdefault((tc.strip(), suc, nro, letra), set()).add(run)
# ... and only the run that booked it says so.
for (tc, suc, nro, letra, run), mensajes in controles.items():
    if "CORRECTO - SE DIO DE ALTA EN EL SISTEMA" in mensajes and run not in runs.get((tc, suc, nro, letra), ()):
        fallas.append("la transmision %s dice que dio de alta %s, que no grabo" % (run, (tc, suc, nro, letra)))
for k in cptes:
    if auditoria.get(k, 0) != 1:
        fallas.append("%d filas de auditoria: %s" % (auditoria.get(k, 0), k))
    for run in runs.get(k, ()):
        if k + (run,) not in controles:
            fallas.append("sin fila de control en la transmision %s: %s" % (run, k))
        elif "CORRECTO - SE DIO DE ALTA EN EL SISTEMA" not in controles[k + (run,)]:
            fallas.append("la fila de control de la transmision %s no dice que se dio de alta: %s %s"
                          % (run, k, controles[k + (run,)]))
if completo:
    esperados = set()
    for parte in sys.argv[2].split():
        suc, n = parte.split(":")
        esperados |= {("FC", suc, "%08d" % i, "A") for i in range(1, int(n) + 1)}
    if set(cptes) != esperados:
        fallas.append("comprobantes del archivo: %d en el sistema, faltan %d" % (len(cptes), len(esperados - set(cptes))))
    if any(len(c["sec"]) != len(set(c["sec"])) for c in cptes.values()):
        fallas.append("un comprobante grabado dos veces")
print("%d comprobantes enteros%s" % (len(cptes), "" if not fallas else ", %d fallas" % len(fallas)))
for f in fallas[:20]:
    print("  " + f)
sys.exit(1 if fallas else 0)
EOF
}

# Two imports that book at once, one file each (the same file twice too); their outputs in
# a.out and b.out. Both must reach their end.
a_la_vez() {
  "$BUILD/KTImportarArchivo" "$LINEA" --tipo 0 --archivo "$1" --alta >"$DIR/a.out" 2>/dev/null &
  local pa=$!
  "$BUILD/KTImportarArchivo" "$LINEA" --tipo 0 --archivo "$2" --alta >"$DIR/b.out" 2>/dev/null &
  local pb=$!
  local fin=0
  wait "$pa" || fin=1
  wait "$pb" || fin=1
  cat "$DIR/a.out" "$DIR/b.out"
  [ $fin = 0 ] || { echo "una importacion no llego a su fin"; exit 1; }
}

if [ "$MODO" = simultaneas ]; then
  generar "$DIR/a.txt" 0003 600
  generar "$DIR/b.txt" 0004 600
  a_la_vez "$DIR/a.txt" "$DIR/b.txt"
  ra=$(sed -n 's/^Transmision: //p' "$DIR/a.out")
  rb=$(sed -n 's/^Transmision: //p' "$DIR/b.out")
  if [ -z "$ra" ] || [ "$ra" = "$rb" ]; then
    echo "las dos importaciones tomaron el numero de transmision '$ra'"
    exit 1
  fi
  verificar "0003:600 0004:600"
  exit 0
fi

if [ "$MODO" = cadatipo ]; then
  # $1 kind, $2 file: writes the file of vouchers of that kind and prints how many it holds.
  generar_tipo() {
  /usr/bin/python3 - "$1" "$2" "$FUENTES/samples" <<'EOF'
import sys
tipo, ruta, muestras = int(sys.argv[1]), sys.argv[2], sys.argv[3]
N = 4000
def cuit(i):  # two vouchers per document; a CUIT whose check digit holds (a 10 moves to prefix 23)
    for prefijo in ("20", "23"):
        base = "%s%08d" % (prefijo, 40000000 + i // 2)
        d = (11 - sum(int(a) * b for a, b in zip(base, (5, 4, 3, 2, 7, 6, 5, 4, 3, 2))) % 11) % 11
        if d < 10:
            return base + str(d)
def cabecera(nombre):
    with open(muestras + "/" + nombre, "rb") as f:
        linea = f.readline()
    try:
        texto = linea.decode("utf-8")
    except UnicodeDecodeError:
        texto = linea.decode("cp1252")
    return texto.rstrip("\r\n").lstrip("\ufeff")
filas = []
if tipo in (0, 1):
    filas.append("\t".join(["Cuenta", "Nombre", "CUIT", "Domicilio", "Imputacion", "Fh Subdiario", "Nro Factura",
                            "Letra", "Fh Comprobante", "Imp. Gravado", "Imp. No Gravado", "Imp. Iva 21",
                            "Imp. Iva 10.5", "Percepcion IVA", "Percepcion IIBB", "Localidad", "Total", "TC",
                            "Vencimiento"]))
    for i in range(1, N + 1):
        filas.append("\t".join(["", "CONTRAPARTE %d" % (i // 2), cuit(i), "", "", "", "0007-%08d" % i, "A",
                                "15/03/2024", "100,00", "0", "21,00", "0", "0", "0", "", "121,00",
                                "FC" if tipo == 0 else "FCC", ""]))
    cod = "cp1252"
elif tipo in (2, 3):
    filas.append(cabecera("arca_emitidos_demo.csv" if tipo == 3 else "arca_recibidos_demo.csv"))
    for i in range(1, N + 1):
        if tipo == 3:
            f = ["2024-03-15", "1", "00007", str(i), str(i), "7400000000%04d" % i, "80", "30711111118",
                 "CLIENTE DEMO UNO S.R.L.", "1", "$"] + [""] * 17
            f[18], f[19], f[22], f[26], f[27] = "21", "100", "100", "21", "121"
        else:
            f = ["2024-03-15", "1", "00007", str(i), str(i), "7600000000%04d" % i, "80", "30722222229",
                 "PROVEEDOR DEMO S.A.", "80", "30712345671", "1", "$"] + [""] * 17
            f[20], f[21], f[24], f[28], f[29] = "21", "100", "100", "21", "121"
        filas.append(";".join(f))
    cod = "cp1252"
else:
    cab = cabecera("pxsol_ventas_demo.txt" if tipo == 4 else "pxsol_caja_demo.txt")
    cols = cab.split("|")
    filas.append(cab)
    for i in range(1, N + 1):
        if tipo == 4:
            v = {"ID": str(i), "Fecha de Creaci\u00f3n": "05/03/2024", "Comprobante": "Factura", "Tipo": "Factura B",
                 "Punto de Venta": "7", "Numero Comprobante": str(i), "Razon Social": "Huesped %d" % i,
                 "Documento": "28%06d" % i, "Neto Gravado": "1000", "Neto No gravado": "0", "IVA": "210",
                 "Condicion fiscal": "Consumidor Final", "Total": "1210", "CAE": "741234567%05d" % i, "Reintegro": "0"}
        else:
            # Pairs of equal payments of one reservation: each a movement of its own.
            v = {"ID de Cuenta": "27563", "Fecha": "05/03/2024", "Descripcion": "Pago efectivo",
                 "Reserva": str(900 + i // 2), "Cargos": "0", "Creditos": "1000.00", "Saldo": "%d.00" % (1000 * i),
                 "Tipo de cambio": "1", "Moneda Original de la Cuenta": "ARS"}
        filas.append("|".join(v.get(c, "") for c in cols))
    cod = "utf-8"
with open(ruta, "w", encoding=cod, newline="") as f:
    f.write("\r\n".join(filas) + "\r\n")
print(N)
EOF
  }
  asientos() {
    /usr/bin/python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT COUNT(*) FROM MV_ASIENTOS WHERE Secuencia = 1").fetchone()[0])' "$BASE" 2>/dev/null || echo 0
  }
  fallas=0
  for tipo in 0 1 2 3 4 5; do
    # Two tries: the second begins with both processes started together, for a machine so
    # loaded that the second's start-up outlasted the first's whole run.
    for juntos in 0 1; do
      rm -f "$BASE" "$BASE"-*
      "$BUILD/KTCrearBase" --demo "$BASE" >/dev/null
      printf 'demo\n' | "$BUILD/KTClaveUsuario" --base "$BASE" --usuario DEMO >/dev/null
      archivo="$DIR/tipo$tipo.txt"
      [ "$tipo" = 2 ] || [ "$tipo" = 3 ] && archivo="$DIR/tipo$tipo.csv"
      n=$(generar_tipo "$tipo" "$archivo")
      crear=()
      [ "$tipo" -le 1 ] && crear=(--crear-cuentas)
      "$BUILD/KTImportarArchivo" "$LINEA" --tipo "$tipo" --archivo "$archivo" --alta "${crear[@]}" >"$DIR/a.out" 2>/dev/null &
      pa=$!
      # The second starts once the first has booked a voucher, so that both book at once; the
      # cash kind first looks every line up in the ledger (its count pass, as long as the
      # other's booking), so there both start together.
      for ((k = 0; k < 1200 && tipo != 5 && juntos == 0; k++)); do
        [ "$(asientos)" -gt 0 ] && break
        kill -0 "$pa" 2>/dev/null || break
        sleep 0.05
      done
      # The second reads the vouchers the other way round (a re-export in another order), so
      # that the two meet in the middle instead of one trailing the other.
      inverso="${archivo%.*}_inverso.${archivo##*.}"
      { head -n 1 "$archivo"; tail -n +2 "$archivo" | tac; } >"$inverso"
      "$BUILD/KTImportarArchivo" "$LINEA" --tipo "$tipo" --archivo "$inverso" --alta "${crear[@]}" >"$DIR/b.out" 2>/dev/null &
      pb=$!
      wait "$pa" || true
      wait "$pb" || true
      altas=$(sed -n 's/.* Altas: \([0-9]*\) .*/\1/p' "$DIR/a.out" "$DIR/b.out" | tr '\n' ' ')
      echo "tipo $tipo, altas de cada proceso: $altas"
      case " $altas" in *" 0 "*) ;; *) break ;; esac
    done
    # Both must have booked: otherwise they never met and the case proves nothing.
    case " $altas" in *" 0 "*) echo "tipo $tipo: los procesos no se solaparon"; fallas=$((fallas + 1)) ;; esac
    /usr/bin/python3 - "$BASE" "$tipo" "$n" <<'EOF' || fallas=$((fallas + 1))
import sqlite3, sys
base, tipo, n = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
db = sqlite3.connect(base)
ci = lambda s: (s or "").rstrip(" ").casefold()
for c in ("KT_CI", "KT_CI_AI"):
    db.create_collation(c, lambda a, b: (ci(a) > ci(b)) - (ci(a) < ci(b)))
fallas = []
asientos = db.execute("SELECT COUNT(*) FROM MV_ASIENTOS WHERE Secuencia = 1").fetchone()[0]
if asientos != n:
    fallas.append("%d asientos para %d comprobantes" % (asientos, n))
for k, dh in db.execute("SELECT TC || Sucursal || Numero || Letra || '/' || [NUMERO ASIENTO], "
                        "SUM(CASE WHEN [DEBE-HABER] = 'D' THEN Importe ELSE -Importe END) FROM MV_ASIENTOS "
                        "GROUP BY TC, Sucursal, Numero, Letra, [NUMERO ASIENTO]"):
    if abs(dh) > 0.00005:
        fallas.append("asiento sin balancear: %s %s" % (k, dh))
for doc, k in db.execute("SELECT TRIM(NUMERO_DOCUMENTO), COUNT(*) FROM MA_CUENTASADIC WHERE TRIM(NUMERO_DOCUMENTO) "
                         "NOT IN ('', '0', '1', '.') GROUP BY TRIM(NUMERO_DOCUMENTO) HAVING COUNT(*) > 1"):
    fallas.append("%d cuentas con el documento %s" % (k, doc))
print("tipo %d: %d asientos, %d comprobantes%s" % (tipo, asientos, n, "" if not fallas else ", %d fallas" % len(fallas)))
for f in fallas[:10]:
    print("  " + f)
sys.exit(1 if fallas else 0)
EOF
  done
  [ $fallas = 0 ] || exit 1
  exit 0
fi

if [ "$MODO" = mismoarchivo ]; then
  generar "$ARCHIVO" 0005 600
  a_la_vez "$ARCHIVO" "$ARCHIVO"
  altas=0
  for n in $(sed -n 's/.* Altas: \([0-9]*\) .*/\1/p' "$DIR/a.out" "$DIR/b.out"); do altas=$((altas + n)); done
  [ "$altas" = 600 ] || { echo "las dos importaciones dieron $altas altas, no 600"; exit 1; }
  verificar "0005:600"
  exit 0
fi

generar "$ARCHIVO" 0002 2000
for ((i = 1; i <= MUERTES; i++)); do
  espera=$(( 250 + RANDOM % 1500 ))   # milliseconds into the run (a whole run takes a few seconds)
  "$BUILD/KTImportarArchivo" "$LINEA" --tipo 0 --archivo "$ARCHIVO" --alta >"$DIR/salida.txt" 2>/dev/null &
  pid=$!
  sleep "$(printf '%d.%03d' $((espera / 1000)) $((espera % 1000)))"
  if kill -9 "$pid" 2>/dev/null; then
    wait "$pid" 2>/dev/null || true
    echo "muerte $i a los $espera ms"
  else
    wait "$pid" || true
    echo "muerte $i: la importacion ya habia terminado ($espera ms)"
  fi
  verificar parcial
done

"$BUILD/KTImportarArchivo" "$LINEA" --tipo 0 --archivo "$ARCHIVO" --alta 2>/dev/null
verificar "0002:2000"
