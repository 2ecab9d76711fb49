// Imports one file as one import run, without a window.
//   KTImportarArchivo "<command line>" --tipo N --archivo FILE [--alta] [--crear-cuentas]
//                     [--cuentas COMPRA,IVA[,PERCIVA[,PERCIIBB[,DESCUENTOS]]]]
//   KTImportarArchivo --help      (the usage on standard output, status 0)
// The command line is the suite's ("@Server=...; @DbName=...; @Usuario=...; @Password=...;").
// Without --cuentas the kind's motive-1 accounts are used. Prints the run number (when the
// run was registered), the counters and the report's path. Exit status: 0 the run reached its
// end with nothing refused, 4 it reached its end with refused lines or vouchers, 1 it was
// refused, stopped or ended by an error, 2 wrong usage, 3 no connection or login, or the
// database file replaced or deleted during the run. Progress
// goes to standard error, about ten lines a second at most: on a terminal one line rewritten
// in place; the last line is always printed.
#include "data/DB_Dll.h"
#include "data/SentenciaParametros.h"
#include "platform/core/KtError.h"
#include "platform/os/LocalTimeZone.h"
#include "platform/os/Process.h"
#include "platform/text/LineReader.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/Argumentos.h"
#include "startup/ModInicio.h"
#include "voucher_import/booking/CuentasPorOmision.h"
#include "voucher_import/run/MotorImportacion.h"
#include "voucher_import/run/ProgresoConsola.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <memory>
#include <signal.h>

