-- A small demo company for the embedded engine: configuration, accounts, customers and
-- suppliers, voucher types and series, subdiaries, exercises and one application user.
INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX, PoliticaNegocio) VALUES
  ('NOMBRE', 'DATOS', 'EMPRESA DEMO S.A.', NULL, 0),
  ('CUIT', 'DATOS', '30712345671', NULL, 0),
  ('CONDIVAEMPRESA', 'DATOS', '   1', NULL, 0),
  ('TITULOCLIENTES', 'DATOS', '11201', NULL, 0),
  ('TITULOPROVEEDORES', 'DATOS', '21101', NULL, 0),
  ('DIGITOS_CAPITULO', 'DATOS', '1', NULL, 0),
  ('DIGITOS_SUBCAPITULO', 'DATOS', '1', NULL, 0),
  ('DIGITOS_RUBRO', 'DATOS', '1', NULL, 0),
  ('DIGITOS_SUBRUBRO', 'DATOS', '2', NULL, 0),
  ('DIGITOS_CUENTA', 'DATOS', '4', NULL, 0),
  ('DIGITOS_SUBCUENTA', 'DATOS', '0', NULL, 0),
  ('CUENTACONSUMIDORFINAL', 'DATOS', '112010001', NULL, 0),
  ('CUENTAPROVEEDORESVARIOS', 'DATOS', '211010001', NULL, 0),
  ('BLOQUEARALTACLPRIMPORTACIONCPTE', 'DATOS', 'NO', NULL, 0),
  ('CANTIDADDECIMALES', 'DATOS', '2', NULL, 0),
  ('PERIODO', 'DATOS', '2024', NULL, 0),
  ('FECHAOPERDESDE', 'DATOS', '01/01/2024', NULL, 0),
  ('FECHAOPERHASTA', 'DATOS', '31/12/2024', NULL, 0),
  ('UTILIZARFECHADIA', 'DATOS', 'NO', NULL, 0),
  ('SS_CONFIDENCIALIDAD', 'DATOS', 'NO', NULL, 0),
  ('CLASEPRECIOVENTA', 'DATOS', '1', NULL, 0),
  ('CFONDO', 'DATOS', '16774118', NULL, 0),
  ('CLETRA', 'DATOS', '0', NULL, 0),
  ('INICIOACTIVIDADES', 'DATOS', '01/01/2015', NULL, 0),
  ('NROINGRESOSBRUTOS', 'DATOS', '901-123456-7', NULL, 0),
  ('CALLE', 'DATOS', 'AV. CORRIENTES', NULL, 0),
  ('NUMERO', 'DATOS', '1000', NULL, 0),
  ('ASIGNACIONAUTOMATICADELOTEING', 'DATOS', 'NO', NULL, 0),
  ('ASIGNACIONAUTOMATICADELOTEINGOP', 'DATOS', 'NO', NULL, 0);

INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO, AJUSTE, BLOQUEO, Dada_De_Baja, TipoVista, CajaYBanco, Bienes,
                        Libro_Iva_Compras, Libro_Iva_Ventas, FechaHora_Grabacion) VALUES
  ('1', 'ACTIVO', 1, 0, 0, 0, NULL, 0, 0, 0, 0, '2024-01-01 00:00:00'),
  ('111010001', 'CAJA', 0, 0, 0, 0, NULL, 1, 0, 0, 0, '2024-01-01 00:00:00'),
  ('112010001', 'CONSUMIDOR FINAL', 0, 0, 0, 0, 'CL', 0, 0, 0, 1, '2024-01-01 00:00:00'),
  ('112010002', 'CLIENTE DEMO UNO S.R.L.', 0, 0, 0, 0, 'CL', 0, 0, 0, 1, '2024-01-01 00:00:00'),
  ('113010001', 'IVA CREDITO FISCAL', 0, 0, 0, 0, NULL, 0, 0, 1, 0, '2024-01-01 00:00:00'),
  ('211010001', 'PROVEEDORES VARIOS', 0, 0, 0, 0, 'PR', 0, 0, 1, 0, '2024-01-01 00:00:00'),
  ('211010002', 'PROVEEDOR DEMO S.A.', 0, 0, 0, 0, 'PR', 0, 0, 1, 0, '2024-01-01 00:00:00'),
  ('213010001', 'IVA DEBITO FISCAL', 0, 0, 0, 0, NULL, 0, 0, 0, 1, '2024-01-01 00:00:00'),
  ('411010001', 'VENTAS', 0, 0, 0, 0, NULL, 0, 0, 0, 1, '2024-01-01 00:00:00'),
  ('511010001', 'COMPRAS', 0, 0, 0, 0, NULL, 0, 0, 1, 0, '2024-01-01 00:00:00');

