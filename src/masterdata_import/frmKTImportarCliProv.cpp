/*
 * Builds the customers and suppliers import window: two title-account boxes, a tax-number option,
 * a choice between the two kinds and a grid explaining the columns. The constructor gives
 * ImportacionCliProv callbacks that read these controls when called, so the run works with what
 * the form shows at that moment. The boxes are created first, found again by object name and
 * field, and filled from the configuration after Cargar.
 */
#include "masterdata_import/frmKTImportarCliProv.h"

#include "forms_support/Dll_Texto.h"
#include "masterdata_import/ImportacionCliProv.h"
#include "startup/Configuracion.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Searches the form again on each call, so it returns the box's present text; a field without a
// box gives an empty string.
QString TituloDe(QWidget* form, const QString& campo)
{
    const MatrizTextos m = MatrizDeControles(form, QStringLiteral("txtCtaTit"));
    QLineEdit* caja = m.value(gTexto.ClsID(campo, m));
    return caja ? caja->text() : QString();
}

}  // namespace

frmKTImportarCliProv::frmKTImportarCliProv(QWidget* parent)
    : FormImportacionMaestros(QStringLiteral("Importar Clientes / Proveedores"),
                              QStringLiteral("Archivos de excel(97-2000)|*.xls"), new ImportacionCliProv, parent)
{
    setObjectName(QStringLiteral("frmKTImportarCliProv"));
    auto* frame = new QGroupBox(QStringLiteral("Cuentas de Compras"), this);
    frame->setObjectName(QStringLiteral("frameCuentas"));
    auto* g = new QGridLayout(frame);
    const char* campos[] = {"CTA_TIT_CLI", "CTA_TIT_PROV"};
    const char* rotulos[] = {"Cta. titulo clientes :", "Cta. titulo proveedores :"};
    for (int i = 0; i < 2; ++i) {
        auto* t = new QLineEdit(frame);
        t->setObjectName(QStringLiteral("txtCtaTit"));
        // Both boxes share one object name, by which MatrizDeControles gathers them; the index and
        // the field tell them apart, 0 for customers and 1 for suppliers. Renaming either would
        // break TituloDe and the filling below.
        t->setProperty("Index", i);
        t->setProperty("DataField", QString::fromLatin1(campos[i]));
        // Each label names its box (a screen reader reads it as the box's name).
        auto* rotulo = new QLabel(QString::fromLatin1(rotulos[i]), frame);
        rotulo->setBuddy(t);
        g->addWidget(rotulo, i, 0);
        g->addWidget(t, i, 1);
    }
    auto* aviso = new QLabel(QStringLiteral("Se tomaran las siguientes cuentas titulos. Las mismas se establecen desde la "
                                            "configuración general del sistema."),
                             frame);
    aviso->setWordWrap(true);
    aviso->setStyleSheet(QStringLiteral("background-color: #FFFFC0;"));
    // The notice spans both box rows in the third column, and the check box takes the row beneath
    // across all three.
    g->addWidget(aviso, 0, 2, 2, 1);
    auto* chk = new QCheckBox(
        QStringLiteral("Prioridad: Datos del CUIT segun AFIP - Obtiene los datos fiscales con solo el CUIT"), frame);
    chk->setObjectName(QStringLiteral("ChkPorCuit"));
    g->addWidget(chk, 2, 0, 1, 3);
    cuerpo_->addWidget(frame);

    auto* opciones = new QHBoxLayout;
    auto* cli = new QRadioButton(QStringLiteral("Clientes"), this);
    cli->setObjectName(QStringLiteral("optOpcion"));
    cli->setProperty("Index", 0);
    // Qt keeps radio buttons of one parent exclusive, so exactly one kind stays chosen and reading
    // the suppliers button alone is enough.
    cli->setChecked(true);
    auto* prov = new QRadioButton(QStringLiteral("Proveedores"), this);
    prov->setObjectName(QStringLiteral("optOpcion"));
    prov->setProperty("Index", 1);
    opciones->addWidget(cli);
    opciones->addWidget(prov);
    opciones->addStretch();
    cuerpo_->addLayout(opciones);

    // The cast is unchecked and holds because this constructor passed a new ImportacionCliProv to
    // the base; the two must change together.
    auto& nucleo = static_cast<ImportacionCliProv&>(Nucleo());
    // The values go in the order of Opciones: suppliers chosen, customers' title, suppliers'
    // title. The lambda keeps pointers to the form and the button, so it must not be called once
    // they are gone.
    nucleo.setLeerOpciones([this, prov] {
        return ImportacionCliProv::Opciones{prov->isChecked(), TituloDe(this, QStringLiteral("CTA_TIT_CLI")),
                                            TituloDe(this, QStringLiteral("CTA_TIT_PROV"))};
    });
    nucleo.setPorCuit([chk] { return chk->isChecked(); });

    Cargar();
    const MatrizTextos m = MatrizDeControles(this, QStringLiteral("txtCtaTit"));
    auto poner = [&](const QString& campo, const QString& clave) {
        // A field without a box is passed over silently.
        if (QLineEdit* c = m.value(gTexto.ClsID(campo, m))) {
            QString aux;
            const QString v = Cfg(clave, aux, QStringLiteral("DATOS"));
            // A setting that is missing or empty shows as one blank, so TituloDe then returns " "
            // and not an empty string.
            c->setText(v.isEmpty() ? QStringLiteral(" ") : v);
        }
    };
    poner(QStringLiteral("CTA_TIT_CLI"), QStringLiteral("TituloClientes"));
    poner(QStringLiteral("CTA_TIT_PROV"), QStringLiteral("TituloProveedores"));
    armaFormato();
    // Comes last because the size hint has to take in the grid; a widget added later would not
    // widen the fixed window.
    setFixedSize(sizeHint());
}

