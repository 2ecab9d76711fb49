// The default accounts of an import kind.
#include "voucher_import/booking/CuentasPorOmision.h"

#include "data/DB_Dll.h"
#include "data/Recordset.h"

// Reads a single row from the sales or purchase view and maps that side's columns onto one shared
// struct; the lookup by kind only filters out kinds without defaults and picks the side.
std::optional<CuentasImportacion> CuentasMotivo1(bool ventas)
{
    Recordset rs;
    // The code is text padded to four characters; leading blanks count in the comparison, so a
    // bare '1' would not match.
    gDB().AbrirRecordset(ventas ? QStringLiteral("SELECT top 1 * FROM V_TA_INPUT_VENTAS where idMotivoVta ='   1'")
                                : QStringLiteral("SELECT top 1 * FROM V_TA_INPUT_COMPRAS where IdMotivoCpra='   1'"),
                         rs);
    // A recordset that did not open gives the same nullopt as a missing row.
    if (!rs.isOpen() || rs.Eof())
        return std::nullopt;
    CuentasImportacion c;
    // Filled on both sides, so for sales ctaCompra holds the sales view's account.
    c.ctaCompra = rs.texto(QStringLiteral("Servicios"));
    if (ventas) {
        c.ctaIva = rs.texto(QStringLiteral("DFI_IVARI"));
        c.ctaPercIva = rs.texto(QStringLiteral("V_DFI_PERCIVA"));
        c.ctaPercIibb = rs.texto(QStringLiteral("V_DFI_PERCIB"));
        c.ctaDescuentos = rs.texto(QStringLiteral("V_DFI_DESCUENTO"));
    } else {
        c.ctaIva = rs.texto(QStringLiteral("CFI_IVARI"));
        c.ctaPercIva = rs.texto(QStringLiteral("C_CFI_PERCIVA"));
        c.ctaPercIibb = rs.texto(QStringLiteral("C_CFI_PERCIB"));
    }
    return c;
}

std::optional<CuentasImportacion> CuentasPorOmision(TipoImportacion tipo)
{
    if (!TieneCuentasPorOmision(tipo))
        return std::nullopt;
    // The flag is inverted: ArcaRecibidos is a purchase kind, passes false and reads
    // V_TA_INPUT_COMPRAS.
    return CuentasMotivo1(!CuentasDeCompra(tipo));
}