INSERT INTO MA_CUENTASADIC (CODIGO, DOCUMENTO_TIPO, NUMERO_DOCUMENTO, IVA, PROVINCIA, PAIS, LOCALIDAD, CALLE, Clase) VALUES
  ('112010001', '  99', '0', '   5', '   1', '   1', '', '', 1),
  ('112010002', '  80', '30711111118', '   1', '   0', '   1', 'CABA', 'CORRIENTES 1234', 1),
  ('211010001', '  99', '0', '   5', '   1', '   1', '', '', 1),
  ('211010002', '  80', '30722222229', '   1', '   1', '   1', 'LA PLATA', 'CALLE 7 456', 1);

INSERT INTO TA_TIPODOCUMENTO (Codigo, Descripcion) VALUES ('   1', 'SIN DOCUMENTO'), ('  80', 'CUIT'), ('  86', 'CUIL'), ('  96', 'DNI'), ('  99', 'OTRO');
INSERT INTO TA_CONDIVA (Codigo, Descripcion) VALUES ('   1', 'RESPONSABLE INSCRIPTO'), ('   4', 'EXENTO'),
  ('   5', 'CONSUMIDOR FINAL'), ('   6', 'MONOTRIBUTO');
INSERT INTO TA_ESTADOS (Codigo, Descripcion) VALUES ('   0', 'CAPITAL FEDERAL'), ('   1', 'BUENOS AIRES');
INSERT INTO TA_PAISES (Codigo, Descripcion) VALUES ('   1', 'ARGENTINA');
INSERT INTO TA_MONEDAS (Codigo, Descripcion) VALUES ('   1', 'PESOS'), ('   2', 'DOLARES');
INSERT INTO V_TA_MOTIVOVTA (IdMotivoVta, Descripcion) VALUES ('   1', 'VARIOS');
INSERT INTO V_TA_MOTIVOCPRA (IdMotivoCpra, Descripcion) VALUES ('   1', 'VARIOS');
INSERT INTO V_TA_CPRA_VTA (IDCond_Cpra_Vta, Descripcion, CantidadDias, HabilitadoPara, DtoMaximo) VALUES
  ('   1', 'CONTADO', 1, 'VC', 100);
INSERT INTO V_TA_INPUT_VENTAS (IdMotivoVta, CondIva, V_DFI_CTAVTA, DFI_IVARI, V_DFI_PERCIVA, V_DFI_PERCIB, V_DFI_DESCUENTO, Servicios)
  VALUES ('   1', '   1', '411010001', '213010001', '213010001', '213010001', '411010001', '411010001');
INSERT INTO V_TA_INPUT_COMPRAS (IdMotivoCpra, CondIva, C_CFI_CTACPRA, CFI_IVARI, C_CFI_PERCIVA, C_CFI_PERCIB, Servicios)
  VALUES ('   1', '   1', '511010001', '113010001', '113010001', '113010001', '511010001');

INSERT INTO V_TA_UNIDADNEGOCIO (codigo, descripcion, razon_social, Cuit, PDV) VALUES
  ('   1', 'CASA CENTRAL', 'EMPRESA DEMO S.A.', '30712345671', '0001');
INSERT INTO V_TA_CAJAS (IdCajas, Descripcion) VALUES ('   1', 'CAJA 1');

INSERT INTO MA_SUBDIARIOS (CODIGO, DESCRIPCION) VALUES ('  VE', 'SUBDIARIO DE VENTAS'), ('  CO', 'SUBDIARIO DE COMPRAS');
INSERT INTO MA_SUBDIARIOSCOMPROBANTES (TC, SUBDIARIO) VALUES ('  FC', '  VE'), ('  NC', '  VE'), ('  ND', '  VE'),
  (' FCC', '  CO'), (' NCC', '  CO');

INSERT INTO MV_EJERCICIOS (Periodo, [FECHA DESDE], [FECHA HASTA], Cerrado, Cancelacion, Cierre, DESCRIPCION) VALUES
  (2020, '2020-01-01 00:00:00', '2020-12-31 00:00:00', 1, 0, 0, 'EJERCICIO 2020'),
  (2021, '2021-01-01 00:00:00', '2021-12-31 00:00:00', 1, 0, 0, 'EJERCICIO 2021'),
  (2022, '2022-01-01 00:00:00', '2022-12-31 00:00:00', 1, 0, 0, 'EJERCICIO 2022'),
  (2023, '2023-01-01 00:00:00', '2023-12-31 00:00:00', 1, 0, 0, 'EJERCICIO 2023'),
  (2024, '2024-01-01 00:00:00', '2024-12-31 00:00:00', 0, 0, 0, 'EJERCICIO 2024'),
  (2025, '2025-01-01 00:00:00', '2025-12-31 00:00:00', 0, 0, 0, 'EJERCICIO 2025');
-- Open exercises on to the year after the one the database is created in, so files dated
-- this year (or early next year) find their period.
WITH RECURSIVE ANIOS(A) AS (SELECT 2026 UNION ALL SELECT A + 1 FROM ANIOS WHERE A <= CAST(strftime('%Y', 'now') AS INTEGER))
INSERT INTO MV_EJERCICIOS (Periodo, [FECHA DESDE], [FECHA HASTA], Cerrado, Cancelacion, Cierre, DESCRIPCION)
  SELECT A, printf('%04d-01-01 00:00:00', A), printf('%04d-12-31 00:00:00', A), 0, 0, 0, 'EJERCICIO ' || A FROM ANIOS;

