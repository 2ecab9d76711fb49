/*
 * Turns the start parameter into a mode, fills the import form's values from what was saved, and
 * starts engine runs, by hand or unattended. Importar is the one way to the engine here: it packs
 * the members through Opciones, so tipo, ruta, cuentas and soloComparar must be set before it is
 * called. CorrerPxSol works through the exports in a folder and CorrerArca fetches a single file;
 * both set those members, call Importar and log the result with registrarCorrida. The master forms
 * and the ARCA pre-process are reached through functions held in static storage, so a replacement
 * applies to the whole process.
 */
#include "wizard/ArranqueImportacion.h"
#include "wizard/InformesTransmision.h"
#include "wizard/PreProcesoArca.h"

#include "data/DB_Dll.h"
#include "data/GlobalesDatos.h"
#include "data/GlobalesProceso.h"
#include "data/ModAuditoria.h"
#include "data/ModGeneral.h"
#include "data/Recordset.h"
#include "data/SentenciaParametros.h"
#include "forms_support/ModParametrosForm.h"
#include "platform/core/KtError.h"
#include "platform/core/Log.h"
#include "platform/os/SafeFile.h"
#include "platform/text/LineReader.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/LibFunciones.h"
#include "startup/Configuracion.h"
#include "startup/ModConsultas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <exception>

namespace {

// The map is built on first use, so a form may register itself before main without depending on
// the order of static initialisation. Both callers put the key in upper case.
QMap<QString, std::function<void()>>& formulariosMaestros()
{
    static QMap<QString, std::function<void()>> m;
    return m;
}

PreProcesoArca& preProceso()
{
    // The real script run, silent, for the current month; tests may install another.
    static PreProcesoArca p = [](const QString& modo, qint64& codigo, const QString& mes, const QString& anio) {
        return EjecutarPreProcesoArca(modo, codigo, false, mes, anio);
    };
    return p;
}

// Lower case without accents, for the words of an export's first line.
QString Plegar(const QString& texto)
{
    QString r;
    // Form D splits an accented letter into the letter and a combining mark, and the loop drops
    // the mark: "Número" becomes "Numero", then "numero".
    const QString d = texto.normalized(QString::NormalizationForm_D);
    r.reserve(d.size());
    for (const QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing)
            r.append(c);
    return r.toLower();
}

// Only the text is folded, so `palabra` must already be written in lower case and without accents
// or it never matches.
bool Contiene(const QString& plegado, const char* palabra)
{
    return plegado.contains(QLatin1String(palabra));
}

QString Clave(int i)
{
    return QStringLiteral("txtcuentascpra%1").arg(i);
}

// For tipo 3 and a field named "X" the key is "tipo3_X". The field's capitals are kept here;
// LeerValoresGuardados lowers the key before looking it up.
QString ClavePropia(int tipo, const char* campo)
{
    return QStringLiteral("tipo%1_%2").arg(tipo).arg(QLatin1String(campo));
}

}  // namespace

// The whole text must match, apart from case; spaces are not trimmed. Empty and unknown texts both
// give Asistente, and SalidaSinPantalla tells them apart from the text itself.
ModoArranque ModoDeArranque(const QString& parametroAdicional)
{
    static const std::pair<const char*, ModoArranque> tabla[] = {
        {"ARTICULOS", ModoArranque::Articulos},        {"CLIPROV", ModoArranque::CliProv},
        {"VENDEDORES", ModoArranque::Vendedores},      {"PXSOL_VENTAS", ModoArranque::PxSolVentas},
        {"ARCA_EMITIDOS", ModoArranque::ArcaEmitidos}, {"ARCA_RECIBIDOS", ModoArranque::ArcaRecibidos},
        {"LASBRUMAS-IMP", ModoArranque::Pedidos},
    };
    for (const auto& [texto, modo] : tabla)
        if (parametroAdicional.compare(QLatin1String(texto), Qt::CaseInsensitive) == 0)
            return modo;
    return ModoArranque::Asistente;
}

bool EsModoDesatendido(ModoArranque modo)
{
    return modo == ModoArranque::PxSolVentas || modo == ModoArranque::ArcaEmitidos ||
           modo == ModoArranque::ArcaRecibidos;
}

