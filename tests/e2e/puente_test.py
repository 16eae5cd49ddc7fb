"""Page calls through the global object, on the real program under Xvfb."""
import json
import subprocess
import unittest

from comun import PruebaConSesion, esperar, invocar, ventana_x


class Puente(PruebaConSesion):

    def test_zv_info(self):
        estado, info = invocar(self.d, "zv_info")
        self.assertEqual(estado, "ok")
        self.assertIsInstance(info, dict)
        self.assertEqual(info.get("so"), "linux")

    def test_orden_desconocida(self):
        self.assertEqual(invocar(self.d, "zv_no_existe"), ("error", "Command zv_no_existe not found"))

    def test_formas_del_nombre_y_de_los_argumentos(self):
        # Calls without arguments, names that are not strings, and names written once and then
        # reused, in one page: each must reach the same command as a plain call.
        r = self.d.execute_async_script(
            "const hecho = arguments[arguments.length - 1];"
            "const M = window.__MARCO__;"
            "const fin = p => p.then(v => ['ok', v.so], e => ['error', e]);"
            "Promise.all([fin(M.invoke('zv_info')), fin(M.invoke('zv_info', undefined)),"
            " fin(M.invoke({toString: () => 'zv_info'})), fin(M.invoke('zv_ñ\"')),"
            " fin(M.invoke('zv_info', {})), fin(M.invoke('zv_ñ\"')), fin(M.invoke(7))]).then(hecho);")
        self.assertEqual(r, [["ok", "linux"]] * 3 + [["error", 'Command zv_ñ" not found'],
                             ["ok", "linux"], ["error", 'Command zv_ñ" not found'],
                             ["error", "Command 7 not found"]])

    def test_la_orden_se_lee_antes_que_sus_argumentos(self):
        # JSON.stringify writes a lone surrogate as "\ud800", which no JSON reader decodes.
        r = self.d.execute_async_script(
            "const hecho = arguments[arguments.length - 1];"
            "const M = window.__MARCO__;"
            "const mal = {ruta: '\\ud800'};"
            "const fin = p => p.then(v => ['ok', v], e => ['error', e]);"
            "Promise.all([fin(M.invoke('zv_info', mal)), fin(M.invoke('zv_huella', mal)),"
            " fin(M.invoke('zv_nada', mal))]).then(hecho);")
        self.assertEqual(r[0][0], "ok")
        self.assertEqual(r[0][1].get("so"), "linux")
        self.assertEqual(r[1], ["error", "invalid args `ruta` for command `zv_huella`: parse error at line 1, "
                                "column 16: syntax error while parsing value - invalid string: surrogate "
                                "U+D800..U+DBFF must be followed by U+DC00..U+DFFF"])
        self.assertEqual(r[2], ["error", "Command zv_nada not found"])

    def test_llamada_sin_la_llave(self):
        # Posted straight to the handler, as a document without the core script would.
        for mensaje in ({"orden": "zv_info", "args": "{}"},
                        {"orden": "zv_info", "args": "{}", "llave": "0" * 64}):
            r = self.d.execute_async_script(
                "const hecho = arguments[arguments.length - 1];"
                "window.webkit.messageHandlers.marco.postMessage(arguments[0])"
                ".then(v => hecho(['ok', v]), e => hecho(['error', String(e)]));", mensaje)
            self.assertEqual(r[0], "ok")
            respuesta = json.loads(r[1])
            self.assertFalse(respuesta["ok"])
            self.assertIn("zv_info", respuesta["error"])
            self.assertIn("key", respuesta["error"])

    def test_operaciones_de_ventana(self):
        estado, motivo = invocar(self.d, "plugin:window|set_title", {"title": "Otro"})
        self.assertEqual(estado, "error")
        self.assertIn("plugin:window|set_title", motivo)
        self.assertEqual(invocar(self.d, "plugin:window|title"), ("ok", "Zavel"))
        ventana_x("Zavel")
        nombre = subprocess.run(["xdotool", "search", "--name", "^Otro$"], capture_output=True, text=True)
        self.assertEqual(nombre.stdout.strip(), "")

    def test_evento_nativo_llega_a_un_oyente(self):
        # plugin:event|emit goes through the native emitter, which delivers to every window
        # whose page listens.
        r = self.d.execute_async_script(
            "const hecho = arguments[arguments.length - 1];"
            "const M = window.__MARCO__;"
            "M.event.listen('zv://prueba', e => hecho(['evento', e.event, e.payload]))"
            ".then(() => M.event.emit('zv://prueba', {n: 1, t: 'á'}))"
            ".catch(e => hecho(['error', e]));")
        self.assertEqual(r, ["evento", "zv://prueba", {"n": 1, "t": "á"}])

    def test_tema_de_la_ventana(self):
        oscuro = "return matchMedia('(prefers-color-scheme: dark)').matches"
        inicial = self.d.execute_script(oscuro)
        for tema, esperado in (("oscuro", True), ("claro", False), ("oscuro", True), ("auto", inicial)):
            self.assertEqual(invocar(self.d, "zv_tema", {"tema": tema}), ("ok", None))
            esperar(lambda: self.d.execute_script(oscuro) == esperado, limite=5)


if __name__ == "__main__":
    unittest.main(verbosity=2)
