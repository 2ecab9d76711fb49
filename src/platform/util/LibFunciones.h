#pragma once
// The functions class of the outside utility library `QuenPrint2`: the union of the
// operations its callers use, under the names each caller uses. Static members; no
// state but the busy flag and the key-file override.
//
// Which caller uses which cut:
//   CortarTexto        exactly the width: cut, or padded with blanks on the right
//                      (the library's own use, "fit to width", and "cut to a width"
//                      with its 10-character mask).
//   CortarTextoMaximo  at most n characters, never padded (what some callers call
//                      `CortarTexto`, and "cut to a maximum length").
//   Cortar             the same cut-only operation under another caller's name.
//   AjustarTexto / AjustarAncho  one operation, two names (FmtMoneda's width fit,
//                      the grid totals, the voucher letter): right-aligned in the width.
#include "platform/core/KtError.h"
#include "platform/ui/UserInteraction.h"
#include "platform/util/Moneda.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

class QObject;

class LibFunciones {
public:
    // ---- null-safe values ----
    // The value as text; Null (or an invalid variant) gives "".
    static QString ValorNoNulo(const QVariant& valor);
    static QString ValorSinNulo(const QVariant& valor);
    // Null gives an empty text; any other value comes back unchanged.
    static QVariant NuloAVacio(const QVariant& valor);

    // ---- numbers ----
    // The amount a text holds whatever the separators: with both "." and "," the rightmost
    // is the decimal separator (only once) and the other groups thousands; one of them
    // once is the decimal separator ("1.075" is 1.075); repeated, it groups thousands.
    // Thousands groups hold exactly three digits after a first group of one to three.
    // Blanks only at the ends (around a leading "+", "-" or "$", a trailing "-" or
    // parentheses too); leading zeros are allowed. Anything else ("12 34", "1..2",
    // "1,2,3") holds no number and gives 0. Decimals beyond four are rounded half to
    // even. Throws KtError 6 only on overflow.
    static Moneda TextoAMoneda(const QString& texto);
    // The same reading, telling whether the text held a number (an empty text: false).
    static Moneda TextoAMoneda(const QString& texto, bool* esNumero);
    // The number a text holds (same reading as TextoAMoneda, full double precision);
    // 0 for a text that holds no number.
    static double TextoANumero(const QString& texto);
    // Every `de` turned into `a` (defaults: "," into ".").
    static QString ComaAPunto(const QString& texto, const QString& de = QStringLiteral(","),
                              const QString& a = QStringLiteral("."));

    // ---- texts ----
    // Number of blank-separated words.
    static int CantidadPalabras(const QString& texto);
    // Exactly `ancho` characters: cut, or filled with blanks on the right.
    static QString CortarTexto(const QString& texto, int ancho);
    // At most `maximo` characters, keeping the first ones; never padded.
    static QString CortarTextoMaximo(const QString& texto, int maximo);
    // Another name callers use for CortarTextoMaximo.
    static QString Cortar(const QString& texto, int largo);
    // The text fitted to exactly the width: right-aligned with blanks on the left when
    // shorter, cut to its first `ancho` characters when longer (a voucher letter at width 1
    // stays the letter; an amount at width 15 lines up on the right). Width <= 0 gives "".
    static QString AjustarTexto(const QString& texto, int ancho);
    static QString AjustarAncho(const QString& texto, int ancho);
    // The text without any occurrence of the given characters (each argument may hold
    // one or more characters; empty ones are ignored).
    static QString QuitarCaracteres(const QString& texto, const QString& c1, const QString& c2 = QString(),
                                    const QString& c3 = QString());
    // Every occurrence of `caracter` replaced by `reemplazo` (empty: removed).
    static QString Reemplazar(const QString& texto, const QString& caracter, const QString& reemplazo);
    // The code (trimmed) right-aligned with blanks to the width; a longer code keeps its
    // last `ancho` characters.
    static QString AlinearCodigo(const QString& codigo, int ancho = 4);
    static QString AlinearCodigo(const QVariant& codigo, int ancho = 4);
    // The path ending in exactly one separator. On this platform the separator is "/":
    // a trailing "\" or "/" is kept as "/" (only one), an empty path stays "".
    static QString AgregarBarra(const QString& ruta);
    static QString BarraFinal(const QString& ruta);
    // Whether `valor` (as text, trailing blanks ignored, case ignored) is one of the items
    // (likewise compared).
    static bool ValorEnLista(const QVariant& valor, const QStringList& lista);
    static bool EstaEnLista(const QVariant& valor, const QStringList& lista);

    // ---- SQL text ----
    // Every apostrophe doubled, so it can stand between apostrophes.
    static QString TextoSQL(const QString& texto);
    // A SQL date literal with its delimiters: 'dd/mm/yyyy'. The text is read in the
    // regional forms (dd/mm/yyyy, dd/mm/yy, dd-mm-yyyy, yyyy-mm-dd, with or without a
    // time). Throws KtError 13 for a text that is not a date.
    static QString FechaSQL(const QString& fecha);
    static QString FechaSQL(const QDate& fecha);

    // ---- controls ----
    // True for an element of a control array: an object carrying the dynamic property
    // "Index" (an int), as the forms set for their arrays.
    static bool EsArregloControl(const QObject* control);

    // ---- error dialog ----
    // Shows the error's number and description with the routine's name through the
    // user-interaction seam; answer 4 retry, 5 ignore, anything else abort.
    // Default buttons: abort, retry, ignore with the stop icon (18).
    static int DialogoError(const KtError& error, int botones = platform::vbAbortRetryIgnore | platform::vbCritical,
                            const QString& rutina = QString());
    static int DialogoError(const KtError& error, const QString& rutina);

    // ---- stored secrets ----
    // AES-256-GCM under the site key (see ArchivoClave); the result is base64 text without
    // commas or line breaks. An empty password gives "". Throws KtError on a key-file failure.
    static QString CodificarClave(const QString& clave);
    // The password that was encoded. Throws KtError (number 5) for a text that was not
    // encoded under this key (a wrong key, a changed text). "" gives "".
    static QString DecodificarClave(const QString& codificada);
    // The site key file: set by the installation (or a test); default
    // <user config folder>/KTImportarComprobantes/clave-sitio.key. Created on first use
    // (32 random bytes, base64, mode 0600); a key file that others may read is refused.
    static QString ArchivoClave();
    static void EstablecerArchivoClave(const QString& ruta);

    // ---- busy state ----
    static void Ocupado(bool activo);
    static bool EstaOcupado();
};
