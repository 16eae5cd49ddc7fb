/*
 * Tests three functions that decide where the window may go. decidir_navegacion maps an address, a
 * new-window flag and the window's origins to permitir, rechazar or al_navegador.
 * origenes_de_marcos pulls frame origins out of a content policy. origen_de_desarrollo accepts a
 * development server address only on the loopback. Each test is a table of inputs and expected
 * results, so a new case is one more row.
 */
#include "navegacion.hpp"

#include <gtest/gtest.h>

using marco::Navegacion;

namespace {

TEST(Navegacion, LaVentanaSoloMuestraLaAplicacion) {
  // The first list is the application's own origins and the second the origins frames may load:
  // own origins load in the window but are refused as a new window, while frame origins load in
  // the window and go to the browser as a new window.
  const marco::OrigenesDeLaVentana origenes{{"zavel://localhost", "http://localhost:4180"},
                                            {"https://desafio.zavel.app"}};
  // misma_ventana is the expected result with the new-window flag false, ventana_nueva with it
  // true.
  struct Caso {
    const char* uri;
    Navegacion misma_ventana;
    Navegacion ventana_nueva;
  };
  // Matching is on exact scheme, host and port, with scheme and host case-insensitive. Port 41800,
  // a missing port or https in place of http therefore fall to the browser. A host other than
  // localhost under the custom scheme, and every scheme besides http, https and the custom one,
  // are refused outright.
  const Caso casos[] = {
      {"zavel://localhost/index.html", Navegacion::permitir, Navegacion::rechazar},
      {"zavel://localhost", Navegacion::permitir, Navegacion::rechazar},
      {"ZAVEL://LocalHost/x.html?a#b", Navegacion::permitir, Navegacion::rechazar},
      {"http://localhost:4180/", Navegacion::permitir, Navegacion::rechazar},
      // Frames may load what the policy grants them.
      {"https://desafio.zavel.app/widget", Navegacion::permitir, Navegacion::al_navegador},
      // Look-alikes of an own origin are outside addresses.
      {"http://localhost:41800/", Navegacion::al_navegador, Navegacion::al_navegador},
      {"http://localhost/", Navegacion::al_navegador, Navegacion::al_navegador},
      {"https://localhost:4180/", Navegacion::al_navegador, Navegacion::al_navegador},
      {"http://zavel@localhost:4180.evil.example/", Navegacion::al_navegador,
       Navegacion::al_navegador},
      {"zavel://localhost.evil/x", Navegacion::rechazar, Navegacion::rechazar},
      {"https://example.org/a", Navegacion::al_navegador, Navegacion::al_navegador},
      {"HTTP://Example.org", Navegacion::al_navegador, Navegacion::al_navegador},
      {"file:///etc/passwd", Navegacion::rechazar, Navegacion::rechazar},
      {"file://localhost/etc/passwd", Navegacion::rechazar, Navegacion::rechazar},
      {"about:blank", Navegacion::rechazar, Navegacion::rechazar},
      {"data:text/html,<p>x</p>", Navegacion::rechazar, Navegacion::rechazar},
      {"blob:zavel://localhost/1234", Navegacion::rechazar, Navegacion::rechazar},
      {"javascript:alert(1)", Navegacion::rechazar, Navegacion::rechazar},
      {"mailto:a@b.c", Navegacion::rechazar, Navegacion::rechazar},
      {"ftp://example.org/", Navegacion::rechazar, Navegacion::rechazar},
      {"", Navegacion::rechazar, Navegacion::rechazar},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(marco::decidir_navegacion(c.uri, false, origenes), c.misma_ventana) << c.uri;
    EXPECT_EQ(marco::decidir_navegacion(c.uri, true, origenes), c.ventana_nueva) << c.uri;
  }
}

TEST(Navegacion, OrigenesDeMarcosDeLaPolitica) {
  // Only frame-src counts, and of it only http and https sources, cut to scheme, host and port:
  // 'self', blob: and the path /x are dropped.
  EXPECT_EQ(
      marco::origenes_de_marcos("default-src 'none'; frame-src 'self' https://d.example blob: "
                                "http://127.0.0.1:9/x; frame-ancestors 'none'"),
      (std::vector<std::string>{"https://d.example", "http://127.0.0.1:9"}));
  // A policy with no frame-src yields nothing, even when another directive names an origin.
  EXPECT_TRUE(
      marco::origenes_de_marcos("default-src 'none'; script-src https://d.example").empty());
}

}  // namespace

namespace {

TEST(Navegacion, ServidorDeDesarrolloSoloEnElPropioEquipo) {
  // Only plain http to localhost, any 127.x.x.x or [::1] gives an origin, lower-cased with path
  // and trailing slash removed. Another scheme or host, a user part, a non-numeric port or a
  // missing scheme gives the empty string.
  const std::pair<const char*, const char*> casos[] = {
      {"http://localhost:4180/", "http://localhost:4180"},
      {"http://127.0.0.1:8000", "http://127.0.0.1:8000"},
      {"HTTP://LOCALHOST/app/", "http://localhost"},
      {"http://127.1.2.3:9/", "http://127.1.2.3:9"},
      {"http://[::1]:5173/", "http://[::1]:5173"},
      {"https://localhost:4180/", ""},
      {"http://192.168.1.2:4180/", ""},
      {"http://localhost.example.org/", ""},
      {"http://127.0.0.1.example.org/", ""},
      {"http://evil@example.org/", ""},
      {"http://localhost:41a/", ""},
      {"zavel://localhost/", ""},
      {"localhost:4180", ""},
      {"", ""},
  };
  for (const auto& [url, origen] : casos)
    EXPECT_EQ(marco::origen_de_desarrollo(url), origen) << url;
}

}  // namespace