void frmKTImportarCliProv::armaFormato()
{
    // Keeps a repeated call from adding a second grid.
    if (MSFlexGrid1_)
        return;
    // Shared by the province and country rows, so an edit changes both hints.
    const QString refs = QStringLiteral("* Puede poner el codigo numerico o la Descripcion. Se puede informar codigo o nombre. Por defecto 1.");
    // Twenty-three rows of column name, compulsory or not, and hint. They are display text only,
    // so a change in what ImportacionCliProv accepts has to be repeated here by hand.
    MSFlexGrid1_ = AgregarGrillaFormato({
        {QStringLiteral("Cuenta"), QStringLiteral("NO"), QStringLiteral("Se puede poner un cero para que numere automaticamente, o llenar con codigo o titulo + codigo ej. 112010001")},
        {QStringLiteral("Razon Social"), QStringLiteral("SI"), QString()},
        {QStringLiteral("Cond. Iva"), QStringLiteral("NO"), QStringLiteral("1 Resp.Insc. 2 Resp.No Insc 3 Consumidor Final 4 Exento. 5 Monotributo 6 No categorizado 7 Exento por Exportacion 8 No Responsable. CAMPO OBLIGATORIO. * Puede poner el codigo numerico o la Descripcion")},
        {QStringLiteral("Motivo Cpra/Vta"), QStringLiteral("NO"), QStringLiteral("* Puede poner el codigo numerico o la Descripcion. Según tabla de motivos. Si no se informa se toma 1")},
        {QStringLiteral("Tipo Documento"), QStringLiteral("NO"), QStringLiteral("* Puede poner el codigo numerico o la Descripcion. Según tabla de tipos de documentos. Si no se informa se toma 1")},
        {QStringLiteral("Número de Documento"), QStringLiteral("SI"), QStringLiteral("Cuit, Cuil o DNI")},
        {QStringLiteral("Domicilio"), QStringLiteral("NO"), QStringLiteral("Maximo 50 Caracteres")},
        {QStringLiteral("Dom. Numero"), QStringLiteral("NO"), QString()},
        {QStringLiteral("Codigo Postal"), QStringLiteral("NO"), QStringLiteral("Maximo 10 caracteres")},
        {QStringLiteral("Telefono"), QStringLiteral("NO"), QString()},
        {QStringLiteral("Localidad"), QStringLiteral("NO"), QString()},
        {QStringLiteral("Provincia"), QStringLiteral("NO"), refs},
        {QStringLiteral("País"), QStringLiteral("NO"), refs},
        {QStringLiteral("Email"), QStringLiteral("NO"), QString()},
        {QStringLiteral("Condicion Cpra/Vta"), QStringLiteral("NO"), QStringLiteral("* Puede poner el codigo numerico o la Descripcion. Según tabla de condiciones de cpra/vta. Por defecto 1 (contado).")},
        {QStringLiteral("Contacto"), QStringLiteral("NO"), QString()},
        {QStringLiteral("WhatsApp"), QStringLiteral("NO"), QString()},
        {QStringLiteral("Vendedor"), QStringLiteral("NO"), QStringLiteral("* Puede poner el codigo numerico o la Descripcion")},
        {QStringLiteral("Notas"), QStringLiteral("NO"), QStringLiteral("Notas, observaciones o comentarios.")},
        {QStringLiteral("Cod Opcional"), QStringLiteral("NO"), QStringLiteral("Codigo opcional.")},
        {QStringLiteral("Cod. Tte"), QStringLiteral("NO"), QStringLiteral("Codigo transportista")},
        {QStringLiteral("Zona"), QStringLiteral("NO"), QStringLiteral("Zona, hasta 15 caracteres")},
        {QStringLiteral("Clase"), QStringLiteral("NO"), QStringLiteral("Clase de precio, hasta 1 caracteres")},
    });
}