namespace {

// The run a signal asks to stop (set only while it runs).
MotorImportacion* volatile motorDetenible = nullptr;

enum Salida : int { Terminada = 0, NoTerminada = 1, Uso = 2, SinInicio = 3, ConRechazos = 4 };

// Text from files and from the database goes out without control characters.
QByteArray Imprimible(const QString& texto)
{
    return platform::withoutControls(texto).toLocal8Bit();
}

// Whether the run's register row was written (a refused write leaves a number that never was).
bool RunRegistrado(const QString& nro, bool pedidos)
{
    if (nro.trimmed().isEmpty())
        return false;
    try {
        Recordset rs;
        AbrirRecordsetParametros(gDB(),
                                 QStringLiteral("SELECT Transmision FROM MV_TRANSMISIONES WHERE Transmision = ? AND Tipo = ?"),
                                 {nro.toLongLong(), pedidos ? QStringLiteral("N") : QStringLiteral("R")}, rs);
        return !rs.Eof();
    } catch (const KtError&) {
        return false;
    }
}

// How the arguments go and the kinds.
QString TextoUso()
{
    QString uso = QStringLiteral(
        "uso: KTImportarArchivo \"<linea de comando>\" --tipo N --archivo ARCHIVO [--alta] [--crear-cuentas]\n"
        "                        [--cuentas COMPRA,IVA[,PERCIVA[,PERCIIBB[,DESCUENTOS]]]]\n"
        "       KTImportarArchivo --help\n"
        "tipos:\n");
    for (int t = 0; t <= 6; ++t)
        uso += QStringLiteral("  %1  %2\n").arg(t).arg(platform::withoutControls(CaptionTipoImportacion(*TipoImportacionDeNumero(t))));
    return uso;
}

const char* textoFin(FinImportacion f)
{
    switch (f) {
    case FinImportacion::Finalizada: return "finalizada";
    case FinImportacion::RechazadaEnControl: return "rechazada en un control";
    case FinImportacion::DetenidaPorLector: return "detenida por el lector";
    case FinImportacion::Abortada: return "terminada por un error";
    case FinImportacion::EnCurso: return "ya habia una importacion en curso";
    case FinImportacion::DetenidaPorUsuario: return "detenida por el usuario";
    case FinImportacion::NoIniciada: break;
    }
    return "no iniciada";
}

int importar(const QStringList& lista)
{
    platform::Argumentos args(QStringLiteral("KTImportarArchivo"), TextoUso(), 1);
    args.salidaUso(Uso);
    args.opcion(QStringLiteral("--tipo"), true)
        .opcion(QStringLiteral("--archivo"), true)
        .opcion(QStringLiteral("--alta"))
        .opcion(QStringLiteral("--crear-cuentas"))
        .opcion(QStringLiteral("--cuentas"), true);
    if (const auto fin = args.Leer(lista))
        return *fin;
    if (args.posicionales().isEmpty())
        return args.Rechazar(QStringLiteral("falta la linea de comando (\"@Server=...; orbe@\") como primer argumento"));
    const QString lineaComando = args.posicionales().first();
    OpcionesImportacion o;
    o.ruta = args.valor(QStringLiteral("--archivo"));
    o.soloComparar = !args.tiene(QStringLiteral("--alta"));
    o.altaCuentaAuto = args.tiene(QStringLiteral("--crear-cuentas"));
    const bool hayCuentas = args.tiene(QStringLiteral("--cuentas"));
    const QStringList cuentas = args.valor(QStringLiteral("--cuentas")).split(QLatin1Char(','));
    if (!args.tiene(QStringLiteral("--tipo")))
        return args.Rechazar(QStringLiteral("falta --tipo N (un numero de 0 a 6)"));
    const QString textoTipo = args.valor(QStringLiteral("--tipo"));
    bool esNumero = false;
    const int numeroTipo = textoTipo.trimmed().toInt(&esNumero);
    if (!esNumero)
        return args.Rechazar(QStringLiteral("--tipo %1 no es un numero: el tipo es un numero de 0 a 6").arg(textoTipo));
    if (const auto t = TipoImportacionDeNumero(numeroTipo))
        o.tipo = *t;
    else
        return args.Rechazar(QStringLiteral("--tipo %1 no es un tipo de importacion").arg(numeroTipo));
    if (o.ruta.isEmpty())
        return args.Rechazar(QStringLiteral("falta --archivo ARCHIVO"));
    if (cuentas.size() > 5)
        return args.Rechazar(QStringLiteral("--cuentas lleva a lo sumo 5 cuentas, separadas por comas"));
    // Kind 6 is the orders mode: the orders import is the whole run.
    o.ImpBrumas = o.tipo == TipoImportacion::Pedidos;

    try {
        QString connString;
        VerificaConexion(false, lineaComando, connString, 3);
    } catch (const FinPrograma& fin) {
        std::fprintf(stderr, "KTImportarArchivo: no se pudo iniciar la conexion (codigo %d)\n", fin.codigo);
        return SinInicio;
    }

    if (hayCuentas) {
        o.ctaCompra = cuentas.value(0).trimmed();
        o.ctaIva = cuentas.value(1).trimmed();
        o.ctaPercIva = cuentas.value(2).trimmed();
        o.ctaPercIibb = cuentas.value(3).trimmed();
        o.ctaDescuentos = cuentas.value(4).trimmed();
    } else if (o.ImpBrumas) {
        // the orders import takes no default accounts
    } else if (const auto c = CuentasPorOmision(o.tipo)) {
        o.ctaCompra = c->ctaCompra;
        o.ctaIva = c->ctaIva;
        o.ctaPercIva = c->ctaPercIva;
        o.ctaPercIibb = c->ctaPercIibb;
        o.ctaDescuentos = c->ctaDescuentos;
    }

    MotorImportacion motor(o);
    // Ctrl-C or a stop from the system ends the run after the voucher being written: its
    // counts and the report's last line are written before the tool ends.
    struct Senales {
        explicit Senales(MotorImportacion* m)
        {
            motorDetenible = m;
            struct sigaction sa {};
            sa.sa_handler = [](int) {
                if (MotorImportacion* mm = motorDetenible)
                    mm->PedirDetencion();
            };
            sigemptyset(&sa.sa_mask);
            sigaction(SIGINT, &sa, &int_);
            sigaction(SIGTERM, &sa, &term_);
        }
        ~Senales()
        {
            sigaction(SIGINT, &int_, nullptr);
            sigaction(SIGTERM, &term_, nullptr);
            motorDetenible = nullptr;
        }
        struct sigaction int_ {}, term_ {};
    } senales(&motor);
    ProgresoConsola progreso;
    motor.alMostrarEstado = [&progreso](const QString& texto, bool) { progreso.mostrar(texto); };
    const ResultadoImportacion r = motor.ControlImportacion();
    progreso.terminar();
    if (gDB().gCnn && gDB().gCnn->archivoReemplazado()) {
        std::fprintf(stderr,
                     "KTImportarArchivo: la base de datos fue reemplazada o borrada durante la importacion; se detuvo "
                     "sin escribir en otro archivo. Verifique la base y vuelva a importar.\n");
        return SinInicio;
    }
    const bool registrado = RunRegistrado(r.NroTransmision, o.ImpBrumas);
    std::printf("Transmision: %s\n", registrado ? Imprimible(r.NroTransmision).constData() : "ninguna");
    if (o.ImpBrumas)
        std::printf("Filas: %lld Pedidos grabados: %lld Rechazados: %lld\n", static_cast<long long>(r.TotalLineas),
                    static_cast<long long>(r.Altas), static_cast<long long>(r.Rechazados));
    else
        std::printf("Lineas: %lld Ya existe: %lld No encontrados: %lld Altas: %lld Rechazados: %lld\n",
                    static_cast<long long>(r.TotalLineas), static_cast<long long>(r.YaExiste),
                    static_cast<long long>(r.NoEncontrados), static_cast<long long>(r.Altas),
                    static_cast<long long>(r.Rechazados));
    if (!r.ArchivoInforme.isEmpty() && QFileInfo::exists(r.ArchivoInforme))
        std::printf("Informe: %s\n", Imprimible(r.ArchivoInforme).constData());
    std::fflush(stdout);
    if (r.fin != FinImportacion::Finalizada) {
        // A message that already says how the run ended is said once.
        const QString fin = QStringLiteral("importacion ") + QLatin1String(textoFin(r.fin));
        const QString linea = r.mensaje.isEmpty()                         ? fin
                              : r.mensaje.contains(fin, Qt::CaseInsensitive) ? r.mensaje
                                                                             : fin + QStringLiteral(": ") + r.mensaje;
        std::fprintf(stderr, "KTImportarArchivo: %s\n", Imprimible(linea).constData());
        return NoTerminada;
    }
    if (r.Rechazados > 0) {
        std::fprintf(stderr, "KTImportarArchivo: importacion finalizada con %lld rechazados (ver el informe)\n",
                     static_cast<long long>(r.Rechazados));
        return ConRechazos;
    }
    return Terminada;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::keepMemoryPrivate();
    platform::settleLocalTimeZone();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KTImportarComprobantes"));
    platform::setUserInteraction(std::make_shared<platform::HeadlessInteraction>());
    const QStringList args = app.arguments().mid(1);
    OcultarClaveEnArgumentos(argc, argv);
    const int codigo = importar(args);
    // The connections go before the application object does.
    LiberarGDB();
    LiberarGDB2();
    LiberarGDB3();
    return codigo;
}
