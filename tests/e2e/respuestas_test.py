"""Large replies: a value of a mebibyte or more reaches the page as a part of its own, through
the web process extension by shared memory or, without the extension, as any other part. The
page gets the same value either way, and a part only reaches the call that waits for it."""
import base64
import csv
import json
import os
import shutil
import time
import unittest

from comun import ORIGEN, ZAVEL_PRUEBA, PruebaDeVentana, abrir_sesion, esperar, invocar, soltar

UMBRAL = 2**20
# From this many bytes (Base64 text of UMBRAL bytes), zv_leer_bytes sends a file's bytes apart
# and the page makes their text: the sizes around it, with every padding.
BYTES_APARTE = 786430
TAMANOS_APARTE = (BYTES_APARTE - 1, BYTES_APARTE, BYTES_APARTE + 1, BYTES_APARTE + 2)

# The reply as the core script receives it, before it makes the value: a large value comes as a
# part at the empty path, with only `null` in the reply.
VIGILAR = (
    "if (!window.crudas) {"
    "  window.crudas = [];"
    "  const then = Promise.prototype.then;"
    "  Promise.prototype.then = function (f, g) {"
    "    if (typeof f === 'function') { const f0 = f; f = function (v) {"
    "      if (typeof v === 'string') window.crudas.push('texto');"
    "      else if (v && typeof v === 'object' && 'valor' in v)"
    "        window.crudas.push(v.valor + ' ' + v.partes);"
    "      return f0(v); }; }"
    "    return then.call(this, f, g);"
    "  };"
    "}")


def texto_de_lectura(nombre, datos):
    """The reply of zv_leer_bytes as the shell writes it."""
    return json.dumps({"base64": base64.b64encode(datos).decode(), "bytes": len(datos),
                       "nombre": nombre}, separators=(",", ":"))


def tabla_csv(casa, filas):
    """A CSV with escapes, accents and characters outside the BMP."""
    ruta = os.path.join(casa, "tabla.csv")
    with open(ruta, "w", encoding="utf-8") as f:
        f.write("a,b,c\n" + "".join(f'{a},"{b.replace(chr(34), chr(34) * 2)}",{c}\n'
                                    for a, b, c in filas))
    return ruta


def abrir_tabla(d, ruta):
    texto = d.execute_async_script(
        "const hecho = arguments[arguments.length - 1];"
        "window.__MARCO__.invoke('zv_abrir', {ruta: arguments[0], muestraMax: 100000})"
        ".then(v => hecho(JSON.stringify(v)), e => hecho(['error', e]));", ruta)
    return texto


