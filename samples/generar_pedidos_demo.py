#!/usr/bin/python3
# Writes pedidos_demo.xls: an orders workbook of the orders mode (sheet "Datos", columns A to
# H with their titles) whose orders book on the demo database: the demo customer for itself
# and at its branch 5 (price class 2), and three articles.
import datetime
import os
import xlwt

TITULOS = ["cuenta", "sucursal", "razon social", "fecha", "codigo", "descripcion", "cantidad", "Verificar"]
# cuenta, sucursal, razon social, fecha, codigo, descripcion, cantidad; a row without an
# account and date adds its article to the order above.
FILAS = [
    ["112010002", "", "CLIENTE DEMO UNO S.R.L.", datetime.date(2024, 3, 5), "7", "ALFAJOR DE MAICENA X 12", 3],
    ["", "", "", None, "8", "DULCE DE LECHE 1 KG", 2],
    ["", "", "", None, "9", "LICOR DE HIERBAS 750 CC", 1],
    ["112010002", "5", "CLIENTE DEMO UNO S.R.L. - SUCURSAL 5", datetime.date(2024, 3, 6), "7", "ALFAJOR DE MAICENA X 12", 6],
    ["", "", "", None, "8", "DULCE DE LECHE 1 KG", 4],
]


def main():
    libro = xlwt.Workbook(encoding="cp1252")
    hoja = libro.add_sheet("Datos")
    titulo = xlwt.easyxf("font: bold on; pattern: pattern solid, fore_colour light_yellow")
    fecha = xlwt.easyxf(num_format_str="DD/MM/YYYY")
    for c, nombre in enumerate(TITULOS):
        hoja.write(0, c, nombre, titulo)
        hoja.col(c).width = 256 * (36 if c in (2, 5) else 14)
    for f, fila in enumerate(FILAS, start=1):
        for c, valor in enumerate(fila):
            if valor is None or valor == "":
                continue
            if isinstance(valor, datetime.date):
                hoja.write(f, c, valor, fecha)
            else:
                hoja.write(f, c, valor)
    libro.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pedidos_demo.xls"))


if __name__ == "__main__":
    main()
