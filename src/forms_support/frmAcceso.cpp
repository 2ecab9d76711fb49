/*
 * Builds the login dialog in code, fills its list from the connection file and hands back what the
 * user typed. Choosing an entry runs AsignarDatosBase, which looks it up through DatosBase, copies
 * server, database and port to the boxes and empties user and password. Conectar copies user and
 * password before anything else, because registering a connection can refill the list and so empty
 * those boxes. The hook installed at the end makes one dialog per request, loads the caller's
 * values over the first entry's and copies the boxes back only if the user accepted.
 */
#include "forms_support/frmAcceso.h"

#include "data/DB_Dll.h"
#include "data/ModErrores.h"
#include "data/ModGeneral.h"
#include "data/PasoConTratamiento.h"
#include "platform/ui/UserInteraction.h"
#include "startup/Globales.h"
#include "startup/InstalacionConfig.h"
#include "startup/ModAcceso.h"
#include "startup/ModBases.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
QLabel* cabecera(const QString& texto, QWidget* padre)
{
    auto* l = new QLabel(texto, padre);
    l->setStyleSheet(QStringLiteral("color: white; background-color: rgb(35, 95, 185); font-weight: bold; padding: 2px;"));
    return l;
}

// Keyed by the object name, so renaming a box loses its prompt. A name not listed, such as
// TxtUserPassword, gets an empty one.
QString promptDe(const QString& nombre)
{
    if (nombre == u"TxtUserId")
        return QStringLiteral("Ingrese el usuario");
    if (nombre == u"TxtDbName")
        return QStringLiteral("ingrese el nombre de la base de datos");
    if (nombre == u"TxtServidor")
        return QStringLiteral("ingrese el nombre del servidor e instancia");
    return QString();
}
}  // namespace

