#pragma once
// The document number of a customer or supplier (CUIT, CUIL, DNI): how it is written down,
// when it names nobody, and which documents an account may be created with. The voucher
// import and the master-data import both go by these rules.
#include <QString>

// A document as it is compared and stored: trimmed, without the dots, blanks and hyphens
// people write between its digits ("30.70987654.2" and "30 70987654 2" are "30709876542").
// Anything else it holds (a letter, a slash) stays, so a document that is none shows.
QString DocumentoNormalizado(const QString& documento);

// A document as a number: what tells two documents apart ("28.123.456" is "28123456").
QString DigitosDocumento(const QString& documento);

// Whether a document names nobody in particular (the final consumer, sundry suppliers): with
// its separators aside, "1" or a text without a digit other than 0 ("", ".", "0",
// "00000000000", "S/N"). Such a document gets no account of its own and tells no two
// vouchers apart.
bool EsDocumentoGenerico(const QString& documento);

// Why an account cannot be created with the document ("" when it can): an account takes an
// 11-digit CUIT or CUIL with a right check digit, a DNI of 7 or 8 digits, or a generic
// document; a document of another length, or with a letter or sign among its digits, is
// none of them.
QString MotivoDocumentoParaAlta(const QString& documento);