bool EsModoMaestro(ModoArranque modo)
{
    return modo == ModoArranque::Articulos || modo == ModoArranque::CliProv || modo == ModoArranque::Vendedores;
}

QString TextoOpcionBloqueada()
{
    return QStringLiteral(
        "Opcion BLOQUEADA, Para desbloquear vaya a Utilidades - Configuracion del sistema, (Configuracion Completa - "
        "solapa Otros Parametros, Opciones y destildar la opcion Bloquear Alta de CL/PR en importacion de cptes )");
}

// Registering the same mode again replaces the earlier function, whatever the case of the two
// names.
void RegistrarFormularioMaestro(const QString& modo, std::function<void()> abrir)
{
    formulariosMaestros().insert(modo.toUpper(), std::move(abrir));
}

// False means that nothing was opened, either because the mode has no entry or because its entry
// is an empty function. Ejecutar turns that into SalidaIncompleta.
bool AbrirFormularioMaestro(const QString& modo)
{
    const auto it = formulariosMaestros().constFind(modo.toUpper());
    if (it == formulariosMaestros().constEnd() || !*it) {
        platform::logLine(QStringLiteral("Modo %1: el formulario de importacion no esta disponible").arg(modo.toUpper()));
        return false;
    }
    (*it)();
    return true;
}

// An empty function is accepted: EjecutarPreProcesoArcaDesatendido then returns no file and leaves
// the code at -1, which CorrerArca treats as a failed download.
void InstalarPreProcesoArca(PreProcesoArca p)
{
    preProceso() = std::move(p);
}

QString EjecutarPreProcesoArcaDesatendido(const QString& modo, qint64& codigo, const QString& mes, const QString& anio)
{
    // Set before anything runs, so a pre-process that never reports a code counts as failed;
    // CorrerArca goes on only with 0.
    codigo = -1;
    if (!preProceso())
        return QString();
    return preProceso()(modo, codigo, mes, anio);
}

// Gives the exit status when there is no display. Master modes and unrecognised texts leave a log
// line and SalidaMalConfigurada, so a scheduler can see that nothing was done.
int SalidaSinPantalla(const QString& parametroAdicional, ModoArranque modo)
{
    if (EsModoMaestro(modo)) {
        platform::logLine(QStringLiteral("Modo %1: el formulario de importacion necesita una pantalla")
                              .arg(parametroAdicional.trimmed().toUpper()));
    } else if (modo == ModoArranque::Asistente && !parametroAdicional.trimmed().isEmpty()) {
        // A mistyped unattended mode would otherwise end as if its run had gone well.
        platform::logLine(QStringLiteral("Modo de arranque desconocido: \"%1\"; sin pantalla no se puede mostrar el "
                                         "asistente")
                              .arg(parametroAdicional));
    } else {
        // No mode: a check of the connection and login, which has gone well by now.
        return SalidaBien;
    }
    return SalidaMalConfigurada;
}

// Rebuilds the form's values from its saved parameters, whose keys are looked up in lower case. A
// missing key mostly reads as empty text, so `tipo` stays unset when no option was saved as
// chosen.
ValoresGuardados LeerValoresGuardados(const QHash<QString, QString>& prm)
{
    ValoresGuardados v;
    auto opcion = [&](const QString& clave) { return TextoABooleano(prm.value(clave), false); };
    for (int i = 0; i <= 6; ++i)
        if (opcion(QStringLiteral("optopcion%1").arg(i))) {
            // The first option set wins if several were saved as chosen.
            v.tipo = TipoImportacionDeNumero(i);
            break;
        }
    // Without the key the default of ValoresGuardados stands; reading a missing key as false would
    // force compare-only. A saved true means booking, hence the negation.
    if (prm.contains(QStringLiteral("optafip1")))
        v.soloComparar = !opcion(QStringLiteral("optafip1"));
    // Only the number 1 ticks the box: any other number, empty text or a word such as "True"
    // (toInt gives 0) leaves it clear.
    v.altaCuentaAuto = prm.value(QStringLiteral("chkexistencia")).toInt() == 1;
    v.ruta = prm.value(QStringLiteral("txtruta"));
    // CamposCuentas pairs each field's name with a pointer to its member, so its order decides
    // which numbered key fills which account. Reordering it would move accounts that are already
    // saved.
    for (int i = 0; i < 5; ++i)
        v.cuentas.*CamposCuentas[i].second = prm.value(Clave(i));
    // An entry for a type is created only when one of its accounts is found, so types without
    // their own accounts stay out of the map.
    for (int t = 0; t <= 6; ++t)
        for (const auto& [campo, cuenta] : CamposCuentas)
            if (const QString c = prm.value(ClavePropia(t, campo).toLower()); !c.isEmpty())
                v.cuentasPropias[t].*cuenta = c;
    v.mes = prm.value(QStringLiteral("txtmes"));
    v.anio = prm.value(QStringLiteral("txtanio"));
    return v;
}

