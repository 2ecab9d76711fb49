#pragma once
// A custom sales file of N vouchers as a user's spreadsheet exports it: TAB-separated,
// Windows-1252, CR LF, every voucher with its own number; the customer given by account
// code on even vouchers and by CUIT alone on odd ones.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

inline bool GenerarVentasPersonalizadas(const QString& ruta, int n, QString* error = nullptr)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QByteArray bloque;
    for (int i = 1; i <= n; ++i) {
        const bool porCodigo = i % 2 == 0;
        QList<QByteArray> c;
        c << (porCodigo ? QByteArray("112010002") : QByteArray())                  // 0 Cuenta
          << QByteArray("CLIENTE DEMO UNO S.R.L. Pe\xf1" "a")                       // 1 Nombre (1252)
          << QByteArray("30-71111111-8")                                            // 2 CUIT
          << QByteArray("CORRIENTES 1234")                                          // 3 Domicilio
          << QByteArray()                                                           // 4 Imputacion
          << QByteArray("05/03/2024")                                               // 5 Fh Subdiario
          << ("0001-" + QByteArray::number(i).rightJustified(8, '0'))               // 6 Nro Factura
          << QByteArray("A")                                                        // 7 Letra
          << QByteArray("05/03/2024")                                               // 8 Fh Comprobante
          << QByteArray("100,00") << QByteArray("0") << QByteArray("21,00")          // 9-11
          << QByteArray("0") << QByteArray("0") << QByteArray("0")                  // 12-14
          << QByteArray("CABA") << QByteArray("121,00") << QByteArray("FC")         // 15-17
          << QByteArray("05/04/2024");                                              // 18 Vencimiento
        bloque += c.join('\t');
        bloque += "\r\n";
        if (bloque.size() > (1 << 16)) {
            if (f.write(bloque) != bloque.size())
                return false;
            bloque.clear();
        }
    }
    return f.write(bloque) == bloque.size() && f.flush();
}
