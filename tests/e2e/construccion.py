"""For the benchmarks that drive the program with these tests' helpers: names the programs of a
build folder in the environment, where `comun` reads them when it is first imported."""
import os


def usar(construccion):
    os.environ["ZAVEL"] = os.path.join(construccion, "desktop", "zavel")
    e2e = os.path.join(construccion, "tests", "e2e")
    os.environ.setdefault("ZAVEL_PRUEBA", os.path.join(construccion, "desktop", "zavel-prueba"))
    os.environ.setdefault("ORIGEN_DE_ARRASTRE", os.path.join(e2e, "origen_de_arrastre"))