// Produces the key and value pairs that LeerValoresGuardados reads back. Blank accounts give no
// record, because a blank means that the type has no account of its own for that field.
QList<std::pair<QString, QString>> RegistrosCuentasPropias(const CuentasPropias& propias)
{
    QList<std::pair<QString, QString>> r;
    for (int t = 0; t <= 6; ++t)
        for (const auto& [campo, cuenta] : CamposCuentas)
            if (const QString c = propias.value(t).*cuenta; !c.trimmed().isEmpty())
                r.append({ClavePropia(t, campo), c});
    return r;
}

ArranqueImportacion::ArranqueImportacion()
{
    // The viewer: the seam's answer stands in for it; without widgets nothing is shown.
    alMostrarControl = [](const QString& nro) {
        platform::ui().formAnswer(QStringLiteral("FrmControl"), {{QStringLiteral("NroTrans"), nro}});
    };
}

void ArranqueImportacion::CargarValoresGuardados()
{
    const ValoresGuardados v = LeerValoresGuardados(LeerParametrosForm(QLatin1String(NombreFormularioImportacion)));
    tipo = v.tipo;
    soloComparar = v.soloComparar;
    altaCuentaAuto = v.altaCuentaAuto;
    ruta = v.ruta;
    cuentas = v.cuentas;
    cuentasPropias = v.cuentasPropias;
    mes = v.mes;
    anio = v.anio;
    // Must come after the saved value is copied: the configured block wins over a box ticked in an
    // earlier session.
    if (altaCuentaAuto && AltaCuentasBloqueada())
        altaCuentaAuto = false;
}

// Only "SI", in any case and with spaces around it ignored, blocks the creation of accounts; any
// other text, empty included, leaves it open.
bool ArranqueImportacion::AltaCuentasBloqueada()
{
    return Cfg(QStringLiteral("BloquearAltaCLPRImportacionCPTe")).trimmed().compare(QLatin1String("SI"), Qt::CaseInsensitive) ==
           0;
}

// Fills the unit list: a blank entry first, then the logged user's unit, then the remaining units
// when `todas` is set. It also sets UnidadNegocioUsuario, which Opciones hands to the engine, so
// the unattended runs call it before Importar. Each query has its own try, so a failure of the
// first still lets the second add its units.
QStringList ArranqueImportacion::CargarUnidadesNegocio(bool todas)
{
    QStringList items{QString(100, QLatin1Char(' '))};
    try {
        Recordset rs;
        // Both sides of the join name the same collation, since SQL Server refuses to compare
        // columns whose collations conflict. This one ignores case and accents.
        AbrirRecordsetParametros(
            gDB(),
            QStringLiteral("Select unegocio,descripcion from ta_usuarios inner join v_ta_unidadnegocio on unegocio  "
                           "COLLATE Latin1_General_CI_AI = codigo  COLLATE Latin1_General_CI_AI where nombre = ?"),
            {gUsuarioLogeado}, rs);
        if (!rs.Eof()) {
            const QString u = rs.texto(QStringLiteral("unegocio"));
            items << LibFunciones::CortarTexto(u, 4) + QLatin1Char(' ') + rs.texto(QStringLiteral("descripcion"));
            UnidadNegocioUsuario = LibFunciones::AlinearCodigo(u, 4);
        }
        rs.Close();
    } catch (const KtError&) {
        // the items added so far stay
    }
    if (!todas)
        return items;
    try {
        Recordset rs;
        AbrirRecordsetParametros(gDB(), QStringLiteral("Select * from v_ta_unidadnegocio  with(nolock)  order by codigo"),
                                 {}, rs);
        for (; !rs.Eof(); rs.MoveNext()) {
            const QString c = rs.texto(QStringLiteral("codigo"));
            // The user's unit was already added by the first query, so it is left out here to
            // avoid listing it twice.
            if (c.compare(UnidadNegocioUsuario, Qt::CaseInsensitive) != 0)
                items << LibFunciones::CortarTexto(c, 4) + QLatin1Char(' ') + rs.texto(QStringLiteral("descripcion"));
        }
        rs.Close();
    } catch (const KtError&) {
    }
    return items;
}