frmAcceso::frmAcceso(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmAcceso"));
    setWindowTitle(QStringLiteral("Control de Acceso"));
    setModal(true);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 8);

    auto* titulo = new QLabel(QStringLiteral("Control de Acceso"), this);
    titulo->setObjectName(QStringLiteral("Label1_2"));
    titulo->setAlignment(Qt::AlignCenter);
    titulo->setStyleSheet(QStringLiteral("color: white; background-color: black; font-weight: bold; padding: 4px;"));
    raiz->addWidget(titulo);

    auto* banner = new QLabel(QStringLiteral("ORBE VIA"), this);
    banner->setObjectName(QStringLiteral("Label7"));
    banner->setAlignment(Qt::AlignCenter);
    QFont fb(QStringLiteral("Tahoma"), 24);
    fb.setBold(true);
    banner->setFont(fb);
    banner->setStyleSheet(QStringLiteral("color: rgb(35, 35, 35);"));
    raiz->addWidget(banner);

    const QString web = InstalacionConfig::Valor(QStringLiteral("Sitio"), QStringLiteral("DireccionWeb"));
    Label8 = new QLabel(web, this);
    Label8->setObjectName(QStringLiteral("Label8"));
    Label8->setAlignment(Qt::AlignCenter);
    Label8->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    Label8->setCursor(Qt::PointingHandCursor);
    // A label has no clicked signal; eventFilter catches the mouse release and opens the address.
    Label8->installEventFilter(this);
    raiz->addWidget(Label8);

    auto* cuerpo = new QHBoxLayout;
    cuerpo->setContentsMargins(8, 0, 8, 0);
    raiz->addLayout(cuerpo, 1);

    auto* izquierda = new QVBoxLayout;
    izquierda->addWidget(cabecera(QStringLiteral("AUTENTICACION"), this));
    auto* framAcceso = new QFrame(this);
    framAcceso->setObjectName(QStringLiteral("framAcceso"));
    framAcceso->setFrameShape(QFrame::NoFrame);
    auto* g = new QGridLayout(framAcceso);
    // Adds a row with the label in column 0 and the box across columns 1 and 2, which the platform
    // row splits between combo and port. The object name is set before the prompt, since promptDe
    // looks it up by that name.
    auto caja = [&](const char* nombre, const QString& etiqueta, const QString& ayuda, int fila) {
        auto* e = new QLineEdit(framAcceso);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setToolTip(ayuda);
        e->setPlaceholderText(promptDe(e->objectName()));
        g->addWidget(new QLabel(etiqueta, framAcceso), fila, 0);
        g->addWidget(e, fila, 1, 1, 2);
        return e;
    };
    TxtUserId = caja("TxtUserId", QStringLiteral("Usuario"), QStringLiteral("Ingrese el nombre de usuario"), 0);
    TxtUserId->setText(QStringLiteral(" "));
    TxtUserPassword = caja("TxtUserPassword", QStringLiteral("Contraseña"), QStringLiteral("Ingrese la contraseña"), 1);
    TxtUserPassword->setEchoMode(QLineEdit::Password);
    TxtDbName = caja("TxtDbName", QStringLiteral("Base de datos"), QStringLiteral("ingrese el nombre de la base de datos"), 2);
    TxtServidor = caja("TxtServidor", QStringLiteral("Servidor"), QStringLiteral("ingrese el nombre del servidor e instancia"), 3);
    CboPlataformaDB = new QComboBox(framAcceso);
    CboPlataformaDB->setObjectName(QStringLiteral("CboPlataformaDB"));
    // The positions are the platform numbers: MostrarPlataforma selects by them and the caller
    // gets the current index back. The local file item is appended when needed and so becomes 2.
    // Keep the order.
    CboPlataformaDB->addItems({QStringLiteral("SQL Server"), QStringLiteral("ORACLE")});
    TxtPuerto = new QLineEdit(QStringLiteral("1433"), framAcceso);
    TxtPuerto->setObjectName(QStringLiteral("TxtPuerto"));
    TxtPuerto->setToolTip(QStringLiteral("Ingrese el Puerto "));
    TxtPuerto->setMaximumWidth(60);
    g->addWidget(new QLabel(QStringLiteral("Plataforma"), framAcceso), 4, 0);
    g->addWidget(CboPlataformaDB, 4, 1);
    g->addWidget(TxtPuerto, 4, 2);
    izquierda->addWidget(framAcceso);
    cuerpo->addLayout(izquierda, 3);

    auto* derecha = new QVBoxLayout;
    derecha->addWidget(cabecera(QStringLiteral("Conexiones registradas"), this));
    lstBases = new QListWidget(this);
    lstBases->setObjectName(QStringLiteral("lstBases"));
    lstBases->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    derecha->addWidget(lstBases, 1);
    auto* botonesLista = new QHBoxLayout;
    CmdRegistrar = new QPushButton(QStringLiteral("Registrar"), this);
    CmdRegistrar->setObjectName(QStringLiteral("CmdRegistrar"));
    CmdLineaComando = new QPushButton(QStringLiteral("Crear Acceso Directo"), this);
    CmdLineaComando->setObjectName(QStringLiteral("CmdLineaComando"));
    botonesLista->addWidget(CmdRegistrar);
    botonesLista->addWidget(CmdLineaComando);
    derecha->addLayout(botonesLista);
    cuerpo->addLayout(derecha, 2);

    auto* Line1 = new QFrame(this);
    Line1->setFrameShape(QFrame::HLine);
    raiz->addWidget(Line1);

    auto* pie = new QHBoxLayout;
    bcAceptar = new QPushButton(QStringLiteral("Conectar"), this);
    bcAceptar->setObjectName(QStringLiteral("bcAceptar"));
    bcCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    bcCancelar->setObjectName(QStringLiteral("bcCancelar"));
    for (QPushButton* b : {bcAceptar, bcCancelar}) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
    }
    for (QPushButton* b : {bcAceptar, bcCancelar, CmdRegistrar, CmdLineaComando}) {
        // Return and Enter belong to keyPressEvent, which moves through the boxes, so no button
        // may act as the default.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    pie->addStretch();
    pie->addWidget(bcAceptar);
    pie->addWidget(bcCancelar);
    pie->addStretch();
    raiz->addLayout(pie);

    connect(bcAceptar, &QPushButton::clicked, this, &frmAcceso::Conectar);
    connect(bcCancelar, &QPushButton::clicked, this, &frmAcceso::Cancelar);
    connect(CmdRegistrar, &QPushButton::clicked, this, &frmAcceso::Registrar);
    connect(CmdLineaComando, &QPushButton::clicked, this, &frmAcceso::CrearAccesoDirectoClick);
    // Clicking the row that is already current does not change the row, so the click is handled as
    // well; it puts the entry's values back after the boxes were edited. The row signal covers the
    // keyboard, and its -1, sent when the list is cleared, is ignored.
    connect(lstBases, &QListWidget::itemClicked, this, [this] { AsignarDatosBase(); });
    connect(lstBases, &QListWidget::currentRowChanged, this, [this](int fila) {
        if (fila >= 0)
            AsignarDatosBase();
    });
    connect(lstBases, &QListWidget::itemDoubleClicked, this, [this] {
        AsignarDatosBase();
        Conectar();
    });
    // MensajeInicial may set the text and so bring this signal again, but the second pass finds
    // the box empty and stops. The user box is left out: it is tidied when it gets the focus,
    // through the event filter.
    for (QLineEdit* e : {TxtDbName, TxtServidor, TxtUserPassword})
        connect(e, &QLineEdit::textChanged, this, [this, e] { MensajeInicial(e); });
    TxtUserId->installEventFilter(this);

    resize(580, 313);
    // Load: list, prompts, theme.
    llenarlist();
    for (QLineEdit* e : {TxtUserId, TxtUserPassword, TxtDbName, TxtServidor})
        MensajeInicial(e);
    // The hook may be unset, and then the form keeps its plain look. It runs last, when all the
    // widgets it could style exist.
    if (gAplicarEstiloFormInicio)
        gAplicarEstiloFormInicio(this);
}

