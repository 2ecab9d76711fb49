#!/usr/bin/python3
# Writes MODELO_IMPORTACION_COMPROBANTES.xls: the custom voucher file's 19 columns, the
# three optional trailing ones, and two example lines, on the sheet the import reads.
import os
import xlwt

COLUMNAS = ["Cuenta", "Nombre", "CUIT", "Domicilio", "Imputacion", "Fh Subdiario", "Nro Factura", "Letra",
            "Fh Comprobante", "Imp. Gravado", "Imp. No Gravado", "Imp. Iva 21", "Imp. Iva 10.5", "Percepcion IVA",
            "Percepcion IIBB", "Localidad", "Total", "TC", "Vencimiento"]
OPCIONALES = ["Sucursal (opcional)", "Sin uso (opcional)", "Comprobante: TC SSSS-NNNNNNNNL (opcional)"]
EJEMPLOS = [
    ["", "CLIENTE EJEMPLO S.R.L.", "30-71111111-8", "CORRIENTES 1234", "", "04/03/2024", "0001-00000201", "A",
     "04/03/2024", "1000,00", "0", "210,00", "0", "0", "0", "CABA", "1210,00", "FC", "04/04/2024"],
    ["", "CONSUMIDOR FINAL", "0", "", "", "05/03/2024", "0002-00000045", "B", "05/03/2024", "500,00", "0",
     "105,00", "0", "0", "0", "", "-605,00", "", ""],
]

def main():
    libro = xlwt.Workbook(encoding="cp1252")
    hoja = libro.add_sheet("Datos")
    titulo = xlwt.easyxf("font: bold on; pattern: pattern solid, fore_colour light_yellow")
    opcional = xlwt.easyxf("font: italic on, colour grey50")
    for c, nombre in enumerate(COLUMNAS):
        hoja.write(0, c, nombre, titulo)
        hoja.col(c).width = 256 * max(12, len(nombre) + 2)
    for c, nombre in enumerate(OPCIONALES, start=len(COLUMNAS)):
        hoja.write(0, c, nombre, opcional)
        hoja.col(c).width = 256 * (len(nombre) + 2)
    for f, fila in enumerate(EJEMPLOS, start=1):
        for c, valor in enumerate(fila):
            hoja.write(f, c, valor)
    destino = os.path.join(os.path.dirname(os.path.abspath(__file__)), "MODELO_IMPORTACION_COMPROBANTES.xls")
    libro.save(destino)

if __name__ == "__main__":
    main()