// Changes the accounts only; the caller sets `tipo` itself. A type without default accounts leaves
// the current ones as they are.
void ArranqueImportacion::ElegirTipo(TipoImportacion t)
{
    if (TieneCuentasPorOmision(t))
        cuentas = CuentasDeTipo(t);
}

// Merges field by field: with defaults "A" and "B" and own accounts "" and "X", the result is "A"
// and "X". A type with neither gives five empty accounts.
CuentasImportacion ArranqueImportacion::CuentasDeTipo(TipoImportacion t) const
{
    CuentasImportacion c = CuentasPorOmision(t).value_or(CuentasImportacion{});
    const CuentasImportacion propias = cuentasPropias.value(NumeroDeTipo(t));
    for (const auto& [campo, cuenta] : CamposCuentas)
        if (!(propias.*cuenta).trimmed().isEmpty())
            c.*cuenta = propias.*cuenta;
    return c;
}

// Keeps only what differs from the defaults, so an account left at its default follows a later
// change of that default. The entry is replaced whole: when everything shown equals the defaults,
// the type's earlier own accounts are dropped.
void ArranqueImportacion::RecordarCuentas(TipoImportacion t, const CuentasImportacion& mostradas)
{
    if (!TieneCuentasPorOmision(t))
        return;
    const CuentasImportacion omision = CuentasPorOmision(t).value_or(CuentasImportacion{});
    CuentasImportacion propias;
    for (const auto& [campo, cuenta] : CamposCuentas)
        if ((mostradas.*cuenta).trimmed() != (omision.*cuenta).trimmed())
            propias.*cuenta = (mostradas.*cuenta).trimmed();
    cuentasPropias.insert(NumeroDeTipo(t), propias);
}

// Copies the members as they stand now, so changes made to them afterwards do not reach a run
// already built. With no type chosen it falls back to VentasPersonalizado.
OpcionesImportacion ArranqueImportacion::Opciones(const QString& unegocioCombo) const
{
    OpcionesImportacion o;
    o.tipo = tipo.value_or(TipoImportacion::VentasPersonalizado);
    o.soloComparar = soloComparar;
    o.altaCuentaAuto = altaCuentaAuto;
    o.ruta = ruta;
    o.unegocioCombo = unegocioCombo;
    o.unegocioForm = UnidadNegocioUsuario;
    o.ctaCompra = cuentas.ctaCompra;
    o.ctaIva = cuentas.ctaIva;
    o.ctaPercIva = cuentas.ctaPercIva;
    o.ctaPercIibb = cuentas.ctaPercIibb;
    o.ctaDescuentos = cuentas.ctaDescuentos;
    o.autoPxSol = autoPxSol;
    o.ImpBrumas = ImpBrumas;
    return o;
}

// Builds the engine, connects its callbacks and runs it to its end. A refused second call comes
// back with fin EnCurso instead of an exception, so callers must look at `fin` before reading the
// counts.
ResultadoImportacion ArranqueImportacion::Importar(const QString& unegocioCombo)
{
    // One run at a time from this form: a click that comes through processEvents while a
    // run goes on starts nothing.
    if (motorEnCurso_) {
        ResultadoImportacion r;
        r.fin = FinImportacion::EnCurso;
        r.mensaje = QStringLiteral("Ya hay una importacion en curso.");
        return r;
    }
    MotorImportacion motor(Opciones(unegocioCombo));
    motor.alMostrarEstado = alMostrarEstado;
    // The run's report is remembered before its viewer shows, so the viewer offers it.
    motor.alMostrarControl = [this, &motor](const QString& nro) {
        RecordarInformeTransmision(nro, motor.Estado().ArchivoInforme);
        if (alMostrarControl)
            alMostrarControl(nro);
    };
    motorEnCurso_ = &motor;
    // The destructor clears motorEnCurso_ on return and on an exception alike. Otherwise the
    // pointer would outlive the local engine and each later call would be answered with EnCurso.
    // Being declared after `motor`, it is destroyed first.
    struct Fin {
        MotorImportacion*& m;
        ~Fin() { m = nullptr; }
    } fin{motorEnCurso_};
    // When correrMotor is set it decides how the engine is run; it must return only once the run
    // has ended, because `motor` lives on this stack frame.
    const ResultadoImportacion r = correrMotor ? correrMotor(motor) : motor.ControlImportacion();
    // Repeats the record made in the callback, so a run that ended without showing its viewer has
    // its report remembered too, provided the file exists.
    if (!r.NroTransmision.isEmpty() && !r.ArchivoInforme.isEmpty() && QFileInfo::exists(r.ArchivoInforme))
        RecordarInformeTransmision(r.NroTransmision, r.ArchivoInforme);
    return r;
}

