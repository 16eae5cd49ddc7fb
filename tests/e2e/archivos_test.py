"""A delimited file dropped on the window is granted and the page opens it, with progress; a path
never granted is refused."""
import json
import os
import unittest

from comun import PruebaDeVentana, esperar, invocar, soltar

NO_AUTORIZADA = "Zavel sólo abre archivos que hayas elegido en el diálogo o soltado en la ventana."
CSV = "nombre,edad,ciudad\nAna,31,Lima\nBea,27,Quito\nCruz,45,Cali\n"


class Archivos(PruebaDeVentana):
    def setUp(self):
        super().setUp()
        self.d = self.sesion()

    def tearDown(self):
        self.d.quit()
        super().tearDown()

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


if __name__ == "__main__":
    unittest.main(verbosity=2)
