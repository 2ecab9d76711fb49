#!/usr/bin/python3
# Writes MODELO_IMPORTACION_VENDEDORES/ARTICULOS/CLIPROV.xls into the folder given (the
# program's folder): the sheet "Datos" with a title row of each layout's column names.
import os
import sys
import xlwt

MODELOS = {
    "VENDEDORES": ["Codigo", "Nombre", "Condicion IVA", "Tipo Documento", "Numero Documento", "Domicilio",
                   "Localidad", "Codigo Postal", "Telefono", "Provincia", "Pais", "E-Mail", "Notas"],
    "ARTICULOS": ["Codigo", "Descripción", "Cod. Art. Proveedor", "Desc. Rubro", "Costo", "Desc. Marca", "Unidad",
                  "Precio Venta", "Moneda", "Cod. Barras", "Alicuota", "Precio 1", "Precio 2", "Precio 3",
                  "Cuenta Proveedor", "Fecha Ultimo Costo"],
    "CLIPROV": ["Codigo", "Razon Social", "Cond. Iva", "Motivo Cpra/Vta", "Tipo Documento", "Número de Documento",
                "Domicilio", "Dom. Numero", "Codigo Postal", "Telefono", "Localidad", "Provincia", "País", "Email",
                "Condicion Cpra/Vta", "Contacto", "WhatsApp", "Vendedor", "Notas", "Cod Opcional", "Cod. Tte",
                "Zona", "Clase"],
}

def main():
    destino = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    titulo = xlwt.easyxf("font: bold on; pattern: pattern solid, fore_colour light_yellow")
    for tipo, columnas in MODELOS.items():
        libro = xlwt.Workbook(encoding="cp1252")
        hoja = libro.add_sheet("Datos")
        for c, nombre in enumerate(columnas):
            hoja.write(0, c, nombre, titulo)
            hoja.col(c).width = 256 * max(12, len(nombre) + 2)
        libro.save(os.path.join(destino, "MODELO_IMPORTACION_%s.xls" % tipo))

if __name__ == "__main__":
    main()
