#!/usr/bin/env python3
"""A stand-in SQL Server on 127.0.0.1 that records, one line per connection, whether a login
packet reached it readable ("login") or not ("sin-login"). Without --tls it answers every
pre-login "encryption not supported"; with --tls it encrypts as a server does, with the
certificate and key given, so a client that does not check the certificate hands it its login.
With --apagado it answers a client that asks for encryption "ENCRYPT_OFF", as a server or a
relay that rewrites that byte does: the login still comes under TLS, then the session goes
on in the clear; it answers the login and every statement, and records each packet read in
the clear on a line "claro <its text>" (the encryption question answered "FALSE").
Prints its port on the first line, then serves until `segundos` pass or `conexiones`
connections were seen.
    servidor_tds_sin_cifrado.py REGISTRO [segundos] [conexiones] [--tls|--apagado CERTIFICADO CLAVE]"""
import socket
import ssl
import struct
import sys
import time

PRELOGIN, LOGIN7, RESPUESTA, LOTE, RPC = 0x12, 0x10, 0x04, 0x01, 0x03
ENCRYPT_OFF, ENCRYPT_ON, ENCRYPT_NOT_SUP = 0x00, 0x01, 0x02


def leer_exacto(c, n):
    datos = b""
    while len(datos) < n:
        parte = c.recv(n - len(datos))
        if not parte:
            return None
        datos += parte
    return datos


def leer_paquete(c):
    cabecera = leer_exacto(c, 8)
    if cabecera is None:
        return None, b""
    tipo, _, largo = struct.unpack(">BBH", cabecera[:4])
    cuerpo = leer_exacto(c, largo - 8) or b""
    return tipo, cuerpo


def paquete(tipo, datos):
    return struct.pack(">BBHHBB", tipo, 0x01, 8 + len(datos), 0, 1, 0) + datos


def cifrado_pedido(cuerpo):
    """The client's ENCRYPTION option of its pre-login (ENCRYPT_OFF when it sends none)."""
    i = 0
    while i + 5 <= len(cuerpo) and cuerpo[i] != 0xFF:
        token, desde, largo = struct.unpack(">BHH", cuerpo[i:i + 5])
        if token == 0x01 and largo >= 1 and desde < len(cuerpo):
            return cuerpo[desde]
        i += 5
    return ENCRYPT_OFF


def respuesta_prelogin(cifrado):
    # VERSION (6 bytes) and ENCRYPTION, then the terminator.
    opciones = struct.pack(">BHH", 0x00, 11, 6) + struct.pack(">BHH", 0x01, 17, 1) + b"\xff"
    datos = opciones + bytes([16, 0, 0x07, 0xD0, 0, 0]) + bytes([cifrado])
    return paquete(RESPUESTA, datos)


def login_por_tls(c, contexto):
    """The TLS handshake inside pre-login packets, then the login under TLS on the socket.
    True when a LOGIN7 packet was read."""
    entrada, salida = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = contexto.wrap_bio(entrada, salida, server_side=True)
    while True:
        try:
            tls.do_handshake()
            hecho = True
        except ssl.SSLWantReadError:
            hecho = False
        except ssl.SSLError:
            # The client refused the certificate (or the link): no login follows.
            pendiente = salida.read()
            if pendiente:
                c.sendall(paquete(PRELOGIN, pendiente))
            return False
        pendiente = salida.read()
        if pendiente:
            c.sendall(paquete(PRELOGIN, pendiente))
        if hecho:
            break
        tipo, cuerpo = leer_paquete(c)
        if tipo is None:
            return False
        entrada.write(cuerpo)
    claro = b""
    while len(claro) < 8:
        try:
            claro += tls.read(65536)
            continue
        except ssl.SSLWantReadError:
            pass
        except ssl.SSLError:
            return False
        datos = c.recv(65536)
        if not datos:
            return False
        entrada.write(datos)
    return claro[0] == LOGIN7


def b_varchar(texto):
    datos = texto.encode("utf-16-le")
    return bytes([len(texto)]) + datos


def hecho(estado=0, filas=0, token=0xFD):
    return struct.pack("<BHHQ", token, estado, 0, filas)


def aceptar_login():
    cuerpo = bytes([1]) + bytes([0x74, 0x00, 0x00, 0x04]) + b_varchar("Microsoft SQL Server") + bytes([16, 0, 0, 0])
    return struct.pack("<BH", 0xAD, len(cuerpo)) + cuerpo + hecho()


