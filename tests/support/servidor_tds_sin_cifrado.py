#!/usr/bin/env python3
"""A stand-in SQL Server on 127.0.0.1 that answers every pre-login "encryption not supported"
and records, one line per connection, whether a login packet followed ("login") or not
("sin-login"). Prints its port on the first line, then serves until `segundos` pass or
`conexiones` connections were seen.
    servidor_tds_sin_cifrado.py REGISTRO [segundos] [conexiones]"""
import socket
import struct
import sys
import time

PRELOGIN, LOGIN7, RESPUESTA = 0x12, 0x10, 0x04


def leer_paquete(c):
    cabecera = b""
    while len(cabecera) < 8:
        parte = c.recv(8 - len(cabecera))
        if not parte:
            return None, b""
        cabecera += parte
    tipo, _, largo = struct.unpack(">BBH", cabecera[:4])
    cuerpo = b""
    while len(cuerpo) < largo - 8:
        parte = c.recv(largo - 8 - len(cuerpo))
        if not parte:
            break
        cuerpo += parte
    return tipo, cuerpo


def respuesta_prelogin():
    # VERSION (6 bytes) and ENCRYPTION = 2 (not supported), then the terminator.
    opciones = struct.pack(">BHH", 0x00, 11, 6) + struct.pack(">BHH", 0x01, 17, 1) + b"\xff"
    datos = opciones + bytes([16, 0, 0x07, 0xD0, 0, 0]) + b"\x02"
    return struct.pack(">BBHHBB", RESPUESTA, 0x01, 8 + len(datos), 0, 1, 0) + datos


def main():
    registro = sys.argv[1]
    segundos = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    maximo = int(sys.argv[3]) if len(sys.argv) > 3 else 50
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
        try:
            c.settimeout(5)
            tipo, _ = leer_paquete(c)
            if tipo == PRELOGIN:
                c.sendall(respuesta_prelogin())
                tipo, _ = leer_paquete(c)
            if tipo == LOGIN7:
                resultado = "login"
        except (socket.timeout, OSError):
            pass
        finally:
            c.close()
        with open(registro, "a") as f:
            f.write(resultado + "\n")
    s.close()


if __name__ == "__main__":
    main()