void frmAcceso::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Asked again after a refused password the user is already there: the cursor goes
    // where the next thing to type is.
    if (!TxtUserId->text().trimmed().isEmpty())
        TxtUserPassword->setFocus(Qt::OtherFocusReason);
    else
        TxtUserId->setFocus(Qt::OtherFocusReason);
    // Centred at each show, within the area free of task bars. On a free area of 1920 x 1040 the
    // 580 x 313 form goes to (1920 - 580) / 2 = 670 and (1040 - 313) / 2 = 363.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
}

void frmAcceso::llenarlist()
{
    lstBases->clear();
    const QString ruta = ArchivoBases();
    // Having no list file is normal before the first registration: the list stays empty and no
    // error is shown.
    if (!QFileInfo::exists(ruta))
        return;
    RutinaConTratamiento rutina(QStringLiteral("FormLoad"));
    QList<RegistroBase> registros;
    if (!rutina.paso([&] { registros = LeerBases(ruta); }))
        return;
    // Entries with a blank name are left out, as the name is what DatosBase searches by.
    for (const RegistroBase& r : registros)
        if (!r.nombre.trimmed().isEmpty())
            lstBases->addItem(r.nombre);
    if (lstBases->count() > 0) {
        lstBases->setCurrentRow(0);
        AsignarDatosBase();
    }
}

bool frmAcceso::DatosBase(const QString& nombre)
{
    std::optional<RegistroBase> r;
    // Only KtError is handled here; any other exception goes on to the caller. The three kept
    // values are written together after a successful search, so they never mix two entries.
    try {
        r = BuscarBase(ArchivoBases(), nombre);
    } catch (const KtError& e) {
        TratamientoErroresGeneral(e, 18, QStringLiteral("DatosBase"));
        return false;
    }
    if (!r)
        return false;
    // The entry's stored login password is never needed here: the user types the
    // application login, and connections use the installation's.
    servidorSel_ = r->servidor;
    baseSel_ = r->baseDatos;
    usuarioSel_ = r->usuario;
    return true;
}

void frmAcceso::AsignarDatosBase()
{
    if (!lstBases->currentItem())
        return;
    DatosBase(lstBases->currentItem()->text().trimmed());
    QString servidor = servidorSel_;
    // The port travels inside the server text: " srv01:1500" has its colon at 6 and gives port
    // "1500". The colon is searched again in the trimmed, upper-case copy, where it is at 5, and
    // the server becomes "SRV01". A server without a colon is shown as stored.
    const int dp = servidor.indexOf(u':');
    if (dp >= 0) {
        puerto_ = servidor.mid(dp + 1);
        const QString t = servidor.trimmed().toUpper();
        servidor = t.left(t.indexOf(u':'));
    }
    TxtServidor->setText(servidor);
    TxtUserId->setText(QString());
    TxtUserPassword->setText(QString());
    TxtDbName->setText(baseSel_);
    TxtPuerto->setText(puerto_);
}

void frmAcceso::MensajeInicial(QLineEdit* ObjTxt)
{
    // The prompt is placeholder text: a box left blank reads as "".
    if (ObjTxt->text().trimmed().isEmpty() && !ObjTxt->text().isEmpty())
        ObjTxt->setText(QString());
    ObjTxt->setPlaceholderText(promptDe(ObjTxt->objectName()));
}

void frmAcceso::MostrarPlataforma(int plataforma)
{
    const QString archivo = QStringLiteral("Archivo local (SQLite)");
    const int i = CboPlataformaDB->findText(archivo);
    // The local file item exists only while platform 2 is shown, so the user is not offered it for
    // a server. Of the other numbers, 1 selects ORACLE and the rest SQL Server.
    if (plataforma == 2) {
        if (i < 0)
            CboPlataformaDB->addItem(archivo);
        CboPlataformaDB->setCurrentText(archivo);
        // A database file has no port: "1433" would name a SQL Server that is not there.
        TxtPuerto->clear();
        TxtPuerto->setEnabled(false);
        return;
    }
    if (i >= 0)
        CboPlataformaDB->removeItem(i);
    CboPlataformaDB->setCurrentIndex(plataforma == 1 ? 1 : 0);
    TxtPuerto->setEnabled(true);
}

