#pragma once
// The code lookup box: a text box with an incremental search list over one table of the
// registry, direct creation of missing codes in reference tables and, for "FECHA", a date
// field with a month calendar. It works on a connection of its own (SQL Server or the
// embedded engine), opened from the connection text its host sets; the text is never shown
// or logged.
#include "lookup_box/NucleoBusqueda.h"
#include "platform/core/KtError.h"

#include <QWidget>
#include <memory>

class Conexion;
class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

class BusquedaCodigo : public QWidget {
    Q_OBJECT
public:
    explicit BusquedaCodigo(QWidget* parent = nullptr);
    ~BusquedaCodigo() override;

    // ---- public fields ----
    QString Buscar;
    QString TextoIngresado;
    QString codigo;
    QString CodigoNoConfirmado;
    QString idLista;
    QString Cuenta;
    QString Usuario;
    bool DeshabilitarBCArticulos = false;
    bool DeshabilitarBCTodos = false;

    // ---- properties ----
    QString gConnString() const { return connString_; }
    void setGConnString(const QString& v) { connString_ = v; }
    QString ConnString() const { return connString_; }
    void setConnString(const QString& v) { connString_ = v; }
    QString Tabla() const { return estado_.Tabla; }
    // Checked as BusquedaDisponible checks a name: a name that fails it is never searched.
    void setTabla(const QString& v);
    int SelStartInicial() const { return selStartInicial_; }
    void setSelStartInicial(int v) { selStartInicial_ = v; }

    // ---- operations ----
    bool AltaDisponible();
    bool BusquedaDisponible(QString& Tabla);
    bool BusquedaDisponible(const QString& Tabla)
    {
        QString t = Tabla;
        return BusquedaDisponible(t);
    }
    void CargarCalendario();
    void AbrirConexion();
    void Busqueda();
    // Runs at once the search that a pause in typing still holds back.
    void BuscarPendiente();
    void ObtieneCodigo(bool DesdeTxt);
    int TratamientoErrores(const KtError& CodErr, int Botones = 18, const QString& Rutina = QString());
    static QString FmtLeerCodigo(const QString& codigo, int Largo = 0) { return busqueda::FmtLeerCodigo(codigo, Largo); }
    static QString FieldVal(const QVariant& recFieldVal);
    QString sp_Cfg(const QString& Campo, QString& ValorAux);
    void ClsDatosOk(QLineEdit* Textos, int& KeyAscii);
    int IndCaption(const QVariant& Caption) const;
    void CargarMesAño();
    void ArmarAlmanaque(int Mes, int anio);
    void Seleccionar(int DIA, bool& Asignar);

    void imgMas_Click();
    void IMGOK_Click();
    void ImgX_Click();

    // ---- what a host or a test reaches ----
    bool ConexionAbierta() const { return conexionAbierta_; }
    Conexion* Cnn() const { return cnn_.get(); }
    // A connection object of the host's making in place of the box's own; AbrirConexion
    // opens it from gConnString as it would its own.
    void UsarConexion(std::unique_ptr<Conexion> c);
    const busqueda::EstadoTabla& estado() const { return estado_; }
    int LargoCodigo() const { return largoCodigo_; }
    QString Tag() const { return tag_; }
    bool CalendarioListo() const { return calendarioListo_; }

    QLineEdit* TxtBusqueda = nullptr;
    QListWidget* LstBusqueda = nullptr;
    QLabel* IMGOK = nullptr;
    QLabel* imgMas = nullptr;
    QLabel* ImgX = nullptr;
    QFrame* Calendar = nullptr;
    QComboBox* CmbMes = nullptr;
    QComboBox* CmbAnio = nullptr;  // CmbAño
    QLabel* LblDesc[7] = {};
    QPushButton* OptDia[42] = {};
    QButtonGroup* GrupoDias = nullptr;

signals:
    void CodigoObtenido();

protected:
    bool eventFilter(QObject* o, QEvent* ev) override;
    QSize sizeHint() const override;
    void resizeEvent(QResizeEvent* ev) override;

private:
    int px(int twips) const;
    void AplicarAspecto();
    void Acomodar();
    void TextoCambiado();
    void BuscarUnaVez();
    void ClickLista();
    void TeclaEnter();
    void CrearCodigo();
    void EscribirDia(int i);
    void DeseleccionarDias();
    bool CalendarioVisible() const;

    QString connString_;
    int selStartInicial_ = 0;
    std::unique_ptr<Conexion> cnn_;
    bool conexionAbierta_ = false;
    busqueda::EstadoTabla estado_;
    bool tablaValida_ = false;
    QString tag_;
    int largoCodigo_ = 4;
    bool omitirBusqueda_ = false;
    bool llenando_ = false;
    bool calendarioListo_ = false;
    bool acomodando_ = false;
    QTimer* pausa_ = nullptr;   // the pause in typing that starts a search
    bool tecleado_ = false;     // the next change comes from a key
    bool buscando_ = false;     // a search's statement is running
    bool detenerBusqueda_ = false;  // the running search is for an older text
    bool otraBusqueda_ = false;     // a search was asked for while one ran
};
