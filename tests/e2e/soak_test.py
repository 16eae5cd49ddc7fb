"""A short soak of mixed page work on the real program: memory must not creep with the number
of calls. The figures that matter for users are in bench/soak; this catches a per-call leak or
an unbounded cache."""
import os
import unittest

from carga_mixta import Carga, Muestreo
from comun import PruebaDeVentana

SEGUNDOS = 60


class Soak(PruebaDeVentana):
    def test_memoria_estable_bajo_trabajo_mixto(self):
        carga = Carga(os.path.join(self.casa, "datos"))
        try:
            carga.ronda()  # the first round's one-time costs (caches, pools) come before
            with Muestreo(carga.proceso, cada=2.0, eco=None) as m:
                carga.bucle(SEGUNDOS)
        finally:
            carga.cerrar()
        primero, _, ultimo = (t[0] for t in m.tercios())
        self.assertGreater(carga.rondas, 3)
        self.assertLess(ultimo, primero * 1.30,
                        f"RSS creeps: {primero:.0f} MB then {ultimo:.0f} MB; {m.muestras}")


if __name__ == "__main__":
    unittest.main()