// Takes the type, path and mode from the members, not from `r`, so it must be called before they
// are restored or reset; CorrerPxSol keeps that order.
void ArranqueImportacion::registrarCorrida(const ResultadoImportacion& r)
{
    // A compare-only run says so: its "grabados 0" is no failure to book.
    platform::logLine(QStringLiteral("Importacion tipo %1 (%2): archivo %3, transmision %4, %5lineas %6, grabados %7, "
                                     "rechazados %8%9")
                          .arg(tipo ? NumeroDeTipo(*tipo) : -1)
                          .arg(tipo ? CaptionTipoImportacion(*tipo) : QString(), ruta,
                               r.NroTransmision.isEmpty() ? QStringLiteral("-") : r.NroTransmision,
                               soloComparar ? QStringLiteral("solo comparo (no grabo nada), ") : QStringLiteral("grabo, "))
                          .arg(r.TotalLineas)
                          .arg(r.Altas)
                          .arg(r.Rechazados)
                          .arg(r.fin == FinImportacion::Finalizada ? QString()
                                                                   : QStringLiteral(", no llego a su fin: ") + r.mensaje));
}

int ArranqueImportacion::Ejecutar(ModoArranque modo)
{
    switch (modo) {
    case ModoArranque::Articulos: return AbrirFormularioMaestro(QStringLiteral("ARTICULOS")) ? SalidaBien : SalidaIncompleta;
    case ModoArranque::CliProv: return AbrirFormularioMaestro(QStringLiteral("CLIPROV")) ? SalidaBien : SalidaIncompleta;
    case ModoArranque::Vendedores:
        return AbrirFormularioMaestro(QStringLiteral("VENDEDORES")) ? SalidaBien : SalidaIncompleta;
    case ModoArranque::PxSolVentas: return CorrerPxSol();
    case ModoArranque::ArcaEmitidos:
    case ModoArranque::ArcaRecibidos: return CorrerArca(modo);
    // Modes without a case above start nothing here and report success.
    default: return SalidaBien;
    }
}

// A blank setting falls back to the "Enviar/" folder under the program's data folder.
QString ArranqueImportacion::CarpetaPxSol()
{
    const QString c = Cfg(QStringLiteral("RUTA_DESCARGAS_PXSOL")).trimmed();
    if (c.isEmpty())
        return CarpetaDatosPrograma() + QStringLiteral("Enviar/");
    return LibFunciones::AgregarBarra(c);
}

// Recognises an export by the words in its heading line, whatever their case, accents or order.
// Sales are tested first, so a line holding both sets of words counts as sales.
std::optional<TipoImportacion> ArranqueImportacion::TipoExportacionPxSol(const QString& primeraLinea)
{
    const QString l = Plegar(primeraLinea);
    if (Contiene(l, "numero comprobante") && Contiene(l, "cae"))
        return TipoImportacion::PxSolVentas;
    if (Contiene(l, "cargos") && Contiene(l, "id de cuenta") && Contiene(l, "creditos"))
        return TipoImportacion::PxSolCaja;
    return std::nullopt;
}

// Empty text stands for a file that cannot be opened or has no line to read; TipoExportacionPxSol
// finds no type in it and CorrerPxSol passes over the file.
QString ArranqueImportacion::PrimeraLinea(const QString& ruta)
{
    // Read as the import reads its lines; one over the line limit names no export.
    platform::LineReader lector;
    platform::LineReader::Line l;
    if (!lector.open(ruta) || !lector.next(l))
        return QString();
    return l.text;
}