class Respuestas(PruebaDeVentana):
    def setUp(self):
        super().setUp()
        self.programa = None

    def tearDown(self):
        self.d.quit()
        super().tearDown()

    def comprobar_valores(self, largos):
        """zv_leer_bytes of files whose replies are these lengths and of files around the size
        whose bytes go apart, and zv_abrir of a table of non-ASCII text well over the
        threshold."""
        datos = os.urandom(786300)
        casos = []
        for largo in largos:
            sobra = largo - len(texto_de_lectura("", datos))
            nombre = "n" * (sobra - 4) + ".bin"
            self.assertEqual(len(texto_de_lectura(nombre, datos)), largo)
            ruta = os.path.join(self.casa, nombre)
            with open(ruta, "wb") as f:
                f.write(datos)
            casos.append((largo, ruta))
        aparte = []
        for tam in TAMANOS_APARTE:
            ruta = os.path.join(self.casa, f"ñ{tam}.bin")
            with open(ruta, "wb") as f:
                f.write(os.urandom(tam))
            aparte.append(ruta)
        filas = [[f"fila {i}", "cañón \"ñ\" \\ 😀", str(i)] for i in range(40000)]
        soltadas = soltar(self.d, [r for _, r in casos] + aparte +
                          [tabla_csv(self.casa, filas)])["paths"]
        self.d.execute_script(VIGILAR)

        for (largo, _), ruta in zip(casos, soltadas):
            with self.subTest(largo=largo):
                estado, leido = invocar(self.d, "zv_leer_bytes", {"ruta": ruta})
                self.assertEqual(estado, "ok", leido)
                self.assertEqual(leido["bytes"], len(datos))
                self.assertEqual(base64.b64decode(leido["base64"]), datos)
                self.assertEqual(leido["nombre"], os.path.basename(ruta))
                self.assertEqual(self.d.execute_script("return window.crudas.splice(0)"),
                                 ["null [[]]" if largo >= UMBRAL else "texto"])

        for tam, ruta, soltada in zip(TAMANOS_APARTE, aparte, soltadas[len(casos):]):
            with self.subTest(bytes=tam):
                with open(ruta, "rb") as f:
                    datos = f.read()
                # Written out in the page, where the members' order shows.
                texto = self.d.execute_async_script(
                    "const hecho = arguments[arguments.length - 1];"
                    "window.__MARCO__.invoke('zv_leer_bytes', {ruta: arguments[0]})"
                    ".then(v => hecho(JSON.stringify(v)), e => hecho(['error', e]));", soltada)
                nombre = os.path.basename(ruta)
                self.assertEqual(texto, json.dumps(
                    {"base64": base64.b64encode(datos).decode(), "bytes": tam, "nombre": nombre},
                    separators=(",", ":"), ensure_ascii=False))
                crudo = (f'{{"base64":null,"bytes":{tam},"nombre":'
                         f'{json.dumps(nombre, ensure_ascii=False)}}} [["base64"]]')
                # Below that size, the whole reply (over the threshold with its members) goes as
                # one part.
                crudas = self.d.execute_script("return window.crudas.splice(0)")
                self.assertEqual([c for c in crudas if c != "texto"],
                                 [crudo if tam >= BYTES_APARTE else "null [[]]"])

        texto = abrir_tabla(self.d, soltadas[-1])
        self.assertIsInstance(texto, str, texto)
        tabla = json.loads(texto)["tabla"]
        self.assertGreater(len(texto.encode()), UMBRAL)
        crudas = self.d.execute_script("return window.crudas.splice(0)")
        self.assertEqual([c for c in crudas if c != "texto"], ["null [[]]"])
        self.assertEqual(list(tabla), ["bytes", "columnas", "filas", "filasMuestra", "ms",
                                       "muestreada", "perfil", "separador"])
        self.assertEqual([c["valores"] for c in tabla["columnas"]],
                         [[f[k] for f in filas] for k in range(3)])

    def comprobar_columnas_adelantadas(self):
        """zv_abrir of a file past a full sample, whose columns go ahead of the reply while the
        rest is read, those of few values in a shorter form: the page's value is the columns'
        plain value, key order included; and a row in error after the sample still makes the
        call's only outcome its error."""
        niveles = ["", "NA", "cañón \"ñ\"", "a\\b", "😀 x", "}],{\"d\":[0]", "sí", "no"]
        # `id` is past the count of distinct values a profile keeps.
        filas = [[str(i), niveles[i * 7 % len(niveles)], "", str(i % 3000)]
                 for i in range(210000)]
        ruta = os.path.join(self.casa, "muestra.csv")
        with open(ruta, "w", encoding="utf-8", newline="") as f:
            csv.writer(f, lineterminator="\n").writerows([["id", "nivel", "vacía", "mil"]] + filas)
        mala = os.path.join(self.casa, "mala.csv")
        shutil.copy(ruta, mala)
        with open(mala, "a", encoding="utf-8") as f:
            f.write("1,2,3,4,5\n")
        a, b = soltar(self.d, [ruta, mala])["paths"]
        self.d.execute_script(VIGILAR + "window.crudas.splice(0);")
        self.d.set_script_timeout(120)
        texto = self.d.execute_async_script(
            "const hecho = arguments[arguments.length - 1];"
            "window.__MARCO__.invoke('zv_abrir', {ruta: arguments[0]})"
            ".then(v => hecho(JSON.stringify(v.tabla.columnas)), e => hecho(['error', e]));", a)
        self.assertIsInstance(texto, str, texto)
        self.assertEqual(texto, json.dumps(
            [{"nombre": n, "valores": [f[k] for f in filas[:200000]]}
             for k, n in enumerate(["id", "nivel", "vacía", "mil"])],
            separators=(",", ":"), ensure_ascii=False))
        crudas = self.d.execute_script("return window.crudas.splice(0)")
        self.assertEqual([c[c.rindex(" ") + 1:] for c in crudas if c != "texto"],
                         ['[["tabla","columnas"]]'])
        self.assertEqual(invocar(self.d, "zv_abrir", {"ruta": b}),
                         ("error", "La fila 210002 del CSV tiene más campos que la cabecera "
                                   "(5 frente a 4)."))

    def test_mismo_valor_a_ambos_lados_del_umbral(self):
        self.d = self.sesion()
        self.comprobar_valores((UMBRAL - 1, UMBRAL))
        self.comprobar_columnas_adelantadas()

    def test_sin_la_extension_el_mismo_valor(self):
        # The program alone, away from the folder it finds the extension in.
        aparte = os.path.join(self.casa, "aparte")
        os.makedirs(aparte)
        programa = os.path.join(aparte, "zavel")
        shutil.copy2(os.environ["ZAVEL"], programa)
        self.d = abrir_sesion(programa)
        self.comprobar_valores((UMBRAL,))
        self.comprobar_columnas_adelantadas()

    def test_lecturas_seguidas_que_la_pagina_guarda(self):
        # Large reads one after another, each smaller than the last, then one more after a
        # pause long enough for the web process to let go of what it keeps between parts: every
        # value the page keeps stays its own file's, whatever the extension does with its
        # buffer.
        self.d = self.sesion()
        tamanos = (3 * UMBRAL + 1, UMBRAL + 2, BYTES_APARTE + 1, 2 * UMBRAL)
        contenidos, rutas = [], []
        for i, tam in enumerate(tamanos):
            contenidos.append(os.urandom(tam))
            rutas.append(os.path.join(self.casa, f"s{i}.bin"))
            with open(rutas[-1], "wb") as f:
                f.write(contenidos[-1])
        soltadas = soltar(self.d, rutas)["paths"]
        for i, ruta in enumerate(soltadas):
            if i == len(soltadas) - 1:
                time.sleep(3)
            r = self.d.execute_async_script(
                "const hecho = arguments[arguments.length - 1];"
                "window.__MARCO__.invoke('zv_leer_bytes', {ruta: arguments[0]})"
                ".then(v => { (window.guardadas = window.guardadas || []).push(v.base64);"
                "             hecho(v.bytes); }, e => hecho(['error', e]));", ruta)
            self.assertEqual(r, tamanos[i])
        time.sleep(3)
        guardadas = self.d.execute_script("return window.guardadas")
        self.assertEqual(len(guardadas), len(contenidos))
        for tam, texto, datos in zip(tamanos, guardadas, contenidos):
            with self.subTest(bytes=tam):
                self.assertEqual(texto, base64.b64encode(datos).decode())

    def test_una_parte_solo_llega_a_la_llamada_que_la_espera(self):
        # A large read still being made when its document is replaced by another document of
        # the application, which then makes the same read of another file: each value, if it
        # arrives, is its own file's. The test program has the second document.
        self.d = self.sesion(ZAVEL_PRUEBA)
        rutas = []
        for nombre in ("a.bin", "b.bin"):
            ruta = os.path.join(self.casa, nombre)
            with open(ruta, "wb") as f:
                f.write(os.urandom(24 * UMBRAL))
            rutas.append(ruta)
        a, b = soltar(self.d, rutas)["paths"]
        with open(rutas[1], "rb") as f:
            esperado = f.read()
        # The drop's listener took the first number: the read is the document's second call,
        # as it is in the next document, after one call of its own.
        self.d.execute_script(
            "window.__MARCO__.invoke('zv_leer_bytes', {ruta: arguments[0]});"
            "location.href = arguments[1];", a, ORIGEN + "/e2e/marco.html")
        esperar(lambda: self.d.execute_script(
            "return document.readyState === 'complete' && !!window.__MARCO__ && !window.soltadas"))
        self.assertEqual(invocar(self.d, "zv_info")[0], "ok")
        self.d.set_script_timeout(120)
        estado, leido = invocar(self.d, "zv_leer_bytes", {"ruta": b})
        self.assertEqual(estado, "ok", leido)
        self.assertEqual(base64.b64decode(leido["base64"]), esperado)

    def test_respuestas_listas_a_la_vez(self):
        # Many calls answered at about the same time, their answers going to the page together:
        # each settles with its own value, a large one with its parts, and the failures with
        # their own reasons.
        self.d = self.sesion()
        rutas = []
        for i in range(8):
            ruta = os.path.join(self.casa, f"p{i}.bin")
            with open(ruta, "wb") as f:
                f.write(os.urandom(100 + i))
            rutas.append(ruta)
        grande = os.path.join(self.casa, "grande.bin")
        with open(grande, "wb") as f:
            f.write(os.urandom(2 * UMBRAL))
        soltadas = soltar(self.d, rutas + [grande])["paths"]
        llamadas = [["zv_leer_bytes", {"ruta": soltadas[i % 8]}] for i in range(400)]
        llamadas.insert(100, ["zv_leer_bytes", {"ruta": soltadas[8]}])
        llamadas.insert(200, ["zv_huella", {"ruta": os.path.join(self.casa, "no-soltado.bin")}])
        llamadas.insert(300, ["zv_leer_bytes", {}])
        # Each failure's reason as it comes alone.
        solas = {json.dumps(llamadas[i]): invocar(self.d, *llamadas[i]) for i in (200, 300)}
        self.d.set_script_timeout(120)
        r = self.d.execute_async_script(
            "const hecho = arguments[arguments.length - 1];"
            "const fin = p => p.then(v => ['ok', v], e => ['error', e]);"
            "Promise.all(arguments[0].map(([o, a]) => fin(window.__MARCO__.invoke(o, a))))"
            ".then(hecho);", llamadas)
        self.assertEqual(len(r), len(llamadas))
        contenidos = {}
        for ruta, soltada in zip(rutas + [grande], soltadas):
            with open(ruta, "rb") as f:
                contenidos[soltada] = f.read()
        for (orden, args), (estado, valor) in zip(llamadas, r):
            sola = solas.get(json.dumps([orden, args]))
            if sola:
                self.assertEqual(sola[0], "error")
                self.assertEqual([estado, valor], list(sola))
            else:
                self.assertEqual(estado, "ok", valor)
                datos = contenidos[args["ruta"]]
                self.assertEqual(valor["nombre"], os.path.basename(args["ruta"]))
                self.assertEqual(valor["bytes"], len(datos))
                self.assertEqual(base64.b64decode(valor["base64"]), datos)

if __name__ == "__main__":
    unittest.main(verbosity=2)