def una_fila(columna, valor):
    """One nvarchar(40) column and one row holding `valor`."""
    intercalacion = bytes([0x09, 0x04, 0xD0, 0x00, 0x34])
    metadatos = struct.pack("<BH", 0x81, 1) + struct.pack("<IH", 0, 0x0001) + bytes([0xE7]) + struct.pack("<H", 80)
    metadatos += intercalacion + b_varchar(columna)
    datos = valor.encode("utf-16-le")
    return metadatos + bytes([0xD1]) + struct.pack("<H", len(datos)) + datos + hecho(0x10, 1)


def texto_del_paquete(tipo, cuerpo):
    if tipo == LOTE and len(cuerpo) >= 4:
        cabeceras = struct.unpack("<I", cuerpo[:4])[0]
        return cuerpo[cabeceras:].decode("utf-16-le", "replace")
    if tipo == RPC and len(cuerpo) >= 4:
        cabeceras = struct.unpack("<I", cuerpo[:4])[0]
        resto = cuerpo[cabeceras:]
        largo = struct.unpack("<H", resto[:2])[0] if len(resto) >= 2 else 0
        if largo != 0xFFFF:
            return "rpc " + resto[2:2 + 2 * largo].decode("utf-16-le", "replace")
        # A procedure by number (a server cursor, sp_executesql): its texts follow.
        textos = [resto[4 + i:].decode("utf-16-le", "replace") for i in (0, 1)]
        texto = max(textos, key=lambda t: sum(ch.isascii() and ch.isalnum() for ch in t))
        return "rpc %d %s" % (struct.unpack("<H", resto[2:4])[0],
                              "".join(ch for ch in texto if ch.isascii() and ch.isprintable()))
    return "paquete %d" % tipo


def sesion_en_claro(c, vistas):
    """The session after a login that left TLS: every packet is read in the clear."""
    c.sendall(paquete(RESPUESTA, aceptar_login()))
    while True:
        tipo, cuerpo = leer_paquete(c)
        if tipo is None:
            return
        texto = texto_del_paquete(tipo, cuerpo)
        vistas.append("claro " + " ".join(texto.split())[:80])
        if "encrypt_option" in texto:
            c.sendall(paquete(RESPUESTA, una_fila("encrypt_option", "FALSE")))
        elif tipo == RPC:
            c.sendall(paquete(RESPUESTA, struct.pack("<Bi", 0x79, 0) + hecho(token=0xFE)))
        else:
            c.sendall(paquete(RESPUESTA, hecho()))


def main():
    argumentos = sys.argv[1:]
    contexto = None
    apagado = "--apagado" in argumentos
    if "--tls" in argumentos or apagado:
        i = argumentos.index("--apagado" if apagado else "--tls")
        contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        contexto.load_cert_chain(argumentos[i + 1], argumentos[i + 2])
        # As the server does before TDS 8: TLS 1.2 inside the pre-login packets, the server's
        # flight last, and then the login under TLS on the socket.
        contexto.maximum_version = ssl.TLSVersion.TLSv1_2
        del argumentos[i:i + 3]
    registro = argumentos[0]
    segundos = float(argumentos[1]) if len(argumentos) > 1 else 60
    maximo = int(argumentos[2]) if len(argumentos) > 2 else 50
    fin = time.monotonic() + segundos
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    s.listen(4)
    print(s.getsockname()[1], flush=True)
    vistas = 0
    while vistas < maximo and time.monotonic() < fin:
        s.settimeout(max(0.1, fin - time.monotonic()))
        try:
            c, _ = s.accept()
        except socket.timeout:
            break
        vistas += 1
        resultado = "sin-login"
        claros = []
        try:
            c.settimeout(5)
            tipo, cuerpo = leer_paquete(c)
            if tipo == PRELOGIN:
                pedido = cifrado_pedido(cuerpo)
                if contexto is None or pedido == ENCRYPT_NOT_SUP:
                    c.sendall(respuesta_prelogin(ENCRYPT_NOT_SUP))
                    tipo, _ = leer_paquete(c)
                    if tipo == LOGIN7:
                        resultado = "login"
                elif apagado and pedido != ENCRYPT_OFF:
                    c.sendall(respuesta_prelogin(ENCRYPT_OFF))
                    if login_por_tls(c, contexto):
                        resultado = "login"
                        sesion_en_claro(c, claros)
                else:
                    c.sendall(respuesta_prelogin(ENCRYPT_ON if pedido != ENCRYPT_OFF else ENCRYPT_OFF))
                    if login_por_tls(c, contexto):
                        resultado = "login"
            elif tipo == LOGIN7:
                resultado = "login"
        except (socket.timeout, OSError):
            pass
        finally:
            c.close()
        with open(registro, "a") as f:
            f.write("".join(l + "\n" for l in [resultado] + claros))
    s.close()


if __name__ == "__main__":
    main()