// Moves an export to a new name by copying, checking and only then deleting it. Returns the copy's
// path, or empty text with the export still in place. The copy ends in ".csv", so the "*.txt"
// listing of a later run does not pick it up.
QString ArranqueImportacion::CopiarExportacion(const QString& original, const QString& nombre)
{
    const QString carpeta = LibFunciones::AgregarBarra(QFileInfo(original).absolutePath());
    QFile fuente(original);
    if (!platform::openNoFollow(fuente, QIODevice::ReadOnly))
        return QString();
    // A name taken by another file gets "_2", "_3"...; created exclusively.
    QFile destino;
    const QString copia = platform::createUnique(destino, carpeta + nombre, QStringLiteral(".csv"));
    if (copia.isEmpty())
        return QString();
    bool bien = platform::copyRest(fuente, destino);
    destino.close();
    // The copy must read back as the export does before the export goes; read by its name
    // only as the file this run made (never through a link put there since).
    if (bien) {
        QFile relectura(copia);
        // Copying left `fuente` at its end, so it must go back to the start before the comparison.
        bien = platform::openNoFollow(relectura, QIODevice::ReadOnly) && fuente.seek(0);
        // Compares blocks of 65536 bytes until the export ends. A shorter copy fails in a block; a
        // longer one is caught by the atEnd test that follows.
        while (bien && !fuente.atEnd())
            bien = fuente.read(1 << 16) == relectura.read(1 << 16);
        bien = bien && relectura.atEnd();
    }
    fuente.close();
    // The order of the test matters: the export is deleted only after a good comparison. If the
    // comparison or the deletion fails the copy is removed instead, so the same vouchers are not
    // left under two names.
    if (!bien || !QFile::remove(original)) {
        QFile::remove(copia);
        return QString();
    }
    return copia;
}