// The first connection ever made registers itself; once the list file exists, registering is left
// to the button.
void frmAcceso::RegistrarBases()
{
    if (!QFileInfo::exists(ArchivoBases()))
        Registrar();
}

void frmAcceso::Conectar()
{
    usuarioConectar_ = TxtUserId->text();
    claveConectar_ = TxtUserPassword->text();
    gUsuarioLogeado = usuarioConectar_;
    gClaveUsuario = claveConectar_;
    Aceptar = true;
    // Has to come after the copies above: Registrar may call llenarlist, whose AsignarDatosBase
    // empties the user and password boxes.
    RegistrarBases();
    hide();
    done(QDialog::Accepted);
}

// Also the way out for Escape. The boxes keep their text, but the installed hook returns without
// reading them when Aceptar is false.
void frmAcceso::Cancelar()
{
    Aceptar = false;
    hide();
    done(QDialog::Rejected);
}

void frmAcceso::Registrar()
{
    // The data are read back after the call, so the boxes show what was registered. A result with
    // neither server nor database leaves them as they were. The refill comes last and selects the
    // first entry, which then replaces the values just written.
    DatosRegistro d{TxtServidor->text(), TxtUserId->text(), TxtUserPassword->text(), TxtDbName->text(),
                    TxtPuerto->text(), QString()};
    const bool refrescar = RegistrarConexion(d);
    if (!d.valorPuerto.isEmpty())
        puerto_ = d.valorPuerto;
    if (!d.servidor.isEmpty() || !d.baseDatos.isEmpty()) {
        TxtServidor->setText(d.servidor);
        TxtUserId->setText(d.usuario);
        TxtUserPassword->setText(d.clave);
        TxtDbName->setText(d.baseDatos);
    }
    if (refrescar)
        llenarlist();
}

void frmAcceso::CrearAccesoDirectoClick()
{
    // The password is not passed on.
    CrearAccesoDirecto(TxtServidor->text(), TxtDbName->text(), TxtUserId->text());
}

void frmAcceso::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        Cancelar();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter walks from user to password, database, server and then Conectar, where the next
        // Enter clicks. With the focus on anything else, such as the list, it does nothing. The
        // key never reaches QDialog, which has its own handling for it.
        QWidget* f = focusWidget();
        if (f == TxtUserId)
            TxtUserPassword->setFocus();
        else if (f == TxtUserPassword)
            TxtDbName->setFocus();
        else if (f == TxtDbName)
            TxtServidor->setFocus();
        else if (f == TxtServidor)
            bcAceptar->setFocus();
        else if (auto* b = qobject_cast<QPushButton*>(f))
            b->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool frmAcceso::eventFilter(QObject* o, QEvent* e)
{
    if (o == TxtUserId && e->type() == QEvent::FocusIn)
        MensajeInicial(TxtUserId);
    if (o == Label8 && e->type() == QEvent::MouseButtonRelease && !Label8->text().isEmpty())
        AbrirDocumento(Label8->text(), true);
    // The events are only observed: the box still gets its focus and the label its release.
    return QDialog::eventFilter(o, e);
}

// ---------------------------------------------------------------- the form for the routines

void InstalarFormularioAcceso()
{
    gFormularioAcceso = [](DatosAcceso& d, int plataforma) {
        frmAcceso f;
        // The constructor has already filled the boxes from the first registered entry; the
        // caller's values replace them, even when empty.
        f.TxtDbName->setText(d.TxtDbName);
        f.TxtServidor->setText(d.TxtServidor);
        f.TxtUserId->setText(d.TxtUserId);
        f.TxtUserPassword->setText(d.TxtUserPassword);
        f.MostrarPlataforma(plataforma);
        f.exec();
        d.Aceptar = f.Aceptar;
        if (!d.Aceptar)
            return;
        d.TxtDbName = f.TxtDbName->text();
        d.TxtServidor = f.TxtServidor->text();
        // Taken from the copies made by Conectar, not from the boxes, which may be empty by now.
        d.TxtUserId = f.UsuarioConectar();
        d.TxtUserPassword = f.ClaveConectar();
        d.CboPlataformaDB = f.CboPlataformaDB->currentIndex();
    };
}
