#pragma once
// The frame shared by the master-data imports (salespeople, articles, customers and
// suppliers): the work file, the run's error file, the line loop with its title lines, the
// per-line statement batch and the end of the run. Widget-free: the forms are thin shells
// that hand the path over and show the progress texts this class reports.
#include "platform/text/InputReaders.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class ImportacionMaestros {
public:
    using FnProgreso = std::function<void(const QString&)>;

    // kind word (VENDEDORES, ARTICULOS, CLIPROV); the error file's prefix follows from it.
    explicit ImportacionMaestros(QString tipo);
    virtual ~ImportacionMaestros() = default;

    // Progress texts of the run ("Procesando...", "Finalizado"), in order.
    void setProgreso(FnProgreso fn) { progreso_ = std::move(fn); }

    // One run of "Importar" on the path (trimmed here). Returns true when the run reached
    // its end ("Finalizado"); false when it was refused or ended from the error dialog.
    // A second call while a run is going does nothing and returns false.
    bool Importar(const QString& ruta);

    bool enCurso() const { return enCurso_; }
    // The error file of the last run ("" before the first rejected line) and its flag.
    QString ArchivoErrores() const { return archivoErrores_; }
    bool HuboErrores() const { return errorCorrida_; }

    QString Tipo() const { return tipo_; }
    QString PrefijoErrores() const { return QStringLiteral("ERRORES_IMPORTACION_") + tipo_ + QLatin1Char('_'); }

    // The error file's name for a server moment: prefix, day, month, year, minute and
    // second as plain numbers, ".txt".
    static QString NombreArchivoErrores(const QString& prefijo, const QDateTime& momento);

    // "Archivo Modelo": copies MODELO_IMPORTACION_<kind>.xls of the program folder as
    // IMPORTACION_<kind><hhmmss>.xls (then "_2", "_3"... : an existing file is never
    // replaced) into `carpetaCopias`, by default the user's documents folder, and opens the
    // copy; when nothing opens it, an "Aviso" names it. Missing model: the "Aviso" message.
    // A failed copy goes to the error dialog.
    // Returns the copy's path, "" when none.
    static QString CopiarModelo(const QString& tipo, const QString& carpetaPrograma,
                                const QString& carpetaCopias = QString());
    static QString CarpetaCopiasModelo();

protected:
    // Cells a line must have; the others are optional (empty when the line lacks them).
    virtual int CeldasRequeridas() const = 0;
    virtual int CeldasTotales() const = 0;
    virtual bool EsTitulo(const QString& primeraCelda) const;
    // Before the line loop; false ends the run without "Finalizado".
    virtual bool AntesDelBucle() { return true; }
    // The progress text of the line ("Procesando..." + first cell + blank + second cell).
    virtual void ProgresoLinea(const QStringList& celdas);
    // Checks, completes and writes one data line. Throws KtError for a run-time failure,
    // which goes to the error dialog (retry runs the line again, ignore passes it over).
    virtual void ProcesarLinea(QStringList& celdas) = 0;
    // Every line of the file, before the loop: the kind shows the run how the file writes
    // its amounts (convencion_.observe on each amount cell).
    virtual void ObservarImportes(const QStringList& celdas) {}

    // One line of the error file; `marca` sets the run error flag.
    void LineaError(const QString& texto, bool marca = true);
    // Runs the batch as one transaction (duplicate keys tolerated, operator message on).
    // A rejected batch leaves its text + " Cuenta informada : " + codigo in the error file
    // and sets the flag; returns false then.
    bool EjecutarLote(QStringList& sentencias, const QString& codigo, QString* textoError = nullptr);
    void Progreso(const QString& texto);

    bool errorCorrida_ = false;
    // How the file writes its amounts, learned from the whole file before the first line.
    platform::AmountConvention convencion_;

private:
    QString tipo_;
    FnProgreso progreso_;
    bool enCurso_ = false;
    QString nombreBase_;       // the name the run's error file gets unless it exists
    QString archivoErrores_;   // created with the first line
};
