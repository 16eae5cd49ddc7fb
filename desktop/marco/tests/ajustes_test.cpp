// The window settings the GTK backend reads but does not apply: the window behaves as their
// defaults say, so a default that changed would be a setting that silently stopped holding.
#include <gtest/gtest.h>

#include "marco/descripcion_de_aplicacion.hpp"

TEST(AjustesDeVentana, LosQueNoSeAplicanValenSuValorPorDefecto) {
  const marco::AjustesDeVentana a;
  EXPECT_TRUE(a.maximizable);
  EXPECT_TRUE(a.minimizable);
  EXPECT_TRUE(a.sombra);
  EXPECT_FALSE(a.transparente);
  EXPECT_FALSE(a.contenido_protegido);
  EXPECT_FALSE(a.tema.has_value());
  EXPECT_FALSE(a.esquema_https);
  EXPECT_TRUE(a.teclas_de_zoom);
}
