#!/usr/bin/env python3
"""HTTPS test server on 127.0.0.1: serves a folder; prints its port, then serves until killed.

A path ending in ".truncado" announces more bytes than it sends, then closes.
"""
import http.server
import os
import ssl
import sys

certificado, clave, carpeta = sys.argv[1:4]


class Manejador(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        ruta = os.path.join(carpeta, self.path.lstrip("/").split("?")[0])
        truncado = ruta.endswith(".truncado")
        if truncado:
            ruta = ruta[: -len(".truncado")]
        if not os.path.isfile(ruta):
            self.send_error(404)
            return
        with open(ruta, "rb") as f:
            datos = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(datos) + (1000 if truncado else 0)))
        self.end_headers()
        self.wfile.write(datos)
        if truncado:
            self.close_connection = True

    def log_message(self, *args):
        pass


servidor = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Manejador)
contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
contexto.load_cert_chain(certificado, clave)
servidor.socket = contexto.wrap_socket(servidor.socket, server_side=True)
print(servidor.server_address[1], flush=True)
servidor.serve_forever()
