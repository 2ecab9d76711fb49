#pragma once
// The reader of one import kind: it turns a line of its file into a fresh voucher record or
// into a refusal with its reason, and does nothing else. It asks the database nothing,
// resolves no account and writes no control row, report line or counter: those are the
// engine's steps.
#include "platform/text/InputReaders.h"
#include "voucher_import/record/Comprobante.h"

#include <QString>

// What a reader made of one record of its file.
struct LecturaComprobante {
    enum class Resultado {
        NoEsComprobante,  // a blank line, a title or header row, a closing total: passed over
        Comprobante,      // cpte holds the voucher
        Rechazo,          // the line holds a voucher that cannot be read whole: motivo says why
        Detener,          // the file cannot be read on: motivo is the run's message
    };
    Resultado resultado = Resultado::NoEsComprobante;
    CpteImportado cpte;   // a Rechazo keeps what identity was read before the fault
    QString motivo;
    QString aviso;        // a notice the run's report takes about a voucher booked all the same
    QString lineaInforme; // a refusal's report line when the file's kind words it its own way

    static LecturaComprobante Nada() { return {}; }
    static LecturaComprobante Listo(CpteImportado c, QString aviso = QString())
    {
        return {Resultado::Comprobante, std::move(c), QString(), std::move(aviso), QString()};
    }
    static LecturaComprobante Rechazar(QString motivo, CpteImportado c = {})
    {
        return {Resultado::Rechazo, std::move(c), std::move(motivo), QString(), QString()};
    }
};

// What a reader may know of its run: nothing it would have to ask the database for.
struct ContextoLectura {
    TipoImportacion tipo = TipoImportacion::VentasPersonalizado;
    qint64 linea = 0;               // the record's first line in the file (1-based)
    bool ultimaSinFin = false;      // the file's last line, which has no line end (cut short?)
    // How the file writes its amounts, learned from the whole file before the first record.
    platform::AmountConvention convencion;
    bool conDescuento = false;      // hotel sales: the run books a discount account
    QString rutaTrabajo;            // the work file (a reader may look past its first line)
};

// Further lines of the file, for a reader whose record may span two (a hotel export's line
// broken in two).
class FuenteLineas {
public:
    virtual ~FuenteLineas() = default;
    // The next line, consumed; false at the end of the file or when it is over the size limit.
    virtual bool siguiente(QString& linea) = 0;
    // The line taken last goes back: it is read again as the next record.
    virtual void devolver() = 0;
};

class LectorComprobantes {
public:
    virtual ~LectorComprobantes() = default;
    // One record: `linea` is not blank. A reader that joins lines takes more from `mas`.
    virtual LecturaComprobante leer(const QString& linea, FuenteLineas& mas, const ContextoLectura& ctx) = 0;
    // The first non-blank line of the work file, checked before the run number is taken.
    // False refuses the file and nothing is written; *mensaje, when set, replaces
    // "El archivo seleccionado no tiene el formato correcto.".
    virtual bool verificarFormato(const QString& primeraLinea, const ContextoLectura& ctx, QString* mensaje)
    {
        return true;
    }
    // The count pass hands every line here: the reader shows the run how the file writes its
    // amounts (AmountConvention::observe on each amount field).
    virtual void observarImportes(const QString& linea, platform::AmountConvention& convencion) {}
    // A new run begins: what the reader carries from line to line starts afresh.
    virtual void reiniciar() {}
    // A notice about the whole file (columns it does not read), once the format was checked;
    // "" none.
    virtual QString avisoDelArchivo() const { return QString(); }
};