INSERT INTO TA_COMPROBANTES (CODIGO, DESCRIPCION, SISTEMA, TALONARIO, EXTERNO, ModificaNumeracion, Letras, UNEGOCIO,
                             A_SUC_DEFAULT, A_NRO_DESDE, A_NRO_HASTA, A_ULTIMO_NRO,
                             B_SUC_DEFAULT, B_NRO_DESDE, B_NRO_HASTA, B_ULTIMO_NRO) VALUES
  ('  FC', 'FACTURA', 'Contable', 1, 'NO', 'SI', 'AB', '   1', 1, 1, 99999999, 0, 1, 1, 99999999, 0),
  ('  NC', 'NOTA DE CREDITO', 'Contable', 1, 'NO', 'SI', 'AB', '   1', 1, 1, 99999999, 0, 1, 1, 99999999, 0),
  ('  ND', 'NOTA DE DEBITO', 'Contable', 1, 'NO', 'SI', 'AB', '   1', 1, 1, 99999999, 0, 1, 1, 99999999, 0),
  (' FCC', 'FACTURA DE COMPRA', 'Contable', 1, 'SI', 'NO', 'ABC', '   1', 1, 1, 99999999, 0, 1, 1, 99999999, 0),
  (' NCC', 'NOTA DE CREDITO DE COMPRA', 'Contable', 1, 'SI', 'NO', 'ABC', '   1', 1, 1, 99999999, 0, 1, 1, 99999999, 0);
-- Cash movements (letter X), numbered from the series of business unit 1.
INSERT INTO TA_COMPROBANTES (CODIGO, DESCRIPCION, SISTEMA, TALONARIO, EXTERNO, ModificaNumeracion, Letras, UNEGOCIO,
                             X_SUC_DEFAULT, X_NRO_DESDE, X_NRO_HASTA, X_ULTIMO_NRO) VALUES
  (' CJA', 'MOVIMIENTO DE CAJA', 'Contable', 1, 'NO', 'NO', 'X', '   1', 1, 1, 99999999, 1);
INSERT INTO V_TA_CPTE SELECT * FROM TA_COMPROBANTES WHERE SISTEMA = 'Contable';

-- Accounts the hotel-system cash exports book on: e-cheques, withholdings, and the hotel's
-- dollar account, mapped from the hotel's account number 40001 (OBSERVACIONES).
INSERT INTO MA_CUENTAS (CODIGO, DESCRIPCION, TITULO, AJUSTE, BLOQUEO, Dada_De_Baja, TipoVista, CajaYBanco, Bienes,
                        Libro_Iva_Compras, Libro_Iva_Ventas, FechaHora_Grabacion) VALUES
  ('111010002', 'VALORES A DEPOSITAR ECHEQ', 0, 0, 0, 0, NULL, 1, 0, 0, 0, '2024-01-01 00:00:00'),
  ('111010003', 'BANCO HOTEL DOLARES', 0, 0, 0, 0, NULL, 1, 0, 0, 0, '2024-01-01 00:00:00'),
  ('21204', 'RETENCIONES DE IVA SUFRIDAS', 0, 0, 0, 0, NULL, 0, 0, 0, 0, '2024-01-01 00:00:00'),
  ('21205', 'RETENCIONES DE IIBB SUFRIDAS', 0, 0, 0, 0, NULL, 0, 0, 0, 0, '2024-01-01 00:00:00');
INSERT INTO MA_CUENTASADIC (CODIGO, OBSERVACIONES, Clase) VALUES ('111010003', '40001', 0);

-- Orders import: branches of the demo customer (branch 5 buys at class 2) and articles
-- priced by class, with VAT and internal taxes per unit.
INSERT INTO MA_CUENTASSUC (CODIGO, SUCURSAL, CLASE) VALUES ('112010002', 5, 2), ('112010002', 6, NULL);
INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION, Precio1, Precio2, TasaIVa, impuestos) VALUES
  ('                        7', 'ALFAJOR DE MAICENA X 12', 1000, 900, 21, 12.5),
  ('                        8', 'DULCE DE LECHE 1 KG', 2500.5, 2400, 10.5, 0),
  ('                        9', 'LICOR DE HIERBAS 750 CC', 5000, 4800, 21, 350.5);

-- The application user. PLACEHOLDER password hash: it verifies no password at all; set a
-- real one with the password tool before using the demo for logins.
INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Password, Administrador, UNegocio) VALUES
  ('DEMO', 'hx417tb', 'PLACEHOLDER-NO-PASSWORD-VERIFIES', 1, '   1');
INSERT INTO TA_MENU (Clave, Proceso, Nombre) VALUES ('D010999', 'KTImportarComprobantes.exe', 'IMPORTAR COMPROBANTES');
INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('DEMO', 'D010999');
