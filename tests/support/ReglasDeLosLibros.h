#pragma once
// The rules the books keep after a voucher file was imported twice on a fresh database:
// every voucher the reader handed the engine is booked, found or reported; none twice (a
// cash movement by what the movement is); every entry balanced and whole with its header;
// every new row bears its run's number; the rerun books nothing; the file is sound. The
// fuzz target checks them after every input, and a test shows each one fires on books
// broken on purpose, so that none can go quiet unseen.
#include "voucher_import/readers/LectorComprobantes.h"
#include "voucher_import/run/MotorImportacion.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace libros {

// What the engine took from its reader on one record.
struct Lectura {
    qint64 linea = 0;
    LecturaComprobante::Resultado resultado = LecturaComprobante::Resultado::NoEsComprobante;
    CpteImportado cpte;
};

// The kind's own reader, keeping every answer it gives the engine.
class LectorQueAnota : public LectorComprobantes {
public:
    explicit LectorQueAnota(std::shared_ptr<LectorComprobantes> lector) : lector_(std::move(lector)) {}
    QList<Lectura> lecturas;

    LecturaComprobante leer(const QString& linea, FuenteLineas& mas, const ContextoLectura& ctx) override;
    bool verificarFormato(const QString& primeraLinea, const ContextoLectura& ctx, QString* mensaje) override
    {
        return lector_->verificarFormato(primeraLinea, ctx, mensaje);
    }
    void observarImportes(const QString& linea, platform::AmountConvention& convencion) override
    {
        lector_->observarImportes(linea, convencion);
    }
    void reiniciar() override
    {
        lecturas.clear();
        lector_->reiniciar();
    }
    QString avisoDelArchivo() const override { return lector_->avisoDelArchivo(); }

private:
    std::shared_ptr<LectorComprobantes> lector_;
};

// One run: its result, what its reader handed the engine, and the ledger's lines after it.
struct Corrida {
    ResultadoImportacion resultado;
    QList<Lectura> lecturas;
    qint64 lineasDelDiario = 0;
};

// Runs the import on gDB's database with the kind's reader watched; a KtError ends the run.
Corrida Importar(const OpcionesImportacion& opciones);

// Where a fresh database's rows end: the rules take every row after it as the runs' own,
// whether or not it bears a run's number.
struct Limite {
    qint64 asientos = 0, ventas = 0, compras = 0;
};
Limite LimiteDe(const QString& archivo);

// The rules' names, as each broken rule begins its lines.
namespace regla {
inline const QString DosVeces = QStringLiteral("comprobante asentado mas de una vez");
inline const QString SinBalancear = QStringLiteral("asiento sin balancear");
inline const QString LadoOImporte = QStringLiteral("linea sin debe ni haber o con importe negativo");
inline const QString PrimeraLinea = QStringLiteral("asiento nuevo sin primera linea o con dos");
inline const QString SinDatosDeCabecera = QStringLiteral("asiento nuevo sin los datos de cabecera en su primera linea");
inline const QString CabeceraFuera = QStringLiteral("datos de cabecera fuera de la primera linea");
inline const QString CabeceraSinAsiento = QStringLiteral("cabecera nueva sin su asiento");
inline const QString AsientoSinCabecera = QStringLiteral("asiento nuevo sin su cabecera");
inline const QString SinCorrida = QStringLiteral("fila nueva sin el numero de su corrida");
inline const QString Perdido = QStringLiteral("comprobante del archivo ni asentado ni informado");
inline const QString RechazoCallado = QStringLiteral("rechazo del lector sin su fila de control");
inline const QString CajaPerdida = QStringLiteral("movimiento de caja del archivo que los libros no tienen");
inline const QString CajaDeMas = QStringLiteral("movimiento de caja asentado mas veces que en el archivo");
inline const QString Reasentado = QStringLiteral("la segunda corrida asento de nuevo");
inline const QString Integridad = QStringLiteral("integrity_check");
}  // namespace regla

// The broken rules of the books in `archivo` after `corridas` (none: only the rules on the
// whole books), each "name:" then the rows breaking it; empty when all hold.
QStringList Verificar(const QString& archivo, const Limite& limite, TipoImportacion tipo,
                      const QList<Corrida>& corridas);

}  // namespace libros
