#include "configuracion/ventana.hpp"

#include "configuracion/identidad.hpp"

namespace zavel::configuracion {

marco::AjustesDeVentana ajustes_de_la_ventana_principal() {
  marco::AjustesDeVentana v;
  v.etiqueta = std::string(kEtiquetaDeVentana);
  v.url = "index.html";
  v.titulo = std::string(kNombreDelProducto);
  v.ancho = 1360;
  v.alto = 900;
  v.ancho_minimo = 960;
  v.alto_minimo = 640;
  // No upper bound and no initial position.
  v.ancho_maximo.reset();
  v.alto_maximo.reset();
  v.x.reset();
  v.y.reset();
  v.centrada = false;
  v.crear = true;
  v.soltar_archivos = true;
  v.redimensionable = v.maximizable = v.minimizable = v.cerrable = true;
  v.pantalla_completa = v.maximizada = false;
  v.foco = v.enfocable = true;
  v.visible = v.decoraciones = v.sombra = true;
  v.transparente = false;
  v.siempre_debajo = v.siempre_encima = v.en_todos_los_escritorios = false;
  v.contenido_protegido = v.sin_barra_de_tareas = false;
  v.tema.reset();       // follows the system until the page sets one
  v.incognito = false;  // the page's stored data persists across runs
  v.esquema_https = false;
  v.teclas_de_zoom = false;
  v.javascript_desactivado = false;
  v.herramientas_de_desarrollo.reset();  // the build's default
  return v;
}

}  // namespace zavel::configuracion
