/*
 * Builds the articles import window on the shared import form, handing it the title, the file
 * filter and a new ImportacionArticulos that does the run. What it adds is a grid telling the user
 * how to fill in fourteen columns.
 */
#include "masterdata_import/frmKTImportarArticulos.h"

#include "masterdata_import/ImportacionArticulos.h"

frmKTImportarArticulos::frmKTImportarArticulos(QWidget* parent)
    : FormImportacionMaestros(QStringLiteral("Importar Articulos"), QStringLiteral("Archivos de excel (97-2003)|*.xls"),
                              new ImportacionArticulos, parent)
{
    setObjectName(QStringLiteral("frmKTImportarArticulos"));
    armaFormato();
    Cargar();
}

void frmKTImportarArticulos::armaFormato()
{
    // The method is public, so it may be called again after the constructor; the pointer keeps a
    // second grid from being added.
    if (MSFlexGrid1_)
        return;
    // Each row holds a column's name, whether it is compulsory (SI or NO) and a hint. These texts
    // only inform: changing one does not change what the import accepts.
    MSFlexGrid1_ = AgregarGrillaFormato({
        {QStringLiteral("Codigo"), QStringLiteral("NO"), QStringLiteral("Se puede dejar vacio (automatico)")},
        {QStringLiteral("Descripción"), QStringLiteral("SI"), QString()},
        {QStringLiteral("Cod. Art. Proveedor"), QStringLiteral("NO"), QString()},
        {QStringLiteral("Desc. Rubro"), QStringLiteral("NO"), QStringLiteral("Descripción del rubro")},
        {QStringLiteral("Costo"), QStringLiteral("NO"), QString()},
        {QStringLiteral("Desc. Marca"), QStringLiteral("NO"), QStringLiteral("Descripción de la marca")},
        {QStringLiteral("Unidad"), QStringLiteral("NO"), QStringLiteral("Posibles valores KG, BL, UD o M3. Si no se informa se toma UD.")},
        {QStringLiteral("Precio Venta"), QStringLiteral("NO"), QString()},
        {QStringLiteral("Moneda"), QStringLiteral("NO"), QStringLiteral("Si no se informa toma pesos.")},
        {QStringLiteral("Cod. Barras"), QStringLiteral("NO"), QString()},
        {QStringLiteral("Alicuota"), QStringLiteral("NO"), QStringLiteral("Si no se informa toma 21%")},
        {QStringLiteral("Precio 1"), QStringLiteral("NO"), QStringLiteral("Es el precio siguiente al de venta (si venta precio4, precio5)")},
        {QStringLiteral("Precio 2"), QStringLiteral("NO"), QStringLiteral("Es el precio siguiente al anterior")},
        {QStringLiteral("Precio 3"), QStringLiteral("NO"), QStringLiteral("Es el precio siguiente al anterior")},
    });
}