// Imports each recognised export of the folder, one run per file. The status starts as SalidaBien
// and can only get worse: a file that fails does not stop the following ones, and a folder with
// nothing to import ends well.
int ArranqueImportacion::CorrerPxSol()
{
    autoPxSol = true;
    altaCuentaAuto = false;
    CargarUnidadesNegocio(true);
    const QString carpeta = CarpetaPxSol();
    int salida = SalidaBien;
    QDir dir(carpeta);
    if (!QFileInfo(carpeta).isDir()) {
        platform::logLine(QStringLiteral("PXSOL_VENTAS: no existe la carpeta de exportaciones %1 (RUTA_DESCARGAS_PXSOL)")
                              .arg(carpeta));
        return SalidaMalConfigurada;
    }
    // The list is taken once, before the loop, so an export put back under its own name is not
    // imported again in this same run. Hidden files are included, and the filter ignores case, so
    // "VENTAS.TXT" matches too.
    const QFileInfoList archivos =
        dir.entryInfoList({QStringLiteral("*.txt")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& fi : archivos) {
        const std::optional<TipoImportacion> t = TipoExportacionPxSol(PrimeraLinea(fi.absoluteFilePath()));
        // Text files of another kind stay untouched and do not affect the exit status.
        if (!t)
            continue;
        tipo = t;
        ElegirTipo(*t);
        // The name has a resolution of one second, so two small exports can ask for the same one;
        // createUnique then gives the second a suffix.
        const QString copia =
            CopiarExportacion(fi.absoluteFilePath(), FechaServidor().toString(QStringLiteral("ddMMyyHHmmss")));
        if (copia.isEmpty()) {
            platform::logLine(QStringLiteral("Importacion tipo %1: no se pudo copiar %2; queda sin importar")
                                  .arg(NumeroDeTipo(*t))
                                  .arg(fi.absoluteFilePath()));
            salida = SalidaIncompleta;
            tipo.reset();
            continue;
        }
        ruta = copia;
        // The hotel's cash movements are always booked; its sales follow the saved option.
        const bool guardado = soloComparar;
        if (*t == TipoImportacion::PxSolCaja)
            soloComparar = false;
        const ResultadoImportacion r = Importar();
        registrarCorrida(r);
        soloComparar = guardado;
        if (r.fin != FinImportacion::Finalizada || r.Rechazados > 0)
            salida = SalidaIncompleta;
        // The run keeps its copy when a voucher of it is not booked (compared only, refused,
        // left out): the export goes back under its own name, for the next run to take.
        if (!platform::whatHoldsName(copia).isEmpty()) {
            // Needed besides the test on `r`: a compare-only run can finish with 0 refused and
            // still leave its copy, which means there are vouchers yet to book.
            salida = SalidaIncompleta;
            QString porque;
            // If the rename fails the copy keeps its ".csv" name, which the next run's listing
            // does not match, so the log line tells where the export went.
            if (!platform::renameNoReplace(copia, fi.absoluteFilePath(), &porque))
                platform::logLine(QStringLiteral("Importacion tipo %1: %2 queda como %3 (%4)")
                                      .arg(NumeroDeTipo(*t))
                                      .arg(fi.absoluteFilePath(), copia, porque));
        }
        tipo.reset();
    }
    return salida;
}

// Downloads the current month's vouchers and imports them in one run. SalidaFalloDescarga covers a
// failed pre-process and any KtError or standard exception; a run that ended early or had refusals
// gives SalidaIncompleta.
int ArranqueImportacion::CorrerArca(ModoArranque modo)
{
    const QString clave =
        modo == ModoArranque::ArcaRecibidos ? QStringLiteral("ARCA_RECIBIDOS") : QStringLiteral("ARCA_EMITIDOS");
    // Leaves each failure both in the audit records and in the log, under the mode's own key.
    auto registrarFallo = [&](const QString& texto) {
        RegistraAccionComprobante(QStringLiteral("PSYN"), clave, QStringLiteral("0"), false, false, false, texto, QString(),
                                  true);
        platform::logLine(QStringLiteral("%1: %2").arg(clave, texto));
    };
    try {
        // The saved month and year are emptied before the date is requested, so an exception there
        // does not leave an old period in the members.
        mes.clear();
        anio.clear();
        tipo = modo == ModoArranque::ArcaRecibidos ? TipoImportacion::ArcaRecibidos : TipoImportacion::ArcaEmitidos;
        // Read once so that month and year belong to the same moment; two readings around the new
        // year could pair month 12 with the wrong year. The month has no leading zero: March is
        // "3".
        const QDateTime hoy = FechaServidor();
        mes = QString::number(hoy.date().month());
        anio = QString::number(hoy.date().year());
        ElegirTipo(*tipo);
        CargarUnidadesNegocio(true);
        // The setting for received vouchers is "ARCA_MODO_ARCA_RECIBIDOS". Booking needs exactly
        // "ALTA", apart from case and outer spaces; anything else, empty included, only compares.
        soloComparar = Cfg(QStringLiteral("ARCA_MODO_") + clave).trimmed().toUpper() != QLatin1String("ALTA");
        qint64 codigo = -1;
        const QString archivo = EjecutarPreProcesoArcaDesatendido(clave, codigo, mes, anio);
        // Both conditions are needed: a path with a code other than 0 is as much a failure as a
        // code of 0 without a file.
        if (archivo.isEmpty() || codigo != 0) {
            registrarFallo(QStringLiteral("Fallo la descarga/pre-proceso de ARCA (codigo %1)").arg(codigo));
            return SalidaFalloDescarga;
        }
        ruta = archivo;
        // Recorded before the import starts, so the successful download stays on record however
        // the run ends.
        RegistraAccionComprobante(QStringLiteral("PSYN"), clave, QStringLiteral("0"), false, true, false,
                                  QStringLiteral("Descarga ARCA OK: ") + archivo, QString(), false);
        const ResultadoImportacion r = Importar();
        registrarCorrida(r);
        return r.fin == FinImportacion::Finalizada && r.Rechazados == 0 ? SalidaBien : SalidaIncompleta;
    } catch (const KtError& e) {
        registrarFallo(QStringLiteral("Fallo la descarga/pre-proceso de ARCA: ") + e.description);
    } catch (const std::exception& e) {
        registrarFallo(QStringLiteral("Fallo la descarga/pre-proceso de ARCA: ") + QString::fromLocal8Bit(e.what()));
    }
    // Reached only from the handlers above, since each path through the try block returns.
    return SalidaFalloDescarga;
}
