"""A delimited file dropped on the window is granted and the page opens it, with progress; a path
never granted is refused."""
import base64
import json
import os
import unittest

from comun import PruebaConSesion, esperar, invocar, soltar

NO_AUTORIZADA = "Zavel sólo abre archivos que hayas elegido en el diálogo o soltado en la ventana."
CSV = "nombre,edad,ciudad\nAna,31,Lima\nBea,27,Quito\nCruz,45,Cali\n"


class Archivos(PruebaConSesion):

    def test_abrir_un_archivo_soltado(self):
        ruta = os.path.join(self.casa, "datos.csv")
        vecina = os.path.join(self.casa, "vecina.csv")
        for r in (ruta, vecina):
            with open(r, "w") as f:
                f.write(CSV)
        self.d.execute_async_script(
            "const hecho = arguments[arguments.length - 1];"
            "window.progresos = [];"
            "window.__MARCO__.event.listen('zv://progreso', e => window.progresos.push(e.payload))"
            ".then(() => hecho(true));")

        # Before the drop the file is as foreign as any other.
        self.assertEqual(invocar(self.d, "zv_abrir", {"ruta": ruta}), ("error", NO_AUTORIZADA))

        soltada = soltar(self.d, [ruta])
        self.assertEqual(soltada["paths"], [ruta])
        estado, lectura = invocar(self.d, "zv_abrir", {"ruta": soltada["paths"][0]})
        self.assertEqual(estado, "ok", lectura)
        tabla = lectura["tabla"]
        self.assertEqual([c["nombre"] for c in tabla["columnas"]], ["nombre", "edad", "ciudad"])
        self.assertEqual(tabla["columnas"][2]["valores"], ["Lima", "Quito", "Cali"])
        self.assertEqual((tabla["filas"], tabla["filasMuestra"], tabla["muestreada"]), (3, 3, False))
        self.assertEqual(tabla["separador"], ",")
        self.assertEqual(tabla["bytes"], len(CSV.encode()))
        self.assertEqual(lectura["huella"]["bytes"], len(CSV.encode()))

        # Each pass ends with its last block reported; both carry the size read before the first.
        total = len(CSV.encode())
        esperar(lambda: any(p["fase"] == "tabla" and p["bytes"] == total
                            for p in self.d.execute_script("return window.progresos")), limite=10)
        # As the page holds them: WebDriver's own copy of an object does not keep its key order.
        progresos = [json.loads(t) for t in
                     self.d.execute_script("return window.progresos.map(p => JSON.stringify(p))")]
        self.assertEqual(progresos[0]["fase"], "huella")
        for p in progresos:
            self.assertEqual(list(p), ["bytes", "fase", "rotulo", "total"])
            self.assertEqual(p["total"], total)
        self.assertIn({"bytes": total, "fase": "tabla", "rotulo": "Leyendo y perfilando", "total": total},
                      progresos)

        # The drop granted that file alone: its neighbour and a missing file stay refused.
        for otra in (vecina, os.path.join(self.casa, "no-existe.csv")):
            self.assertEqual(invocar(self.d, "zv_abrir", {"ruta": otra}), ("error", NO_AUTORIZADA))

    def test_muestra_adelantada(self):
        # With a small sample the columns reach the page before the rest of the reply, which
        # puts them back in their place.
        ruta = os.path.join(self.casa, "cinco.csv")
        mala = os.path.join(self.casa, "mala.csv")
        with open(ruta, "w") as f:
            f.write(CSV + "Dani,52,Cusco\nEli,19,Sucre\n")
        with open(mala, "w") as f:
            f.write(CSV + "Dani,52,Cusco,sobra\n")
        ruta, mala = soltar(self.d, [ruta, mala])["paths"]

        texto = self.d.execute_async_script(
            "const hecho = arguments[arguments.length - 1];"
            "window.__MARCO__.invoke('zv_abrir', {ruta: arguments[0], muestraMax: 2})"
            ".then(v => hecho(JSON.stringify(v)), e => hecho(['error', e]));", ruta)
        self.assertIsInstance(texto, str, texto)
        tabla = json.loads(texto)["tabla"]
        self.assertEqual(list(tabla), ["bytes", "columnas", "filas", "filasMuestra", "ms", "muestreada",
                                       "perfil", "separador"])
        self.assertEqual(tabla["columnas"], [{"nombre": "nombre", "valores": ["Ana", "Bea"]},
                                             {"nombre": "edad", "valores": ["31", "27"]},
                                             {"nombre": "ciudad", "valores": ["Lima", "Quito"]}])
        self.assertEqual((tabla["filas"], tabla["filasMuestra"], tabla["muestreada"]), (5, 2, True))

        # A reading that fails after its columns went ahead ends with its sentence, and the
        # next call is not confused by what was left behind.
        self.assertEqual(invocar(self.d, "zv_abrir", {"ruta": mala, "muestraMax": 1}),
                         ("error", "La fila 5 del CSV tiene más campos que la cabecera (4 frente a 3)."))
        estado, lectura = invocar(self.d, "zv_abrir", {"ruta": ruta, "muestraMax": 1})
        self.assertEqual(estado, "ok", lectura)
        self.assertEqual(lectura["tabla"]["columnas"][2], {"nombre": "ciudad", "valores": ["Lima"]})

    def test_respuesta_grande(self):
        # Replies of over a mebibyte travel unwrapped; the page gets the same value.
        ruta = os.path.join(self.casa, "crudo.bin")
        datos = os.urandom(3 * 2**20 + 1)
        with open(ruta, "wb") as f:
            f.write(datos)
        ruta = soltar(self.d, [ruta])["paths"][0]
        estado, leido = invocar(self.d, "zv_leer_bytes", {"ruta": ruta})
        self.assertEqual(estado, "ok")
        self.assertEqual((leido["bytes"], leido["nombre"]), (len(datos), "crudo.bin"))
        self.assertEqual(base64.b64decode(leido["base64"]), datos)


if __name__ == "__main__":
    unittest.main(verbosity=2)
